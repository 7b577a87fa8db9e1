// What the fuzz targets of the calibration files (".tqc") share: the input
// is byte 0, which picks the kind among those the target reads, then the
// file. With byte 0's high bit set the rest is instead the block itself,
// cut or padded to the kind's size and sealed with its tag and CRC, so that
// the fuzzer reaches what lies past the CRC check.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qvxcwin/devices/meters/TqcFile.h"

struct FuzzTqcInput {
    size_t choice;  // the index into the target's kinds
    std::vector<uint8_t> file;
};

inline std::optional<FuzzTqcInput> FuzzTqc(const uint8_t *data, size_t size, std::span<const TqcKind> kinds) {
    if (size < 1 || kinds.empty()) return std::nullopt;
    FuzzTqcInput input{(data[0] & 0x7Fu) % kinds.size(), {}};
    const std::span<const uint8_t> rest(data + 1, size - 1);
    if ((data[0] & 0x80) == 0) {
        input.file.assign(rest.begin(), rest.end());
        return input;
    }
    const TqcKind kind = kinds[input.choice];
    std::vector<uint8_t> block(TqcLayoutOf(kind).data_size);
    std::copy_n(rest.begin(), std::min(rest.size(), block.size()), block.begin());
    input.file = TqcEncode(kind, block);
    return input;
}
