/*
 * Checks the TI-TXT parser on text in memory and on files: the order and joining of sections, the
 * refusal of malformed text, the errors for paths that are not regular files, and agreement with
 * srec_cat on a generated image. Parse hands strings to bsl_titxt_parse, while the file tests go
 * through bsl_titxt_read_file. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/tests/test_folder.h"
#include "common/err.h"
#include "server/drivers/bsl/bsl_titxt.h"

namespace {

int Parse(const std::string &text, std::vector<bsl_block_t> *blocks) {
    return bsl_titxt_parse(text.data(), text.size(), blocks);
}

TEST(BslTiTxt, ParsesSections) {
    std::vector<bsl_block_t> blocks;
    // Line ends are mixed and 0xFFE0 comes first on purpose: the blocks must come out by address,
    // with both lines after @4400 joined into one block of six bytes.
    ASSERT_EQ(0, Parse("@FFE0\r\n01 02\r\n@4400\n31 40 00 24\nB2 40\nq\n", &blocks));
    ASSERT_EQ(2u, blocks.size());
    EXPECT_EQ(0x4400u, blocks[0].address);
    EXPECT_EQ((std::vector<uint8_t>{0x31, 0x40, 0x00, 0x24, 0xB2, 0x40}), blocks[0].data);
    EXPECT_EQ(0xFFE0u, blocks[1].address);
    EXPECT_EQ((std::vector<uint8_t>{1, 2}), blocks[1].data);
}

TEST(BslTiTxt, RejectsWhatIsNotTiTxt) {
    const char *bad[] = {
        "01 02\nq\n",                // data before an address
        "@4400\n0G\nq\n",            // bad digit
        "@4400\n012\nq\n",           // three digits
        "@4400\n01 02\n",            // no end
        "@1000000\n01\nq\n",         // beyond 20 bits
        "@FFFFF\n01 02\nq\n",        // runs past the end of the space
        "@4400\n01 02 03\n@4401\n04\nq\n",  // overlap
        "@\n01\nq\n",
    };
    for (const char *text : bad) {
        std::vector<bsl_block_t> blocks;
        EXPECT_EQ(ERR_INVALID_DATA, Parse(text, &blocks)) << text;
    }
}

TEST(BslTiTxt, OnlyRegularFiles) {
    std::vector<bsl_block_t> blocks;
    // Both paths exist, so they count as invalid data; only the path that leads nowhere is a
    // missing file.
    EXPECT_EQ(ERR_INVALID_DATA, bsl_titxt_read_file("/dev/null", &blocks));
    EXPECT_EQ(ERR_INVALID_DATA, bsl_titxt_read_file("/tmp", &blocks));
    EXPECT_EQ(ERR_FILE_NOT_FOUND, bsl_titxt_read_file("/nonexistent/fw.txt", &blocks));
}

// The image as srec_cat (srecord) reads the same file: flash from 0x4400
// to 0x10000 filled with 0xFF where the image has nothing.
TEST(BslTiTxt, SameImageAsSrecCat) {
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "srec_cat (srecord) is not installed";
    TestFolder dir;
    std::string txt = dir.File("bsl_image.txt"), bin = dir.File("bsl_image.bin");
    {
        // The stream lives in its own scope so that the file is closed, and thus written out,
        // before srec_cat reads it.
        std::ofstream out(txt, std::ios::binary);
        out << "@4400\r\n";
        // 300 bytes end 12 bytes into a line, so a blank is left before the line end.
        for (int i = 0; i < 300; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02X", (i * 37 + 11) & 0xFF);
            out << byte << ((i % 16 == 15) ? "\r\n" : " ");
        }
        out << "\r\n@8000\r\n";
        for (int i = 0; i < 40; ++i) out << "A5 ";
        out << "\r\n@FFE0\r\n";
        for (int i = 0; i < 32; ++i) out << "3C ";
        out << "\r\nq\r\n";
    }
    // The offset moves 0x4400 to 0, so the binary holds just the 0xBC00 bytes of the range.
    std::string command = "srec_cat " + txt + " -ti_txt -fill 0xFF 0x4400 0x10000 -crop 0x4400 0x10000 -offset -0x4400 -o " + bin + " -binary";
    ASSERT_EQ(0, std::system(command.c_str()));
    std::ifstream in(bin, std::ios::binary);
    std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(0x10000u - 0x4400u, expected.size());

    std::vector<bsl_block_t> blocks;
    ASSERT_EQ(0, bsl_titxt_read_file(txt.c_str(), &blocks));
    std::vector<uint8_t> image(0x10000 - 0x4400, 0xFF);
    for (const auto &b : blocks) {
        // The bounds come before the copy, which would otherwise write outside the image.
        ASSERT_GE(b.address, 0x4400u);
        ASSERT_LE(b.address + b.data.size(), 0x10000u);
        std::copy(b.data.begin(), b.data.end(), image.begin() + (b.address - 0x4400));
    }
    EXPECT_EQ(expected, image);
}

}  // namespace
