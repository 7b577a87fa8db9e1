// Model driver of the TQ212 recorder over its protocol driver.
#pragma once
#include <cstdint>

#include "common/records/tq212_records.h"
#include "server/drivers/qvxs_driver.h"

int tq212_model_driver(qvxs_device_t *device, uint32_t function, void *args);

// The 256-byte user text: the identifier texts with their 0 bytes, and the
// password from byte 246.
constexpr uint32_t TQ212_PASSWORD_AT = 246;
void tq212_user_text_split(const uint8_t text[256], tq212_ident_t *ident,
                           tq212_password_t *password);
void tq212_user_text_build(const tq212_ident_t *ident, const char *password, uint8_t text[256]);
