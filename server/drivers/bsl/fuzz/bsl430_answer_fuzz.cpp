// Answer reports as a device may send them: any bytes end in a code, and
// an accepted answer stays inside its report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "server/drivers/bsl/bsl430/bsl430_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    bsl430_answer_t answer;
    if (bsl430_answer_parse(data, static_cast<uint32_t>(size), &answer) == 0) {
        if (size != BSL430_REPORT_SIZE || answer.length > BSL430_ANSWER_MAX) std::abort();
        if (answer.kind == BSL430_ANSWER_MESSAGE && answer.length != 1) std::abort();
        if (answer.kind != BSL430_ANSWER_MESSAGE && answer.kind != BSL430_ANSWER_DATA) std::abort();
    }
    return 0;
}
