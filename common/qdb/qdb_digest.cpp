/*
 * Computes the MD2 and MDC-2 digests, 16 bytes each, over a buffer that is complete in memory.
 * Both functions feed whole blocks into a chaining state and then treat the tail differently: MD2
 * pads every message and ends with a checksum block, while MDC-2 pads only a partial block. The
 * state lives on the stack of the call, so calls share nothing but the constant table.
 */
#include "common/qdb/qdb_digest.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <cstring>

namespace {

// RFC 1319: a permutation of 0..255 built from the digits of pi.
const uint8_t kPiSubst[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,
    98,  167, 5,   243, 192, 199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202,
    30,  155, 87,  60,  253, 212, 224, 22,  103, 66,  111, 24,  138, 23,  229, 18,
    190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142, 187, 47,  238, 122,
    169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,
    128, 127, 93,  154, 90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151, 3,
    255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,  170, 198,
    79,  184, 56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241,
    69,  157, 112, 89,  100, 113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,
    27,  96,  37,  173, 174, 176, 185, 246, 28,  70,  97,  105, 52,  64,  126, 15,
    85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249, 206, 186, 197, 234, 38,
    44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129, 77,  82,
    106, 220, 55,  200, 108, 193, 171, 250, 36,  225, 123, 8,   12,  189, 177, 74,
    120, 136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254, 59,  0,   29,  57,
    242, 239, 183, 14,  102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,
    49,  68,  80,  180, 143, 237, 31,  26,  219, 153, 141, 51,  159, 17,  131, 20,
};

// x holds three 16-byte parts: the chaining state, the current block, and the xor of the two. Only
// the first part carries over to the next block, and in the end it is the digest.
struct Md2 {
    uint8_t x[48] = {};
    uint8_t checksum[16] = {};
    uint8_t last = 0;

    // last chains the checksum bytes from one block into the next, so blocks have to be fed in
    // message order.
    void block(const uint8_t *m) {
        for (int j = 0; j < 16; j++) {
            checksum[j] ^= kPiSubst[m[j] ^ last];
            last = checksum[j];
        }
        compress(m);
    }
    void compress(const uint8_t *m) {
        for (int j = 0; j < 16; j++) {
            x[16 + j] = m[j];
            x[32 + j] = static_cast<uint8_t>(x[16 + j] ^ x[j]);
        }
        unsigned t = 0;
        // t runs through all 48 bytes and on into the next round, so neither loop can be
        // reordered.
        for (unsigned round = 0; round < 18; round++) {
            for (int k = 0; k < 48; k++) {
                x[k] ^= kPiSubst[t];
                t = x[k];
            }
            t = (t + round) & 0xFF;
        }
    }
};

// One MDC-2 step: both halves encrypt the block, then swap their right
// halves of the results xored with the block.
void mdc2_step(uint8_t h[8], uint8_t hh[8], const uint8_t m[8]) {
    // Bits 6 and 5 become 10 in h and 01 in hh, so the two DES keys differ even when the halves
    // are equal.
    h[0] = static_cast<uint8_t>((h[0] & 0x9F) | 0x40);
    hh[0] = static_cast<uint8_t>((hh[0] & 0x9F) | 0x20);
    DES_cblock key;
    DES_key_schedule ks;
    DES_cblock in;
    DES_cblock e1;
    DES_cblock e2;
    std::memcpy(in, m, 8);
    std::memcpy(key, h, 8);
    DES_set_odd_parity(&key);
    DES_set_key_unchecked(&key, &ks);
    DES_ecb_encrypt(&in, &e1, &ks, DES_ENCRYPT);
    std::memcpy(key, hh, 8);
    DES_set_odd_parity(&key);
    DES_set_key_unchecked(&key, &ks);
    DES_ecb_encrypt(&in, &e2, &ks, DES_ENCRYPT);
    for (int i = 0; i < 4; i++) {
        h[i] = static_cast<uint8_t>(m[i] ^ e1[i]);
        hh[i] = static_cast<uint8_t>(m[i] ^ e2[i]);
        h[4 + i] = static_cast<uint8_t>(m[4 + i] ^ e2[4 + i]);
        hh[4 + i] = static_cast<uint8_t>(m[4 + i] ^ e1[4 + i]);
    }
}

}  // namespace

void qdb_md2(const uint8_t *data, size_t size, uint8_t out[16]) {
    Md2 md;
    size_t full = size - size % 16;
    for (size_t i = 0; i < full; i += 16) md.block(data + i);
    uint8_t last[16];
    // Padding is added to every message, each byte holding the padding's length: 20 bytes leave
    // rest = 4 and get twelve bytes of 12; 16 bytes leave rest = 0 and get a whole block of 16s.
    size_t rest = size - full;
    if (rest > 0) std::memcpy(last, data + full, rest);
    std::memset(last + rest, static_cast<int>(16 - rest), 16 - rest);
    md.block(last);
    uint8_t checksum[16];
    std::memcpy(checksum, md.checksum, 16);
    // Calls compress, not block, so that the checksum enters the state without updating itself.
    md.compress(checksum);
    std::memcpy(out, md.x, 16);
}

void qdb_mdc2(const uint8_t *data, size_t size, uint8_t out[16]) {
    uint8_t h[8];
    uint8_t hh[8];
    std::memset(h, 0x52, 8);
    std::memset(hh, 0x25, 8);
    size_t full = size - size % 8;
    for (size_t i = 0; i < full; i += 8) mdc2_step(h, hh, data + i);
    // Nine bytes end in a block of one data byte and seven zeros. A multiple of 8 gets no extra
    // block, so empty input returns the start values of h and hh.
    if (size > full) {
        uint8_t last[8] = {};
        std::memcpy(last, data + full, size - full);
        mdc2_step(h, hh, last);
    }
    std::memcpy(out, h, 8);
    std::memcpy(out + 8, hh, 8);
}
