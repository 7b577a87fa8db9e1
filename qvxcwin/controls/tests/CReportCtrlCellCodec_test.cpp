/*
 * Checks the text form of report cells by encoding them, decoding them and comparing the results.
 * A cell is written as six numbers in brackets (image, overlay, check, text colour, background
 * colour, text length), then its text and a separator. The separator is not stored in the text, so
 * both directions must be given the same one. Cells follow one another without anything between
 * them, and a reader finds cell k by passing over those before it.
 */
#include <gtest/gtest.h>

#include "qvxcwin/controls/CReportCtrlCellCodec.h"

namespace {

// Passing std::nullopt as text makes a cell without text, which is not the same as one with an
// empty text: they are written with length -1 and 0.
ReportCell Cell(int image, int overlay, int check, int tc, int bc, std::optional<wxString> text) {
    ReportCell c;
    c.image = image;
    c.overlay = overlay;
    c.check = check;
    c.textColor = tc;
    c.bkColor = bc;
    c.text = std::move(text);
    return c;
}

TEST(ReportCellCodec, EncodesTheCellFields) {
    struct Case {
        ReportCell cell;
        wxChar separator;
        const char* text;
    } cases[] = {
        {Cell(2, -1, -1, 0, -1, wxString("abc")), '|', "(2,-1,-1,0,-1,3)abc|"},
        {ReportCell{}, '|', "(-1,-1,-1,-1,-1,-1)|"},
        {Cell(-1, -1, -1, -1, -1, wxString("")), '|', "(-1,-1,-1,-1,-1,0)|"},
        {Cell(1, 2, 3, 4, 5, wxString("x")), ';', "(1,2,3,4,5,1)x;"},
        // A separator or escape inside the text cannot end the cell.
        {Cell(-1, -1, -1, -1, -1, wxString("a|b\\c")), '|', "(-1,-1,-1,-1,-1,5)a\\|b\\\\c|"},
    };
    // Each case runs both ways. The length counts characters before escaping: a|b\c is written
    // with 5 although its escaped form takes 7.
    for (const Case& c : cases) {
        EXPECT_EQ(CReportCtrlCellCodec::EncodeCell(c.cell, c.separator), c.text) << c.text;
        ReportCell back;
        ASSERT_TRUE(CReportCtrlCellCodec::DecodeCell(c.text, 0, c.separator, back)) << c.text;
        EXPECT_EQ(back, c.cell) << c.text;
    }
    EXPECT_EQ(CReportCtrlCellCodec::EmptyCell(';'), "(-1,-1,-1,-1,-1,-1);");
}

TEST(ReportCellCodec, ReadsTheKthCellAndStopsAtTheEnd) {
    // The first text contains the separator, so reaching cell 1 or 2 depends on passing over the
    // escaped one without ending the cell there.
    const std::vector<ReportCell> cells = {Cell(2, -1, -1, 0, -1, wxString("a|b")), ReportCell{},
                                           Cell(-1, -1, 7, -1, 3, wxString("third"))};
    const wxString text = CReportCtrlCellCodec::EncodeCells(cells, '|');
    for (size_t k = 0; k < cells.size(); ++k) {
        ReportCell c;
        ASSERT_TRUE(CReportCtrlCellCodec::DecodeCell(text, k, '|', c));
        EXPECT_EQ(c, cells[k]);
        EXPECT_EQ(c.IsEmpty(), k == 1);
    }
    ReportCell beyond;
    // Indexes start at 0, so 3 is the first one past the end.
    EXPECT_FALSE(CReportCtrlCellCodec::DecodeCell(text, 3, '|', beyond));
    std::vector<ReportCell> all;
    ASSERT_TRUE(CReportCtrlCellCodec::DecodeCells(text, '|', all));
    EXPECT_EQ(all, cells);
}

TEST(ReportCellCodec, RefusesMalformedCells) {
    const char* bad[] = {
        "2,-1,-1,0,-1,3)abc|",  // no "("
        "(2,-1,-1,0,-1 3)abc|",  // sixth number not ended by ')'
        "(2;-1,-1,0,-1,3)abc|",  // wrong end of the first number
        "(2,-1,-1,0,-1,3",  // ends inside the numbers
        "(12345678901234567890123456789012,-1,-1,-1,-1,-1)|",  // 32 characters
    };
    for (const char* text : bad) {
        // The cell is filled with values that none of the bad texts would give, so a partial write
        // would show.
        ReportCell c = Cell(9, 9, 9, 9, 9, wxString("keep"));
        EXPECT_FALSE(CReportCtrlCellCodec::DecodeCell(text, 0, '|', c)) << text;
        EXPECT_EQ(c.image, 9) << "a failed read leaves the cell alone";
        // The list starts with one cell, and a failed read must neither clear it nor add to it.
        std::vector<ReportCell> all = {c};
        EXPECT_FALSE(CReportCtrlCellCodec::DecodeCells(text, '|', all));
        EXPECT_EQ(all.size(), 1u);
    }
    // 31 characters is still a number.
    ReportCell c;
    // The limit is on characters and not on the value: 30 zeros and a 5 read as 5, while one
    // character more is refused.
    EXPECT_TRUE(CReportCtrlCellCodec::DecodeCell("(0000000000000000000000000000005,-1,-1,-1,-1,-1)|", 0, '|', c));
    EXPECT_EQ(c.image, 5);
}

TEST(ReportCellCodec, LengthCountsOnlyByItsSign) {
    ReportCell c;
    // A length of 99 does not make the reader run on: the text ends at the separator, and "next"
    // is not part of it.
    ASSERT_TRUE(CReportCtrlCellCodec::DecodeCell("(-1,-1,-1,-1,-1,99)abc|next", 0, '|', c));
    EXPECT_EQ(c.text, wxString("abc"));
    ASSERT_TRUE(CReportCtrlCellCodec::DecodeCell("(-1,-1,-1,-1,-1,-7)abc|", 0, '|', c));
    EXPECT_FALSE(c.text.has_value()) << "a negative length is a cell without text";
}

// The size includes a place for a terminator, so 10 keeps 9 characters and 13 is the least that
// keeps all 12. Sizes 0 and 1 leave no room for text, yet the cell still has a text, an empty one.
// Cutting is not a failure.
TEST(ReportCellCodec, TextIsCutToTheBuffer) {
    const wxString text = "(-1,-1,-1,-1,-1,12)abcdefghijkl|";
    struct Case {
        int size;
        const char* expected;
    } cases[] = {{0, ""}, {1, ""}, {2, "a"}, {10, "abcdefghi"}, {13, "abcdefghijkl"}, {100, "abcdefghijkl"}};
    for (const Case& c : cases) {
        ReportCell cell;
        ASSERT_TRUE(CReportCtrlCellCodec::DecodeCell(text, 0, '|', cell, c.size));
        EXPECT_EQ(cell.text, wxString(c.expected)) << c.size;
    }
}

}  // namespace
