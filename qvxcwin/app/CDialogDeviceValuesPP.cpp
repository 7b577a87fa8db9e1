/*
 * Fills a property page with value controls picked from the device's window table, and draws them.
 * A build empties the panel, plans the entries, adds their controls under the panel lock, then
 * lays out and repaints. Drawing takes two paths: the page paints white and then the panel, while
 * the child windows repaint themselves through OnControlPaint. LayoutControls and the repaint in
 * ClearValues are skipped without a window handle, so both may be called before the page is
 * created.
 */
#include "qvxcwin/app/CDialogDeviceValuesPP.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include "qvxcwin/app/CDeviceGeneric.h"
#include "qvxcwin/controls/CControlGaugeValue.h"
#include "qvxcwin/controls/CControlRowValue.h"
#include "qvxcwin/controls/CControlSeparator.h"
#include "qvxcwin/graph/CControlGraph.h"

CDialogDeviceValuesPP::CDialogDeviceValuesPP(unsigned dialog, const wxString &caption)
    : CPropertyPage(dialog, caption) {
    SetDialogSize(wxSize(399, 295));
}

// Empties the panel while m_panel and the page window still exist; both are destroyed only after
// this body.
CDialogDeviceValuesPP::~CDialogDeviceValuesPP() { RemoveAllControls(); }

bool CDialogDeviceValuesPP::OnInitDialog() {
    // Keeps the system from erasing the background first, which would flicker under the buffered
    // drawing of OnPaint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CDialogDeviceValuesPP::OnPaint, this);
    Bind(wxEVT_SIZE, &CDialogDeviceValuesPP::OnSize, this);
    return true;
}

void CDialogDeviceValuesPP::RemoveAllControls() { m_panel.RemoveAll(); }

void CDialogDeviceValuesPP::LayoutControls() {
    if (GetHandle() == nullptr) return;
    m_panel.MoveControls(wxRect(wxPoint(0, 0), GetClientSize()));
    Refresh(false);
}

void CDialogDeviceValuesPP::ClearValues() {
    m_panel.ClearValues();
    if (GetHandle() != nullptr) Refresh(false);
}

void CDialogDeviceValuesPP::UpdatePage(bool) {}

void CDialogDeviceValuesPP::RebuildItems() {}

// An id is accepted only when its window is both enabled and present. Without a device the plan is
// empty, so the loop in BuildControls never reaches its own use of m_device.
std::vector<ValuePanelEntry> CDialogDeviceValuesPP::PlanControls(const ValuePageTable &table) {
    if (m_device == nullptr) return {};
    return PlanValuePanel(m_device->GetWindowTable(), table, [this](uint32_t id) {
        return m_device->GetWindowEnable(id) != 0 && m_device->IsWindowPresent(id, 0);
    });
}

bool CDialogDeviceValuesPP::BuildControls(const ValuePageTable &table) {
    // The old controls go before the lock is tried, so a false result does not mean that the
    // previous panel was kept.
    RemoveAllControls();
    if (!m_panel.Lock()) return false;
    for (const ValuePanelEntry &entry : PlanControls(table)) {
        CControlStaticBase *control = nullptr;
        const int id = static_cast<int>(entry.id);
        switch (entry.kind) {
        case ValuePanelEntry::Gauge: control = m_panel.AddGauge(this, id, false); break;
        case ValuePanelEntry::Separator: control = m_panel.AddSeparator(this, false); break;
        case ValuePanelEntry::Row: control = m_panel.AddRow(this, id, m_device->GetWindowText(entry.id), false); break;
        case ValuePanelEntry::Graph: control = m_panel.AddGraph(this, id, false); break;
        }
        // On GTK a child window shows nothing of its parent's drawing, so
        // each control's window shows its own part of the page.
        if (control != nullptr && control->GetHandle() != nullptr)
            control->Bind(wxEVT_PAINT, &CDialogDeviceValuesPP::OnControlPaint, this);
    }
    for (uint32_t id : table.pie_rows)
        if (CControlRowValue *row = m_panel.GetRow(static_cast<int>(id))) row->SetShowPie(true);
    m_panel.Unlock();
    m_panel.RecalcLayout();
    // The values are filled in before LayoutControls, whose repaint then covers them.
    UpdatePage(m_communicating);
    LayoutControls();
    return true;
}

void CDialogDeviceValuesPP::RebuildControls(const ValuePageTable &table) {
    RemoveAllControls();
    if (m_device == nullptr) return;
    bool communicating = false;
    // The lock covers only this query and is released before the build. A lock that is not
    // obtained counts as not communicating.
    if (m_device->Lock()) {
        communicating = m_device->IsCommunicating();
        m_device->Unlock();
    }
    if (communicating) BuildControls(table);
    else if (GetHandle() != nullptr) Refresh(false);
}

void CDialogDeviceValuesPP::Paint(wxDC &dc) {
    const wxRect client(wxPoint(0, 0), GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(client);
    m_panel.Draw(dc);
}

void CDialogDeviceValuesPP::OnPaint(wxPaintEvent &) {
    wxBufferedPaintDC dc(this);
    Paint(dc);
}

void CDialogDeviceValuesPP::OnControlPaint(wxPaintEvent &event) {
    auto *control = dynamic_cast<CControlStaticBase *>(event.GetEventObject());
    if (control == nullptr) {
        event.Skip();
        return;
    }
    wxBufferedPaintDC dc(control);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(wxRect(wxPoint(0, 0), control->GetClientSize()));
    // Declared after dc, the context is destroyed first, so its drawing is finished before dc
    // copies the buffer to the window.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (gc) control->Draw(*gc, true);
}

void CDialogDeviceValuesPP::OnSize(wxSizeEvent &event) {
    event.Skip();
    LayoutControls();
}
