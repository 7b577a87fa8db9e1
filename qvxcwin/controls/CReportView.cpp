/*
 * Hosts a report control inside a plain view window and paints an information line below it. The
 * control exists from construction, so it can be reached early, but it gets its own window only in
 * OnInitialUpdate, which needs CreateWindow to have run. After that, size changes and new
 * information texts both go through LayoutControl, which leaves free the band that OnDraw paints,
 * and focus given to the view's window is passed on to the control.
 */
#include "qvxcwin/controls/CReportView.h"

#include <algorithm>
#include <new>

#include <wx/control.h>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

CReportView::CReportView() : m_unplaced(new CReportCtrl) { m_report = m_unplaced; }

CReportView::~CReportView() {
    // Non-null only while the control has no window of its own; after a successful Create this
    // deletes nothing.
    delete m_unplaced;
    // The control goes with the view's window.
    if (m_window) m_window->Destroy();
}

bool CReportView::CreateWindow(wxWindow *parent, uint32_t style, const wxRect &rect) {
    m_style = style;
    m_window = new wxWindow(parent, wxID_ANY, rect.GetPosition(), rect.IsEmpty() ? wxDefaultSize : rect.GetSize(),
                            wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE);
    // Nothing erased: the control and the information line cover it all.
    m_window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_window->Bind(wxEVT_PAINT, &CReportView::OnPaint, this);
    m_window->Bind(wxEVT_SIZE, &CReportView::OnSize, this);
    m_window->Bind(wxEVT_SET_FOCUS, &CReportView::OnFocus, this);
    return true;
}

void CReportView::OnInitialUpdate() {
    OnUpdate(nullptr, nullptr);
    if (m_initialized || !m_window) return;
    CReportCtrl &control = GetReportCtrl();
    // GetReportCtrl is virtual; a control of an override's own is not created here.
    if (&control == m_unplaced) {
        const uint32_t style = m_style | RCS_WS_CHILD | RCS_WS_VISIBLE | RCS_WS_TABSTOP;
        if (!control.Create(m_window, kControlId, style, wxPoint(0, 0), m_window->GetClientSize()))
            throw std::bad_alloc();
        // Ownership passes to the parent window only once Create has succeeded; after the throw
        // above, the destructor still frees the control.
        m_unplaced = nullptr;
    }
    m_initialized = true;
}

void CReportView::LayoutControl() {
    if (!m_initialized || !m_window) return;
    CReportCtrl &control = GetReportCtrl();
    if (control.GetHandle() == nullptr) return;
    wxSize size = m_window->GetClientSize();
    // With a client height of 300 the control gets 280 rows and the band starts at row 280; a
    // height under 20 is clamped to 0 below.
    if (!m_info.empty()) size.y -= kInfoHeight;
    control.SetSize(0, 0, size.x, std::max(0, size.y));
    control.Refresh();
}

void CReportView::SetInfoText(const wxString &text) {
    if (text == m_info) return;
    m_info = text;
    LayoutControl();
    if (m_window) m_window->Refresh(false);
}

void CReportView::OnDraw(wxDC *dc) {
    if (m_info.empty() || !m_window) return;
    const wxSize size = m_window->GetClientSize();
    const wxRect band(0, size.y - kInfoHeight, size.x, kInfoHeight);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(wxBrush(face));
    dc->DrawRectangle(band);
    dc->SetFont(m_window->GetFont());
    dc->SetTextForeground(wxColour(255, 0, 0));
    dc->SetTextBackground(face);
    const wxRect text(band.x + 10, band.y, std::max(0, band.width - 10), band.height);
    const wxString shown = wxControl::Ellipsize(m_info, *dc, wxELLIPSIZE_END, text.width);
    dc->DrawLabel(shown, text, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

void CReportView::OnPaint(wxPaintEvent &) {
    wxBufferedPaintDC dc(m_window);
    OnDraw(&dc);
}

void CReportView::OnSize(wxSizeEvent &event) {
    event.Skip();
    LayoutControl();
}

void CReportView::OnFocus(wxFocusEvent &event) {
    event.Skip();
    if (!m_initialized || !m_window) return;
    CReportCtrl &control = GetReportCtrl();
    if (control.GetHandle() != nullptr) control.SetFocus();
}
