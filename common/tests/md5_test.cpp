#include "common/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex_of(const uint8_t *bytes, size_t n)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; i++) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// Feeds the text in pieces of `step` bytes so that block boundaries fall
// everywhere.
std::string md5_hex(const std::string &text, size_t step)
{
    md5_ctx_t ctx{};
    EXPECT_EQ(0, md5_init(&ctx));
    for (size_t i = 0; i < text.size(); i += step)
        EXPECT_EQ(0, md5_update(&ctx, text.data() + i, std::min(step, text.size() - i)));
    uint8_t digest[MD5_DIGEST_SIZE];
    EXPECT_EQ(0, md5_final(digest, &ctx));
    return hex_of(digest, sizeof digest);
}

}  // namespace

TEST(Md5, Rfc1321TestSuite)
{
    struct {
        const char *text;
        const char *digest;
    } const cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890"
         "1234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) {
        for (size_t step : {1, 3, 64, 1000})
            EXPECT_EQ(c.digest, md5_hex(c.text, step)) << '"' << c.text << "\" step " << step;
    }
}

TEST(Md5, FinalZeroesTheContext)
{
    md5_ctx_t ctx{};
    ASSERT_EQ(0, md5_init(&ctx));
    ASSERT_EQ(0, md5_update(&ctx, "secret", 6));
    uint8_t digest[MD5_DIGEST_SIZE];
    ASSERT_EQ(0, md5_final(digest, &ctx));
    const auto *bytes = reinterpret_cast<const uint8_t *>(&ctx);
    for (size_t i = 0; i < sizeof ctx; i++)
        ASSERT_EQ(0, bytes[i]) << "byte " << i;
}

TEST(Md5, NullArgumentsAreRefused)
{
    md5_ctx_t ctx{};
    uint8_t digest[MD5_DIGEST_SIZE];
    EXPECT_EQ(87, md5_init(nullptr));
    EXPECT_EQ(87, md5_update(nullptr, "a", 1));
    EXPECT_EQ(87, md5_final(digest, nullptr));
    ASSERT_EQ(0, md5_init(&ctx));
    EXPECT_EQ(87, md5_update(&ctx, nullptr, 1));
    EXPECT_EQ(0, md5_update(&ctx, nullptr, 0));
    EXPECT_EQ(87, md5_final(nullptr, &ctx));
}
