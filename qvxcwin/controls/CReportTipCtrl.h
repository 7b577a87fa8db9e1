// The cell tip of the report control: a popup over a cell whose text does
// not fit, at least 200 pixels wide, with the text wrapped, kept inside the
// monitor's work area. It fades in where the window can be made
// transparent and shows at once elsewhere; clicks on it reach the window
// underneath, two within the double-click time as a double click.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/font.h>
#include <wx/popupwin.h>
#include <wx/timer.h>

class CReportCtrl;

class CReportTipCtrl : public wxPopupWindow {
public:
    static constexpr int kMinWidth = 200;
    static constexpr int kFadeStep = 10;
    static constexpr int kFadeMs = 20;
    static constexpr int kResetMs = 100;

    CReportTipCtrl() = default;
    ~CReportTipCtrl() override;
    bool Create(CReportCtrl* owner);

    // The cell in the owner's client coordinates; true when the tip shows.
    bool Show(const wxRect& cell, const wxString& text, const wxFont* font);
    bool Show(bool show = true) override { return wxPopupWindow::Show(show); }
    void Hide();
    bool IsLayered() const { return m_layered; }
    int GetAlpha() const { return m_alpha; }
    const wxString& GetText() const { return m_text; }
    // Where the text lies in the tip; moves inside it keep the tip.
    wxRect GetInside() const { return m_inside; }

    // The tip's screen rectangle for a cell (screen coordinates) and the
    // size of its wrapped text: the cell's left and top, the text grown by
    // 4 pixels, moved left to end with the cell when it would leave the
    // work area, and kept inside the work area.
    static wxRect Place(const wxRect& cell, const wxSize& text, const wxRect& workArea);
    // One step of the fade: the next alpha; stop when the timer ends.
    static int NextAlpha(int alpha, bool& stop);

private:
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnButtonDown(wxMouseEvent& event);
    // The window under a screen point, the owner when it is the tip.
    wxWindow* TargetAt(const wxPoint& screen) const;
    void Forward(wxWindow* target, wxEventType type, const wxMouseEvent& event, const wxPoint& screen);

    CReportCtrl* m_owner = nullptr;
    bool m_layered = false;
    int m_alpha = 0;
    wxRect m_lastCell;
    wxRect m_inside;
    int64_t m_lastClick = -1;
    int m_doubleClickMs = 500;
    wxTimer m_timer;
    wxString m_text;
    wxFont m_font;
    std::vector<wxString> m_lines;
    int m_lineHeight = 0;

    wxDECLARE_EVENT_TABLE();
};
