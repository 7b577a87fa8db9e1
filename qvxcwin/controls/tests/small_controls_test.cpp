/*
 * Feeds fixed inputs to free functions and compares the results, without creating a window. The
 * subjects are progress and blink arithmetic, number parsing and formatting, and the strings that
 * file dialogs need. The number tests set two families against each other: the Parse functions
 * refuse a text unless all of it is a number, while the Leading functions take what they can from
 * its front. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "qvxcwin/controls/CColorStaticST.h"
#include "qvxcwin/controls/CTextProgressCtrl.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/controls/Prompt.h"

TEST(Progress, FilledWidthAndPercentText) {
    // The width is (position - lower) * width / (upper - lower) cut to a whole number: 5 of 7 over
    // 100 pixels is 71.4, so 71. Positions outside the range are not clamped, hence 300 of 200
    // pixels for 150%. An empty or reversed range gives width 0 and no text.
    struct Case {
        int position, lower, upper, width, filled;
        const char *text;
    } cases[] = {
        {37, 0, 100, 200, 74, "37%"},   {150, 0, 100, 200, 300, "150%"}, {0, 0, 100, 200, 0, "0%"},
        {5, 0, 7, 100, 71, "71%"},      {-10, 0, 100, 100, -10, "-10%"}, {3, 5, 5, 100, 0, ""},
        {3, 7, 5, 100, 0, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.filled, ProgressFilledWidth(c.position, c.lower, c.upper, c.width)) << c.position;
        EXPECT_EQ(wxString(c.text), ProgressPercentText(c.position, c.lower, c.upper)) << c.position;
    }
}

TEST(Blink, PeriodsAndPhasesOfTheSecond) {
    // 0, 1 and 2 pick preset periods, while 750 is taken as milliseconds.
    EXPECT_EQ(400, BlinkPeriodMs(0));
    EXPECT_EQ(200, BlinkPeriodMs(1));
    EXPECT_EQ(100, BlinkPeriodMs(2));
    EXPECT_EQ(750, BlinkPeriodMs(750));
    // The inputs sit on both sides of each change: 0 up to 99, 1 from 500 to 599, and -1 in the
    // rest of the second.
    const std::pair<int, int> phases[] = {{0, 0},  {99, 0},   {100, -1}, {499, -1},
                                          {500, 1}, {599, 1}, {600, -1}, {999, -1}};
    for (auto [ms, phase] : phases) EXPECT_EQ(phase, BlinkPhaseAt(ms)) << ms;
}

TEST(NumberText, WholeNumbersAreStrict) {
    long v = 0;
    // Blanks around the number are allowed, but a blank text is not a number.
    EXPECT_TRUE(ParseWhole(std::string_view(" 1440 "), v));
    EXPECT_EQ(1440, v);
    EXPECT_TRUE(ParseWhole(std::string_view("-5"), v));
    EXPECT_EQ(-5, v);
    // The last entry has twenty digits and exceeds a 64-bit long; it must be refused and not
    // clamped.
    for (const char *bad : {"", " ", "12x", "1.5", "x", "--1", "99999999999999999999"})
        EXPECT_FALSE(ParseWhole(std::string_view(bad), v)) << bad;
}

TEST(NumberText, DecimalsTakeEitherMarkAndNothingElse) {
    double v = 0;
    EXPECT_TRUE(ParseDecimal(std::string_view("83,1"), v));
    EXPECT_DOUBLE_EQ(83.1, v);
    EXPECT_TRUE(ParseDecimal(std::string_view("8.3144621"), v));
    EXPECT_DOUBLE_EQ(8.3144621, v);
    EXPECT_TRUE(ParseDecimal(wxString::FromUTF8(" 42 "), v));
    EXPECT_DOUBLE_EQ(42, v);
    // "1e3", "nan" and "inf" are forms that strtod would accept, so they check that the parser is
    // stricter than the C library.
    for (const char *bad : {"", "abc", "83,1x", "1,2,3", "1e3", "nan", "inf"})
        EXPECT_FALSE(ParseDecimal(std::string_view(bad), v)) << bad;
}

TEST(NumberText, FixedTextUsesAPoint) {
    // Missing decimals are filled with zeros up to the count asked for.
    EXPECT_EQ("8.3144621000", FormatFixed(8.3144621, 10));
    EXPECT_EQ("83.144621", FormatFixed(83.144621, 6));
    EXPECT_EQ("-0.50", FormatFixed(-0.5, 2));
}

TEST(Prompt, FilterBecomesAWildcardForEveryCase) {
    // Each pattern is repeated in capitals because the match may be case-sensitive. "*.*" becomes
    // "*", since it would otherwise miss names without a dot, and the closing bars are dropped.
    EXPECT_EQ(wxString("Pliki QDM, QDB (*.qdm, *.qdb)|*.qdm;*.qdb;*.QDM;*.QDB|Wszystkie pliki (*.*)|*"),
              WildcardFromFilter("Pliki QDM, QDB (*.qdm, *.qdb)|*.qdm;*.qdb|Wszystkie pliki (*.*)|*.*||"));
    EXPECT_EQ(wxString(""), WildcardFromFilter(""));
}

TEST(NumberText, ScaledNumbersAreStrictAndRoundedByTheFieldsRule) {
    // The three formats differ in what they do with decimals beyond the second, and only the
    // rounding one accepts a leading plus.
    const ScaledFormat refuse{.decimals = 2};
    const ScaledFormat round{.decimals = 2, .extra = ExtraDecimals::kRound, .plus = true};
    const ScaledFormat cut{.decimals = 2, .extra = ExtraDecimals::kTruncate};
    struct Case {
        const char *text;
        // Results are scaled by 10 to the power of decimals, so "12,5" is 1250; an empty optional
        // means refused. Rounding takes halves away from zero (-0,125 gives -13) and cutting goes
        // toward zero (-12). "0,29" must give 29, although 0.29 * 100 in doubles falls just below
        // it. Fifteen digits pass and sixteen do not, but leading zeros are not counted.
        std::optional<int64_t> refused, rounded, truncated;
    } cases[] = {
        {"12,5", 1250, 1250, 1250},         {" -0.05 ", -5, -5, -5},          {"0,29", 29, 29, 29},
        {"0,125", {}, 13, 12},              {"-0,125", {}, -13, -12},         {"1,994", {}, 199, 199},
        {"1,995", {}, 200, 199},            {"12,", 1200, 1200, 1200},        {",5", 50, 50, 50},
        {"+5", {}, 500, {}},                {"abc", {}, {}, {}},              {"1x", {}, {}, {}},
        {"5abc", {}, {}, {}},               {"12,5.7", {}, {}, {}},           {"1e3", {}, {}, {}},
        {"", {}, {}, {}},                   {"-", {}, {}, {}},                {",", {}, {}, {}},
        {"1 2", {}, {}, {}},                {"--1", {}, {}, {}},              {"nan", {}, {}, {}},
        {"000000000000000000001", 100, 100, 100},
        {"999999999999999", 99999999999999900, 99999999999999900, 99999999999999900},
        {"9999999999999999", {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.refused, ParseScaled(std::string_view(c.text), refuse));
        EXPECT_EQ(c.rounded, ParseScaled(std::string_view(c.text), round));
        EXPECT_EQ(c.truncated, ParseScaled(std::string_view(c.text), cut));
    }
    // The default format has no decimals, so the value is not scaled.
    EXPECT_EQ(-1234, ParseScaled(wxString("-1234"), ScaledFormat{}));
}

TEST(NumberText, LenientReadersTakeTheLeadingNumber) {
    // Text without a leading number gives 0, and numbers too large for 64 bits stop at the nearest
    // limit.
    const std::pair<const char *, int64_t> wholes[] = {
        {"12abc", 12}, {"  +7", 7}, {"-3 min", -3}, {"abc", 0}, {"", 0}, {"99999999999999999999", INT64_MAX},
        {"-99999999999999999999", INT64_MIN},
    };
    for (auto [text, value] : wholes) EXPECT_EQ(value, LeadingWhole(std::string_view(text))) << text;
    // Reading ends at the second decimal mark, so "12,5.7" gives 12.5. An exponent is accepted
    // here, unlike in ParseDecimal.
    const std::pair<const char *, double> decimals[] = {
        {"12,5.7", 12.5}, {" 7,25xyz", 7.25}, {"2e2", 200}, {"x", 0}, {"-1,5", -1.5},
    };
    for (auto [text, value] : decimals) EXPECT_DOUBLE_EQ(value, LeadingDecimal(std::string_view(text))) << text;
    EXPECT_EQ(1767229200, LeadingWhole(wxString("1767229200")));
}

// A save dialog's name without an extension gets the chosen filter's.
TEST(Prompt, ASavedNameGetsTheExtensionOfItsFilter) {
    const wxString report = "CSV (*.csv)|*.csv|TXT (*.txt)|*.txt|All Files (*.*)|*.*||";
    // The filter index counts from 0. An extension already typed is kept even when it belongs to
    // another filter, and a path ending in a slash has no name to extend.
    const struct {
        const char *path;
        int filter;
        const char *expected;
    } cases[] = {
        {"/tmp/raport", 0, "/tmp/raport.csv"},
        {"/tmp/raport", 1, "/tmp/raport.txt"},
        {"/tmp/raport", 2, "/tmp/raport"},  // all files: as typed
        {"/tmp/raport.dat", 0, "/tmp/raport.dat"},
        {"/tmp/raport.CSV", 1, "/tmp/raport.CSV"},
        {"/tmp/raport", 7, "/tmp/raport.csv"},  // beyond the filters: the default
        {"/tmp/", 0, "/tmp/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wxString(c.expected), SavePathWithExtension(c.path, report, c.filter, "csv")) << c.path << " " << c.filter;
    EXPECT_EQ(wxString("/tmp/dane.qdm"), SavePathWithExtension("/tmp/dane", "Pliki QDM (*.qdm)|*.qdm||", 0, "qdm"));
    EXPECT_EQ(wxString("/tmp/w.jpg"), SavePathWithExtension("/tmp/w", "JPEG (*.jpg)|*.jpg||", 0, "jpg"));
}

// A file dialog without a caption of its own gets the system's.
TEST(Prompt, FileDialogsHaveCaptions) {
    FileRequest r;
    EXPECT_EQ(wxString::FromUTF8("Otwórz"), FileDialogCaption(r, false));
    EXPECT_EQ(wxString("Zapisz jako"), FileDialogCaption(r, true));
    // A title of its own wins over both defaults.
    r.title = "Zapis raportu do pliku";
    EXPECT_EQ(r.title, FileDialogCaption(r, true));
}
