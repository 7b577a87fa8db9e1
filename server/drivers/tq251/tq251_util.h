// Small steps both TQ251 generations' command sets share beyond the
// family's: the strict decimal field and the temperature forms of the log.
#pragma once
#include <cstdint>

#include "common/conv.h"

namespace tq251_util {

// Two decimal digits; false when they are not (the family's reader counts
// a stray character as 0: a generation must not be taken from noise).
inline bool decimal2(const char *text, uint8_t *out) {
    if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
    *out = static_cast<uint8_t>((text[0] - '0') * 10 + (text[1] - '0'));
    return true;
}

constexpr int32_t kLogNone = 0x7FFFFFFF;

// Log temperature in 3 bytes: bit 22 no value, else 22 bits signed (0.01 degrees).
inline int32_t temperature3(const uint8_t *p) {
    const uint32_t raw = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    if (raw & 0x400000) return kLogNone;
    return conv_nbits_to_int(raw & 0x3FFFFF, 22);
}

// In 2 bytes: 15 bits signed (0.1 degrees), 15000 and above no value.
inline int32_t temperature2(const uint8_t *p) {
    const int32_t v = conv_nbits_to_int(conv_get_u16_be(p) & 0x7FFF, 15);
    return v >= 15000 ? kLogNone : v;
}

}  // namespace tq251_util
