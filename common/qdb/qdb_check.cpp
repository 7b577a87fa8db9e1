/*
 * Computes and verifies the check value stored behind a block's payload, and enciphers or
 * deciphers runs of bytes. The check side keeps no state. A cipher goes through init, optionally
 * prepare, then any number of runs or partial reads, and finally free; it owns its key schedule
 * and the prepared key stream. The block layer computes the check before enciphering and deciphers
 * before verifying, so check values cover plain bytes and are themselves enciphered.
 */
#include "common/qdb/qdb_check.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <openssl/des.h>
#include <openssl/md4.h>
#include <openssl/md5.h>
#include <openssl/rc4.h>
#include <openssl/ripemd.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "common/err.h"
#include "common/qdb/qdb_digest.h"
#include "common/qdb/qdb_io.h"

namespace {

// Bytes stored per check kind, indexed by kind. Kind 3 takes 4 bytes although only 2 carry the
// CRC.
const int kCheckSizes[QDB_CHECK_KINDS] = {0, 1, 2, 4, 16, 16, 16, 20, 20, 16};

// CRC-16/ARC (reflected polynomial 0xA001, start 0), a byte at a time: the
// same values as the nibble-wise form, in half the steps.
constexpr std::array<uint16_t, 256> make_crc16_table() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; i++) {
        unsigned crc = i;
        // Runs one byte value through eight shifts: entry 1 goes 0xA001, 0xF001, 0xD801 and so on
        // to 0xC0C1.
        for (int bit = 0; bit < 8; bit++) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}
constexpr std::array<uint16_t, 256> kCrc16 = make_crc16_table();

uint16_t crc16_arc(const uint8_t *data, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; i++) crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16[(crc ^ data[i]) & 0xFF]);
    return crc;
}

struct DesSchedule {
    DES_key_schedule ks;
};

}  // namespace

// Gives 0 for "no check value" but -1 for an unknown kind, so callers can tell the two apart.
int qdb_check_size(uint32_t kind) {
    return kind < QDB_CHECK_KINDS ? kCheckSizes[kind] : -1;
}

// The caller provides qdb_check_size(kind) bytes at out; kind 0 and unknown kinds leave it
// untouched.
void qdb_check_compute(uint32_t kind, const uint8_t *data, size_t n, uint8_t *out) {
    switch (kind) {
    case 1: {
        unsigned sum = 0;
        for (size_t i = 0; i < n; i++) sum += data[i];
        // Keeps the complement of the sum's low byte: 0xFF and 0x02 add up to 0x101, which is
        // stored as 0xFE.
        out[0] = static_cast<uint8_t>(~sum);
        break;
    }
    case 2:
    case 3: {
        uint16_t crc = crc16_arc(data, n);
        // Low byte first, whatever the machine's byte order: 0xC0C1 is stored as C1 C0.
        out[0] = static_cast<uint8_t>(crc);
        out[1] = static_cast<uint8_t>(crc >> 8);
        if (kind == 3) out[2] = out[3] = 0;
        break;
    }
    case 4: qdb_md2(data, n, out); break;
    case 5: MD4(data, n, out); break;
    case 6: MD5(data, n, out); break;
    case 7: SHA1(data, n, out); break;
    case 8: RIPEMD160(data, n, out); break;
    case 9: qdb_mdc2(data, n, out); break;
    default: break;
    }
}

bool qdb_check_verify(uint32_t kind, const uint8_t *data, size_t n, const uint8_t *check) {
    int size = qdb_check_size(kind);
    // Kind 0 passes and an unknown kind fails, but empty data passes under every kind.
    if (size <= 0 || n == 0) return size == 0 || n == 0;
    uint8_t expected[QDB_CHECK_MAX];
    qdb_check_compute(kind, data, n, expected);
    // Kind 3 leaves its last two bytes unchecked.
    size_t compared = kind == 3 ? 2 : static_cast<size_t>(size);
    return std::memcmp(expected, check, compared) == 0;
}

namespace {

size_t schedule_size(uint32_t kind) {
    switch (kind) {
    case 1: return sizeof(DesSchedule);
    case 2: return sizeof(BF_KEY);
    default: return sizeof(RC4_KEY);
    }
}

}  // namespace

// The fields are reset first, so after a failure qdb_cipher_run merely copies and qdb_cipher_free
// has nothing to release. Nothing held before is released here: a cipher in use must be freed
// before it is set up again.
int qdb_cipher_init(qdb_cipher_t *cipher, uint32_t kind, const char *password) {
    cipher->kind = 0;
    cipher->schedule = nullptr;
    cipher->io = qdb_io_current();
    cipher->stream = nullptr;
    cipher->stream_size = 0;
    if (kind >= QDB_CIPHER_KINDS) return ERR_INVALID_PARAMETER;
    if (kind == 0) return 0;
    if (password == nullptr) return ERR_INVALID_PASSWORD;
    void *memory = qdb_io_alloc(cipher->io, schedule_size(kind));
    if (memory == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    size_t length = std::strlen(password);
    uint8_t digest[MD5_DIGEST_LENGTH];
    switch (kind) {
    case 1: {
        auto *s = new (memory) DesSchedule;
        DES_cblock key;
        DES_string_to_key(password, &key);
        DES_set_odd_parity(&key);
        // The unchecked call accepts every key, including DES weak keys, so no password is refused
        // here.
        DES_set_key_unchecked(&key, &s->ks);
        OPENSSL_cleanse(key, sizeof key);
        cipher->schedule = s;
        break;
    }
    case 2: {
        auto *s = new (memory) BF_KEY;
        // Hashing gives a 16-byte key for a password of any length.
        MD5(reinterpret_cast<const uint8_t *>(password), length, digest);
        BF_set_key(s, MD5_DIGEST_LENGTH, digest);
        cipher->schedule = s;
        break;
    }
    default: {
        auto *s = new (memory) RC4_KEY;
        MD5(reinterpret_cast<const uint8_t *>(password), length, digest);
        RC4_set_key(s, MD5_DIGEST_LENGTH, digest);
        cipher->schedule = s;
        break;
    }
    }
    OPENSSL_cleanse(digest, sizeof digest);
    cipher->kind = kind;
    return 0;
}

// Every run starts from a zero vector or the start of the key stream, so each block can be
// deciphered without its neighbours. A run must therefore be deciphered from the same start it was
// enciphered from. in and out may be the same buffer.
void qdb_cipher_run(const qdb_cipher_t *cipher, int encrypt, const uint8_t *in, uint8_t *out,
                    size_t n) {
    if (n == 0) return;
    switch (cipher->kind) {
    case 1: {
        DES_cblock iv = {};
        int num = 0;
        auto *s = static_cast<DesSchedule *>(cipher->schedule);
        DES_cfb64_encrypt(in, out, static_cast<long>(n), &s->ks, &iv, &num,
                          encrypt ? DES_ENCRYPT : DES_DECRYPT);
        break;
    }
    case 2: {
        uint8_t iv[8] = {};
        int num = 0;
        BF_cfb64_encrypt(in, out, static_cast<long>(n), static_cast<const BF_KEY *>(cipher->schedule),
                         iv, &num, encrypt ? BF_ENCRYPT : BF_DECRYPT);
        break;
    }
    case 3: {
        // Each run starts the key stream from its beginning.
        if (n <= cipher->stream_size) {
            for (size_t i = 0; i < n; i++) out[i] = in[i] ^ cipher->stream[i];
            break;
        }
        // RC4 advances the state it is given; working on a copy keeps the schedule at the start of
        // the stream for the next run.
        RC4_KEY state = *static_cast<const RC4_KEY *>(cipher->schedule);
        RC4(&state, n, in, out);
        OPENSSL_cleanse(&state, sizeof state);
        break;
    }
    default:
        if (in != out) std::memmove(out, in, n);
        break;
    }
}

int qdb_cipher_prepare(qdb_cipher_t *cipher, size_t size) {
    if (cipher->kind != 3 || cipher->stream != nullptr) return 0;
    auto *stream = static_cast<uint8_t *>(qdb_io_alloc(cipher->io, size));
    if (stream == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    std::memset(stream, 0, size);
    // Enciphering zeros yields the key stream itself. stream_size is still 0 here, so the run
    // takes the RC4 path instead of reading the unfinished stream.
    qdb_cipher_run(cipher, 1, stream, stream, size);
    cipher->stream = stream;
    cipher->stream_size = size;
    return 0;
}

// Deciphers n bytes at offset from of a run that is still enciphered; run points to the run's
// start. False means the prepared stream does not reach far enough, and the caller has to decipher
// the whole run.
bool qdb_cipher_part(const qdb_cipher_t *cipher, const uint8_t *run, size_t from, size_t n, uint8_t *out) {
    if (n == 0) return true;
    switch (cipher->kind) {
    case 0:
        std::memcpy(out, run + from, n);
        return true;
    case 1:
    case 2: {
        // Cipher feedback: the key stream of each eight bytes is the block
        // cipher of the eight enciphered bytes before them (zeros first).
        const size_t end = from + n;
        // With from 10 and n 4, only the segment at 8 is visited: bytes 0 to 7 are the feed, and
        // out[0] is run[10] ^ key[2].
        for (size_t seg = from / 8 * 8; seg < end; seg += 8) {
            uint8_t feed[8] = {};
            if (seg > 0) std::memcpy(feed, run + seg - 8, 8);
            uint8_t key[8];
            if (cipher->kind == 1) {
                // Encrypts although the data is being deciphered: cipher feedback uses the forward
                // cipher in both directions.
                DES_ecb_encrypt(reinterpret_cast<const_DES_cblock *>(feed), reinterpret_cast<DES_cblock *>(key),
                                &static_cast<DesSchedule *>(cipher->schedule)->ks, DES_ENCRYPT);
            } else {
                BF_ecb_encrypt(feed, key, static_cast<const BF_KEY *>(cipher->schedule), BF_ENCRYPT);
            }
            for (size_t i = std::max(seg, from); i < std::min(seg + 8, end); i++) out[i - from] = run[i] ^ key[i - seg];
        }
        return true;
    }
    default:
        if (from + n > cipher->stream_size) return false;
        for (size_t i = 0; i < n; i++) out[i] = run[from + i] ^ cipher->stream[from + i];
        return true;
    }
}

void qdb_cipher_free(qdb_cipher_t *cipher) {
    const qdb_io_t *io = cipher->io != nullptr ? cipher->io : qdb_io_system();
    if (cipher->schedule != nullptr) {
        // The schedule's size depends on kind, so kind is reset only afterwards. Clearing the
        // pointers below makes a second call harmless.
        OPENSSL_cleanse(cipher->schedule, schedule_size(cipher->kind));
        qdb_io_release(io, cipher->schedule);
    }
    if (cipher->stream != nullptr) {
        OPENSSL_cleanse(cipher->stream, cipher->stream_size);
        qdb_io_release(io, cipher->stream);
    }
    cipher->kind = 0;
    cipher->schedule = nullptr;
    cipher->stream = nullptr;
    cipher->stream_size = 0;
}
