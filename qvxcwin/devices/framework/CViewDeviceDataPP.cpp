#include "qvxcwin/devices/framework/CViewDeviceDataPP.h"

#include <wx/app.h>
#include <wx/panel.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/devices/framework/CDialogDeviceValuesPP.h"
#include "qvxcwin/devices/framework/CDialogTreePP.h"
#include "qvxcwin/app/ViewEvents.h"
#include "qvxcwin/controls/CPropertySheet2.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

int CViewDeviceDataPP::FrameHeight(bool normal, int mainHeight, int height) {
    return normal && mainHeight > 800 ? 750 : height;
}

CViewDeviceDataPP::CViewDeviceDataPP() {
    Bind(EVT_VIEW_WINDOWS_CHANGED, [this](wxCommandEvent &) {
        if (m_bSheetReady && m_pValuesPage != nullptr) m_pValuesPage->RebuildItems();
    });
}

CViewDeviceDataPP::CViewDeviceDataPP(std::unique_ptr<CDialogDeviceValuesPP> values, std::unique_ptr<CDialogTreePP> tree)
    : CViewDeviceDataPP() {
    m_pValuesPage = values.release();
    m_pTreePage = tree.release();
}

CViewDeviceDataPP::~CViewDeviceDataPP() {
    // The tree page goes before the values page. Before the sheet they are
    // the view's; once given, the sheet's: taken out of it while it is
    // still there, else gone with it.
    if (!m_bPagesGiven) {
        delete m_pTreePage;
        delete m_pValuesPage;
        return;
    }
    if (m_pSheet == nullptr) return;
    for (wxWindow *page : {static_cast<wxWindow *>(m_pTreePage), static_cast<wxWindow *>(m_pValuesPage)}) {
        const int index = page != nullptr ? m_pSheet->FindPage(page) : wxNOT_FOUND;
        if (index != wxNOT_FOUND) m_pSheet->DeletePage(static_cast<size_t>(index));
    }
}

void CViewDeviceDataPP::OnInitialUpdate() {
    // The first refresh of the base comes before the sheet: the pages are
    // not refreshed then.
    CViewDeviceData::OnInitialUpdate();
    auto *sheet = new CPropertySheet2(wxString(), m_pForm);
    m_bPagesGiven = true;
    if (m_pValuesPage != nullptr) {
        m_pValuesPage->SetDevice(m_pDevice);
        sheet->AddPage(m_pValuesPage);
    }
    if (m_pTreePage != nullptr) {
        m_pTreePage->SetDevice(m_pDevice);
        sheet->AddPage(m_pTreePage);
    }
    if (!sheet->Create(m_pForm)) {
        // The view stays empty; the pages go with the sheet.
        delete sheet;
        m_pValuesPage = nullptr;
        m_pTreePage = nullptr;
        return;
    }
    m_pSheet = sheet;
    if (sheet->GetPageCount() > 0) sheet->SetSelection(0);
    m_pForm->Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
        LayoutSheet();
        event.Skip();
    });
    m_bSheetReady = true;
    LayoutSheet();
    m_pFrame->SetTitle(wxString::Format(LoadString(76),
                                        m_pDevice != nullptr ? FromCp1250(m_pDevice->GetName()) : wxString()));
    // A tabbed child window takes the size of its tab; a free one keeps
    // the height rule.
    wxWindow *main = wxTheApp->GetTopWindow();
    if (main != nullptr && !m_pFrame->IsMaximized()) {
        const wxSize size = m_pFrame->GetSize();
        const int height = FrameHeight(!m_pFrame->IsIconized(), main->GetSize().y, size.y);
        if (height != size.y) m_pFrame->SetSize(size.x, height);
    }
    OnUpdate(nullptr, nullptr);
}

void CViewDeviceDataPP::LayoutSheet() {
    if (!m_bSheetReady || m_pSheet == nullptr) return;
    m_pSheet->SetSize(m_pForm->GetClientSize());
    if (m_pValuesPage != nullptr && m_pValuesPage->GetHandle() != nullptr) m_pValuesPage->LayoutControls();
    if (m_pTreePage != nullptr && m_pTreePage->GetHandle() != nullptr) m_pTreePage->LayoutControls();
}

bool CViewDeviceDataPP::ShowDeviceData(bool communicating) {
    // Before the sheet is there nothing is shown, the state line neither.
    if (!m_bSheetReady || m_pDevice == nullptr) return true;
    // The device lock is re-entrant: the view already holds it.
    if (!m_pDevice->Lock()) return false;
    m_pDevice->CheckKindChange();
    if (m_pValuesPage != nullptr) {
        m_pValuesPage->UpdatePage(communicating);
        SetNoteText(m_pValuesPage->Note());
    }
    if (m_pTreePage != nullptr) m_pTreePage->UpdatePage(communicating);
    m_pDevice->Unlock();
    UpdateData();
    return false;
}
