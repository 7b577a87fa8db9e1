/*
 * Checks the data side of the report control without a real window: cells, properties, columns,
 * saved layouts, notifications, style, colours and the link to the header. A ReportFixture creates
 * a control with a given style and number of columns, and its third argument decides whether those
 * columns are shown at once. Calls go straight to the control or to its header model, and the
 * results are read back from the control and from the notes it records. The answer function of the
 * fixture plays the parent window: a nonzero result refuses a selection change or a sort. Columns
 * have to be defined before they can be activated, and a layout can only be read by a control with
 * the same number of defined columns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <wx/fileconf.h>

#include "qvxcwin/controls/CReportCtrlCellCodec.h"
#include "qvxcwin/controls/tests/header_fixture.h"
#include "qvxcwin/controls/tests/report_fixture.h"
#include "qvxcwin/testing/ProfileFile.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

TEST(ReportItemInfo, InitialValues) {
    const ReportItemInfo r;
    EXPECT_EQ(r.mask, 0u);
    EXPECT_EQ(r.item, -2);
    EXPECT_EQ(r.subItem, -1);
    // The text is optional, so that "no text" can be told apart from an empty text.
    EXPECT_FALSE(r.text.has_value());
    EXPECT_EQ(r.textMax, 0);
    EXPECT_EQ(r.textColor, -1);
    EXPECT_EQ(r.image, -1);
    EXPECT_EQ(r.check, -1);
    EXPECT_EQ(r.bkColor, -1);
    EXPECT_EQ(r.preview, 0);
    EXPECT_EQ(r.indent, -1);
    EXPECT_EQ(r.state, 0u);
    EXPECT_EQ(r.data, 0u);
    EXPECT_EQ(r.overlay, 0);
}

TEST(ReportCells, WrittenCellReadsBackWithItsFieldsOnly) {
    ReportFixture f(0, 2);
    f.Fill(1);
    ReportItemInfo w;
    w.item = 0;
    w.subItem = 1;
    w.mask = RCIF_IMAGE | RCIF_TEXTCOLOR | RCIF_TEXT;
    w.image = 2;
    // 0 is a real colour index; -1 is the value for "not set".
    w.textColor = 0;
    w.text = "abc";
    ASSERT_TRUE(f.r.SetItem(&w));
    const auto* stored = f.r.GetItemStruct(0, 1, 0);
    // The first number is the image, the fourth the text colour and the last the text length, 3
    // for "abc". Fields that were not written stay -1.
    EXPECT_EQ(CReportCtrlCellCodec::EncodeCell(stored->cells[1], f.r.GetSeparator()), "(2,-1,-1,0,-1,3)abc|");

    ReportItemInfo r;
    r.item = 0;
    r.subItem = 1;
    r.mask = RCIF_TEXT;
    r.textMax = 512;
    ASSERT_TRUE(f.r.GetItem(&r));
    // The mask works both ways: only the text was asked for, but on return it names the fields the
    // cell really has, together with state and data.
    EXPECT_EQ(r.mask, RCIF_TEXT | RCIF_TEXTCOLOR | RCIF_IMAGE | RCIF_STATE | RCIF_PARAM);
    EXPECT_EQ(r.text, wxString("abc"));
    EXPECT_EQ(r.image, 2);
    EXPECT_EQ(r.textColor, 0);

    // A cell of six -1 reads as empty; a column past the last fails.
    f.r.SetItemText(0, 0, "x");
    ReportItemInfo e;
    e.item = 0;
    e.subItem = 1;
    e.mask = RCIF_TEXT;
    e.textMax = 512;
    // A default ReportCell has nothing set, so after the call neither the text flag nor the image
    // flag remains in the mask.
    f.r.GetItemStruct(0, 1, 0)->cells[1] = ReportCell{};
    ASSERT_TRUE(f.r.GetItem(&e));
    EXPECT_EQ(e.mask, RCIF_STATE | RCIF_PARAM);
    EXPECT_FALSE(e.text.has_value());
    e.subItem = 2;
    EXPECT_FALSE(f.r.GetItem(&e));
}

TEST(ReportCells, TextBufferLimits) {
    ReportFixture f;
    f.Fill(1);
    f.r.SetItemText(0, 0, "abcdefghijkl");
    // textMax counts the closing zero as in a C buffer: 10 leaves room for nine characters, 1 for
    // an empty text, and 0 reports no text at all.
    struct Case {
        int size;
        const char* text;
        bool reported;
    } cases[] = {{0, nullptr, false}, {1, "", true}, {10, "abcdefghi", true}, {512, "abcdefghijkl", true}};
    for (const Case& c : cases) {
        ReportItemInfo r;
        // subItem keeps its initial -1, and the text answered is that of column 0.
        r.item = 0;
        r.mask = RCIF_TEXT;
        r.textMax = c.size;
        ASSERT_TRUE(f.r.GetItem(&r));
        EXPECT_EQ((r.mask & RCIF_TEXT) != 0, c.reported) << c.size;
        if (c.text) {
            EXPECT_EQ(r.text, wxString(c.text)) << c.size;
        }
    }
}

TEST(ReportCells, SeparatorInTextAndChangedSeparatorKeepCellsIntact) {
    ReportFixture a(0, 2);
    ReportFixture b(0, 1);
    a.Fill(1);
    // The separator may occur inside a text because cells are stored as structures; it only
    // appears when a cell is encoded, where the length in front tells how far the text goes.
    a.r.SetItemText(0, 0, "a|b");
    a.r.SetItemText(0, 1, "second");
    EXPECT_EQ(a.r.GetItemText(0, 0), "a|b");
    EXPECT_EQ(a.r.GetItemText(0, 1), "second");
    ASSERT_TRUE(a.r.SetProperty(RCP_SEPARATOR, ';'));
    EXPECT_EQ(a.r.GetEmptyCellText(), "(-1,-1,-1,-1,-1,-1);");
    EXPECT_EQ(a.r.GetItemText(0, 0), "a|b") << "cells written before still read";
    EXPECT_EQ(a.r.GetItemText(0, 1), "second");
    EXPECT_EQ(b.r.GetSeparator(), '|') << "the separator belongs to one control";
    // The length 3 covers "a|b" including its bar, and the new separator ends the cell.
    EXPECT_EQ(CReportCtrlCellCodec::EncodeCell(a.r.GetItemStruct(0, 0, 0)->cells[0], a.r.GetSeparator()),
              "(-1,-1,-1,-1,-1,3)a|b;");
}

TEST(ReportProperties, DefaultsAndRefusals) {
    ReportFixture f;
    EXPECT_EQ(f.r.GetCellMargin(), 3);
    EXPECT_EQ(f.r.GetCheckSize(), wxSize(8, 8));
    EXPECT_EQ(f.r.GetNoItemsText(), "There are no items to show in this view.");
    EXPECT_EQ(f.r.GetGridStyle(), ReportGridStyle::Solid);
    EXPECT_EQ(f.r.GetTooltipFormat(), "Sort by: %s");
    EXPECT_EQ(f.r.GetNotifyMask(), 0xFFFFFFFFu);
    EXPECT_TRUE(f.r.GetItemCacheOn());
    EXPECT_EQ(f.r.GetSeparator(), '|');
    EXPECT_TRUE(f.r.GetPreviewOn());
    EXPECT_TRUE(f.r.GetHScrollAllowed());
    EXPECT_EQ(f.r.GetCheckStyle(), ReportCheckStyle::Flat);
    EXPECT_EQ(f.r.GetImageStyle(), 0);
    EXPECT_EQ(f.r.GetBlendColor(), wxColour(255, 255, 255));
    EXPECT_EQ(f.r.GetCopySeparator(), '\t');
    EXPECT_EQ(f.r.GetTreeIndentText(), "  ");

    // Refused are style values past the last one, unknown codes and a number for a text property.
    // The check size packs the height in the upper 16 bits and the width in the lower, so 12 and
    // 10 give wxSize(10, 12). The blend colour has red in its lowest byte: 0x00332211 reads as
    // 0x11, 0x22, 0x33.
    struct Case {
        int code;
        uint32_t value;
        bool ok;
    } cases[] = {{RCP_GRIDSTYLE, 3, false}, {RCP_CHECKSTYLE, 3, false}, {16, 1, false}, {0, 1, false},
                 {RCP_NOITEMSTEXT, 1, false}, {RCP_GRIDSTYLE, 0, true}, {RCP_CHECKSTYLE, 1, true},
                 {RCP_CHECKSIZE, (12u << 16) | 10u, true}, {RCP_BLENDCOLOR, 0x00332211, true}};
    for (const Case& c : cases) EXPECT_EQ(f.r.SetProperty(c.code, c.value), c.ok) << c.code << " " << c.value;
    EXPECT_EQ(f.r.GetGridStyle(), ReportGridStyle::Dot) << "a refused value changes nothing";
    EXPECT_EQ(f.r.GetCheckStyle(), ReportCheckStyle::Mono);
    EXPECT_EQ(f.r.GetCheckSize(), wxSize(10, 12));
    EXPECT_EQ(f.r.GetBlendColor(), wxColour(0x11, 0x22, 0x33));
    // An empty text is a valid value and does not bring the default back.
    EXPECT_TRUE(f.r.SetProperty(RCP_NOITEMSTEXT, wxString()));
    EXPECT_EQ(f.r.GetNoItemsText(), "");
    // The reverse case: a numeric property refuses a text.
    EXPECT_FALSE(f.r.SetProperty(RCP_CELLMARGIN, wxString("x")));
}

TEST(ReportColumns, DefineAndWidthLimits) {
    ReportFixture f(0, 0);
    ReportColumnInfo c;
    EXPECT_EQ(f.r.DefineColumn(0, &c), -1) << "no caption";
    EXPECT_EQ(f.r.DefineColumn(0, nullptr), -1);
    c.caption = "A";
    c.width = -5;
    EXPECT_EQ(f.r.DefineColumn(0, &c), 0);
    // A negative width is replaced by the default of 200.
    EXPECT_EQ(f.r.GetColumnWidth(0), 200);
    EXPECT_FALSE(f.r.IsColumnActive(0)) << "defined columns are not shown yet";

    // A limit of 0 means no limit: 120 with a maximum of 0 stays 120, while 50 is raised to the
    // minimum of 60 and 500 is cut to the maximum of 300. A width of -1 gives the default of 200.
    struct Case {
        int width;
        int min;
        int max;
        int stored;
    } cases[] = {{50, 60, 0, 60}, {500, 0, 300, 300}, {-1, 0, 0, 200}, {120, 0, 0, 120}};
    // The column has to be shown, because the total width checked in the loop counts shown columns
    // only.
    ASSERT_EQ(f.r.ActivateColumn(0, 0), 0);
    for (const Case& k : cases) {
        ReportColumnInfo d;
        d.caption = "A";
        d.width = 100;
        d.minWidth = k.min;
        d.maxWidth = k.max;
        f.r.RedefineColumn(0, &d);
        EXPECT_TRUE(f.r.ApplyColumnWidth(0, k.width));
        EXPECT_EQ(f.r.GetColumnWidth(0), k.stored);
        EXPECT_EQ(f.r.GetTotalWidth(), k.stored) << "the shown width counts in the total";
    }
    // Width access and activation throw for an unknown column, whereas DefineColumn reports a
    // refusal with -1.
    EXPECT_THROW(f.r.ApplyColumnWidth(1, 10), std::out_of_range);
    EXPECT_THROW(f.r.GetColumnWidth(-1), std::out_of_range);
    EXPECT_THROW(f.r.ActivateColumn(3, 0), std::out_of_range);
}

// Two numberings are at work: the index of a defined column, and its position among the shown
// ones. GetHeaderItemColumn goes from position to column, GetColumnHeaderIndex the other way, and
// both answer -1 when there is no match.
TEST(ReportColumns, ActivationOrderAndDeactivation) {
    ReportFixture f(0, 3, false);
    EXPECT_EQ(f.r.ActivateColumn(2, 0), 0);
    EXPECT_EQ(f.r.ActivateColumn(0, 1), 1);
    EXPECT_EQ(f.r.ActivateColumn(2, 1), -1) << "already shown";
    EXPECT_EQ(f.r.GetActiveColumnCount(), 2);
    EXPECT_EQ(f.r.GetHeaderItemColumn(0), 2);
    EXPECT_EQ(f.r.GetHeaderItemColumn(1), 0);
    EXPECT_EQ(f.r.GetHeaderItemColumn(-1), -1);
    EXPECT_EQ(f.r.GetColumnHeaderIndex(0), 1);
    EXPECT_EQ(f.r.GetColumnHeaderIndex(1), -1);
    EXPECT_EQ(f.r.GetColumnHeaderIndex(-3), -1);
    // Two of the three columns are shown, each 100 wide.
    EXPECT_EQ(f.r.GetTotalWidth(), 200);
    // Defining a column in front renumbers the shown ones.
    ReportColumnInfo c;
    c.caption = "new";
    c.width = 10;
    ASSERT_EQ(f.r.DefineColumn(0, &c), 0);
    // Inserting at 0 moves old column 2 to 3 and old column 0 to 1. The shown positions stay the
    // same, only the column numbers they refer to change.
    EXPECT_EQ(f.r.GetHeaderItemColumn(0), 3);
    EXPECT_EQ(f.r.GetHeaderItemColumn(1), 1);
    EXPECT_TRUE(f.r.UndefineColumn(0));
    EXPECT_EQ(f.r.GetHeaderItemColumn(0), 2);
    EXPECT_TRUE(f.r.DeactivateColumn(2));
    EXPECT_FALSE(f.r.DeactivateColumn(2));
    EXPECT_EQ(f.r.GetTotalWidth(), 100);
    EXPECT_EQ(f.r.GetHeaderItemColumn(0), 0);
    f.r.UndefineAllColumns();
    EXPECT_EQ(f.r.GetDefinedColumnCount(), 0);
    EXPECT_EQ(f.r.GetActiveColumnCount(), 0);
}

TEST(ReportColumns, TooltipOfATooltipColumn) {
    ReportFixture f(0, 0);
    ReportColumnInfo c;
    c.caption = "Temp";
    // The tooltip flag sits in the upper 16 bits of the format word, above the ordinary header
    // format.
    c.format = HDF_STRING | (FHI_TOOLTIP << 16);
    f.r.DefineColumn(0, &c);
    f.r.ActivateColumn(0, 0);
    c.format = HDF_STRING;
    f.r.DefineColumn(1, &c);
    f.r.ActivateColumn(1, 1);
    wxString tip;
    ASSERT_TRUE(f.r.GetHeaderModel().GetToolTipText(0, tip));
    EXPECT_EQ(tip, "Sort by: Temp");
    EXPECT_FALSE(f.r.GetHeaderModel().GetToolTipText(1, tip));
    // A format is never more than one text: other directives stay as they are.
    f.r.SetProperty(RCP_TOOLTIPFORMAT, wxString("%d%% by %s %s"));
    // c still has the plain format here, so the column gets its tooltip flag through
    // RedefineColumn.
    f.r.DefineColumn(2, &c);
    c.format = HDF_STRING | (FHI_TOOLTIP << 16);
    f.r.RedefineColumn(2, &c);
    f.r.ActivateColumn(2, 2);
    ASSERT_TRUE(f.r.GetHeaderModel().GetToolTipText(2, tip));
    // Only the first %s takes the caption and %% becomes a single %. The %d and the second %s are
    // copied as they are, so a format set by the caller never reads arguments that were not
    // passed.
    EXPECT_EQ(tip, "%d% by Temp %s");
}

TEST(ReportColumns, FirstColumnOffset) {
    ReportFixture f(0, 2);
    // The offset is added to the stored width and minimum of the first column. GetColumnWidth and
    // FormatLayout take it off again, but the total width includes it: 130 + 100 = 230.
    f.r.SetFirstColumnOffset(30);
    EXPECT_EQ(f.r.GetColumnWidth(0), 100) << "answered without the offset";
    EXPECT_EQ(f.r.GetColumn(0)->width, 130);
    EXPECT_EQ(f.r.GetColumn(0)->minWidth, 30);
    EXPECT_EQ(f.r.GetTotalWidth(), 230);
    // The layout reads: defined and shown counts, the width of each defined column, then the shown
    // columns in order.
    EXPECT_EQ(f.r.FormatLayout(), "(2,2) 100 100 0 1") << "the offset is not saved";
    f.r.SetFirstColumnOffset(0);
    EXPECT_EQ(f.r.GetColumn(0)->width, 100);
    EXPECT_EQ(f.r.GetColumn(0)->minWidth, 0);

    // Taking 30 off a first column of width 40 leaves 20, not 10.
    f.r.ApplyColumnWidth(0, 10);
    f.r.SetFirstColumnOffset(30);
    EXPECT_EQ(f.r.GetColumn(0)->width, 40);
    // ApplyColumnWidth accepted 10, which became 40 with the offset. Taking the offset off would
    // give 10 again, but this step does not go below 20.
    f.r.SetFirstColumnOffset(0);
    EXPECT_EQ(f.r.GetColumn(0)->width, 20);
}

// Gives each test its own folder and an open configuration. Members are destroyed in reverse
// order, so m_config is gone before the folder it was read from; keep m_dir declared first.
class ReportProfile : public ::testing::Test {
protected:
    void SetUp() override { m_config = Open(); }
    std::unique_ptr<wxFileConfig> Open() { return ReadProfileFile(m_dir / "logger.ini"); }
    TempFolder m_dir;
    std::unique_ptr<wxFileConfig> m_config;
};

TEST_F(ReportProfile, WritesAndReadsTheColumnLayout) {
    ReportFixture a(0, 3, false);
    a.r.ApplyColumnWidth(0, 120);
    a.r.ApplyColumnWidth(1, 80);
    a.r.ApplyColumnWidth(2, 200);
    a.r.ActivateColumn(2, 0);
    a.r.ActivateColumn(0, 1);
    ASSERT_TRUE(a.r.WriteProfile(*m_config, "Alarms", "Columns"));
    wxString saved;
    ASSERT_TRUE(m_config->Read("/Alarms/Columns", &saved));
    // Widths are saved for all three defined columns, also for hidden column 1, followed by the
    // shown columns 2 and 0 in their order.
    EXPECT_EQ(saved, "(3,2) 120 80 200 2 0");

    // From the file, in another control.
    ASSERT_TRUE(SaveProfileFile(*m_config, m_dir / "logger.ini"));
    // Drops the configuration in memory, so that the layout read below can only come from the
    // saved file.
    m_config.reset();
    EXPECT_NE(m_dir.Read("logger.ini").find("Columns=(3,2) 120 80 200 2 0"), std::string::npos);
    m_config = Open();
    ReportFixture b(0, 3, false);
    ASSERT_TRUE(b.r.ReadProfile(*m_config, "Alarms", "Columns"));
    EXPECT_EQ(b.r.GetHeaderItemColumn(0), 2);
    EXPECT_EQ(b.r.GetHeaderItemColumn(1), 0);
    EXPECT_EQ(b.r.GetActiveColumnCount(), 2);
    EXPECT_EQ(b.r.GetColumnWidth(1), 80);
    // Only the shown columns count: 200 + 120.
    EXPECT_EQ(b.r.GetTotalWidth(), 320);
}

TEST_F(ReportProfile, RefusesLayoutsThatDoNotFit) {
    // In turn: nothing at all, another number of columns, none shown, no shown columns listed, one
    // missing, one listed twice, an unknown column 7, a negative width, a missing bracket, a width
    // that is no number, and more shown than defined.
    const char* bad[] = {"", "(4,2) 1 2 3 4 0 1", "(3,0) 1 2 3", "(3,2) 1 2", "(3,2) 1 2 3 0",
                         "(3,2) 1 2 3 0 0", "(3,2) 1 2 3 0 7", "(3,2) 1 -2 3 0 1", "3,2) 1 2 3 0 1",
                         "(3,2) 1 x 3 0 1", "(3,4) 1 2 3 0 1 2 0"};
    for (const char* layout : bad) {
        m_config->Write("/S/E", wxString(layout));
        ReportFixture f(0, 3, false);
        // 77 is a marker: if a layout were applied before it had been checked to its end, this
        // width would be overwritten.
        f.r.ApplyColumnWidth(1, 77);
        EXPECT_FALSE(f.r.ReadProfile(*m_config, "S", "E")) << layout;
        EXPECT_EQ(f.r.GetActiveColumnCount(), 0) << layout;
        EXPECT_EQ(f.r.GetColumnWidth(1), 77) << layout << ": nothing changed";
    }
    ReportFixture f(0, 3, false);
    EXPECT_FALSE(f.r.ReadProfile(*m_config, "S", "Missing"));
}

TEST(ReportNotifications, CodesAndMaskBits) {
    // Codes run downwards from RCN_FIRST, so the distance to it is the mask bit: RCN_FIRST has bit
    // 0, the next code bit 1.
    for (int code = RCN_FIRST; code >= RCN_LAST; --code) {
        const int bit = RCN_FIRST - code;
        EXPECT_EQ(ReportNotifyBit(code), 1u << bit) << code;
        ReportFixture f;
        // 7 can only come from the parent, which tells an answered notification from a masked one
        // returning 0.
        f.r.answer = [](ReportNMHDR&) { return 7; };
        ReportNotifyRecord rec;
        rec.code = code;
        // First every bit except the tested one, then the tested one alone: a code mapped to a
        // wrong bit fails one of the two halves.
        f.r.SetProperty(RCP_NOTIFYMASK, ~(1u << bit));
        EXPECT_EQ(f.r.Notify(rec), 0) << "masked: " << code;
        EXPECT_EQ(f.r.Count(code), 0);
        f.r.SetProperty(RCP_NOTIFYMASK, 1u << bit);
        EXPECT_EQ(f.r.Notify(rec), 7) << code;
        EXPECT_EQ(f.r.Count(code), 1);
    }
    EXPECT_EQ(RCN_COLUMNRCLICK, -2066);
}

TEST(ReportNotifications, MaskZeroMeansDefaultHandling) {
    ReportFixture f;
    f.Fill(3);
    f.r.answer = [](ReportNMHDR&) { return 1; };  // vetoes everything
    f.r.SelectItems(1, 1, true, false, false, true);
    EXPECT_EQ(f.r.GetFirstSelectedItem(), -2) << "the parent refused";
    // With all bits off the parent is not asked, so it cannot refuse, and the selection goes
    // through although the answer function is still set.
    f.r.SetProperty(RCP_NOTIFYMASK, 0);
    f.r.SelectItems(1, 1, true, false, false, true);
    EXPECT_EQ(f.r.GetFirstSelectedItem(), 1);
    EXPECT_EQ(f.r.notes.size(), 1u) << "only the first, refused change was asked";
}

TEST(ReportStyle, StyleWordAndRowHeight) {
    ReportFixture f(RCS_CELLFOCUS | RCS_WS_BORDER);
    EXPECT_EQ(f.r.GetStyle(), RCS_CELLFOCUS | RCS_WS_BORDER);
    const int h = f.r.GetRowHeight();
    // The first argument of ModifyStyle removes bits, the second adds them. The horizontal grid
    // takes one pixel of each row.
    EXPECT_TRUE(f.r.ModifyStyle(0, RCS_HGRID));
    EXPECT_EQ(f.r.GetRowHeight(), h + 1);
    EXPECT_TRUE(f.r.ModifyStyle(0, RCS_HGRID));
    EXPECT_EQ(f.r.GetRowHeight(), h + 1) << "only a newly added grid counts";
    // Removing the grid gives the pixel back, which only comes out right if adding it twice
    // counted once.
    EXPECT_TRUE(f.r.ModifyStyle(RCS_HGRID | RCS_CELLFOCUS, RCS_NOHEADER));
    EXPECT_EQ(f.r.GetRowHeight(), h);
    EXPECT_EQ(f.r.GetStyle(), RCS_NOHEADER | RCS_WS_BORDER);
    EXPECT_EQ(f.r.GetRowsArea().y, 0) << "no header, no room for it";
    EXPECT_TRUE(f.r.ModifyStyle(RCS_NOHEADER, RCS_NEWITEMROW));
    EXPECT_EQ(f.r.GetNewItemRowRect().height, f.r.GetRowHeight() + 6);
    // The rows start below both the header and the new item row, which is 6 pixels higher than a
    // normal one.
    EXPECT_EQ(f.r.GetRowsArea().y, f.r.GetHeaderRect().height + f.r.GetRowHeight() + 6);
}

TEST(ReportColors, TableOperations) {
    ReportFixture f;
    EXPECT_EQ(f.r.InsertColor(0, *wxRED), 0);
    // A position past the end appends, so blue lands at 1, not at 9.
    EXPECT_EQ(f.r.InsertColor(9, *wxBLUE), 1);
    EXPECT_EQ(f.r.GetColor(1), *wxBLUE);
    EXPECT_THROW(f.r.GetColor(2), std::out_of_range);
    EXPECT_FALSE(f.r.SetColor(2, *wxGREEN));
    EXPECT_TRUE(f.r.SetColor(0, *wxGREEN));
    EXPECT_FALSE(f.r.DeleteColor(2));
    EXPECT_TRUE(f.r.DeleteColor(0));
    // Deleting closes the gap: blue moves from 1 to 0, and cells that refer to colours by index
    // would then show another one.
    EXPECT_EQ(f.r.GetColor(0), *wxBLUE);
    f.r.DeleteAllColors();
    EXPECT_EQ(f.r.GetColorCount(), 0);
    f.r.UseFocusColorsWhenInactive();
    EXPECT_EQ(f.r.GetSysColor(CReportCtrlModel::kColorInactiveSelection),
              f.r.GetSysColor(CReportCtrlModel::kColorSelection));
    EXPECT_EQ(f.r.GetSysColor(CReportCtrlModel::kColorInactiveSelectedText),
              f.r.GetSysColor(CReportCtrlModel::kColorSelectedText));
}

TEST(ReportHeader, HeaderChangesReachTheColumns) {
    ReportFixture f(0, 2);
    auto& header = f.r.GetHeaderModel();
    FlatHeaderItem w;
    w.mask = HDI_WIDTH | HDI_FORMAT;
    w.width = 150;
    w.format = HDF_STRING | HDF_RIGHT;
    // Changes the header item directly, as a resize in the header would, and expects column, total
    // width and notification to follow.
    ASSERT_TRUE(header.SetItem(1, w));
    EXPECT_EQ(f.r.GetColumnWidth(1), 150);
    // The mask cuts out the alignment bits; HDF_STRING is set in the same word.
    EXPECT_EQ(f.r.GetColumn(1)->format & 3u, HDF_RIGHT);
    EXPECT_EQ(f.r.GetTotalWidth(), 250);
    ASSERT_EQ(f.r.Count(RCN_COLUMNCHANGED), 1);
    // A column change concerns no row, so item holds -2 and subItem names the column.
    EXPECT_EQ(f.r.notes.back().item, -2);
    EXPECT_EQ(f.r.notes.back().subItem, 1);
}

TEST(ReportHeader, ColumnClickSortsUnlessRefused) {
    ReportFixture f(0, 1);
    for (const char* t : {"b10", "b9", "a"}) f.r.AddItem(t);
    auto& header = f.r.GetHeaderModel();
    header.SetClientSize({400, 20});
    // Hit test, press and release at the same point make one click. They must come in this order,
    // since the release completes what the press began.
    auto click = [&] {
        header.OnHitTest({10, 5});
        header.OnLButtonDown(MK_LBUTTON, {10, 5});
        header.OnLButtonUp(0, {10, 5});
    };
    click();
    // The texts in this order are a, b9, b10: digits compare as numbers.
    EXPECT_EQ(f.r.GetRowOrder(), (std::vector<int>{2, 1, 0}));
    bool ascending = false;
    int column = -1;
    ASSERT_TRUE(f.r.GetSortColumn(column, ascending));
    EXPECT_TRUE(ascending);
    click();
    EXPECT_EQ(f.r.GetRowOrder(), (std::vector<int>{0, 1, 2})) << "a second click sorts descending";
    EXPECT_EQ(f.r.Count(RCN_COLUMNCLICK), 2);
    // From here on the parent answers 1 to a column click, which stops the sort; the order of the
    // second click stays.
    f.r.answer = [](ReportNMHDR& r) { return r.code == RCN_COLUMNCLICK ? 1 : 0; };
    click();
    EXPECT_EQ(f.r.GetRowOrder(), (std::vector<int>{0, 1, 2}));
    // The parent accepts again, so only RCS_NOSORT can be what stops the next click.
    f.r.answer = nullptr;
    f.r.ModifyStyle(0, RCS_NOSORT);
    click();
    EXPECT_EQ(f.r.GetRowOrder(), (std::vector<int>{0, 1, 2}));
}

TEST(ReportHeader, DraggingOutsideKeepsTheOrder) {
    ReportFixture f(0, 2);
    auto& header = f.r.GetHeaderModel();
    HeaderRecorder window;
    header.SetHost(&window);
    header.SetClientSize({400, 20});
    header.OnHitTest({10, 5});
    header.OnLButtonDown(MK_LBUTTON, {10, 5});
    header.OnMouseMove(MK_LBUTTON, {30, 5});
    // The header is 20 high, so y 200 is far below it and there is no drop position.
    header.OnMouseMove(MK_LBUTTON, {30, 200});
    EXPECT_EQ(header.GetDropResult(), -1);
    header.OnLButtonUp(0, {30, 200});
    EXPECT_EQ(f.r.GetHeaderItemColumn(0), 0);
    // A press that turned into a drag must not end as a click, which would sort the column.
    EXPECT_EQ(f.r.Count(RCN_COLUMNCLICK), 0);
    // The recorder is declared after the fixture and is destroyed before it. Detaching it keeps
    // the header from holding a pointer to a dead host.
    header.SetHost(nullptr);
}

}  // namespace
