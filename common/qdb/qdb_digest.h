// The two digests of the check kinds that OpenSSL 3 no longer ships: MD2
// (RFC 1319) and MDC-2 over DES (as OpenSSL's MDC2 computed it, padding
// with zero bytes). The other digests come from libcrypto.
#pragma once

#include <cstddef>
#include <cstdint>

void qdb_md2(const uint8_t *data, size_t size, uint8_t out[16]);
void qdb_mdc2(const uint8_t *data, size_t size, uint8_t out[16]);
