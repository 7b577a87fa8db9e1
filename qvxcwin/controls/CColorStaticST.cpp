/*
 * Shows a text label whose text and background can each blink between two colours. The setters
 * store colours and switches, and one shared timer calls Tick. Tick takes the phase from the wall
 * clock and not from a count of ticks, so labels blink in step with each other. OnPaint then draws
 * with whichever colours the current phase selects.
 */
#include "qvxcwin/controls/CColorStaticST.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "qvxcwin/controls/Clock.h"

wxDEFINE_EVENT(EVT_COLOR_STATIC_BLINK, wxCommandEvent);

namespace {

// An invalid colour, such as wxNullColour, selects the system colour, which is how a caller
// returns to the default.
wxColour or_system(const wxColour &c, wxSystemColour system) {
    return c.IsOk() ? c : wxSystemSettings::GetColour(system);
}

}  // namespace

// Speeds 0 to 2 are presets; any other number is taken as the period in milliseconds, so 250 means
// 250 ms.
int BlinkPeriodMs(int speed) {
    switch (speed) {
    case 0: return 400;
    case 1: return 200;
    case 2: return 100;
    default: return speed;
    }
}

// Only the first 100 ms of each half second decide a phase: 40 gives 0, 540 gives 1, and 250 gives
// -1, which tells Tick to leave everything as it is.
int BlinkPhaseAt(int millisecond) {
    if (millisecond >= 0 && millisecond <= 99) return 0;
    if (millisecond >= 500 && millisecond <= 599) return 1;
    return -1;
}

CColorStaticST::CColorStaticST(wxWindow *parent, wxWindowID id, const wxString &label,
                               const wxPoint &pos, const wxSize &size, long style)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE),
      m_timer(this, 1),
      m_align(style & (wxALIGN_LEFT | wxALIGN_CENTER_HORIZONTAL | wxALIGN_RIGHT)),
      m_text(or_system(wxNullColour, wxSYS_COLOUR_BTNTEXT)),
      m_text_blink{m_text, m_text},
      m_background(or_system(wxNullColour, wxSYS_COLOUR_BTNFACE)),
      m_bk_blink{m_background, m_background} {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxWindow::SetLabel(label);
    if (size == wxDefaultSize) SetInitialSize(GetTextExtent(label) + wxSize(4, 4));
    Bind(wxEVT_PAINT, &CColorStaticST::OnPaint, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent &) { Tick(); });
}

CColorStaticST::~CColorStaticST() { m_timer.Stop(); }

void CColorStaticST::SetLabel(const wxString &label) {
    // An unchanged text causes no repaint, so callers may set it as often as they like.
    if (label == GetLabel()) return;
    wxWindow::SetLabel(label);
    Refresh();
}

void CColorStaticST::SetTextColor(const wxColour &c) {
    m_text = or_system(c, wxSYS_COLOUR_BTNTEXT);
    Refresh();
}

void CColorStaticST::SetBkColor(const wxColour &c) {
    m_background = or_system(c, wxSYS_COLOUR_BTNFACE);
    Refresh();
}

void CColorStaticST::SetTextBlinkColors(const wxColour &phase0, const wxColour &phase1) {
    m_text_blink[0] = phase0;
    m_text_blink[1] = phase1;
}

void CColorStaticST::SetBkBlinkColors(const wxColour &phase0, const wxColour &phase1) {
    m_bk_blink[0] = phase0;
    m_bk_blink[1] = phase1;
    Refresh();
}

void CColorStaticST::SetTextBlink(bool on, int speed) { Blink(true, on, speed); }

void CColorStaticST::SetBkBlink(bool on, int speed) { Blink(false, on, speed); }

// The two kinds share one timer: switching either off stops the ticks for
// both until a switch turns one on again.
void CColorStaticST::Blink(bool text, bool on, int speed) {
    m_timer.Stop();
    if (text) {
        m_text_blinking = on;
        // Each switch starts again from the first colour until a tick sets the phase.
        m_text_phase = 0;
    } else {
        m_bk_blinking = on;
        m_bk_phase = 0;
    }
    if (on) {
        int period = BlinkPeriodMs(speed);
        // A period of zero or less never reaches the timer.
        if (period > 0) m_timer.Start(period);
    }
    Refresh();
}

void CColorStaticST::SetNotify(wxEvtHandler *window, int message) {
    // The handler is borrowed, not owned: it must outlive this control or be replaced, and null
    // turns the notices off.
    m_notify = window;
    m_message = message;
}

void CColorStaticST::Tick() {
    int phase = BlinkPhaseAt(static_cast<int>(GetClock().WallMs() % 1000));
    if (phase < 0) return;
    if (m_text_blinking) m_text_phase = phase;
    if (m_bk_blinking) m_bk_phase = phase;
    if (!m_text_blinking && !m_bk_blinking) return;
    Refresh();
    if (m_notify != nullptr && phase == 1) {
        auto *event = new wxCommandEvent(EVT_COLOR_STATIC_BLINK, GetId());
        event->SetInt(m_message);
        event->SetEventObject(this);
        // The event is queued and handled later, outside the tick. wxQueueEvent takes ownership,
        // so it must be on the heap and is not deleted here.
        wxQueueEvent(m_notify, event);
    }
}

wxColour CColorStaticST::CurrentTextColour() const {
    return m_text_blinking ? m_text_blink[m_text_phase] : m_text;
}

wxColour CColorStaticST::CurrentBackgroundColour() const {
    return m_bk_blinking ? m_bk_blink[m_bk_phase] : m_background;
}

void CColorStaticST::OnPaint(wxPaintEvent &) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(CurrentBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(CurrentTextColour());
    // Keeps the text from painting its own box over the background just cleared.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(GetLabel(), wxRect(wxPoint(0, 0), GetClientSize()),
                 static_cast<int>(m_align) | wxALIGN_CENTER_VERTICAL);
}
