// Starting and ending in-place edits and offering cell tips, without a
// window: the editor and the tip are the fixture's stand-ins.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "qvxcwin/controls/tests/report_fixture.h"

namespace {

// Three columns, rows "0".."4", column 1 "one", column 2 "two".
struct EditFixture : ReportFixture {
    // The style defaults to cell focus, which the tests of clicks and typed keys depend on; a test
    // passes another style to show what happens without it.
    explicit EditFixture(uint32_t style = RCS_CELLFOCUS) : ReportFixture(style, 3) {
        Fill(5);
        for (int i = 0; i < 5; ++i) {
            r.SetItemText(i, 1, "one");
            r.SetItemText(i, 2, "two");
        }
        // Filling the rows can leave notes behind. Clearing them lets a test that counts a
        // notification start from zero.
        r.notes.clear();
    }
    // Columns are 100 pixels wide and rows 10 high, so this is the middle of a cell: Cell(1, 2) is
    // x 250 and 15 pixels below the top of the rows area. It holds while the view is unscrolled
    // and the columns are in their first order.
    wxPoint Cell(int row, int position) { return {position * 100 + 50, r.GetRowsArea().y + row * 10 + 5}; }
};

TEST(ReportEdit, RefusalsLeaveNoEditor) {
    EditFixture f;
    f.r.SetItemState(3, RCIS_READONLY, RCIS_READONLY);
    // Item 4 gets both kinds of empty cell: column 2 holds a text of length zero, column 1 loses
    // its text altogether below. The first can be edited, the second cannot.
    f.r.SetItemText(4, 2, "");
    ReportItemInfo none;
    none.item = 4;
    none.subItem = 1;
    none.mask = RCIF_TEXT;
    f.r.SetItem(&none);  // column 1 of item 4 has no text
    struct Case {
        const char* name;
        int row;
        int position;
    } cases[] = {
        {"no row", -2, 1},        {"the column shown first", 0, 0}, {"no new-item row", -1, 1},
        {"read-only item", 3, 1}, {"cell without text", 4, 1},       {"no such column", 0, 5},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(f.r.BeginEdit(c.row, c.position, kReportStartMouse)) << c.name;
        EXPECT_EQ(f.r.GetEditor(), nullptr) << c.name;
    }
    // The refusals come before an editor is created, so nothing has to be closed again after them.
    EXPECT_TRUE(f.r.editorsMade.empty());
    EXPECT_TRUE(f.r.BeginEdit(4, 2, kReportStartMouse)) << "an empty text is a text";
    f.r.EndEdit(false, nullptr);
    // Cell (0, 1) is editable otherwise, so this refusal comes from the failed creation. BeginEdit
    // must then report false and not keep a half-started edit.
    f.r.editorFails = true;
    EXPECT_FALSE(f.r.BeginEdit(0, 1, kReportStartMouse));
    EXPECT_EQ(f.r.GetEditor(), nullptr);
}

TEST(ReportEdit, OwnEditorOverTheTextAndItsEnd) {
    EditFixture f;
    f.r.SetItemState(1, RCIS_BOLD, RCIS_BOLD);
    ASSERT_TRUE(f.r.BeginEdit(1, 2, 'x'));
    EXPECT_EQ(f.r.GetEditor(), f.r.FakeEditor());
    ASSERT_EQ(f.r.editorsMade.size(), 1u);
    const ReportEditRecord& made = f.r.editorsMade[0];
    EXPECT_EQ(made.item, 1);
    EXPECT_EQ(made.subItem, 2);
    EXPECT_EQ(made.key, unsigned('x'));
    EXPECT_EQ(made.text, wxString("two"));
    wxRect text;
    ASSERT_TRUE(f.r.GetItemRect(1, 2, text, RCIR_TEXT));
    // The editor starts 2 pixels below the top of the text and is 2 pixels shorter, so both end at
    // the same bottom edge.
    EXPECT_EQ(f.r.editorRects[0], wxRect(text.x, text.y + 2, text.width, text.height - 2));
    EXPECT_EQ(f.r.Count(RCN_BEGINEDIT), 1);

    // Enter in the editor: the parent hears RCN_ENDEDIT, the text is stored.
    ReportEditRecord end;
    end.key = kReportKeyEnter;
    end.text = "new";
    end.editor = f.r.GetEditor();
    // The editor hands its result back through this call: the record carries the key that ended
    // the edit and the text to store.
    f.r.OnEndItemEdit(end);
    EXPECT_EQ(f.r.GetItemText(1, 2), "new");
    EXPECT_EQ(f.r.GetEditor(), nullptr);
    EXPECT_EQ(f.r.editorsClosed, 1);
    EXPECT_EQ(f.r.Count(RCN_ENDEDIT), 1);

    // Esc keeps the old text; so does a parent that refuses.
    struct Case {
        unsigned key;
        long answer;
        const char* stored;
    } cases[] = {{kReportKeyEscape, 0, "new"}, {kReportKeyTab, 1, "new"}, {kReportKeyTab, 0, "tabbed"}};
    // The passes share one cell, so each starts with the text the pass before it left. The storing
    // pass has to be last, because the other two expect "new" to be still there.
    for (const Case& c : cases) {
        ASSERT_TRUE(f.r.BeginEdit(1, 2, kReportStartMouse));
        // Answering 0 to the other notifications keeps the parent's refusal to the end of the
        // edit.
        f.r.answer = [&c](ReportNMHDR& r) { return r.code == RCN_ENDEDIT ? c.answer : 0; };
        end.key = c.key;
        end.text = "tabbed";
        f.r.OnEndItemEdit(end);
        f.r.answer = nullptr;
        EXPECT_EQ(f.r.GetItemText(1, 2), c.stored) << c.key << " " << c.answer;
        // A refusal discards the text but does not keep the editor open.
        EXPECT_EQ(f.r.GetEditor(), nullptr);
    }
}

TEST(ReportEdit, ParentMaySupplyItsOwnEditor) {
    EditFixture f;
    int parentEditor = 0;
    // The pointer is the address of an int and serves as an identity to compare. Calling a
    // wxWindow method through it would be undefined behaviour.
    wxWindow* theirs = reinterpret_cast<wxWindow*>(&parentEditor);
    f.r.answer = [theirs](ReportNMHDR& r) {
        if (r.code != RCN_BEGINEDIT) return 0L;
        // The header is part of a ReportEditRecord for this notification, so the cast has to stay
        // behind the check of the code.
        static_cast<ReportEditRecord&>(r).editor = theirs;
        return 1L;
    };
    ASSERT_TRUE(f.r.BeginEdit(0, 1, kReportStartMouse));
    EXPECT_EQ(f.r.GetEditor(), theirs);
    EXPECT_TRUE(f.r.editorsMade.empty());
    f.r.EndEdit(false, nullptr);
    // A nonzero answer means the parent has dealt with the request. With no editor in the record
    // there is nothing to show, so the edit does not start.
    f.r.answer = [](ReportNMHDR& r) { return r.code == RCN_BEGINEDIT ? 1L : 0L; };
    EXPECT_FALSE(f.r.BeginEdit(0, 1, kReportStartMouse)) << "a yes without an editor";
    // The parent asks for the button while answering 0.
    f.r.answer = [](ReportNMHDR& r) {
        if (r.code == RCN_BEGINEDIT) static_cast<ReportEditRecord&>(r).withButton = true;
        return 0L;
    };
    ASSERT_TRUE(f.r.BeginEdit(0, 1, kReportStartMouse));
    EXPECT_TRUE(f.r.editorsMade.back().withButton);
}

TEST(ReportEdit, ScrollingEndsTheEditKeepingItsText) {
    EditFixture f;
    f.r.OnLButtonDown(0, f.Cell(0, 0));
    // Focus is asserted here so that its absence at the end of the test is a real change.
    ASSERT_TRUE(f.r.HasFocus());
    ASSERT_TRUE(f.r.BeginEdit(2, 1, kReportStartMouse));
    f.r.editorText = "typed";
    // Five rows fit on the page, so the top row has nowhere to go. The request alone ends the edit
    // and stores the text.
    f.r.OnVScroll(SB_LINEDOWN);
    EXPECT_EQ(f.r.GetEditor(), nullptr);
    EXPECT_EQ(f.r.GetItemText(2, 1), "typed");
    ASSERT_TRUE(f.r.BeginEdit(2, 1, kReportStartMouse));
    f.r.editorText = "lost";
    f.r.editorReadable = false;
    f.r.focusOnControl = false;
    // This time a style change meets the open edit. The "typed" of the first edit must survive,
    // and "lost" must not appear.
    f.r.ModifyStyle(0, RCS_HGRID);
    EXPECT_EQ(f.r.GetItemText(2, 1), "typed") << "an unreadable editor stores nothing";
    EXPECT_FALSE(f.r.HasFocus()) << "the focus went elsewhere";
    // Virtual mode stores nothing.
    ReportFixture v(RCS_VIRTUAL | RCS_CELLFOCUS, 2);
    v.r.SetItemCount(3);
    ASSERT_TRUE(v.r.BeginEdit(1, 1, kReportStartMouse));
    ReportEditRecord end;
    end.key = kReportKeyEnter;
    end.text = "x";
    v.r.OnEndItemEdit(end);
    EXPECT_EQ(v.r.Count(RCN_ENDEDIT), 1) << "the parent stores it";
}

TEST(ReportEdit, StartedByTypingOrASecondClick) {
    EditFixture f;
    f.r.OnLButtonDown(0, f.Cell(1, 2));
    EXPECT_TRUE(f.r.editorsMade.empty()) << "the first click focuses the cell";
    // True leaves the key to default processing, which is what produces the character that OnChar
    // receives next.
    EXPECT_TRUE(f.r.OnKeyDown('K', 0, false, false));
    EXPECT_FALSE(f.r.OnChar('k')) << "consumed by the editor";
    ASSERT_EQ(f.r.editorsMade.size(), 1u);
    EXPECT_EQ(f.r.editorsMade[0].key, unsigned('k'));
    f.r.EndEdit(true, nullptr);
    // OnChar gets no modifiers, so Control has to be known from the key-down before it. The two
    // calls must come in this order.
    EXPECT_TRUE(f.r.OnKeyDown('K', 0, false, true));
    EXPECT_TRUE(f.r.OnChar('k')) << "with Control held no edit starts";
    // The cell still has the focus from the first click of the test, so this single click already
    // counts as the second one.
    f.r.OnLButtonDown(0, f.Cell(1, 2));
    ASSERT_EQ(f.r.editorsMade.size(), 2u) << "a second click on the focused cell";
    EXPECT_EQ(f.r.editorsMade[1].key, kReportStartMouse);
    f.r.EndEdit(true, nullptr);
    f.r.OnLButtonDown(0, f.Cell(3, 0));
    f.r.OnLButtonDown(0, f.Cell(3, 0));
    EXPECT_EQ(f.r.editorsMade.size(), 2u) << "never the column shown first";
    // Without cell focus only the new-item row edits on a second click.
    EditFixture rows(0);
    rows.r.OnLButtonDown(0, rows.Cell(1, 2));
    rows.r.OnLButtonDown(0, rows.Cell(1, 2));
    EXPECT_TRUE(rows.r.editorsMade.empty());
}

TEST(ReportTips, OfferedOnCellTextsWithFocusAndNoButtons) {
    EditFixture f(RCS_TIPS);
    const wxPoint text = f.Cell(1, 1);
    f.r.OnMouseMove(0, text);
    EXPECT_TRUE(f.r.tipRects.empty()) << "no focus";
    f.r.SetTipsWithoutFocus(true);
    f.r.OnMouseMove(0, text);
    // One rectangle is recorded for each tip offered. The later checks for a size of 1 therefore
    // mean that no further tip came up.
    ASSERT_EQ(f.r.tipRects.size(), 1u);
    wxRect rect;
    f.r.GetItemRect(1, 1, rect, RCIR_TEXT);
    EXPECT_EQ(f.r.tipRects[0], rect);
    EXPECT_TRUE(f.r.tipVisible);
    f.r.OnMouseMove(MK_LBUTTON, text);
    EXPECT_FALSE(f.r.tipVisible) << "a button down hides it";
    f.r.SetItemText(1, 1, "");
    f.r.OnMouseMove(0, text);
    EXPECT_EQ(f.r.tipRects.size(), 1u) << "an empty text has no tip";
    // Three columns of 100 pixels end at x 300, so 395 lies to the right of them on the same row.
    f.r.OnMouseMove(0, {395, text.y});
    EXPECT_EQ(f.r.tipRects.size(), 1u) << "not on a cell";
    ASSERT_TRUE(f.r.BeginEdit(2, 2, kReportStartMouse));
    f.r.OnMouseMove(0, f.Cell(2, 2));
    EXPECT_EQ(f.r.tipRects.size(), 1u) << "none while editing";
    EditFixture off(0);
    // Allowing tips without focus leaves the missing style as the sole reason for no tip.
    off.r.SetTipsWithoutFocus(true);
    off.r.OnMouseMove(0, off.Cell(1, 1));
    EXPECT_TRUE(off.r.tipRects.empty()) << "without RCS_TIPS";
}

}  // namespace
