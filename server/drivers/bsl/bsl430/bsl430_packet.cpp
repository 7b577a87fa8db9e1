#include "server/drivers/bsl/bsl430/bsl430_packet.h"

#include <cstring>

#include "common/err.h"

int bsl430_report_build(const uint8_t *core, uint32_t n, uint8_t report[BSL430_REPORT_SIZE]) {
    if (n == 0 || n > BSL430_CORE_MAX) return ERR_INVALID_PARAMETER;
    std::memset(report, 0, BSL430_REPORT_SIZE);
    report[0] = BSL430_REPORT_ID;
    report[1] = static_cast<uint8_t>(n);
    std::memcpy(report + 2, core, n);
    return 0;
}

int bsl430_command_build(uint8_t command, int64_t address, const uint8_t *data, uint32_t n,
                         uint8_t report[BSL430_REPORT_SIZE]) {
    uint8_t core[BSL430_CORE_MAX];
    uint32_t at = 0;
    core[at++] = command;
    if (address >= 0) {
        if (address >= 0x1000000) return ERR_INVALID_PARAMETER;
        core[at++] = static_cast<uint8_t>(address);
        core[at++] = static_cast<uint8_t>(address >> 8);
        core[at++] = static_cast<uint8_t>(address >> 16);
    }
    if (n > BSL430_CORE_MAX - at) return ERR_INVALID_PARAMETER;
    if (n > 0) std::memcpy(core + at, data, n);
    return bsl430_report_build(core, at + n, report);
}

int bsl430_answer_parse(const uint8_t *report, uint32_t size, bsl430_answer_t *answer) {
    std::memset(answer, 0, sizeof *answer);
    if (report == nullptr || size != BSL430_REPORT_SIZE) return ERR_INVALID_DATA;
    uint32_t n = report[1];
    if (report[0] != BSL430_REPORT_ID || n < 1 || n > BSL430_CORE_MAX) return ERR_INVALID_DATA;
    const uint8_t *core = report + 2;
    if (core[0] == BSL430_ANSWER_MESSAGE && n != 2) return ERR_INVALID_DATA;
    if (core[0] != BSL430_ANSWER_MESSAGE && core[0] != BSL430_ANSWER_DATA) return ERR_INVALID_DATA;
    answer->kind = core[0];
    answer->length = n - 1;
    std::memcpy(answer->data, core + 1, n - 1);
    return 0;
}
