/*
 * Draws a status bar whose panes show text, an image or a gauge, still or scrolling. The bar keeps
 * parallel lists of ids, widths, styles and pane objects; SetIndicators fills them together and
 * has to run before panes are used. The bar's own setters ask for a repaint, while a change made
 * through an XPaneInfo setter shows at the next one. A paint also moves scrolling content by a
 * pixel and starts or stops the timer, whose ticks ask for the next paint.
 */
#include "qvxcwin/controls/XStatusBar.h"

#include <stdexcept>

#include <wx/artprov.h>
#include <wx/dcbuffer.h>
#include <wx/gauge.h>
#include <wx/mdi.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/StringTable.h"

namespace {

wxColour system(wxSystemColour c) { return wxSystemSettings::GetColour(c); }

wxColour half(const wxColour &c) { return wxColour(c.Red() / 2, c.Green() / 2, c.Blue() / 2); }

// The framework's pane widths: the text of the id's string.
int text_width(wxWindow *window, int id) {
    if (id == 0) return 0;
    return window->GetTextExtent(LoadString(static_cast<unsigned>(id))).x;
}

// DrawLine leaves out its end point, so each side starts on the corner where the one before
// stopped. The last line runs to GetLeft() - 1 to cover the bottom left corner, which ends up in
// the bottom_right colour.
void frame_rect(wxDC &dc, const wxRect &r, const wxColour &top_left, const wxColour &bottom_right) {
    dc.SetPen(wxPen(top_left));
    dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
    dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
    dc.SetPen(wxPen(bottom_right));
    dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
    dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft() - 1, r.GetBottom());
}

int text_alignment(uint32_t format) {
    int align = format & kPaneAlignCenter ? wxALIGN_CENTRE_HORIZONTAL : format & kPaneAlignRight ? wxALIGN_RIGHT : 0;
    return align | (format & kPaneAlignBottom ? wxALIGN_BOTTOM : format & kPaneAlignVCenter ? wxALIGN_CENTRE_VERTICAL : 0);
}

}  // namespace

XPaneInfo::XPaneInfo(XStatusBar *bar) : m_bar(bar) { SetDefaults(); }

// m_child is left out: a gauge has one owner, and two panes holding it would destroy it twice.
XPaneInfo::XPaneInfo(const XPaneInfo &o)
    : m_disabledText(o.m_disabledText),
      m_enabledText(o.m_enabledText),
      m_disabledBk(o.m_disabledBk),
      m_enabledBk(o.m_enabledBk),
      m_disabledString(o.m_disabledString),
      m_enabledString(o.m_enabledString),
      m_font(o.m_font),
      m_mode(o.m_mode),
      m_scrollX(o.m_scrollX),
      m_scrollY(o.m_scrollY),
      m_bar(o.m_bar) {}

// Keeps m_bar, so the pane stays tied to the bar it was made for. Without the self test, assigning
// a pane to itself would destroy its gauge.
XPaneInfo &XPaneInfo::operator=(const XPaneInfo &o) {
    if (this == &o) return *this;
    DestroyChild();
    m_disabledText = o.m_disabledText;
    m_enabledText = o.m_enabledText;
    m_disabledBk = o.m_disabledBk;
    m_enabledBk = o.m_enabledBk;
    m_disabledString = o.m_disabledString;
    m_enabledString = o.m_enabledString;
    m_font = o.m_font;
    m_mode = o.m_mode;
    m_scrollX = o.m_scrollX;
    m_scrollY = o.m_scrollY;
    return *this;
}

XPaneInfo::~XPaneInfo() { DestroyChild(); }

void XPaneInfo::DestroyChild() {
    if (m_child == nullptr) return;
    m_child->Destroy();
    m_child = nullptr;
}

void XPaneInfo::SetTextColors(const wxColour &enabled, const wxColour &disabled) {
    m_enabledText = enabled;
    m_disabledText = disabled.IsOk() ? disabled : half(system(wxSYS_COLOUR_MENU));
}

void XPaneInfo::SetBkColors(const wxColour &enabled, const wxColour &disabled) {
    m_enabledBk = enabled;
    m_disabledBk = disabled.IsOk() ? disabled : system(wxSYS_COLOUR_MENU);
}

void XPaneInfo::SetTexts(const wxString &enabled, const wxString &disabled) {
    m_enabledString = enabled;
    m_disabledString = disabled;
}

void XPaneInfo::SetNumbers(int enabled, int disabled) {
    SetTexts(wxString::Format("%d", enabled), wxString::Format("%d", disabled));
}

// Sizes are tenths of a point: 85 gives 8.5. A font that cannot be made leaves the former one in
// place.
void XPaneInfo::SetFont(const wxString &face, int tenths) {
    wxFont font(wxFontInfo(tenths / 10.0).FaceName(face));
    if (font.IsOk()) m_font = font;
}

// Replaces the whole mode, so flags left out are cleared, and a gauge is kept only while
// kPaneChild is set. A gauge already there is not made anew, so kPaneSmooth counts only at its
// creation.
void XPaneInfo::SetMode(uint32_t flags) {
    m_mode = flags;
    if (!(flags & kPaneChild)) {
        DestroyChild();
        return;
    }
    if (m_child != nullptr || m_bar == nullptr) return;
    m_child = new wxGauge(m_bar, 1, 100, wxDefaultPosition, wxSize(0, 0),
                          wxGA_HORIZONTAL | (flags & kPaneSmooth ? wxGA_SMOOTH : 0));
}

void XPaneInfo::SetDefaults() {
    m_disabledText = half(system(wxSYS_COLOUR_MENU));
    m_enabledText = system(wxSYS_COLOUR_MENUTEXT);
    m_disabledBk = system(wxSYS_COLOUR_MENU);
    m_enabledBk = system(wxSYS_COLOUR_MENU);
    m_disabledString.clear();
    m_enabledString.clear();
    DestroyChild();
    m_font = wxSystemSettings::GetFont(wxSYS_ANSI_VAR_FONT);
    m_mode = kPaneText;
    m_scrollX = 0;
    m_scrollY = 0;
}

// Moves the content one pixel left: x goes back by the offset and the width grows by it, so the
// right edge stays put. With limit 40, restart -100 and a pane at x 10, 100 wide, offset 40 gives
// x -30; the next step restarts at -100, which gives x 110, just past the right edge at 109.
void XPaneInfo::ScrollStepX(int limit, int restart, wxRect &rect) {
    if (++m_scrollX > limit) m_scrollX = restart;
    rect.x -= m_scrollX;
    rect.width += m_scrollX;
}

void XPaneInfo::ScrollStepY(int limit, int restart, wxRect &rect) {
    if (++m_scrollY > limit) m_scrollY = restart;
    rect.y -= m_scrollY;
    rect.height += m_scrollY;
}

XStatusBar::XStatusBar() : m_timer(this, k_timer_id) {}

// Members go before the base window, so the panes destroy their gauges while the bar, their
// parent, still exists; the base would otherwise have deleted them first.
XStatusBar::~XStatusBar() { m_timer.Stop(); }

bool XStatusBar::CreateStatusBar(wxWindow *parent, const std::vector<int> &indicators, unsigned pane0_style) {
    m_notify = parent;
    if (parent == nullptr || !Create(parent, wxID_ANY, wxSTB_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE) || !SetIndicators(indicators)) {
        MessageBox("Unable to create Statusbar.", wxOK, parent);
        return false;
    }
    // wxAutoBufferedPaintDC in OnPaint requires this background style; Render fills the whole
    // client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &XStatusBar::OnPaint, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent &) { Refresh(false); }, k_timer_id);
    for (const wxEventTypeTag<wxMouseEvent> &type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                             wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION})
        Bind(type, &XStatusBar::OnMouse, this);
    SetPaneStyle(0, pane0_style);
    return true;
}

// Styles go back to 0 and new pane objects replace the old, so references got from GetPane end
// here. The field count has to be set before ApplyWidths, as wx wants exactly one width per field.
bool XStatusBar::SetIndicators(const std::vector<int> &indicators) {
    if (indicators.empty()) return false;
    m_ids = indicators;
    m_widths.clear();
    for (int id : indicators) m_widths.push_back(text_width(this, id));
    m_styles.assign(indicators.size(), 0);
    m_panes.clear();
    for (size_t i = 0; i < indicators.size(); i++) m_panes.push_back(std::make_unique<XPaneInfo>(this));
    SetFieldsCount(static_cast<int>(indicators.size()));
    ApplyWidths();
    return true;
}

// A stretching pane passes -1, which wx reads as a share of the space left over; a text 50 wide
// gives 58. m_widths keeps the 50, so GetPaneWidth and SetPaneWidth work without the extra 8.
void XStatusBar::ApplyWidths() {
    std::vector<int> widths;
    // Room for the frame and a gap, as the framework gives each pane.
    for (size_t i = 0; i < m_widths.size(); i++) widths.push_back(m_styles[i] & kPaneStretch ? -1 : m_widths[i] + 8);
    SetStatusWidths(static_cast<int>(widths.size()), widths.data());
}

XPaneInfo &XStatusBar::GetPane(int index) {
    if (index < 0 || index >= GetPaneCount()) throw std::out_of_range("status bar pane");
    return *m_panes[static_cast<size_t>(index)];
}

int XStatusBar::GetPaneId(int index) const { return m_ids.at(static_cast<size_t>(index)); }

int XStatusBar::GetPaneWidth(int index) const { return m_widths.at(static_cast<size_t>(index)); }

unsigned XStatusBar::GetPaneStyle(int index) const { return m_styles.at(static_cast<size_t>(index)); }

unsigned XStatusBar::SetPaneStyle(int index, unsigned style) {
    const unsigned old = m_styles.at(static_cast<size_t>(index));
    m_styles[static_cast<size_t>(index)] = style;
    ApplyWidths();
    Refresh(false);
    return old;
}

int XStatusBar::SetPaneWidth(int index, int width) {
    const int old = m_widths.at(static_cast<size_t>(index));
    m_widths[static_cast<size_t>(index)] = width;
    ApplyWidths();
    Refresh(false);
    return old;
}

// The first save wins: another one before RestorePane changes nothing, so what comes back is the
// state before the first change.
void XStatusBar::SavePane(int index) {
    if (m_saved.count(index) == 0) m_saved.emplace(index, GetPane(index));
}

void XStatusBar::RestorePane(int index) {
    auto it = m_saved.find(index);
    if (it != m_saved.end()) {
        GetPane(index) = it->second;
        m_saved.erase(it);
    }
    Refresh(false);
}

// A pane with no text of its own for its present state shows the field text of the underlying
// status bar.
wxString XStatusBar::PaneText(const XPaneInfo &pane, int index) const {
    const wxString &own = m_styles[static_cast<size_t>(index)] & kPaneDisabled ? pane.m_disabledString
                                                                                : pane.m_enabledString;
    return own.empty() ? GetStatusText(index) : own;
}

void XStatusBar::DrawTextPane(wxDC &dc, XPaneInfo &pane, int index, wxRect rect) {
    const bool enabled = !(m_styles[static_cast<size_t>(index)] & kPaneDisabled);
    wxString text = PaneText(pane, index);
    if (text.empty()) return;
    dc.SetFont(pane.m_font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(enabled ? pane.m_enabledText : pane.m_disabledText);
    uint32_t format = pane.m_mode & kPaneFormatMask;
    // The scrolled rectangle grows to the left with its right edge fixed, so right-aligned text
    // would not move and centred text would move only half a pixel a step.
    if (pane.m_mode & kPaneScrollX) format &= ~(kPaneAlignCenter | kPaneAlignRight);
    const wxRect pane_rect = rect;
    if (!(pane.m_mode & kPaneRepeat)) {
        const wxSize size = dc.GetMultiLineTextExtent(text);
        if (pane.m_mode & kPaneScrollX) pane.ScrollStepX(size.x, -pane_rect.width, rect);
        if (pane.m_mode & kPaneScrollY) pane.ScrollStepY(size.y, -pane_rect.height, rect);
        dc.DrawLabel(text, rect, text_alignment(format));
        return;
    }
    // Copies side by side (and one under the other) with two blanks
    // between them, so that a moving text shows no wider gap.
    text += "  ";
    const wxSize size = dc.GetTextExtent(text);
    if (size.x <= 0 || size.y <= 0) return;
    // Offsets run from 1 to the copy's size. The full size looks the same as 0, so restarting at 1
    // keeps the motion even.
    if (pane.m_mode & kPaneScrollX) pane.ScrollStepX(size.x, 1, rect);
    if (pane.m_mode & kPaneScrollY) pane.ScrollStepY(size.y, 1, rect);
    const bool across = pane.m_mode & kPaneScrollX, down = pane.m_mode & kPaneScrollY;
    // One copy is drawn in any case, more only along a scrolled direction. A pane at x 10, 100
    // wide, with copies 40 wide and offset 15 draws at -5, 35 and 75 and stops at 115, past the
    // right edge at 109.
    for (int y = rect.y; y == rect.y || (down && y <= pane_rect.GetBottom()); y += size.y)
        for (int x = rect.x; x == rect.x || (across && x <= pane_rect.GetRight()); x += size.x)
            dc.DrawText(text, x, y);
}

void XStatusBar::DrawBitmapPane(wxDC &dc, XPaneInfo &pane, int index, wxRect rect) {
    const wxString name = PaneText(pane, index);
    if (name.empty()) return;
    // Images are named as the toolkit's art provider names them.
    const wxBitmap bitmap = wxArtProvider::GetBitmap(name, wxART_OTHER);
    if (!bitmap.IsOk()) return;
    const wxRect pane_rect = rect;
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const bool across = pane.m_mode & kPaneScrollX, down = pane.m_mode & kPaneScrollY;
    // Unlike text, an image that repeats without scrolling tiles the pane both ways; with
    // scrolling it repeats only along the scrolled directions.
    if (pane.m_mode & kPaneRepeat) {
        if (across) pane.ScrollStepX(w, 1, rect);
        if (down) pane.ScrollStepY(h, 1, rect);
        // A row, a column, or rows and columns covering the pane.
        const bool rows = down || !across, columns = across || !down;
        for (int y = rect.y; y == rect.y || (rows && y <= pane_rect.GetBottom()); y += h)
            for (int x = rect.x; x == rect.x || (columns && x <= pane_rect.GetRight()); x += w)
                dc.DrawBitmap(bitmap, x, y, true);
        return;
    }
    if (across || down) {
        if (across) pane.ScrollStepX(w, -pane_rect.width, rect);
        if (down) pane.ScrollStepY(h, -pane_rect.height, rect);
        dc.DrawBitmap(bitmap, rect.x, rect.y, true);
        return;
    }
    if (pane.m_mode & kPaneStretchBitmap) {
        wxImage image = bitmap.ConvertToImage();
        dc.DrawBitmap(wxBitmap(image.Scale(rect.width, rect.height)), rect.x, rect.y, true);
        return;
    }
    const uint32_t format = pane.m_mode & kPaneFormatMask;
    int x = rect.x, y = rect.y;
    // GetRight() is the last column inside, hence the + 1: in a pane at x 10, 100 wide, an image
    // 16 wide goes to 94 when aligned right and to 52 when centred.
    if (format & kPaneAlignRight) x = rect.GetRight() + 1 - w;
    else if (format & kPaneAlignCenter) x = rect.x + (rect.width - w) / 2;
    if (format & kPaneAlignBottom) y = rect.GetBottom() + 1 - h;
    else if (format & kPaneAlignVCenter) y = rect.y + (rect.height - h) / 2;
    dc.DrawBitmap(bitmap, x, y, true);
}

void XStatusBar::Render(wxDC &dc) {
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(system(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(wxRect(size));
    bool animated = false;
    for (int i = 0; i < GetPaneCount(); i++) {
        XPaneInfo &pane = *m_panes[static_cast<size_t>(i)];
        const unsigned style = m_styles[static_cast<size_t>(i)];
        wxRect item;
        if (!GetFieldRect(i, item)) continue;
        if (style & kPanePopout)
            frame_rect(dc, item, system(wxSYS_COLOUR_BTNHIGHLIGHT), system(wxSYS_COLOUR_BTNSHADOW));
        else if (!(style & kPaneNoBorders))
            frame_rect(dc, item, system(wxSYS_COLOUR_BTNSHADOW), system(wxSYS_COLOUR_BTNHIGHLIGHT));
        // Deflate shrinks item itself as well, so the gauge below is also placed inside the frame,
        // and the frame has to be drawn before this.
        const wxRect inner = item.Deflate(1);
        const bool enabled = !(style & kPaneDisabled);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(enabled ? pane.m_enabledBk : pane.m_disabledBk));
        dc.DrawRectangle(inner);
        {
            // Scrolled content can start outside the pane. The clip ends with this block, so it
            // does not cut the next pane's frame.
            wxDCClipper clip(dc, inner);
            switch (pane.Kind()) {
                case kPaneText:
                case kPaneText2: DrawTextPane(dc, pane, i, inner); break;
                case kPaneBitmap: DrawBitmapPane(dc, pane, i, inner); break;
                case kPaneChild:
                    if (wxWindow *child = pane.GetChild()) child->SetSize(item);
                    break;
                default: break;
            }
        }
        animated = animated || pane.IsAnimated();
    }
    // A running timer is left alone, since a new Start at each paint would put off its next tick.
    // One animated pane keeps it going; with none the bar stops repainting itself.
    if (animated) {
        if (!m_timer.IsRunning()) m_timer.Start(k_timer_ms);
    } else {
        m_timer.Stop();
    }
    // The size grip, unless the frame is maximised; a child frame is a tab
    // of the main window, always at its full size.
    auto *frame = dynamic_cast<wxTopLevelWindow *>(GetParent());
    if (frame != nullptr && dynamic_cast<wxMDIChildFrame *>(frame) == nullptr && !frame->IsMaximized()) {
        const wxPen light(system(wxSYS_COLOUR_BTNHIGHLIGHT)), dark(system(wxSYS_COLOUR_BTNSHADOW));
        // Diagonals across the corner in a pattern of four: 1 is light, 2 is skipped, 3 and 4 are
        // dark, and so on up to a light one at 17.
        for (int i = 1; i <= 17; i++) {
            if (i % 4 == 2) continue;
            dc.SetPen(i % 4 == 1 ? light : dark);
            dc.DrawLine(size.x - i, size.y, size.x, size.y - i);
        }
    }
}

void XStatusBar::OnPaint(wxPaintEvent &) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

// Mouse events do not climb to the parent by themselves, so it is sent a copy that names the bar
// as its source, with positions still in the bar's coordinates. Skip lets the bar's own handling
// go on whatever the parent did.
void XStatusBar::OnMouse(wxMouseEvent &event) {
    if (m_notify != nullptr) {
        wxMouseEvent copy(event);
        copy.SetEventObject(this);
        copy.SetId(GetId());
        m_notify->GetEventHandler()->ProcessEvent(copy);
    }
    event.Skip();
}
