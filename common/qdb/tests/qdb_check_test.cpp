/*
 * Pins check values and ciphers to results from outside the tested code: fixed vectors for the
 * checks, the openssl tool for the ciphers. The check tests compute a value, then verify it
 * against changed data or a changed value. The cipher tests that handle data take each kind
 * through init, run and free, and one adds a prepare step so that parts of a run can be deciphered
 * alone.
 */
#include "common/qdb/qdb_check.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#include <openssl/md5.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/err.h"
#include "common/qdb/qdb_digest.h"
#include "common/qdb/tests/qdb_test_util.h"
#include "common/qdb/tests/qdb_openssl_helper.h"

namespace {

// Stops at the first zero byte, so a test input cannot contain one.
std::vector<uint8_t> bytes(const char *text) {
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// Takes valid kinds only: the size -1 of an unknown kind would turn into a huge length.
std::string check_hex(uint32_t kind, const std::vector<uint8_t> &data) {
    uint8_t out[QDB_CHECK_MAX] = {};
    qdb_check_compute(kind, data.data(), data.size(), out);
    return qdb_test_hex(out, static_cast<size_t>(qdb_check_size(kind)));
}

TEST(QdbCheck, SizesOfEveryKind) {
    const int expected[] = {0, 1, 2, 4, 16, 16, 16, 20, 20, 16};
    for (uint32_t kind = 0; kind < 10; kind++) EXPECT_EQ(qdb_check_size(kind), expected[kind]);
    EXPECT_EQ(qdb_check_size(10), -1);
    // As a signed number this kind is -1, which a test for the upper bound alone would let
    // through.
    EXPECT_EQ(qdb_check_size(0xFFFFFFFFu), -1);
}

TEST(QdbCheck, KnownValues) {
    struct Case {
        uint32_t kind;
        const char *input;
        const char *hex;
    };
    // Kind 1 by hand: 1 and 2 add up to 3, whose complement is fc; no bytes leave 0, giving ff.
    // Kind 3 is kind 2's value followed by two zero bytes.
    const Case cases[] = {
        {1, "\x01\x02", "fc"},
        {1, "", "ff"},
        {2, "123456789", "3dbb"},
        {3, "123456789", "3dbb0000"},
        // RFC 1319 test suite.
        {4, "", "8350e5a3e24c153df2275c9f80692773"},
        {4, "a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
        {4, "abc", "da853b0d3f88d99b30283a69e6ded6bb"},
        {4, "message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
        {4, "abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b"},
        {4, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "d5976f79d83d3a0dc9806c3c66f3efd8"},
        {5, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {6, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {7, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {8, "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        // MDC-2 with zero padding, as OpenSSL's MDC2 gave it.
        {9, "Now is the time for all ", "42e50cd224baceba760bdd2bd409281a"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(check_hex(c.kind, bytes(c.input)), c.hex) << "kind " << c.kind << " " << c.input;
    }
}

TEST(QdbCheck, VerifyComparesTheStoredValue) {
    std::vector<uint8_t> data = bytes("123456789");
    for (uint32_t kind = 1; kind < 10; kind++) {
        uint8_t check[QDB_CHECK_MAX];
        qdb_check_compute(kind, data.data(), data.size(), check);
        EXPECT_TRUE(qdb_check_verify(kind, data.data(), data.size(), check)) << kind;
        if (kind == 3) {
            // The last two bytes are not compared.
            check[3] ^= 0x55;
            // Byte 3 stays changed; the failures expected below come from byte 0 and the data
            // alone.
            EXPECT_TRUE(qdb_check_verify(kind, data.data(), data.size(), check));
        }
        check[0] ^= 1;
        EXPECT_FALSE(qdb_check_verify(kind, data.data(), data.size(), check)) << kind;
        // Put back so that the next failure can only come from the data.
        check[0] ^= 1;
        data[4] ^= 0x80;
        EXPECT_FALSE(qdb_check_verify(kind, data.data(), data.size(), check)) << kind;
        data[4] ^= 0x80;
    }
    uint8_t junk[QDB_CHECK_MAX] = {1, 2, 3};
    EXPECT_TRUE(qdb_check_verify(0, data.data(), data.size(), junk));
    // Empty data passes without a comparison: junk is not the MD5 of an empty input.
    EXPECT_TRUE(qdb_check_verify(6, data.data(), 0, junk));
}

TEST(QdbCipher, InitRefusesBadKindsAndMissingPassword) {
    qdb_cipher_t c;
    EXPECT_EQ(qdb_cipher_init(&c, 4, "x"), ERR_INVALID_PARAMETER);
    EXPECT_EQ(qdb_cipher_init(&c, 1, nullptr), ERR_INVALID_PASSWORD);
    EXPECT_EQ(qdb_cipher_init(&c, 0, nullptr), 0);
    // Kind 0 needs neither password nor key schedule, and freeing it is still allowed.
    EXPECT_EQ(c.schedule, nullptr);
    qdb_cipher_free(&c);
}

// Every run restarts the cipher: equal runs give equal bytes, and the
// openssl tool (IV zero, no padding) agrees with both directions.
TEST(QdbCipher, MatchesOpensslEnc) {
    const char *password = "Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1";  // CP1250
    std::vector<uint8_t> plain(512);
    std::mt19937 rng(7);
    for (uint8_t &b : plain) b = static_cast<uint8_t>(rng());

    uint8_t md5[16];
    // The tool is given raw keys, so they are derived here: MD5 of the password for kinds 2 and 3,
    // DES_string_to_key for kind 1.
    MD5(reinterpret_cast<const uint8_t *>(password), std::strlen(password), md5);
    DES_cblock des;
    DES_string_to_key(password, &des);
    DES_set_odd_parity(&des);
    struct Case {
        uint32_t kind;
        const char *tool;
        std::string key;
    };
    const Case cases[] = {
        {1, "des-cfb", qdb_test_hex(des, 8)},
        {2, "bf-cfb", qdb_test_hex(md5, 16)},
        {3, "rc4", qdb_test_hex(md5, 16)},
    };
    for (const Case &c : cases) {
        qdb_cipher_t cipher;
        ASSERT_EQ(qdb_cipher_init(&cipher, c.kind, password), 0);
        std::vector<uint8_t> enc(plain.size());
        std::vector<uint8_t> again(plain.size());
        qdb_cipher_run(&cipher, 1, plain.data(), enc.data(), plain.size());
        // A cipher state kept from the first run would make this one differ.
        qdb_cipher_run(&cipher, 1, plain.data(), again.data(), plain.size());
        EXPECT_EQ(enc, again) << c.tool;
        EXPECT_NE(enc, plain) << c.tool;

        std::vector<uint8_t> tool;
        ASSERT_TRUE(qdb_test_openssl_enc(c.tool, c.key, true, plain, &tool)) << c.tool;
        EXPECT_EQ(tool, enc) << c.tool;
        ASSERT_TRUE(qdb_test_openssl_enc(c.tool, c.key, false, enc, &tool)) << c.tool;
        EXPECT_EQ(tool, plain) << c.tool;

        std::vector<uint8_t> dec(enc);
        // Input and output are the same buffer, so deciphering in place is covered too.
        qdb_cipher_run(&cipher, 0, dec.data(), dec.data(), dec.size());
        EXPECT_EQ(dec, plain) << c.tool;
        qdb_cipher_free(&cipher);
        EXPECT_EQ(cipher.schedule, nullptr);
    }
}

}  // namespace

namespace {

// Any part of an enciphered run deciphers alone to the same bytes as the
// whole run does; RC4 needs its key stream made first, and the key stream
// enciphers as RC4 itself does.
TEST(QdbCipher, PartsDecipherAsTheWholeRun) {
    std::mt19937 rng(7);
    // 509 is 63 * 8 + 5, so the run ends in a partial 8-byte cipher block.
    const std::vector<uint8_t> plain = pattern_bytes(509, 3);
    for (uint32_t kind = 0; kind < 4; kind++) {
        qdb_cipher_t cipher{};
        ASSERT_EQ(qdb_cipher_init(&cipher, kind, "part"), 0);
        std::vector<uint8_t> run(plain.size());
        qdb_cipher_run(&cipher, 1, plain.data(), run.data(), run.size());
        uint8_t probe[1] = {};
        // Kind 3 refuses until its key stream exists; the other kinds need no preparation.
        EXPECT_EQ(qdb_cipher_part(&cipher, run.data(), 0, 1, probe), kind != 3) << kind;
        std::vector<uint8_t> before_stream = run;
        // 512 covers the 509 bytes, so every part drawn below lies within the prepared stream.
        ASSERT_EQ(qdb_cipher_prepare(&cipher, 512), 0);
        qdb_cipher_run(&cipher, 1, plain.data(), run.data(), run.size());
        EXPECT_EQ(run, before_stream) << kind;
        for (int i = 0; i < 300; i++) {
            size_t from = rng() % plain.size();
            // n is at most what is left: from 500 gives 0 to 9, so empty parts and parts reaching
            // the end can occur.
            size_t n = rng() % (plain.size() - from + 1);
            std::vector<uint8_t> out(n);
            // In CFB a block is deciphered with the enciphered block before it, so the call gets
            // the whole run and a position.
            ASSERT_TRUE(qdb_cipher_part(&cipher, run.data(), from, n, out.data())) << kind;
            ASSERT_TRUE(std::equal(out.begin(), out.end(), plain.begin() + static_cast<long>(from)))
                << "kind " << kind << " from " << from << " n " << n;
        }
        qdb_cipher_free(&cipher);
        EXPECT_EQ(cipher.stream, nullptr);
    }
}

}  // namespace
