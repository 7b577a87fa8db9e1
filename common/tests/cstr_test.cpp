#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/cstr.h"

namespace {

TEST(CstrFormat, BoundedAndTerminated) {
    char buf[8];
    EXPECT_EQ(cstr_format(buf, sizeof buf, "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(buf, "12-ab");
    EXPECT_EQ(cstr_format(buf, sizeof buf, "%s", "abcdefgh"), -1);  // 8 chars + NUL do not fit
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(cstr_format(buf, sizeof buf, "%s", "abcdefg"), 7);
    char one[1] = {'x'};
    EXPECT_EQ(cstr_format(one, 1, "a"), -1);
    EXPECT_EQ(one[0], '\0');
}

TEST(CstrFormat, Allocating) {
    char *out = nullptr;
    std::string big(5000, 'z');
    EXPECT_EQ(cstr_aformat(&out, "<%s>", big.c_str()), 5002);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), "<" + big + ">");
    free(out);
}

TEST(CstrCopyAppend, Limits) {
    char buf[6];
    EXPECT_EQ(cstr_copy(buf, "hello world", 1), 11u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(cstr_copy(buf, "hello world", sizeof buf), 11u);
    EXPECT_STREQ(buf, "hello");
    cstr_copy(buf, "ab", sizeof buf);
    EXPECT_EQ(cstr_append(buf, "cdefg", sizeof buf), 7u);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(cstr_append(buf, "x", sizeof buf), 6u);
    EXPECT_STREQ(buf, "abcde");
}

TEST(CstrTrimRight, Cases) {
    struct Case {
        const char *in;
        size_t len;
        const char *out;
    } cases[] = {
        {"abc  ", 5, "abc"}, {"   ", 3, ""}, {"a b", 3, "a b"}, {"ab\t ", 4, "ab\t"}, {"  x", 0, "  x"},
    };
    for (const Case &c : cases) {
        std::string s = c.in;
        cstr_trim_right(s.data(), c.len);
        EXPECT_STREQ(s.c_str(), c.out) << '"' << c.in << '"';
    }
}

TEST(CstrReplace, Cases) {
    struct Case {
        const char *text, *pattern, *replacement, *out;
    } cases[] = {
        {"a\nb\n", "\n", "_@nl", "a_@nlb_@nl"},
        {"aaa", "aa", "b", "ba"},  // left to right, not overlapping
        {"none", "x", "y", "none"},
        {"", "x", "y", ""},
        {"_@nl_@lr", "_@nl", "\n", "\n_@lr"},
    };
    for (const Case &c : cases) {
        char *r = cstr_replace(c.text, c.pattern, c.replacement);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r, c.out);
        free(r);
    }
    EXPECT_EQ(cstr_replace("abc", "", "x"), nullptr);
}

TEST(CstrPolishToAscii, LettersAndLimits) {
    char out[32];
    // "Łódź" and "Zażółć gęślą jaźń" in Windows-1250.
    EXPECT_EQ(cstr_polish_to_ascii("\xA3\xF3\x64\x9F", out, sizeof out), 4u);
    EXPECT_STREQ(out, "Lodz");
    cstr_polish_to_ascii("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1", out, sizeof out);
    EXPECT_STREQ(out, "Zazolc gesla jazn");
    cstr_polish_to_ascii("\xB0" "C \x80\xFF", out, sizeof out);
    EXPECT_STREQ(out, "'C ??");
    EXPECT_EQ(cstr_polish_to_ascii("abcdef", out, 4), 3u);
    EXPECT_STREQ(out, "abc");
}

TEST(CstrFormatFixed, Cases) {
    struct Case {
        int32_t value;
        unsigned decimals;
        const char *unit;
        unsigned flags;
        const char *out;
    } cases[] = {
        {-5, 1, "\xB0" "C", 0, "-0.5 \xB0" "C"},
        {5, 0, "%", CSTR_FIXED_SIGN | CSTR_FIXED_NO_UNIT_BLANK, "+5%"},
        {0, 0, "", CSTR_FIXED_SIGN, " 0"},
        {1234, 2, "hPa", 0, "12.34 hPa"},
        {1205, 2, nullptr, 0, "12.05"},
        {7, 3, "", CSTR_FIXED_LEAD_BLANK | CSTR_FIXED_TRAIL_BLANK, " 0.007 "},
        {-2147483647 - 1, 9, "", 0, "-2.147483648"},
        {123, 12, "V", 0, "!"},
        {123, 10, "V", 0, "!"},
    };
    for (const Case &c : cases) {
        char buf[64];
        cstr_format_fixed(buf, sizeof buf, c.value, c.decimals, c.unit, c.flags);
        EXPECT_STREQ(buf, c.out) << c.value << "/" << c.decimals;
    }
    cstr_set_decimal_separator(',');
    char buf[32];
    cstr_format_fixed(buf, sizeof buf, 215, 1, "%", 0);
    cstr_set_decimal_separator('.');
    EXPECT_STREQ(buf, "21,5 %");
}

int sign(int v) { return (v > 0) - (v < 0); }

TEST(CstrCompareNatural, Order) {
    struct Case {
        const char *a, *b;
        int expect;
    } cases[] = {
        {"item9", "item10", -1},
        {"item10", "item9", 1},
        {"ABC", "abc", -1},  // equal but for the final byte comparison
        {"abc", "ABC", 1},
        {"abc", "abc", 0},
        {"a01", "a1", -1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"x2y", "x2z", -1},
        {"Device 2", "device 10", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sign(cstr_compare_natural(c.a, c.b, nullptr)), c.expect) << c.a << " vs " << c.b;

    const char *prefixes[] = {"x_", nullptr};
    EXPECT_EQ(sign(cstr_compare_natural("x_a", "b", prefixes)), 1);
    EXPECT_EQ(sign(cstr_compare_natural("b", "x_a", prefixes)), -1);
    EXPECT_EQ(sign(cstr_compare_natural("x_a", "x_b", prefixes)), -1);
    EXPECT_EQ(sign(cstr_compare_natural("", "x_a", prefixes)), -1);
}

}  // namespace
