/*
 * Lists the alarm episodes of a loaded data set in an MDI child frame, with an information text
 * above the list. OnCreate makes the controls, gives them their first places, takes over the
 * document's preselected series and only then fills the list. From there selection events refresh
 * the counts in the status line and size events stretch the controls. Printing and preview both go
 * through the list and take the information text as page header.
 */
#include "qvxcwin/logview/CViewLogDataAlarms.h"

#include <vector>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/docmdi.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/controls/CListCtrlPrint.h"
#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/logview/AlarmList.h"
#include "qvxcwin/logview/CDocLogData.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/logview/LogDataLists.h"
#include "qvxcwin/res/StringTable.h"

// m_soft alone tells the two windows apart: it picks the title, the document's preselected series
// and the type of entry that Fill reads.
CViewLogDataAlarms::CViewLogDataAlarms(bool soft) : m_soft(soft) {
    Bind(wxEVT_MENU, [this](wxCommandEvent &) { Print(); }, MenuId(kCmdFilePrint));
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent &e) { e.Enable(true); }, MenuId(kCmdFilePrint));
}

bool CViewLogDataAlarms::OnCreate(wxDocument *doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) return false;
    auto *parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxDocMDIParentFrame);
    auto *document = dynamic_cast<CDocLogData *>(doc);
    // Checked before any window is made, so a failure here leaves m_frame and the controls null;
    // the reference below needs the data set.
    if (parent == nullptr || document == nullptr || document->GetLogData() == nullptr) return false;
    const CLogData &log = *document->GetLogData();
    m_frame = new CChildFrame(doc, this, parent, AlarmWindowTitle(log, m_soft));
    SetFrame(m_frame);
    m_frame->CreateStatusBar();

    m_panel = new wxPanel(m_frame);
    m_box = new wxStaticBox(m_panel, 1538, LoadString(1325));
    m_icon = new wxStaticBitmap(m_panel, 211, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX));
    m_info = new wxTextCtrl(m_panel, 1537, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    m_list = new CListCtrlPrint(m_panel, 1536, wxDefaultPosition, wxDefaultSize, LogDataListStyle(false));
    // Dialog-unit places of the form.
    auto place = [this](wxWindow *w, int x, int y, int width, int height) {
        w->SetSize(wxRect(m_panel->ConvertDialogToPixels(wxPoint(x, y)),
                          m_panel->ConvertDialogToPixels(wxSize(width, height))));
    };
    // These places must come before the first RecalcLayout, which keeps their left, top and height
    // and changes only widths, and for the list the height too.
    place(m_box, 5, 5, 75, 50);
    m_icon->Move(m_panel->ConvertDialogToPixels(wxPoint(15, 23)));
    place(m_info, 45, 15, 30, 35);
    place(m_list, 0, 60, 85, 20);
    m_panel->Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
        e.Skip();
        if (m_initialised) RecalcLayout();
    });

    const wxString title = AlarmWindowTitle(log, m_soft);
    doc->SetTitle(title);
    m_frame->SetTitle(title);
    CWndAttr box_attr;
    box_attr.AttachTo(m_box);
    box_attr.SetBold(true);
    BoldListHeader(m_list);
    m_frame->RecalcLayout();
    RecalcLayout();
    AddPageColumns(m_list, AlarmColumns);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent &) { UpdateStatusText(); });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent &) { UpdateStatusText(); });

    // Copied before Fill uses it to mark rows; a later choice in the document does not reach this
    // window.
    m_selectedSeries = m_soft ? document->m_softAlarmSeries : document->m_alarmSeries;
    m_initialised = true;
    Fill();
    m_frame->Show();
    return true;
}

void CViewLogDataAlarms::Fill() {
    auto *document = dynamic_cast<CDocLogData *>(GetDocument());
    CLogData *log = document != nullptr ? document->GetLogData() : nullptr;
    if (log == nullptr) return;
    m_info->ChangeValue(AlarmInfoText(*log));
    std::vector<AlarmRow> rows;
    // A failure shows its message; the rows read before it stay.
    GuardLogData([&] { FillAlarmRows(*log, m_soft ? QDM_SOFT_ALARMS : QDM_ALARMS, m_selectedSeries, &rows); });
    m_list->Freeze();
    m_list->DeleteAllItems();
    for (size_t r = 0; r < rows.size(); r++) {
        const long item = m_list->InsertItem(static_cast<long>(r), rows[r].cells[0]);
        for (int c = 1; c < 4; c++) m_list->SetItem(item, c, rows[r].cells[c]);
        if (rows[r].selected) m_list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    m_list->Thaw();
    // Needed here as well, because a list with nothing selected sends no selection event.
    UpdateStatusText();
}

void CViewLogDataAlarms::UpdateStatusText() {
    if (m_frame == nullptr || m_list == nullptr) return;
    m_frame->SetStatusText(AlarmStatusText(static_cast<size_t>(m_list->GetItemCount()),
                                           static_cast<size_t>(m_list->GetSelectedItemCount())));
}

void CViewLogDataAlarms::RecalcLayout() {
    const wxSize client = m_panel->GetClientSize();
    const int m = m_panel->ConvertDialogToPixels(wxSize(5, 0)).x;
    const wxRect box = m_box->GetRect();
    // With a 5-unit margin of 10 pixels and a client width of 400, the box gets 400 - 20 = 380 and
    // ends at 390; the text, starting at 90, gets 400 - 20 - 90 = 290 and ends at 380, one margin
    // inside the box.
    m_box->SetSize(box.x, box.y, std::max(0, client.x - 2 * box.x), box.height);
    const wxRect info = m_info->GetRect();
    m_info->SetSize(info.x, info.y, std::max(0, client.x - 2 * m - info.x), info.height);
    const wxRect list = m_list->GetRect();
    m_list->SetSize(list.x, list.y, client.x, std::max(0, client.y - list.y));
}

void CViewLogDataAlarms::Print() { m_list->PrintList(AlarmPrintHeader(m_info->GetValue()), 0); }

// m_info is made before m_list, so a list that exists implies the text for the header.
wxPrintout *CViewLogDataAlarms::OnCreatePrintout() {
    return m_list != nullptr ? m_list->CreatePrintout(AlarmPrintHeader(m_info->GetValue()), 0) : nullptr;
}
