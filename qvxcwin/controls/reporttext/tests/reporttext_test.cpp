/*
 * Checks the report's text helpers on fixed inputs: wildcard match, item line, saved layout and
 * cell text. The helpers are called directly, without a control, and results are compared whole,
 * so a changed separator, escape or line end shows up at once.
 */
#include <gtest/gtest.h>

#include "qvxcwin/controls/reporttext/ReportCellText.h"
#include "qvxcwin/controls/reporttext/ReportItemLine.h"
#include "qvxcwin/controls/reporttext/ReportLayoutText.h"
#include "qvxcwin/controls/reporttext/ReportWildcard.h"

namespace {

TEST(ReportWildcard, MatchesWithBacktracking) {
    struct Case {
        const wchar_t* text;
        const wchar_t* pattern;
        bool match;
    } cases[] = {
        {L"abx", L"*ab", false},  // the '*' must not stop at the first "ab"
        {L"abab", L"*ab", true},
        {L"aXbYab", L"a*b", true},
        {L"aXbYabc", L"a*b", false},
        {L"abcabd", L"*ab?", true},
        {L"t1.csv", L"t?.*", true},
        {L"t12.csv", L"t?.*", false},
        {L"", L"", true},
        {L"", L"*", true},
        {L"", L"**", true},
        {L"", L"?", false},
        {L"x", L"", false},
        {L"mississippi", L"*sip*", true},
        {L"mississippi", L"m*iss*ppi", true},
        {L"mississippi", L"m*iss*ppx", false},
        {L"a*b", L"a*b", true},
        {L"ab", L"ab*", true},
        {L"ab", L"abc*", false},
    };
    // A match must cover the whole text: "abab" fits "*ab" only when the '*' takes the first "ab",
    // and "aXbYabc" fails because of its last 'c'.
    for (const Case& c : cases)
        EXPECT_EQ(ReportMatchWildcard(c.text, c.pattern), c.match) << "\"" << c.text << "\" ~ \"" << c.pattern << "\"";
}

TEST(ReportItemLine, WritesCellsTreePrefixAndLineEnd) {
    std::wstring line;
    // The second cell has image 4 and check 1 and writes the 4. The fourth has nothing to show,
    // yet its separators stay, so later cells keep their column. The last writes its text although
    // it has an image.
    AppendReportItemLine(line, {{L"a\tb", -1, -1}, {L"", 4, 1}, {L"", -1, 2}, {L"", -1, -1}, {L"z", 3, 0}}, L'\t',
                         L"");
    EXPECT_EQ(line, L"a b\t4\t2\t\tz\r\n") << "a separator in a text becomes a blank; image before check";
    line.clear();
    AppendReportItemLine(line, {{L"Kanał", -1, -1}, {L"1", -1, -1}}, L';',
                         ReportTreeLinePrefix(L"  ", 3, true));
    EXPECT_EQ(line, L"    -Kanał;1\r\n") << "two indent texts at level 3, then '-'";
    EXPECT_EQ(ReportTreeLinePrefix(L"..", 1, false), L" ");
    // Level 0 is treated like level 1: no indent, only the mark.
    EXPECT_EQ(ReportTreeLinePrefix(L"..", 0, true), L"-");
    line = L"first\r\n";
    AppendReportItemLine(line, {{L"x", -1, -1}}, L'\t', L"");
    EXPECT_EQ(line, L"first\r\nx\r\n") << "appends";
}

TEST(ReportLayoutText, ReadsWholeLayoutsOnly) {
    ReportLayout layout;
    // Three widths come first, then the two shown columns: column 2 is displayed before column 0.
    ASSERT_TRUE(ParseReportLayout(L"(3,2) 120 80 200 2 0", 3, layout));
    EXPECT_EQ(layout.widths, (std::vector<int>{120, 80, 200}));
    EXPECT_EQ(layout.shown, (std::vector<int>{2, 0}));
    // In order: empty, wrong column count, none shown, more shown than defined, a width missing,
    // the shown column missing, a column shown twice, a negative width, a width above 32767, a
    // column number out of range, no opening bracket.
    const wchar_t* refused[] = {
        L"", L"(4,2) 1 2 3 4 0 1", L"(3,0) 1 2 3", L"(3,4) 1 2 3 0 1 2 0", L"(3,1) 1 2", L"(3,1) 1 2 3",
        L"(3,2) 1 2 3 0 0", L"(3,1) 1 -2 3 0", L"(3,1) 1 40000 3 0", L"(3,1) 1 2 3 3", L"3,1) 1 2 3 0",
    };
    for (const wchar_t* text : refused) {
        ReportLayout untouched;
        // A value put in beforehand proves that a refused text does not clear or partly fill the
        // result.
        untouched.shown = {7};
        EXPECT_FALSE(ParseReportLayout(text, 3, untouched)) << text;
        EXPECT_EQ(untouched.shown, std::vector<int>{7});
    }
}

TEST(ReportCellText, RoundTripsEscapedTexts) {
    ReportCellFields cell;
    cell.image = 2;
    cell.textColor = 0;
    cell.text = L"a|b\\c";
    const std::wstring text = ReportCellText::Encode(cell, L'|');
    // The length 5 counts a|b\c before escaping; the text colour 0 must stay apart from the unset
    // -1.
    EXPECT_EQ(text, L"(2,-1,-1,0,-1,5)a\\|b\\\\c|");
    ReportCellFields back;
    ASSERT_TRUE(ReportCellText::Decode(text, 0, L'|', back));
    EXPECT_EQ(back, cell);
}

}  // namespace
