// Check values and ciphers of qdb files. Every check value sits directly
// after the run it covers; every enciphered run restarts its cipher, so a
// block can be read and written on its own.
//
// The ciphers are the file format's own and stay as they are so that files
// move between installations; they do not give modern confidentiality.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t QDB_CHECK_KINDS = 10;   // 0 none ... 9 MDC2
constexpr uint32_t QDB_CIPHER_KINDS = 4;   // 0 none, 1 DES, 2 Blowfish, 3 RC4
constexpr size_t QDB_CHECK_MAX = 20;

// Size of the check value of a kind; -1 for a kind that has none.
int qdb_check_size(uint32_t kind);
// Computes the check value of n bytes into out (qdb_check_size bytes).
void qdb_check_compute(uint32_t kind, const uint8_t *data, size_t n, uint8_t *out);
// Recomputes and compares; kind 0 and a run of 0 bytes always verify.
bool qdb_check_verify(uint32_t kind, const uint8_t *data, size_t n, const uint8_t *check);

struct qdb_io_t;

// The key schedule of an open file.
struct qdb_cipher_t {
    uint32_t kind;
    void *schedule;        // NULL without a cipher
    const qdb_io_t *io;    // the heap the schedule came from
    // RC4 restarts for every run: its key stream, the same for every run,
    // made once (qdb_cipher_prepare); NULL until then.
    uint8_t *stream;
    size_t stream_size;
};

// Derives the key from the password (NUL-terminated 8-bit text), with the
// schedule allocated through the I/O table in use. 87 for an unknown kind,
// 86 for a cipher without a password, 8 without memory.
int qdb_cipher_init(qdb_cipher_t *cipher, uint32_t kind, const char *password);
// Enciphers (encrypt != 0) or deciphers n bytes from in to out (which may be
// the same buffer) as one run; without a cipher the bytes are copied.
void qdb_cipher_run(const qdb_cipher_t *cipher, int encrypt, const uint8_t *in, uint8_t *out,
                    size_t n);
// Makes RC4's key stream for runs of up to size bytes, so that a run is
// one XOR; nothing for the other kinds. 8 without memory.
int qdb_cipher_prepare(qdb_cipher_t *cipher, size_t size);
// Deciphers bytes [from, from + n) of an enciphered run into out without
// the rest of the run: the cipher feedback kinds need only the eight bytes
// before each eight they give. False for a kind that cannot (RC4 without
// its key stream).
bool qdb_cipher_part(const qdb_cipher_t *cipher, const uint8_t *run, size_t from, size_t n, uint8_t *out);
// Wipes and frees the key schedule; leaves the record zeroed.
void qdb_cipher_free(qdb_cipher_t *cipher);
