/*
 * Fills a device window with one table and puts its filter field into the frame's toolbar. The
 * table is made first, then the base sets up the bars and does the first refresh, and last the
 * filter field joins the toolbar and the timer starts. From then on the timer passes the field's
 * text to the table, and size events lay the table out again.
 */
#include "qvxcwin/devices/framework/CViewDeviceDataReport.h"

#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/app/CDataReportCtrl.h"
#include "qvxcwin/res/StringTable.h"

CViewDeviceDataReport::CViewDeviceDataReport(bool listLook)
    : m_listLook(listLook), m_timer(this, k_filter_timer) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent &) { ApplyFilter(false); }, k_filter_timer);
}

CViewDeviceDataReport::~CViewDeviceDataReport() { m_timer.Stop(); }

void CViewDeviceDataReport::OnInitialUpdate() {
    // Made before the base's set-up, whose first refresh may already write to the table.
    m_table = new CDataReportCtrl;
    m_table->CreateTable(m_listLook, true, 0, 0, 0, m_pForm, k_table_id);
    m_pForm->Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
        LayoutTable();
        event.Skip();
    });
    CViewDeviceData::OnInitialUpdate();
    // The filter line in the toolbar, made for it when the device has none.
    wxToolBar *toolbar = m_pToolBar != nullptr ? m_pToolBar
                                               : m_pFrame->CreateToolBar(0, CChildFrame::kToolbarFlat,
                                                                         CChildFrame::kBarAlignTop);
    if (toolbar != nullptr) {
        toolbar->AddControl(new wxStaticText(toolbar, wxID_ANY, LoadString(452)));
        m_filterEdit = new wxTextCtrl(toolbar, wxID_ANY, wxString(), wxDefaultPosition, wxSize(160, -1));
        m_filterEdit->SetFont(toolbar->GetFont());
        toolbar->AddControl(m_filterEdit);
        // Controls added to a toolbar take their places only when it is realized again; the frame
        // then lays out anew for the bar's height.
        toolbar->Realize();
        m_pFrame->RecalcLayout();
    }
    m_timer.Start(k_filter_ms);
    LayoutTable();
}

bool CViewDeviceDataReport::ApplyFilter(bool force) {
    if (m_table == nullptr || m_filterEdit == nullptr) return false;
    return m_table->ApplyFilter(m_filterEdit->GetValue(), force);
}

void CViewDeviceDataReport::LayoutTable() {
    if (m_table == nullptr) return;
    const wxSize size = m_pForm->GetClientSize();
    // In the list look a form of 400 by 300 gives a table of 390 by 290 at (5, 5); the other look
    // has no margin and fits its value column to the width instead.
    const int margin = m_listLook ? 5 : 0;
    m_table->SetSize(margin, margin, std::max(0, size.x - 2 * margin), std::max(0, size.y - 2 * margin));
    if (!m_listLook) m_table->FitValueColumn(size.x);
}
