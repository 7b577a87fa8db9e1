// Model driver of the TQ212 recorder over its protocol driver.
#pragma once
#include <cstdint>

#include "common/records/tq212_records.h"
#include "server/drivers/qvxs_driver.h"

int tq212_model_driver(qvxs_device_t *device, uint32_t function, void *args);

// Waits of the Modbus client of devices created from now on; tests shorten
// them. Zero keeps the client's own value (1000 ms each).
struct tq212_driver_timing_t {
    uint32_t timeout_ms;  // answer time-out
    uint32_t pause_ms;    // pause after a failed attempt
};
// Null restores the client's values.
void tq212_driver_set_timing(const tq212_driver_timing_t *timing);

// The 256-byte user text: the identifier texts with their 0 bytes, and the
// password from byte 246.
constexpr uint32_t TQ212_PASSWORD_AT = 246;
void tq212_user_text_split(const uint8_t text[256], tq212_ident_t *ident,
                           tq212_password_t *password);
void tq212_user_text_build(const tq212_ident_t *ident, const char *password, uint8_t text[256]);
