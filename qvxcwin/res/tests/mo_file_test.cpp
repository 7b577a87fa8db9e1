// The check of catalogue files: what msgfmt makes passes, in either byte
// order; a file cut anywhere or with a table pointing outside does not.
#include <gtest/gtest.h>

#include <string>

#include "qvxcwin/res/MoFile.h"
#include "qvxcwin/testing/Catalogue.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

const char *const k_entries =
    "msgid \"Zbiór danych\"\nmsgstr \"Data set\"\n\n"
    "msgid \"Nie\"\nmsgstr \"No\"\n";

bool sound(const std::string &bytes) {
    return IsSoundMoFile(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

uint32_t get32(const std::string &bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; i--) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void put32(std::string &bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The same catalogue written big-endian: the header's words and the
// tables' words swapped.
std::string big_endian(const std::string &made) {
    std::string bytes = made;
    auto swap = [&](size_t at) {
        for (int i = 0; i < 4; i++) bytes[at + i] = made[at + 3 - i];
    };
    const uint32_t count = get32(made, 8);
    for (size_t at = 0; at < 28; at += 4) swap(at);
    for (size_t table : {get32(made, 12), get32(made, 16)})
        for (size_t at = table; at < table + 8 * count; at += 4) swap(at);
    for (size_t at = get32(made, 24); at < get32(made, 24) + 4 * get32(made, 20); at += 4) swap(at);
    return bytes;
}

class MoFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeCatalogue(folder.path(), "en", k_entries));
        made = folder.Read("lang/en/logger.mo");
        ASSERT_GT(made.size(), 28u);
    }
    TempFolder folder;
    std::string made;
};

}  // namespace

TEST_F(MoFile, WhatMsgfmtMakesIsSoundInEitherByteOrderAndEveryCutIsNot) {
    EXPECT_TRUE(sound(made));
    const std::string big = big_endian(made);
    EXPECT_NE(made, big);
    EXPECT_TRUE(sound(big));
    for (size_t length = 0; length < made.size(); length++) {
        // msgfmt ends the file with the last string's NUL.
        EXPECT_FALSE(sound(made.substr(0, length))) << length;
        EXPECT_FALSE(sound(big.substr(0, length))) << length;
    }
    EXPECT_FALSE(IsSoundMoFile(nullptr, 0));
}

TEST_F(MoFile, TablesAndStringsMustLieInsideTheFile) {
    // The first text after the header, in the originals' table.
    const size_t entry = get32(made, 12) + 8;
    const uint32_t size = static_cast<uint32_t>(made.size());
    struct Case {
        const char *name;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"other magic", 0, 0x12345678},
        {"revision 2", 4, 0x20000},
        {"more strings than the tables hold", 8, 0x10000000},
        {"originals' table outside", 12, 0xFFFFFFF0},
        {"translations' table outside", 16, size},
        {"hash table outside", 24, 0xFFFFFF00},
        {"string longer than the file", entry, 0xFFFFFFFF},
        {"string ending at the file's end", entry, size - get32(made, entry + 4)},
        {"string starting outside", entry + 4, size},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = made;
        put32(bytes, c.at, c.value);
        EXPECT_FALSE(sound(bytes));
    }
    // A string whose NUL was overwritten runs into the next one.
    std::string bytes = made;
    bytes[get32(made, entry + 4) + get32(made, entry)] = 'x';
    EXPECT_FALSE(sound(bytes));
}
