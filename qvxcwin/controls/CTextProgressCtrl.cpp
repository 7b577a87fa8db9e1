/*
 * Paints a two-colour progress bar with text across it. Two plain functions turn a position and a
 * range into a filled width and a percentage; the setters record state, and Render draws from that
 * state alone, so it works on any context. SetPos compares the new filled width with the cached
 * m_filled to avoid needless repaints, and OnSize drops that cache because it belongs to one
 * client width.
 */
#include "qvxcwin/controls/CTextProgressCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

int ProgressFilledWidth(int position, int lower, int upper, int width) {
    if (lower >= upper) return 0;
    // The cast makes this a floating-point division; in integers the fraction would be 0 for
    // nearly the whole range. Position 30 in 0..120 gives 0.25, so a width of 200 yields 50.
    double fraction = static_cast<double>(position - lower) / (upper - lower);
    return static_cast<int>(width * fraction);
}

wxString ProgressPercentText(int position, int lower, int upper) {
    if (lower >= upper) return wxString();
    double fraction = static_cast<double>(position - lower) / (upper - lower);
    return wxString::Format("%d%%", static_cast<int>(fraction * 100));
}

CTextProgressCtrl::CTextProgressCtrl(wxWindow *parent, wxWindowID id, const wxPoint &pos,
                                     const wxSize &size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_bar(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)),
      m_background(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)),
      m_text_colour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)),
      m_bar_text(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)) {
    // wxAutoBufferedPaintDC requires this style; it also stops the system from erasing the
    // background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTextProgressCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CTextProgressCtrl::OnSize, this);
}

void CTextProgressCtrl::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
}

int CTextProgressCtrl::SetPos(int position) {
    wxASSERT_MSG(wxIsMainThread(), "progress bars belong to the GUI thread");
    int old = m_position;
    // Stored as given, even outside the range; Render limits what is drawn.
    m_position = position;
    int filled = ProgressFilledWidth(position, m_lower, m_upper, GetClientSize().x);
    if (filled != m_filled) {
        m_filled = filled;
        Refresh();
        // Update paints at once, so the bar moves even while a long handler keeps the event loop
        // from running.
        Update();
    }
    return old;
}

int CTextProgressCtrl::SetStep(int step) {
    int old = m_step;
    m_step = step;
    return old;
}

void CTextProgressCtrl::SetShowText(bool show) {
    if (show != m_show_text) {
        m_show_text = show;
        Refresh();
    }
}

void CTextProgressCtrl::SetLabel(const wxString &text) {
    if (!m_font_made) {
        // The text is written in the parent's font, bold.
        m_font_made = true;
        if (GetParent() != nullptr && GetParent()->GetFont().IsOk())
            SetFont(GetParent()->GetFont().Bold());
    }
    if (text != m_text) {
        m_text = text;
        Refresh();
    }
}

void CTextProgressCtrl::Render(wxDC &dc, const wxSize &size) const {
    if (m_lower >= m_upper) return;
    int filled = ProgressFilledWidth(m_position, m_lower, m_upper, size.x);
    wxRect all(0, 0, size.x, size.y);
    // With a width of 200, position 150 in 0..100 gives 300, cut to 200; a position below the
    // range gives a negative width, raised to 0. The empty part is then the exact remainder, so
    // the two rectangles never overlap.
    wxRect full(0, 0, std::max(0, std::min(filled, size.x)), size.y);
    wxRect empty(full.width, 0, size.x - full.width, size.y);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_bar));
    if (full.width > 0) dc.DrawRectangle(full);
    dc.SetBrush(wxBrush(m_background));
    if (empty.width > 0) dc.DrawRectangle(empty);
    if (!m_show_text) return;

    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    wxString text = m_text;
    int align = wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL;
    if (text.empty()) {
        text = ProgressPercentText(m_position, m_lower, m_upper);
        align = wxALIGN_CENTER;
    }
    const std::pair<wxRect, wxColour> parts[] = {{full, m_bar_text}, {empty, m_text_colour}};
    // The same text is laid out over the whole bar in both passes and only the clip differs, so a
    // letter lying across the edge of the fill shows both colours.
    for (const auto &[clip, colour] : parts) {
        if (clip.width <= 0) continue;
        wxDCClipper clipper(dc, clip);
        dc.SetTextForeground(colour);
        dc.DrawLabel(text, all, align);
    }
}

void CTextProgressCtrl::OnPaint(wxPaintEvent &) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(m_background));
    dc.Clear();
    Render(dc, GetClientSize());
}

void CTextProgressCtrl::OnSize(wxSizeEvent &event) {
    m_filled = -1;
    event.Skip();
}
