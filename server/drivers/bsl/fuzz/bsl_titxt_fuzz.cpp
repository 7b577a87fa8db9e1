// Firmware image texts as a user may hand them over: any text ends in a
// code, and the blocks read stay inside the 20-bit address space.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "server/drivers/bsl/bsl_titxt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<bsl_block_t> blocks;
    if (bsl_titxt_parse(reinterpret_cast<const char *>(data), size, &blocks) == 0) {
        for (const auto &b : blocks)
            if (b.address + b.data.size() > BSL_ADDRESS_LIMIT) std::abort();
    }
    return 0;
}
