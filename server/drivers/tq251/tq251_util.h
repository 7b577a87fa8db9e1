// Small steps both TQ251 generations' command sets share beyond the
// family's: the strict decimal field, the generation check, the order of
// the log pages and the temperature forms of the log.
#pragma once
#include <cstdint>

#include "common/comm/comm.h"
#include "common/conv.h"
#include "common/err.h"
#include "server/drivers/ascii/ascii_handlers.h"

namespace tq251_util {

// Two decimal digits; false when they are not (the family's reader counts
// a stray character as 0: a generation must not be taken from noise).
inline bool decimal2(const char *text, uint8_t *out) {
    if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
    *out = static_cast<uint8_t>((text[0] - '0') * 10 + (text[1] - '0'));
    return true;
}

// "VS": the firmware generation; 13 when it is no number, 0x2000000c when
// it is the other generation's, and a newer one than newest is refused
// unless accept.
inline int read_generation(ascii_comm_t *c, uint8_t other, uint8_t newest, uint8_t accept, uint8_t *generation) {
    int rc = ascii_read_generation(c, generation);
    if (rc != 0) return rc;
    if (*generation == other) return ERR_OTHER_TYPE;
    if (*generation > newest && accept == 0) return ERR_FIRMWARE_VERSION;
    return 0;
}

// Whether the other generation answers "VS" at its line settings (the line
// is left so): 0x2000000c when it does.
inline int check_other_generation(ascii_comm_t *c, comm_serial_settings_t line, uint8_t other) {
    int rc = comm_flush(c->channel);
    if (rc != 0) return rc;
    if ((rc = comm_control(c->channel, COMM_CONTROL_SET_SETTINGS, 0, &line)) != 0) return rc;
    ascii_data_t d;
    if ((rc = ascii_ask(c, "VS", d, 0, 2)) != 0) return rc;
    uint8_t generation = 0;
    return decimal2(d, &generation) && generation == other ? ERR_OTHER_TYPE : 0;
}

// The oldest header page starts the ring; the block times compare as
// signed seconds since 1970.
inline int32_t oldest_key(uint32_t since_2000) { return static_cast<int32_t>(since_2000 + ASCII_EPOCH_2000); }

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
