// Small steps both TQ251 generations' command sets share: hex and decimal
// fields of the answers, cache ages, and the temperature forms of the log.
#pragma once
#include <cstdint>

#include "common/conv.h"
#include "common/sys.h"
#include "server/drivers/ascii/ascii_frame.h"

namespace tq251_util {

inline uint8_t hex2(const char *text) { return static_cast<uint8_t>(ascii_hex(text, 2)); }
inline uint16_t hex4(const char *text) { return static_cast<uint16_t>(ascii_hex(text, 4)); }
// A signed value as its 16-bit two's complement in four digits.
inline void put_s16(char *out, int32_t v) { ascii_put_hex(out, conv_int_to_nbits(v, 16), 4); }

// Two decimal digits; false when they are not.
inline bool decimal2(const char *text, uint8_t *out) {
    if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
    *out = static_cast<uint8_t>((text[0] - '0') * 10 + (text[1] - '0'));
    return true;
}

inline uint32_t now_seconds() {
    sys_time_t t{};
    sys_time_now(&t);
    return static_cast<uint32_t>(t.sec);
}

// A cache entry is served while it is younger than life seconds of uptime.
inline bool fresh(uint8_t valid, uint64_t since, uint64_t life) {
    return valid && sys_uptime_seconds() - since < life;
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
