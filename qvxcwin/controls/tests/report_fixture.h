// A report control model with a recording parent.
#pragma once

#include <functional>
#include <vector>

#include "qvxcwin/controls/CReportCtrlModel.h"

// What the parent saw of one notification.
struct ReportNote {
    // SendNotify fills only the fields that the record's kind supplies, so these defaults mark
    // what was not given. An edit or custom-draw note, for example, keeps item -2.
    int code = 0;
    int item = -2;
    int subItem = -1;
    // For RCN_GETDISPINFO this holds the request's mask, not an item state.
    uint32_t state = 0;
    uintptr_t data = 0;
    ReportTreeNode* node = nullptr;
    int column = -1;
};

// Stands in for the window side of the model: each override records its arguments, answers from a
// public field that the test sets beforehand, or does both.
class RecordingReport : public CReportCtrlModel {
public:
    std::vector<ReportNote> notes;
    // Runs after the note is stored and may change the record, which it gets by reference. While
    // it is empty, SendNotify returns 0.
    std::function<long(ReportNMHDR&)> answer;
    // When false, SendNotify returns 0 without recording or calling answer, and HasNotifyTarget
    // says no.
    bool hasParent = true;

    // What the window was asked to do.
    struct Bar {
        int maximum = -1;
        int page = -1;
        int position = -1;
    };
    // Indexed directly by the bar number given to SetScrollBarInfo, so that must be 0 or 1. An
    // entry of -1s means the bar was never set.
    Bar bars[2];
    wxRect headerPlace;
    bool headerShown = false;
    std::vector<wxRect> tipRects;
    bool tipShows = true;  // ShowTip's answer
    bool tipVisible = false;
    int tipHides = 0;
    std::vector<ReportEditRecord> editorsMade;
    std::vector<wxRect> editorRects;
    bool editorFails = false;
    // CreateEditor overwrites this with the record's text, so a test that plays a typing user must
    // set it after the editor has opened.
    wxString editorText;
    bool editorReadable = true;
    int editorsClosed = 0;
    bool focusOnControl = true;
    std::vector<int> postedScrolls;
    // A stand-in for an editor window; never used as a window.
    wxWindow* FakeEditor() { return reinterpret_cast<wxWindow*>(&m_fakeEditor); }

    int Count(int code) const {
        int n = 0;
        for (const ReportNote& note : notes) n += note.code == code;
        return n;
    }
    std::vector<ReportNote> Notes(int code) const {
        std::vector<ReportNote> out;
        for (const ReportNote& note : notes)
            if (note.code == code) out.push_back(note);
        return out;
    }

protected:
    // The code alone decides which record type the reference is cast to, and static_cast does not
    // check it. A new code whose record is not a ReportNotifyRecord needs its own case, or the
    // default branch would misread it.
    long SendNotify(ReportNMHDR& record) override {
        if (!hasParent) return 0;
        ReportNote note;
        note.code = record.code;
        switch (record.code) {
        case RCN_COLUMNCLICK:
        case RCN_DIVIDERDBLCLK:
        case RCN_COLUMNRCLICK: note.column = static_cast<ReportColumnNotifyRecord&>(record).column; break;
        case RCN_GETDISPINFO: {
            const ReportItemInfo& info = static_cast<ReportDispInfoRecord&>(record).info;
            note.item = info.item;
            note.subItem = info.subItem;
            note.state = info.mask;
            break;
        }
        // These skip the default cast, so the note carries nothing but the code.
        case RCN_BEGINEDIT:
        case RCN_ENDEDIT:
        case RCN_EDITBUTTON:
        case RCN_CUSTOMDRAW:
        case RCN_DRAWPREVIEW: break;
        default: {
            const auto& r = static_cast<ReportNotifyRecord&>(record);
            note.item = r.item;
            note.subItem = r.subItem;
            note.state = r.state;
            note.data = r.data;
            note.node = r.node;
        }
        }
        // Stored before answer runs, so the note shows the values as sent, and a handler that
        // looks at notes already finds its own notification there.
        notes.push_back(note);
        return answer ? answer(record) : 0;
    }
    bool HasNotifyTarget() const override { return hasParent; }
    void SetScrollBarInfo(int bar, int maximum, int page, int position) override {
        bars[bar] = {maximum, page, position};
    }
    void PlaceHeader(const wxRect& rect, bool shown) override {
        headerPlace = rect;
        headerShown = shown;
    }
    // Only the code is kept, not the bar. The call still goes on to the model, so scrolling
    // behaves as it would without the recorder.
    void PostScroll(int bar, int code) override {
        postedScrolls.push_back(code);
        CReportCtrlModel::PostScroll(bar, code);
    }
    // The rectangle is recorded even when the tip is refused, so tipRects counts attempts. A
    // refusal also clears tipVisible.
    bool ShowTip(const wxRect& rect, const wxString&, bool) override {
        tipRects.push_back(rect);
        tipVisible = tipShows;
        return tipShows;
    }
    bool IsTipVisible() const override { return tipVisible; }
    // Counts each call, including those made while no tip is visible.
    void HideTip() override {
        ++tipHides;
        tipVisible = false;
    }
    // A failing editor leaves no trace in editorsMade or editorRects, so their size is the number
    // of editors really opened. A record without text starts with an empty string.
    wxWindow* CreateEditor(const ReportEditRecord& record, const wxRect& rect, bool) override {
        if (editorFails) return nullptr;
        editorsMade.push_back(record);
        editorRects.push_back(rect);
        editorText = record.text ? *record.text : wxString();
        return FakeEditor();
    }
    // The text is written even when the answer is false, so a caller has to heed the result and
    // not the string.
    bool ReadEditorText(wxWindow*, wxString& text) override {
        text = editorText;
        return editorReadable;
    }
    void CloseEditor(wxWindow*) override { ++editorsClosed; }
    bool FocusIsOnControl() const override { return focusOnControl; }

private:
    // Only its address matters: it gives FakeEditor a non-null pointer that is unique to this
    // object.
    char m_fakeEditor = 0;
};

// A laid-out control of the given style with n columns "C0".. of width 100,
// all shown.
struct ReportFixture {
    RecordingReport r;

    explicit ReportFixture(uint32_t style = 0, int columns = 1, bool show = true) {
        r.AssignWindowStyle(style);
        r.LayoutControl(400, 300);
        r.Initialize();
        for (int i = 0; i < columns; ++i) {
            ReportColumnInfo c;
            c.format = HDF_STRING;
            c.width = 100;
            c.caption = wxString::Format("C%d", i);
            r.DefineColumn(i, &c);
            // With show false the columns stay defined but are not activated.
            if (show) r.ActivateColumn(i, i);
        }
        // Drops what the setup itself sent, so a test counts only its own notifications. Other
        // recordings, such as bars and headerPlace, are kept.
        r.notes.clear();
    }
    // Items "0", "1", ... in list mode.
    void Fill(int n) {
        for (int i = 0; i < n; ++i) r.AddItem(wxString::Format("%d", i));
        r.notes.clear();
    }
    std::vector<int> Rows() { return r.GetRowOrder(); }
};

// A tree control with a helper to add items by text.
struct TreeFixture : ReportFixture {
    // RCS_TREEITEMS is always added, so callers pass only the further style bits.
    explicit TreeFixture(uint32_t style = 0, int columns = 1) : ReportFixture(RCS_TREEITEMS | style, columns) {}
    // By default the node goes last under the root. Unlike Fill, this leaves the notifications it
    // causes in notes.
    ReportTreeNode* Add(const wxString& text, ReportTreeNode* parent = RCTI_ROOT, ReportTreeNode* after = RCTI_LAST,
                        int span = -1) {
        return r.InsertTreeItem(text, -1, -1, -1, -1, parent, after, span);
    }
    std::vector<wxString> RowTexts() {
        std::vector<wxString> out;
        // Rows and items are numbered separately, so each row is first turned into its item before
        // the text of column 0 is read.
        for (int row = 0; row < r.GetRowCount(); ++row) out.push_back(r.GetItemText(r.GetItemFromRow(row), 0));
        return out;
    }
    wxString FocusText() {
        const int row = r.GetFocusedRow();
        // A negative row means no focus and gives "-", which keeps the result comparable as a
        // string.
        return row < 0 ? wxString("-") : r.GetItemText(r.GetItemFromRow(row), 0);
    }
};
