/*
 * Pins down the exact text the TextFormat functions write for durations, dates, numbers, byte
 * sizes, addresses and names. Many tests walk a table of inputs and expected strings, so a new
 * rule is often just a new row. The decimal separator and the date form are not arguments: the
 * formatters take them from shared options, which a test sets through a TestFormatOptions object
 * and may change between calls. Results arrive in a wxString, in a fixed-size TextBuf or as a
 * return value. The local clock times hold only under the time zone given at k_time.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>

#include "common/cstr.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/controls/tests/format_options_helper.h"

namespace {

// 2022-12-09 10:11:12 in Warsaw (09:11:12 UTC); the tests run with
// TZ=Europe/Warsaw and LC_ALL=C.UTF-8.
constexpr int64_t k_time = 1670577072;
// 2022-07-01 08:05:09, summer time.
constexpr int64_t k_summer = 1656655509;

// Wraps the out-parameter call so that a case fits in one EXPECT_EQ; a fresh string per call keeps
// an earlier result from passing for a new one.
wxString Duration(int32_t s, bool trim) {
    wxString out;
    FormatDuration(out, s, trim);
    return out;
}

}  // namespace

// The text starts at the largest unit needed and the smaller ones follow even when zero. Minutes
// and seconds are padded to two digits after a larger unit, hours are not: 90061 is 86400 + 3600 +
// 60 + 1 and reads 1 d 1 h 01 min 01 s.
TEST(TextFormat, DurationVectors) {
    const struct {
        int32_t seconds;
        // Trimming drops zero seconds when a larger unit is shown. Zero minutes stay, so 3600
        // becomes 1 h 00 min, and 0 remains 0 s.
        const char *text, *trimmed;
    } cases[] = {
        {0, "0 s", "0 s"},
        {59, "59 s", "59 s"},
        {60, "1 min 00 s", "1 min"},
        {3599, "59 min 59 s", "59 min 59 s"},
        {3600, "1 h 00 min 00 s", "1 h 00 min"},
        {86399, "23 h 59 min 59 s", "23 h 59 min 59 s"},
        {86400, "1 d 0 h 00 min 00 s", "1 d 0 h 00 min"},
        {90061, "1 d 1 h 01 min 01 s", "1 d 1 h 01 min 01 s"},
        {INT32_MAX, "24855 d 3 h 14 min 07 s", "24855 d 3 h 14 min 07 s"},
        // A negative duration keeps its sign instead of wrapping to
        // 4294967295 s.
        {-1, "-1 s", "-1 s"},
        {-3600, "-1 h 00 min 00 s", "-1 h 00 min"},
        {INT32_MIN, "-24855 d 3 h 14 min 08 s", "-24855 d 3 h 14 min 08 s"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(wxString(c.text), Duration(c.seconds, false)) << c.seconds;
        EXPECT_EQ(wxString(c.trimmed), Duration(c.seconds, true)) << c.seconds;
    }
}

// Unlike the form with seconds, minutes after hours are not padded: 125 is 2 * 60 + 5 and reads 2
// h 5 min. The sign stands once, before the leading unit.
TEST(TextFormat, DurationInMinutes) {
    const std::pair<int32_t, const char *> cases[] = {
        {0, "0 min"}, {59, "59 min"}, {60, "1 h 0 min"}, {125, "2 h 5 min"}, {-5, "-5 min"}, {-61, "-1 h 1 min"}};
    for (auto [minutes, text] : cases) {
        wxString out;
        FormatDurationMinutes(out, minutes);
        EXPECT_EQ(wxString(text), out) << minutes;
    }
}

TEST(TextFormat, FixedDateFormsWhateverTheLocale) {
    TestFormatOptions options(',', 2);
    wxString out;
    FormatDateTime(out, k_time, true);
    EXPECT_EQ(wxString("2022.12.09 10:11:12"), out);
    // The last argument picks local time when true and UTC when false, one hour earlier for this
    // winter date.
    FormatDateTime(out, k_time, false);
    EXPECT_EQ(wxString("2022.12.09 09:11:12"), out);
    // The stamp is 06:05:09 UTC and summer time adds two hours; a fixed one-hour offset would show
    // 07:05:09.
    FormatDateTime(out, k_summer, true);
    EXPECT_EQ(wxString("2022.07.01 08:05:09"), out);
    FormatDate(out, k_time, true);
    EXPECT_EQ(wxString("2022.12.09"), out);
    FormatDateTimeMinutes(out, k_time);
    EXPECT_EQ(wxString("2022.12.09 10:11"), out);
    FormatTimeStampCompact(out, k_time);
    EXPECT_EQ(wxString("20221209101112"), out);

    // The buffer forms take no zone argument; those that show a clock time show the local one.
    TextBuf buf;
    FormatDateTimeBuf(buf, k_time);
    EXPECT_STREQ("2022.12.09 10:11:12", buf);
    FormatDateBuf(buf, k_time);
    EXPECT_STREQ("2022.12.09", buf);
    FormatDateTimeMinutesBuf(buf, k_time);
    EXPECT_STREQ("2022.12.09 10:11", buf);
    FormatTimeOfDay(buf, k_time);
    EXPECT_STREQ("10:11:12", buf);

    // Any value but 0 and 1 is the fixed form.
    options.date_format = 7;
    FormatDate(out, k_time, true);
    EXPECT_EQ(wxString("2022.12.09"), out);
}

// Form 0 is the locale's short date and form 1 the long one; the clock part keeps the same shape
// behind both.
TEST(TextFormat, LocaleDateFormsFollowTheUsersLocale) {
    // The C locale's short date and time; the long date is day, month name
    // and year.
    TestFormatOptions options(',', 0);
    wxString out;
    FormatDateTime(out, k_time, true);
    EXPECT_EQ(wxString("12/09/22 10:11:12"), out);
    // UTC this time, but it falls on the same day as local time, so the date does not move.
    FormatDate(out, k_time, false);
    EXPECT_EQ(wxString("12/09/22"), out);
    FormatDateTimeMinutes(out, k_time);
    EXPECT_EQ(wxString("12/09/22 10:11"), out);
    TextBuf buf;
    FormatDateTimeBuf(buf, k_time);
    EXPECT_STREQ("12/09/22 10:11:12", buf);

    // The change counts from the next call on, because the formatters read the options when they
    // run.
    options.date_format = 1;
    FormatDateTime(out, k_time, true);
    EXPECT_EQ(wxString("9 December 2022 10:11:12"), out);
    FormatDateBuf(buf, k_time);
    EXPECT_STREQ("9 December 2022", buf);
    // The compact stamp and the time of day ignore the date form.
    FormatTimeStampCompact(out, k_time);
    EXPECT_EQ(wxString("20221209101112"), out);
    FormatTimeOfDay(buf, k_time);
    EXPECT_STREQ("10:11:12", buf);
}

// A date is typed in the form it is shown in, whatever the date form; the
// fixed form is always taken.
TEST(TextFormat, DatesAreTypedInTheFormTheyAreShownIn) {
    TestFormatOptions options(',', 0);
    // Where ok is false the text must be refused, and y, m and d are not compared. 2024 is a leap
    // year and 2023 is not, so February 29 passes in one and fails in the other. Blanks around a
    // date are accepted, a trailing letter is not.
    const struct {
        int form;
        const char *text;
        bool ok;
        int y, m, d;
    } cases[] = {
        {2, "2024.01.15", true, 2024, 1, 15},   {2, " 2024.02.29 ", true, 2024, 2, 29},
        {2, "2023.02.29", false, 0, 0, 0},      {2, "2024.13.01", false, 0, 0, 0},
        {2, "15.01.2024", false, 0, 0, 0},      {2, "2024.01.15x", false, 0, 0, 0},
        {0, "01/15/24", true, 2024, 1, 15},     {0, "2024.01.15", true, 2024, 1, 15},
        {0, "15.01.2024", false, 0, 0, 0},      {1, "15 January 2024", true, 2024, 1, 15},
        {1, "15 Jan", false, 0, 0, 0},          {0, "", false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        options.date_format = c.form;
        // Zeroed for each case, so that a date left over from an earlier row cannot pass.
        int y = 0, m = 0, d = 0;
        EXPECT_EQ(c.ok, ParseDate(c.text, &y, &m, &d)) << c.form << " " << c.text;
        if (c.ok) {
            // The extra parentheses keep the commas inside the array types from splitting the
            // macro's arguments.
            EXPECT_EQ((std::array<int, 3>{c.y, c.m, c.d}), (std::array<int, 3>{y, m, d})) << c.text;
        }
    }
    // What is shown reads back, in every form.
    for (int form : {0, 1, 2}) {
        options.date_format = form;
        wxString shown;
        FormatDate(shown, k_summer, true);
        int y = 0, m = 0, d = 0;
        // ASSERT ends the test at a text that does not read back, before its zeroed fields are
        // compared.
        ASSERT_TRUE(ParseDate(shown, &y, &m, &d)) << shown;
        EXPECT_EQ((std::array<int, 3>{2022, 7, 1}), (std::array<int, 3>{y, m, d})) << shown;
    }
}

// Negative times and times too far ahead count as unset, whatever the date form. The full date
// with seconds and the compact stamp put a question mark in place of each digit, while the shorter
// forms and the buffer forms give a single one.
TEST(TextFormat, TimesThatCannotBeConvertedGiveTheUnsetTexts) {
    for (int date_format : {0, 2}) {
        TestFormatOptions options(',', date_format);
        // int64_t{1} is needed for the shift, as an int cannot hold 1 << 50. That many seconds lie
        // some 35 million years ahead.
        for (int64_t t : {int64_t{-1}, int64_t{-86400}, int64_t{1} << 50}) {
            SCOPED_TRACE(t);
            wxString out;
            FormatDateTime(out, t, true);
            EXPECT_EQ(wxString("????.??.?? ??:??:??"), out);
            FormatDateTime(out, t, false);
            EXPECT_EQ(wxString("????.??.?? ??:??:??"), out);
            FormatDate(out, t, true);
            EXPECT_EQ(wxString("?"), out);
            FormatDateTimeMinutes(out, t);
            EXPECT_EQ(wxString("?"), out);
            FormatTimeStampCompact(out, t);
            EXPECT_EQ(wxString("??????????????"), out);
            TextBuf buf;
            FormatDateTimeBuf(buf, t);
            EXPECT_STREQ("?", buf);
            FormatDateBuf(buf, t);
            EXPECT_STREQ("?", buf);
            FormatDateTimeMinutesBuf(buf, t);
            EXPECT_STREQ("?", buf);
            FormatTimeOfDay(buf, t);
            EXPECT_STREQ("?", buf);
        }
    }
    // 1970-01-01 00:00 UTC itself is a time.
    TestFormatOptions options(',', 2);
    // The limit thus runs between -1, refused above, and 0.
    wxString out;
    FormatDateTime(out, 0, false);
    EXPECT_EQ(wxString("1970.01.01 00:00:00"), out);
    FormatUnknown(out);
    EXPECT_EQ(wxString("?"), out);
}

// The value is an integer that carries its decimals: -1234 with 2 decimals is -12.34, and 5 with 1
// decimal is filled up to 0.5. With CSTR_FIXED_SIGN a positive value gets a plus and zero gets a
// blank; CSTR_FIXED_LEAD_BLANK adds a blank in front. Ten decimals are refused with a lone
// exclamation mark.
TEST(TextFormat, NumbersFollowTheSeparatorOfTheOptions) {
    TestFormatOptions options(',');
    const struct {
        int32_t value;
        unsigned decimals;
        const char *unit;
        unsigned flags;
        const char *comma, *point;
    } cases[] = {
        {-1234, 2, "V", 0, "-12,34 V", "-12.34 V"},
        {5, 1, "", 0, "0,5", "0.5"},
        {1234, 2, "%", CSTR_FIXED_SIGN | CSTR_FIXED_LEAD_BLANK, " +12,34 %", " +12.34 %"},
        {0, 3, "m.s", CSTR_FIXED_SIGN, " 0,000 m.s", " 0.000 m.s"},  // a point in the unit stays
        {42, 0, "min", 0, "42 min", "42 min"},
        {42, 10, "", 0, "!", "!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comma);
        options.separator = ',';
        TextBuf buf;
        // The buffer form returns the length written without the terminating zero, which is 1 for
        // the refused case.
        EXPECT_EQ(static_cast<int>(strlen(c.comma)), FormatFixedPoint(buf, c.value, c.decimals, c.unit, c.flags));
        EXPECT_STREQ(c.comma, buf);
        options.separator = '.';
        EXPECT_EQ(wxString(c.point), FormatFixedPoint(c.value, c.decimals, c.unit, c.flags));
    }
    // "%g" whatever the process locale says.
    options.separator = ',';
    // Six significant digits with trailing zeros dropped: 1234567 turns into 1,23457e+06, and 100
    // shows no separator.
    EXPECT_EQ(wxString("21,5"), FormatShortNumber(21.5));
    EXPECT_EQ(wxString("-0,125"), FormatShortNumber(-0.125));
    EXPECT_EQ(wxString("1,23457e+06"), FormatShortNumber(1234567));
    EXPECT_EQ(wxString("100"), FormatShortNumber(100));
    options.separator = '.';
    EXPECT_EQ(wxString("21.5"), FormatShortNumber(21.5));
}

// The date comes as separate fields instead of a time. A day that exists follows the date form;
// one that does not is written with dashes, which sets it apart from the dotted form.
TEST(TextFormat, CalendarDatesInTheDateFormOfTheOptions) {
    TestFormatOptions options(',', 2);
    EXPECT_EQ(wxString("2019.03.07"), FormatCalendarDate(2019, 3, 7));
    // Fields that name no date are shown as the device gave them.
    EXPECT_EQ(wxString("2019-02-30"), FormatCalendarDate(2019, 2, 30));
    EXPECT_EQ(wxString("0000-00-00"), FormatCalendarDate(0, 0, 0));
    EXPECT_EQ(wxString("2019-13-01"), FormatCalendarDate(2019, 13, 1));
    // The locale's short date: the date half of a time on that day.
    options.date_format = 0;
    // Comparing with FormatDate for the same day keeps the locale's pattern out of this test;
    // EXPECT_NE then rules out that both sides used the fixed form.
    wxString day;
    FormatDate(day, k_time, true);
    EXPECT_EQ(day, FormatCalendarDate(2022, 12, 9));
    EXPECT_NE(wxString("2022.12.09"), day);
}

// The unit follows from the raw size before rounding, which is why 1048575 reads 1024,0 KiB and
// one byte more reads 1,0 MiB. For the tenths, 1075 * 10 / 1024 is 10.498 and gives 1,0, while
// 1076 gives 10.508 and so 1,1. Below 1024 bytes both styles show the plain count.
TEST(TextFormat, ByteSizes) {
    TestFormatOptions options(',');
    // An example for the gigabyte rows: 1127428608 is 1101004 KiB and 512 bytes. Rounded up to
    // 1101005 KiB it passes 1.05 GiB and shows 1,1.
    const struct {
        uint32_t size;
        const char *detailed, *plain;
    } cases[] = {
        {0, "0 B", "0 B"},
        {1000, "1000 B", "1000 B"},
        {1023, "1023 B", "1023 B"},
        {1024, "1024 B (1,0 KiB)", "1,0 KiB"},
        {1536, "1536 B (1,5 KiB)", "1,5 KiB"},
        {1075, "1075 B (1,0 KiB)", "1,0 KiB"},
        {1076, "1076 B (1,1 KiB)", "1,1 KiB"},
        // The tenths round half up, and ten tenths carry into the whole.
        {1996, "1996 B (1,9 KiB)", "1,9 KiB"},
        {1997, "1997 B (2,0 KiB)", "2,0 KiB"},
        {2047, "2047 B (2,0 KiB)", "2,0 KiB"},
        {1101004, "1101004 B (1,0 MiB)", "1,0 MiB"},
        {1101005, "1101005 B (1,1 MiB)", "1,1 MiB"},
        {2044723, "2044723 B (1,9 MiB)", "1,9 MiB"},
        {2044724, "2044724 B (2,0 MiB)", "2,0 MiB"},
        // Gigabytes count whole kilobytes rounded half up first: 511 bytes
        // over stay below the edge, 512 reach it.
        {1127428607, "1127428607 B (1,0 GiB)", "1,0 GiB"},
        {1127428608, "1127428608 B (1,1 GiB)", "1,1 GiB"},
        {2093796863, "2093796863 B (1,9 GiB)", "1,9 GiB"},
        {2093796864, "2093796864 B (2,0 GiB)", "2,0 GiB"},
        {1048575, "1048575 B (1024,0 KiB)", "1024,0 KiB"},
        {1048576, "1048576 B (1,0 MiB)", "1,0 MiB"},
        {1073741823, "1073741823 B (1024,0 MiB)", "1024,0 MiB"},
        {1073741824, "1073741824 B (1,0 GiB)", "1,0 GiB"},
        {4294967295u, "4294967295 B (4,0 GiB)", "4,0 GiB"},
    };
    for (const auto &c : cases) {
        TextBuf buf;
        FormatByteSize(buf, c.size, true);
        EXPECT_STREQ(c.detailed, buf) << c.size;
        FormatByteSize(buf, c.size, false);
        EXPECT_STREQ(c.plain, buf) << c.size;
    }
    options.separator = '.';
    TextBuf buf;
    FormatByteSize(buf, 1536, false);
    EXPECT_STREQ("1.5 KiB", buf);
}

TEST(TextFormat, IPv6Addresses) {
    // Spreads eight 16-bit groups over 16 bytes, high byte first, so 0xfe80 becomes fe 80. More
    // than eight groups would write past the array.
    auto bytes = [](std::initializer_list<unsigned> groups) {
        std::array<uint8_t, 16> a{};
        size_t i = 0;
        for (unsigned g : groups) {
            a[i++] = static_cast<uint8_t>(g >> 8);
            a[i++] = static_cast<uint8_t>(g);
        }
        return a;
    };
    // A prefix from 0 to 128 is appended after a slash, 0 included; 129 and 255 lie outside that
    // range and add nothing. Hex digits come out in lower case without leading zeros.
    const struct {
        std::array<uint8_t, 16> address;
        unsigned prefix;
        const char *text;
    } cases[] = {
        {bytes({0, 0, 0, 0, 0, 0, 0, 1}), 255, "::1"},
        {bytes({1, 0, 0, 0, 0, 0, 0, 0}), 255, "1::"},
        {bytes({1, 2, 3, 4, 5, 6, 7, 0}), 255, "1:2:3:4:5:6:7:0"},
        {bytes({1, 2, 3, 4, 5, 6, 7, 8}), 255, "1:2:3:4:5:6:7:8"},
        {bytes({0x2001, 0xdb8, 0, 1, 0, 0, 0, 1}), 255, "2001:db8::1:0:0:0:1"},
        {bytes({0xfe80, 0, 0, 0, 0x21a, 0x2bff, 0xfe3c, 0x4d5e}), 64, "fe80::21a:2bff:fe3c:4d5e/64"},
        {bytes({0xABCD, 0, 0, 0, 0, 0, 0, 1}), 128, "abcd::1/128"},
        {bytes({0xABCD, 0, 0, 0, 0, 0, 0, 1}), 129, "abcd::1"},
        {bytes({0xABCD, 0, 0, 0, 0, 0, 0, 1}), 0, "abcd::1/0"},
    };
    for (const auto &c : cases) {
        TextBuf buf;
        // The formatter takes a reference to an array of 16 bytes, which std::array does not
        // convert to, so its storage is viewed as one.
        const uint8_t(&a)[16] = *reinterpret_cast<const uint8_t(*)[16]>(c.address.data());
        FormatIPv6Address(buf, a, c.prefix, true);
        EXPECT_STREQ(c.text, buf);
    }
    // An address of zeros counts as not set: the last argument chooses between a dash and an empty
    // text, and the prefix is dropped either way.
    const uint8_t zero[16] = {};
    TextBuf buf;
    FormatIPv6Address(buf, zero, 64, true);
    EXPECT_STREQ("-", buf);
    FormatIPv6Address(buf, zero, 64, false);
    EXPECT_STREQ("", buf);
}

TEST(TextFormat, IPv4MacAndGuid) {
    TextBuf buf;
    const uint8_t ip[4] = {192, 168, 0, 254}, none[4] = {};
    FormatIPv4Address(buf, ip, true);
    EXPECT_STREQ("192.168.0.254", buf);
    // Four zero bytes are handled like the zero IPv6 address, with the same choice of dash or
    // nothing.
    FormatIPv4Address(buf, none, true);
    EXPECT_STREQ("-", buf);
    FormatIPv4Address(buf, none, false);
    EXPECT_STREQ("", buf);
    const uint8_t mac[6] = {0x00, 0x1A, 0x2b, 0xC3, 0x04, 0xff};
    FormatMacAddress(buf, mac);
    EXPECT_STREQ("00:1a:2b:c3:04:ff", buf);
    // Storage order: byte 0 first, no swapping of the first groups.
    const uint8_t guid[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                              0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0xF0};
    FormatGuid(buf, guid);
    EXPECT_STREQ("01020304-0506-0708-090a-0b0c0d0e0ff0", buf);
}

TEST(TextFormat, BufferFormsCutAt255Characters) {
    TextBuf buf;
    const std::string long_text(300, 'x');
    // A cut text is reported as -1, yet its first 255 characters stay in the buffer, terminated. A
    // text of exactly 255 still fits and returns its length.
    EXPECT_EQ(-1, FormatText(buf, "%s", long_text.c_str()));
    EXPECT_EQ(std::string(255, 'x'), std::string(buf));
    EXPECT_EQ(255, FormatText(buf, "%s", long_text.substr(0, 255).c_str()));
    EXPECT_EQ(5, FormatText(buf, "%d-%s", 12, "ab"));
    EXPECT_STREQ("12-ab", buf);

    // The string table's texts as formats, in CP1250.
    EXPECT_EQ(33, FormatResString(buf, 505, 2022u, "2.1.41"));
    EXPECT_STREQ("QELTRO RORIZI 2022, wersja 2.1.41", buf);
    FormatResString(buf, 1015, 2u, "x");
    // The literals are split after \xEA because the d that follows is a hex digit and would be
    // read as part of the escape.
    EXPECT_STREQ("Kod b\xB3\xEA" "du: 2\nOpis b\xB3\xEA" "du: x", buf);

    // This test makes no TestFormatOptions, so the point comes from the options as they stand
    // without one.
    EXPECT_EQ(8, FormatFixedPoint(buf, -1234, 2, "V", 0));
    EXPECT_STREQ("-12.34 V", buf);
}

// The rows cover three places for the name. Brackets in the middle go together with one of the
// blanks beside them, so no double blank is left; a name at the end or at the start takes the dash
// next to it.
TEST(FormatWithName, AnEmptyNameTakesItsBracketsAndDashWithIt) {
    const struct {
        const char *format, *name, *expected;
    } cases[] = {
        {"TQ211 (%s) - start rejestracji", "Magazyn", "TQ211 (Magazyn) - start rejestracji"},
        {"TQ211 (%s) - start rejestracji", "", "TQ211 - start rejestracji"},
        {"Kapsel (%s) - start rejestracji", "", "Kapsel - start rejestracji"},
        {"Bezpośredni odczyt z pamięci TQ211 - %s", "", "Bezpośredni odczyt z pamięci TQ211"},
        {"Bezpośredni odczyt z pamięci TQ211 - %s", "A", "Bezpośredni odczyt z pamięci TQ211 - A"},
        {"%s - status rejestratora", "", "status rejestratora"},
    };
    // Format, name and expected text are all decoded as UTF-8, since the Polish letters take more
    // than one byte.
    for (const auto &c : cases)
        EXPECT_EQ(wxString::FromUTF8(c.expected), FormatWithName(wxString::FromUTF8(c.format), wxString::FromUTF8(c.name)))
            << c.format << " / " << c.name;
}
