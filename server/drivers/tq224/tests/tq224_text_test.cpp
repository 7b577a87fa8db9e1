/*
 * Checks the conversion of the logger's 256-byte text to the PC's form and back. The two forms
 * differ in line order, code page and ending: 0xFF fills the device's buffer, a zero ends the PC's
 * text. The helpers build a full buffer from a string, convert it in place and cut the result at
 * its ending.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/drivers/tq224/tq224_comm.h"

namespace {

std::vector<uint8_t> device_form(const std::string &s) {
    std::vector<uint8_t> v(256, 0xFF);
    for (size_t i = 0; i < s.size() && i < 256; ++i) v[i] = static_cast<uint8_t>(s[i]);
    return v;
}

std::string pc_text(const std::vector<uint8_t> &v) {
    std::string s;
    for (uint8_t b : v) {
        if (b == 0) break;
        s.push_back(static_cast<char>(b));
    }
    return s;
}

std::string from_device(const std::string &s) {
    std::vector<uint8_t> v = device_form(s);
    tq224_comm_text_from_device(v.data());
    return pc_text(v);
}

std::string to_device(const std::string &s) {
    // The PC form is padded with zeros, so a shorter text is already terminated.
    std::vector<uint8_t> v(256, 0);
    for (size_t i = 0; i < s.size() && i < 256; ++i) v[i] = static_cast<uint8_t>(s[i]);
    tq224_comm_text_to_device(v.data());
    std::string out;
    for (uint8_t b : v) {
        if (b == 0xFF) break;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

TEST(Tq224Text, LinesComeInReverseOrder) {
    EXPECT_EQ("CD\r\nAB", from_device("AB\r\nCD"));
    EXPECT_EQ("CD\nAB", from_device("AB\nCD"));
    EXPECT_EQ("", from_device(""));
    EXPECT_EQ("AB\r\nCD", to_device("CD\r\nAB"));
}

TEST(Tq224Text, RoundTrips) {
    const std::string a24(24, 'a');
    const std::string texts[] = {
        "Line one\r\nLine two\r\nthree",
        "x\n\ny",
        a24 + "bbbbbb",
        std::string(24, 'q') + std::string(24, 'r') + std::string(5, 's'),
        "Hall 2\r\n" + a24,
    };
    // The text starts as the device's. A break gained after a full line of 24 has to vanish on the
    // way back, while one after a shorter line stays.
    for (const std::string &t : texts) {
        SCOPED_TRACE(t);
        std::string device = to_device(from_device(t));
        EXPECT_EQ(t, device);
    }
}

TEST(Tq224Text, LongLineGainsBreaks) {
    // 30 characters: the last 6 first, then a break and the first 24.
    std::string line = std::string(24, 'a') + "bbbbbb";
    EXPECT_EQ("bbbbbb\r\n" + std::string(24, 'a'), from_device(line));
}

TEST(Tq224Text, OutputStaysWithinItsBuffer) {
    // Ten lines of 24 without breaks gain a CR LF each: more than fits.
    std::string t(240, 'z');
    std::vector<uint8_t> v = device_form(t);
    tq224_comm_text_from_device(v.data());
    std::string s(v.begin(), v.end());
    EXPECT_EQ(256u, v.size());
    // The text ends on a full line, so the empty line after it comes out first, as a bare CR LF.
    // The whole would need 240 + 10 * 2 = 260 bytes.
    EXPECT_EQ(0u, s.find("\r\n"));
}

TEST(Tq224Text, CodePages) {
    EXPECT_EQ(0xB9, tq224_mazovia_to_1250(0x86));
    EXPECT_EQ(0x86, tq224_1250_to_mazovia(0xB9));
    EXPECT_EQ(0xD3, tq224_mazovia_to_1250(0xA3));
    EXPECT_EQ(0x9C, tq224_1250_to_mazovia(0xA3));
    // The device's filler becomes the zero that ends the PC's text.
    EXPECT_EQ(0x00, tq224_mazovia_to_1250(0xFF));
    EXPECT_EQ('A', tq224_mazovia_to_1250('A'));
    std::vector<uint8_t> v = device_form("\x86\x92");
    tq224_comm_text_from_device(v.data());
    EXPECT_EQ(0xB9, v[0]);
    EXPECT_EQ(0xB3, v[1]);
}

}  // namespace
