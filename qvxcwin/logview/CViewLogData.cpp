/*
 * Shows the document's data set as a notebook of lists in a child frame with a command toolbar.
 * m_pages holds the contents and m_lists the controls, matched by index, and Rebuild brings both
 * up to date in that order. Toolbar commands pass through DoCommand and double clicks through
 * OnDoubleClick, and both end in calls on the document. A change that the document announces comes
 * back as EVT_VIEW_DATA_CHANGED and leads to another Rebuild.
 */
#include "qvxcwin/logview/CViewLogData.h"

#include <wx/app.h>
#include <wx/docmdi.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/app/ViewEvents.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/logview/CDocLogData.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/logview/LogDataLists.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The toolbar's buttons and their captions.
const struct {
    int command;
    unsigned caption;
} k_buttons[] = {
    {kCmdLogInfo, 1325},   {kCmdLogGraph, 1030}, {kCmdLogReport, 1031}, {kCmdLogHistogram, 1032},
    {kCmdLogSheets, 1965}, {kCmdLogSave, 1294},  {kCmdLogCalc, 1851},
};

enum Hint { kHintInitial = 1, kHintChanged = 2 };

}  // namespace

CViewLogData::CViewLogData() {
    // Posted by CDocLogData::PostDataChanged. OnUpdate ignores it until OnCreate has built the
    // controls.
    Bind(EVT_VIEW_DATA_CHANGED, [this](wxCommandEvent &) { OnUpdate(nullptr, nullptr); });
    for (const auto &b : k_buttons) {
        // The command number is copied into the handlers, which run long after this loop. The same
        // IsCommandEnabled test drives the button's state and is repeated in DoCommand.
        Bind(wxEVT_TOOL, [this, c = b.command](wxCommandEvent &) { DoCommand(c); }, MenuId(b.command));
        Bind(wxEVT_UPDATE_UI, [this, c = b.command](wxUpdateUIEvent &e) { e.Enable(IsCommandEnabled(c)); },
             MenuId(b.command));
    }
}

CDocLogData *CViewLogData::GetLogDocument() const { return dynamic_cast<CDocLogData *>(GetDocument()); }

bool CViewLogData::OnCreate(wxDocument *doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) return false;
    auto *parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxDocMDIParentFrame);
    if (parent == nullptr || GetLogDocument() == nullptr) return false;
    m_frame = new CChildFrame(doc, this, parent, LoadString(1033));
    SetFrame(m_frame);
    m_frame->CreateStatusBar();
    if (wxToolBar *bar = m_frame->CreateToolBar(129, CChildFrame::kToolbarFlat | CChildFrame::kToolbarList,
                                                CChildFrame::kBarAlignBottom)) {
        for (const auto &b : k_buttons)
            if (wxToolBarToolBase *tool = bar->FindById(MenuId(b.command))) tool->SetLabel(LoadString(b.caption));
        bar->Realize();
    }
    m_tabs = new wxNotebook(m_frame, 1535);
    m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent &e) {
        // Page events travel up from child windows, so one sent by another control is ignored
        // here.
        if (e.GetEventObject() == m_tabs) SelectPage(e.GetSelection());
    });
    m_frame->RecalcLayout();
    m_frame->Show();

    // The first content, with the first tab selected.
    Rebuild();
    // Needed after Rebuild, which selects the records page when there is one.
    SelectPage(0);
    m_frame->RecalcLayout();
    // From here on OnUpdate may rebuild, since the frame, the tabs and the lists exist.
    m_initialised = true;
    return true;
}

void CViewLogData::OnUpdate(wxView *, wxObject *) {
    if (m_initialised) Rebuild();
}

// Decides whether the window may go. A document already closing lets it pass; otherwise the other
// windows are settled first, and then the document's Close asks about unsaved data and closes the
// set. False at either step keeps this window open.
bool CViewLogData::OnClose(bool) {
    CDocLogData *doc = GetLogDocument();
    if (doc == nullptr || doc->IsClosed()) return true;
    if (!doc->CanCloseFrame(this)) return false;
    return doc->Close();
}

void CViewLogData::Rebuild() {
    CDocLogData *doc = GetLogDocument();
    CLogData *log = doc != nullptr ? doc->GetLogData() : nullptr;
    if (log == nullptr) return;
    const wxString title = LogDataViewTitle(*log);
    doc->SetTitle(title);
    m_frame->SetTitle(title);
    try {
        m_pages.Rebuild(*log, CurrentLogDataOptions());
    } catch (const CLogDataException &e) {
        // The failure is shown and the rebuild goes on with the pages as m_pages now has them.
        ShowLogDataMessage(e.GetMessage());
    }
    // Comes before the filling, because FillList uses one index for both the list and its page.
    SyncPages();
    for (size_t i = 0; i < m_lists.size(); i++) FillList(i);
    const int records = m_pages.IndexOfKind(kPageRecords);
    if (records >= 0) SelectPage(records);
}

// Adds a list where the page at that index has none of its kind, and keeps the others with their
// controls. With pages A, B, C and lists A, C, index 0 matches, index 1 finds C and inserts B
// before it, and index 2 then matches C.
void CViewLogData::SyncPages() {
    for (size_t i = 0; i < m_pages.size(); i++) {
        const int kind = m_pages.page(i).kind();
        if (i < m_lists.size() && static_cast<int>(m_lists[i]->GetId()) == 100 &&
            m_lists[i]->GetClientData() == reinterpret_cast<void *>(static_cast<intptr_t>(kind)))
            continue;
        // No size of its own: a size asked for here would become the page's
        // least size, and the tabs would grow over the toolbar.
        wxListCtrl *list = new wxListCtrl(m_tabs, 100, wxDefaultPosition, wxDefaultSize, LogDataListStyle(true));
        BoldListHeader(list);
        // The kind is stored in the client data pointer itself, which is what the comparison above
        // reads back; nothing is allocated.
        list->SetClientData(reinterpret_cast<void *>(static_cast<intptr_t>(kind)));
        m_tabs->InsertPage(i, list, LoadString(PageTabText(kind)), false);
        AddPageColumns(list, [kind](int width) { return PageColumns(kind, width); });
        list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent &) { OnDoubleClick(); });
        // Inserted at the same index as the tab, so that m_lists and the notebook stay in step.
        m_lists.insert(m_lists.begin() + static_cast<long>(i), list);
    }
}

void CViewLogData::FillList(size_t index) {
    wxListCtrl *list = m_lists[index];
    const std::vector<PageRow> &rows = m_pages.page(index).rows();
    // Holds back redrawing while the rows are replaced; the matching Thaw is at the end.
    list->Freeze();
    list->DeleteAllItems();
    for (size_t r = 0; r < rows.size(); r++) {
        // The first cell is the item itself and the rest are its sub-items, so a row needs at
        // least one cell.
        const long item = list->InsertItem(static_cast<long>(r), rows[r].cells[0]);
        for (size_t c = 1; c < rows[r].cells.size(); c++) list->SetItem(item, static_cast<int>(c), rows[r].cells[c]);
        list->SetItemData(item, static_cast<long>(rows[r].data));
    }
    list->Thaw();
}

void CViewLogData::SelectPage(int index) {
    // Also turns away the -1 that a notebook reports when it has no selection.
    if (index < 0 || static_cast<size_t>(index) >= m_lists.size()) return;
    // ChangeSelection sends no page event, so the handler bound in OnCreate does not call back
    // into this method.
    m_tabs->ChangeSelection(static_cast<size_t>(index));
    CDocLogData *doc = GetLogDocument();
    if (doc == nullptr || doc->GetLogData() == nullptr) return;
    try {
        SetStatusText(m_pages.page(static_cast<size_t>(index)).StatusText(*doc->GetLogData()));
    } catch (const CLogDataException &e) {
        ShowLogDataMessage(e.GetMessage());
    }
}

int CViewLogData::GetCurrentPageKind() const {
    // The update handlers are bound in the constructor, so this can be asked before the tabs exist
    // and then gives -1.
    return m_tabs != nullptr ? m_pages.KindAt(m_tabs->GetSelection()) : -1;
}

void CViewLogData::SetStatusText(const wxString &text) {
    if (m_frame != nullptr) m_frame->SetStatusText(text);
}

std::vector<int> CViewLogData::SelectedRows(size_t index) const {
    std::vector<int> rows;
    // GetNextItem searches after the given item, so -1 starts at the top and a negative result
    // ends the loop. The rows come out in ascending order.
    for (long item = -1; (item = m_lists[index]->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) >= 0;)
        rows.push_back(static_cast<int>(item));
    return rows;
}

bool CViewLogData::IsCommandEnabled(int command) const {
    CDocLogData *doc = GetLogDocument();
    CLogData *log = doc != nullptr ? doc->GetLogData() : nullptr;
    const LogDataCommandState s = CommandStateOf(GetCurrentPageKind(), log != nullptr);
    switch (command) {
    case kCmdLogInfo: return s.info;
    case kCmdLogGraph: return s.graph;
    case kCmdLogReport: return s.report;
    case kCmdLogHistogram: return s.histogram;
    case kCmdLogSheets: return s.sheets;
    case kCmdLogSave: return s.save;
    case kCmdLogCalc: return s.calc;
    default: return false;
    }
}

void CViewLogData::DoCommand(int command) {
    CDocLogData *doc = GetLogDocument();
    if (doc == nullptr || !IsCommandEnabled(command)) return;
    // The document's commands throw CLogDataException, and the guard handles it here so that it
    // does not leave the event handler.
    GuardLogData([&] {
        switch (command) {
        case kCmdLogInfo: doc->ShowInfo(); break;
        case kCmdLogGraph: doc->ShowGraph(); break;
        case kCmdLogReport:
            // The page in front picks the window: records give the report, alarms the alarm
            // window, and another page the soft alarm window. The null name asks for no particular
            // series.
            if (GetCurrentPageKind() == kPageRecords) doc->ShowReport();
            else if (GetCurrentPageKind() == kPageAlarms) doc->OpenAlarmWindow(nullptr);
            else doc->OpenSoftAlarmWindow(nullptr);
            break;
        case kCmdLogHistogram: DoAction(); break;
        case kCmdLogSheets: doc->ShowSheets(); break;
        case kCmdLogSave: doc->ExportRange(); break;
        case kCmdLogCalc: doc->ComputePeriodStatistics(); break;
        default: break;
        }
    });
}

void CViewLogData::OnDoubleClick() {
    const int index = m_tabs->GetSelection();
    if (index < 0 || static_cast<size_t>(index) >= m_pages.size()) return;
    // A double click does not pass through DoCommand, so it needs a guard of its own.
    if (m_pages.page(static_cast<size_t>(index)).IsDoubleClickAction()) GuardLogData([&] { DoAction(); });
}

void CViewLogData::DoAction() {
    CDocLogData *doc = GetLogDocument();
    const int index = m_tabs->GetSelection();
    if (doc == nullptr || index < 0 || static_cast<size_t>(index) >= m_pages.size()) return;
    const LogDataPageSet &page = m_pages.page(static_cast<size_t>(index));
    const std::vector<int> selected = SelectedRows(static_cast<size_t>(index));
    switch (page.kind()) {
    case kPageAlarms:
    case kPageSoftAlarms: {
        // An alarm window is opened for exactly one name; with no row or several rows selected
        // nothing happens.
        if (selected.size() != 1) return;
        const std::string name = page.rows()[static_cast<size_t>(selected[0])].key;
        if (page.kind() == kPageAlarms) doc->OpenAlarmWindow(name.c_str());
        else doc->OpenSoftAlarmWindow(name.c_str());
        return;
    }
    case kPageRecords:
    case kPageHistograms: {
        // Works out the row from the number of rows and the selection. Two results are not
        // indexes: kAskForRow shows a message and kNoRow ends quietly, so both must be handled
        // before rows() is indexed.
        const int row = HistogramActionRow(page.rows().size(), selected);
        if (row == kAskForRow) {
            MessageBox(LoadString(1046), wxOK | wxICON_ERROR, m_frame);
            return;
        }
        if (row == kNoRow) return;
        // The page kind is passed on as the entry kind, so kPageRecords and kPageHistograms have
        // to equal the QDM_RECORDS and QDM_HISTOGRAM that ShowHistogram compares with.
        doc->ShowHistogram(page.rows()[static_cast<size_t>(row)].key.c_str(), page.kind());
        return;
    }
    default:
        return;
    }
}
