/*
 * Joins a device's document, its child frame and a form into one window and keeps its state line
 * current. OnCreate takes the device from the document, makes the frame and form and calls
 * OnInitialUpdate, which adds the bars and opens the way for refreshes. Each refresh goes through
 * OnUpdate: it takes the device lock, offers the status to ShowDeviceData, writes the state line
 * if that answers false, and moves values to the controls after unlocking. A derived view supplies
 * its part through the virtual methods.
 */
#include "qvxcwin/devices/framework/CViewDeviceData.h"

#include <wx/app.h>
#include <wx/docmdi.h>
#include <wx/panel.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/devices/framework/DeviceToolbar.h"
#include "qvxcwin/app/ViewEvents.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The server's link states (the device record's link_state) and their texts.
struct LinkStateRow {
    // The number is matched by value, as the table has gaps (13 and 14 are not in it); alert goes
    // on to the state line with the text.
    int state;
    unsigned string;
    bool alert;
};

constexpr LinkStateRow k_link_states[] = {
    {2, 1949, true},  {3, 1950, true},  {4, 1951, true},  {5, 1952, true},  {6, 1953, false},
    {7, 1954, true},  {8, 1955, false}, {9, 1000, true},  {10, 193, true},  {11, 1956, true},
    {12, 194, true},  {15, 2147, true}, {16, 2236, true}, {17, 2297, true}, {18, 2353, true},
    {19, 1774, true}, {20, 2354, true}, {21, 1959, true}, {22, 1857, true},
};

}  // namespace

CViewDeviceData::CViewDeviceData() {
    Bind(EVT_VIEW_REFRESH, [this](wxCommandEvent &) { OnUpdate(nullptr, nullptr); });
}

bool CViewDeviceData::OnCreate(wxDocument *doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) return false;
    auto *parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxDocMDIParentFrame);
    m_pDocument = dynamic_cast<CDocDevice *>(doc);
    // The frame can stand only in a document MDI main window, and only a device document carries a
    // device; without either the view is not made.
    if (parent == nullptr || m_pDocument == nullptr) return false;
    m_pDevice = m_pDocument->m_pDevice;
    m_pSite = m_pDevice != nullptr ? m_pDevice->GetSite() : nullptr;
    m_pFrame = new CChildFrame(doc, this, parent,
                               m_pDevice != nullptr ? FromCp1250(m_pDevice->GetName()) : doc->GetDocumentName());
    SetFrame(m_pFrame);
    // The form must exist before OnInitialUpdate, which already transfers values to it.
    m_pForm = CreateForm(m_pFrame);
    OnInitialUpdate();
    m_pFrame->Show();
    return true;
}

void CViewDeviceData::OnInitialUpdate() {
    // A device window opens in its normal size, not maximised.
    m_pFrame->SetNoMaximize(true);
    m_pStateBar = m_pFrame->CreateStateBar();
    if (m_pDevice != nullptr) m_pToolBar = CreateDeviceToolbar(m_pFrame, m_pDevice);
    m_pFrame->RecalcLayout();
    UpdateData();
    // Set only once the bars stand and the first transfer is done: a refresh that comes earlier
    // returns at the top of OnUpdate.
    m_bReady = true;
    OnUpdate(nullptr, nullptr);
}

wxPanel *CViewDeviceData::CreateForm(wxWindow *parent) { return new wxPanel(parent); }

void CViewDeviceData::UpdateData() {
    if (m_pForm != nullptr) m_pForm->TransferDataToWindow();
}

bool CViewDeviceData::ShowDeviceData(bool) { return false; }

void CViewDeviceData::OnUpdate(wxView *, wxObject *) {
    if (!m_bReady || m_bUpdating || m_pDevice == nullptr) return;
    m_bUpdating = true;
    // Without the lock the status record may be half written: nothing is
    // read (Lock has shown why).
    if (m_pDevice->Lock()) {
        const bool communicating = m_pDevice->IsCommunicating();
        if (!ShowDeviceData(communicating)) {
            const DeviceStateText state =
                StateText(communicating, m_pDevice->GetLinkState(), m_strAlert, m_strNote);
            m_pFrame->SetStateText(state.text, state.alert);
        }
        m_pDevice->Unlock();
        // The transfer to the controls runs after the unlock, so the device is not held during it
        // by this refresh. After a failed lock it is left out and the controls keep their old
        // values.
        UpdateData();
    }
    m_bUpdating = false;
}

bool CViewDeviceData::OnClose(bool delete_window) {
    wxDocument *doc = GetDocument();
    // The base would ask the document to close, and that would take the document's other views
    // with it.
    if (doc != nullptr && doc->GetViews().GetCount() > 1) return true;
    return wxView::OnClose(delete_window);
}

DeviceStateText CViewDeviceData::StateText(bool communicating, int link_state, const wxString &alert,
                                           const wxString &note) {
    // An alert hides a note, and neither is shown while the link is down. A state not in the
    // table, such as 13, gives the unknown-state text with its number, as an alert.
    if (communicating) {
        if (!alert.empty()) return {alert, true};
        if (!note.empty()) return {note, false};
        return {LoadString(kLinkOk), false};
    }
    for (const LinkStateRow &row : k_link_states)
        if (row.state == link_state) return {LoadString(row.string), row.alert};
    return {wxString::Format(LoadString(kLinkUnknownState), static_cast<unsigned>(link_state)), true};
}

wxString CViewDeviceData::WrapText(const wxString &source, int lineLength) {
    wxString text = source;
    // A length of 0 would never move past the start of a line, so the loop would not end.
    if (lineLength < 1) return text;
    const size_t n = static_cast<size_t>(lineLength);
    size_t pos = 0;
    bool insert = true;
    for (;;) {
        if (pos > text.length()) return text;
        if (pos > 0 && insert) text.insert(pos++, "\n");
        const size_t feed = text.find('\n', pos);
        // The text's own line break comes soon enough: the next line starts after it, and no
        // second break is put in.
        if (feed != wxString::npos && feed < pos + n) {
            pos = feed + 1;
            insert = false;
            continue;
        }
        const size_t start = pos;
        for (;;) {
            const size_t found = text.find_first_of("\n\r\t .,:;", pos);
            if (found == wxString::npos) {
                if (text.length() - start <= n) return text;
                break;
            }
            // A piece counts with its separator and must stay shorter than the limit. With a limit
            // of 5, "ab cd ef" breaks after "ab ", since "ab cd " would be 6 long; the rest, "cd
            // ef", is exactly 5 and is returned as the last line.
            if (found + 1 >= start + n) break;
            pos = found + 1;
        }
        // No separator near enough: the line is cut at the limit, so "abcdefgh" at 3 becomes
        // "abc", "def" and "gh".
        if (pos == start) pos = start + n;
        insert = true;
    }
}
