// The report control in a window: CReportCtrlModel with its header window,
// fonts, system colours and the notifications sent to the parent as
// CReportCtrlEvent.
#pragma once

#include <wx/font.h>
#include <wx/window.h>

#include "qvxcwin/controls/CReportCtrlModel.h"

class CReportHeaderCtrl;

class CReportCtrl : public wxWindow, public CReportCtrlModel {
public:
    CReportCtrl() = default;
    ~CReportCtrl() override;

    // Creates the window with the control's style (RCS_ and RCS_WS_ bits)
    // and runs Initialize.
    bool Create(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    bool Initialize() override;
    bool IsCreatedByCreate() const { return m_createdByCreate; }
    // Deletes every item (with its notification) while the parent can still
    // hear it, then the window.
    bool Destroy() override;

    CReportHeaderCtrl* GetHeaderCtrl() const { return m_headerWnd; }
    const wxFont& GetBoldFont() const { return m_boldFont; }
    void UpdateSysColors() override;
    bool SetFont(const wxFont& font) override;
    bool HasFocus() const override { return CReportCtrlModel::HasFocus(); }

    // Paints the control into a DC; the paint handler draws through it.
    virtual void Draw(wxDC& dc);

protected:
    long SendNotify(ReportNMHDR& record) override;
    bool HasNotifyTarget() const override { return GetParent() != nullptr; }
    void InvalidateArea(const wxRect* rect) override;
    void UpdateScrollBars() override;
    bool ApplyWindowStyle(uint32_t oldStyle, uint32_t newStyle, int flags) override;
    int TextWidth(const wxString& text, bool bold) const override;
    void SetHeaderImageList(wxImageList* list) override;

private:
    void ApplyFontMetrics();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);

    bool m_createdByCreate = false;
    CReportHeaderCtrl* m_headerWnd = nullptr;
    wxFont m_boldFont;
    wxRect m_headerPlace;

    wxDECLARE_EVENT_TABLE();
};
