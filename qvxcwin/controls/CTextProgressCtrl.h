// A progress bar that paints itself and writes a percentage, or a text of
// its own, across the bar: one colour over the filled part, another over
// the empty part. GUI thread only: workers post their progress to the
// window's owner, which calls the setters.
#pragma once

#include <wx/colour.h>
#include <wx/window.h>

// Width of the filled part of a bar width pixels wide; 0 when lower is not
// below upper. Not limited to the width: the position may pass the range.
int ProgressFilledWidth(int position, int lower, int upper, int width);
// "37%": the filled fraction in percent, truncated toward zero.
wxString ProgressPercentText(int position, int lower, int upper);

class CTextProgressCtrl : public wxWindow {
public:
    CTextProgressCtrl(wxWindow *parent, wxWindowID id, const wxPoint &pos = wxDefaultPosition,
                      const wxSize &size = wxDefaultSize);

    void SetRange(int lower, int upper);
    // Returns the old position; repaints only when the filled width changes.
    int SetPos(int position);
    int OffsetPos(int offset) { return SetPos(m_position + offset); }
    int StepIt() { return SetPos(m_position + m_step); }
    int SetStep(int step);
    int GetPos() const { return m_position; }
    void SetShowText(bool show);

    void SetBarColor(const wxColour &c) { m_bar = c; }
    void SetBkColor(const wxColour &c) { m_background = c; }
    void SetTextColor(const wxColour &c) { m_text_colour = c; }
    void SetBarTextColor(const wxColour &c) { m_bar_text = c; }
    wxColour GetBarColor() const { return m_bar; }
    wxColour GetBkColor() const { return m_background; }

    // The window text: shown in place of the percentage when not empty.
    void SetLabel(const wxString &text) override;
    wxString GetLabel() const override { return m_text; }

    // Draws the bar as the window shows it, into any context.
    void Render(wxDC &dc, const wxSize &size) const;

private:
    void OnPaint(wxPaintEvent &event);
    void OnSize(wxSizeEvent &event);

    int m_position = 0;
    int m_step = 1;
    int m_upper = 100;
    int m_lower = 0;
    wxString m_text;
    bool m_show_text = true;
    int m_filled = -1;
    wxColour m_bar, m_background, m_text_colour, m_bar_text;
    bool m_font_made = false;
};
