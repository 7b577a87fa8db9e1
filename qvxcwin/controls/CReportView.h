// A document view that hosts one report control over its window and can
// show a red information line in a 20-pixel band under it.
#pragma once

#include <cstdint>

#include <wx/docview.h>
#include <wx/weakref.h>

#include "qvxcwin/controls/CReportCtrl.h"

class CReportView : public wxView {
public:
    static constexpr int kInfoHeight = 20;
    static constexpr int kControlId = 1700;

    CReportView();
    ~CReportView() override;

    // The view's window under parent; style: the report control's style
    // (RCS_ bits) that it is created with.
    bool CreateWindow(wxWindow *parent, uint32_t style, const wxRect &rect = wxRect());
    // Once: the control over the window (std::bad_alloc when it cannot be
    // made).
    virtual void OnInitialUpdate();
    virtual CReportCtrl &GetReportCtrl() { return *m_report; }
    void LayoutControl();
    void SetInfoText(const wxString &text);
    const wxString &GetInfoText() const { return m_info; }
    wxWindow *GetWindow() const { return m_window.get(); }
    bool IsInitialized() const { return m_initialized; }

    void OnDraw(wxDC *dc) override;

private:
    void OnPaint(wxPaintEvent &event);
    void OnSize(wxSizeEvent &event);
    void OnFocus(wxFocusEvent &event);

    wxWeakRef<wxWindow> m_window;
    uint32_t m_style = 0;
    wxWeakRef<CReportCtrl> m_report;
    CReportCtrl *m_unplaced;  // before its window is made: owned here
    wxString m_info;
    bool m_initialized = false;
};
