// A static text with its own text and background colours that can blink
// the text, the background or both, in step with the wall clock: phase 0
// in the first tenth of every second, phase 1 from its middle on. It can
// tell a window whenever blinking enters phase 1.
#pragma once

#include <wx/colour.h>
#include <wx/timer.h>
#include <wx/window.h>

// Posted to the notify window: id = the control's id, Int = the message.
wxDECLARE_EVENT(EVT_COLOR_STATIC_BLINK, wxCommandEvent);

// Timer period of a blink speed: 400, 200 and 100 ms for 0, 1 and 2; any
// other speed is the period itself.
int BlinkPeriodMs(int speed);
// The phase a tick at this millisecond of the second sets: 0 in 0..99, 1
// in 500..599, -1 (no change) otherwise.
int BlinkPhaseAt(int millisecond);

class CColorStaticST : public wxWindow {
public:
    CColorStaticST(wxWindow *parent, wxWindowID id, const wxString &label,
                   const wxPoint &pos = wxDefaultPosition, const wxSize &size = wxDefaultSize,
                   long style = wxALIGN_LEFT);
    ~CColorStaticST() override;

    // wxNullColour brings the system colour back.
    void SetTextColor(const wxColour &c);
    void SetBkColor(const wxColour &c);
    wxColour GetBkColor() const { return m_background; }
    void SetTextBlinkColors(const wxColour &phase0, const wxColour &phase1);
    void SetBkBlinkColors(const wxColour &phase0, const wxColour &phase1);
    void SetTextBlink(bool on, int speed);
    void SetBkBlink(bool on, int speed);
    void SetNotify(wxEvtHandler *window, int message = 1024);

    static wxString GetVersionC() { return "1.0"; }
    static int GetVersionI() { return 10; }

    // The colours the control shows now.
    wxColour CurrentTextColour() const;
    wxColour CurrentBackgroundColour() const;
    bool IsTimerRunning() const { return m_timer.IsRunning(); }
    int TimerPeriod() const { return m_timer.IsRunning() ? m_timer.GetInterval() : 0; }

    // One blink tick (the timer's, or a test's).
    void Tick();

    void SetLabel(const wxString &label) override;

private:
    void Blink(bool text, bool on, int speed);
    void OnPaint(wxPaintEvent &event);

    wxTimer m_timer;
    long m_align;
    wxColour m_text;
    wxColour m_text_blink[2];
    bool m_text_blinking = false;
    int m_text_phase = 0;
    wxColour m_background;
    wxColour m_bk_blink[2];
    bool m_bk_blinking = false;
    int m_bk_phase = 0;
    wxEvtHandler *m_notify = nullptr;
    int m_message = 1024;
};
