// MD5 digest (RFC 1321), used for the login's password check.
//
// The rounds are OpenSSL's; this module only keeps the context as a plain
// record the caller owns, so a digest needs no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include <openssl/md5.h>

constexpr size_t MD5_DIGEST_SIZE = 16;

// Four chaining values, the bit length as two 32-bit halves (low first) and
// the 64-byte input block.
struct md5_ctx_t {
    MD5_CTX state;
};

// Each returns 0, or 87 for a NULL context.
int md5_init(md5_ctx_t *context);
int md5_update(md5_ctx_t *context, const void *bytes, size_t length);
// Writes the 16-byte digest and zeroes the whole context.
int md5_final(uint8_t digest[MD5_DIGEST_SIZE], md5_ctx_t *context);
