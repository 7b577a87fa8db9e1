// Where the report control draws the parts of a cell, where its tip goes,
// how the tip fades and what a start key does to an editor's text.
#include <gtest/gtest.h>

#include "qvxcwin/controls/CReportCtrlGeometry.h"
#include "qvxcwin/controls/CReportCtrlTypes.h"
#include "qvxcwin/controls/CFlatHeaderCtrlTypes.h"
#include "qvxcwin/controls/CReportEditCtrl.h"
#include "qvxcwin/controls/CReportTipCtrl.h"

namespace {

using Geometry = CReportCtrlGeometry;

TEST(ReportGeometry, TreeButtonIsNineByNineInItsSquare) {
    // A 20-pixel row: the square is 20 x 20 from x = 40.
    const auto b = Geometry::TreeButtonAt(wxRect(40, 100, 20, 20), false);
    // The centre is (40 + 20 / 2, 100 + 20 / 2) = (50, 110). The box starts 4 pixels before it in
    // both directions, which puts the centre in the middle of the 9 pixels.
    ASSERT_TRUE(b.drawn);
    EXPECT_EQ(b.box, wxRect(46, 106, 9, 9)) << "centre (50, 110)";
    EXPECT_EQ(b.inside, wxRect(47, 107, 7, 7));
    // The line runs from 2 before the centre to 3 after it. With an end point that is not painted
    // itself, that covers 48 to 52, five pixels evenly around 50; the vertical bar follows the
    // same pattern.
    EXPECT_EQ(b.minusFrom, wxPoint(48, 110));
    EXPECT_EQ(b.minusTo, wxPoint(53, 110));
    EXPECT_TRUE(b.bar) << "a collapsed item shows a plus";
    EXPECT_EQ(b.barFrom, wxPoint(50, 108));
    EXPECT_EQ(b.barTo, wxPoint(50, 113));
    // This is x plus the width of the square, 40 + 20, where the next part of the cell can begin.
    EXPECT_EQ(b.right, 60);
    EXPECT_FALSE(Geometry::TreeButtonAt(wxRect(40, 100, 20, 20), true).bar) << "expanded: a minus";
    // An odd row height rounds the centre down.
    EXPECT_EQ(Geometry::TreeButtonAt(wxRect(0, 0, 17, 17), true).box, wxRect(4, 4, 9, 9));
    // A negative width means the column has no room left for the button. The right edge is still
    // computed, 10 - 3 = 7, so what follows can be laid out from it.
    const auto none = Geometry::TreeButtonAt(wxRect(10, 0, -3, 17), false);
    EXPECT_FALSE(none.drawn);
    EXPECT_EQ(none.right, 7);
}

TEST(ReportGeometry, CheckValuesAndTheRedCross) {
    struct Case {
        int value;
        bool radio, checked, crossed;
    } cases[] = {
        {0, false, false, false}, {1, false, true, false}, {2, false, false, true}, {3, false, true, true},
        {4, true, false, false},  {5, true, true, false},  {6, true, false, true},  {7, true, true, true},
        {9, false, false, false}, {-1, false, false, false},
    };
    // Values 0 to 7 act as three bits: 1 is checked, 2 is crossed and 4 is radio, so 5 is a
    // checked radio button. Anything outside that range shows nothing: 9 and -1 have the lowest
    // bit set and still come out unchecked.
    for (const Case& c : cases) {
        const auto look = Geometry::CheckLookOf(c.value);
        EXPECT_EQ(look.radio, c.radio) << c.value;
        EXPECT_EQ(look.checked, c.checked) << c.value;
        EXPECT_EQ(look.crossed, c.crossed) << c.value;
    }
    // With t = 100 and b = 121 the sum 221 halves to 110, and 110 - 13 / 2 = 104. Horizontally the
    // frame stays at the left edge of the cell.
    const wxRect frame = Geometry::CheckFrame(wxRect(30, 100, 80, 21), wxSize(13, 13));
    EXPECT_EQ(frame, wxRect(30, 104, 13, 13)) << "(t + b) / 2 - height / 2";
    const auto box = Geometry::CrossLines(frame, false);
    // Both lines start one pixel inside the frame. They are not mirror images: the first ends at y
    // 115, the second at 116.
    ASSERT_EQ(box.size(), 2u);
    EXPECT_EQ(box[0].from, wxPoint(31, 105));
    EXPECT_EQ(box[0].to, wxPoint(41, 115));
    EXPECT_EQ(box[1].from, wxPoint(41, 105));
    EXPECT_EQ(box[1].to, wxPoint(31, 116));
    const auto radio = Geometry::CrossLines(frame, true);
    EXPECT_EQ(radio[0].from, wxPoint(32, 105)) << "a pixel to the right for radio buttons";
}

TEST(ReportGeometry, ImagesTextAndTiles) {
    const wxRect cell(10, 20, 50, 18);
    // Halving the spare height, (18 - 16) / 2 = 1, would give y 21; the expected origin is one
    // pixel lower. The same extra pixel makes the centred x 28 and not 27.
    EXPECT_EQ(Geometry::ImageOrigin(cell, wxSize(16, 16), true), wxPoint(10, 22));
    EXPECT_EQ(Geometry::ImageOrigin(cell, wxSize(16, 16), false), wxPoint(28, 22)) << "centred";
    EXPECT_EQ(Geometry::CheckImageOrigin(cell, wxSize(12, 12)), wxPoint(10, 24));
    struct Case {
        uint32_t format;
        bool drawn;
        int alignment;
    } cases[] = {
        {0, true, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL},
        {HDF_STRING | 1, true, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL},
        {2, true, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL},
        {3, false, 0},
    };
    // The low two bits choose the alignment and other bits such as HDF_STRING are ignored. For 3
    // no text is drawn, so the alignment left in the variable is not checked.
    for (const Case& c : cases) {
        int alignment = 0;
        EXPECT_EQ(Geometry::TextAlignment(c.format, alignment), c.drawn) << c.format;
        if (c.drawn) {
            EXPECT_EQ(alignment, c.alignment) << c.format;
        }
    }
    // 16 x 16 tiles, the view 5 pixels to the right: the first tile starts
    // 5 pixels left of the rows.
    EXPECT_EQ(Geometry::FirstTile(wxRect(0, 32, 300, 200), 5, wxSize(16, 16)), wxPoint(-5, 32));
    // Tiles keep to a grid that scrolls with the view: 37 leaves a remainder of 5 by 16, hence x
    // -5, and y 21 goes back to 16. The first tile starts at or before the corner of the area, so
    // no gap shows at its edge.
    EXPECT_EQ(Geometry::FirstTile(wxRect(0, 21, 300, 200), 37, wxSize(16, 16)), wxPoint(-5, 16));
    EXPECT_EQ(Geometry::FirstTile(wxRect(20, 40, 300, 200), 0, wxSize(16, 16)), wxPoint(16, 32));
}

TEST(ReportGeometry, PaletteSizes) {
    EXPECT_EQ(Geometry::PaletteSize(3, 0), 3);
    EXPECT_EQ(Geometry::PaletteSize(0, 0), 0) << "nothing: no palette";
    EXPECT_EQ(Geometry::PaletteSize(3, 24), -1) << "a 24-bit bitmap: halftone";
    // An 8-bit bitmap brings 256 colours, and with the 3 others that is more than a palette of 256
    // can hold. A 4-bit one fits below: 4 + 16 = 20.
    EXPECT_EQ(Geometry::PaletteSize(3, 8), -1) << "259 entries";
    EXPECT_EQ(Geometry::PaletteSize(4, 4), 20);
}

TEST(ReportGeometry, WrapsAtBlanks) {
    // Seven pixels a character make the limit of 70 exactly ten characters. "one two" takes 49,
    // while the whole text would need 91; the blank at the break is dropped.
    auto width = [](const wxString& s) { return static_cast<int>(s.length()) * 7; };
    EXPECT_EQ(Geometry::WrapText("one two three", 70, width), (std::vector<wxString>{"one two", "three"}));
    EXPECT_EQ(Geometry::WrapText("abcdefghijklmnop xy", 70, width), (std::vector<wxString>{"abcdefghijklmnop", "xy"}))
        << "a long word keeps its own line";
    // A line feed breaks the line even where the text would fit. An empty text still gives one
    // empty line, so the result has at least one entry.
    EXPECT_EQ(Geometry::WrapText("a\nb c", 70, width), (std::vector<wxString>{"a", "b c"}));
    EXPECT_EQ(Geometry::WrapText("", 70, width), (std::vector<wxString>{""}));
}

TEST(ReportTipGeometry, AtLeast200WideAndInsideTheWorkArea) {
    const wxRect work(0, 0, 1280, 1000);
    // A one-column cell 100 pixels wide: the tip is 200 wide and 4 more.
    EXPECT_EQ(CReportTipCtrl::Place(wxRect(50, 60, 100, 18), wxSize(200, 30), work), wxRect(50, 60, 204, 34));
    // Beyond the work area's right: it ends with the cell.
    EXPECT_EQ(CReportTipCtrl::Place(wxRect(1150, 60, 120, 18), wxSize(200, 15), work), wxRect(1066, 60, 204, 19));
    // A cell reaching out of the work area: the tip stays inside.
    EXPECT_EQ(CReportTipCtrl::Place(wxRect(1200, 990, 200, 18), wxSize(250, 30), work),
              wxRect(1026, 966, 254, 34));
    // A second monitor to the right is a work area of its own.
    const wxRect second(1280, 0, 1024, 768);
    // The limits have to count from the work area's origin: its right edge is 1280 + 1024 = 2304,
    // so the tip can stay at the cell's left.
    EXPECT_EQ(CReportTipCtrl::Place(wxRect(1300, 100, 100, 18), wxSize(200, 15), second).x, 1300);
}

TEST(ReportTipGeometry, FadesInAndStartsAgainAfterHiding) {
    int alpha = 0;
    int ticks = 0;
    bool stop = false;
    while (!stop) {
        alpha = CReportTipCtrl::NextAlpha(alpha, stop);
        ++ticks;
        // Ends the test if the fade never reports its end, which would otherwise loop forever.
        ASSERT_LE(ticks, 30);
    }
    EXPECT_EQ(alpha, 255);
    // Twenty-five steps reach 250; the next would be 260 and is capped at 255, which ends the
    // fade.
    EXPECT_EQ(ticks, 26) << "steps of 10 every 20 ms: about half a second";
    // Hide leaves 255: the next tick resets to 0 and stops.
    EXPECT_EQ(CReportTipCtrl::NextAlpha(255, stop), 0);
    EXPECT_TRUE(stop);
}

TEST(ReportEditStart, KeysThatStartAnEdit) {
    using Action = CReportEditCtrl::StartAction;
    struct Case {
        unsigned key;
        Action action;
    } cases[] = {
        {1, Action::CaretToEnd},  {13, Action::CaretToEnd}, {8, Action::DeleteLast},  {9, Action::SelectAll},
        {32, Action::SelectAll},  {40, Action::SelectAll},  {41, Action::Replace},    {'a', Action::Replace},
        {0x142, Action::Replace},
    };
    // From 9 to 40 the whole text is selected, except that 13 puts the caret at the end, so 13 has
    // to be told apart before the range. The pair 40 and 41 pins the upper limit.
    for (const Case& c : cases) EXPECT_EQ(CReportEditCtrl::StartActionOf(c.key), c.action) << c.key;
    unsigned key = 0;
    EXPECT_TRUE(CReportEditCtrl::EndKeyOf(WXK_ESCAPE, key));
    EXPECT_EQ(key, kReportKeyEscape);
    // Both Enter keys are reported as the same end key, so the control need not know which one was
    // pressed.
    EXPECT_TRUE(CReportEditCtrl::EndKeyOf(WXK_NUMPAD_ENTER, key));
    EXPECT_EQ(key, kReportKeyEnter);
    EXPECT_FALSE(CReportEditCtrl::EndKeyOf('a', key));
}

}  // namespace
