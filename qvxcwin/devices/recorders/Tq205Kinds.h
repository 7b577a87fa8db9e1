// The channel kinds of the TQ-205 (1..10) and of the TQ-226 (1..8): one
// table each, read by the status texts, the pages, the read-out and the
// mission dialog.
#pragma once

#include "qvxcwin/devices/common/ChannelKinds.h"

extern const KindTable k_tq205_kinds;
extern const KindTable k_tq226_kinds;

// The light kind's 16-bit code (exponent 4 bits, mantissa 8 bits) and its
// level in thousandths of a lux.
int32_t Tq205DecodeLightLevel(uint16_t code);
uint16_t Tq205EncodeLightLevel(int32_t level);
