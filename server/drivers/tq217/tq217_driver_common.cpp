// Steps shared by the TQ217 and TQ421A model drivers.
#include "server/drivers/tq217/tq217_driver.h"

void tq217_names_decode(const uint8_t *bytes, uint32_t length, tq217_ident_t *ident) {
    qvxs_names_decode(bytes, length < TQ217_USER_BYTES ? length : TQ217_USER_BYTES, true, ident->name,
                      sizeof ident->name, ident->description, sizeof ident->description);
}

void tq217_names_encode(const tq217_ident_t *ident, uint8_t image[TQ217_USER_BYTES]) {
    qvxs_names_encode(ident->name, TQ217_USER_BYTES, ident->description, sizeof ident->description - 1, image,
                      TQ217_USER_BYTES);
}
