#include "qvxcwin/app/CViewDeviceDataPP.h"

#include <wx/app.h>
#include <wx/panel.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/app/CDeviceGeneric.h"
#include "qvxcwin/app/CDialogDeviceValuesPP.h"
#include "qvxcwin/app/CDialogTreePP.h"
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

CViewDeviceDataPP::~CViewDeviceDataPP() {
    // Once given to the sheet the pages are its own (it goes with the
    // window); before, they are the view's.
    if (!m_bPagesGiven) {
        delete m_pValuesPage;
        delete m_pTreePage;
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
    if (m_pValuesPage != nullptr) m_pValuesPage->UpdatePage(communicating);
    if (m_pTreePage != nullptr) m_pTreePage->UpdatePage(communicating);
    m_pDevice->Unlock();
    UpdateData();
    return false;
}
