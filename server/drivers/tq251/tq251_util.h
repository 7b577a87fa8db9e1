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

// The handler of the check for the other generation at its line settings.
template <uint32_t baud, uint8_t parity, uint8_t other>
int h_check_other(void *context, void *, void *) {
    return check_other_generation(static_cast<ascii_comm_t *>(context), {baud, 3, parity, 0, 3}, other);
}

// "M1": the probe's calibration block.
template <class T>
int h_get_probe_calibration(void *context, void *, void *output) {
    auto *out = static_cast<T *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return ascii_read_block(static_cast<ascii_comm_t *>(context), "M1", out->bytes, sizeof out->bytes);
}

// A checksum stored; drop(c) forgets what goes with it.
template <class C, void (*drop)(C *), const char *command, uint32_t timeout_ms>
int h_store_checksum(void *context, void *, void *) {
    auto *c = static_cast<C *>(context);
    int rc = ascii_ask_plain(&c->base, command, timeout_ms);
    drop(c);
    return rc;
}
constexpr char kPanelChecksum[] = "SS";
constexpr uint32_t kPanelChecksumTimeout = 5000;
constexpr uint32_t kProbeChecksumTimeout = 7000;

// Entries of both generations: opened with the panel mode off after
// reset(c) forgot the kept answers, and set up as a panel or the family.
template <class C, const ascii_member_t &member, void (*reset)(C *)>
int open_generation(C *c, comm_channel_t *channel, const char *path, bool quick) {
    reset(c);
    c->base.panel_mode = 0;
    c->base.panel_mode_value = 1;
    return ascii_comm_open(&c->base, &member, channel, path, quick);
}

template <class C>
int setup_generation(C *c, bool full) {
    return ascii_line_setup_panel(&c->base, full);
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
