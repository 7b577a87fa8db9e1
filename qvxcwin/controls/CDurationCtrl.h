// A duration of hours, minutes and seconds ("gg:mm:ss") typed in three
// spin fields, for the intervals a time-of-day picker would show as a
// clock time; the value is whole seconds.
#pragma once

#include <wx/panel.h>

class wxSpinCtrl;

class CDurationCtrl : public wxPanel {
public:
    // Hours run 0..max_hours; minutes and seconds 0..59.
    CDurationCtrl(wxWindow *parent, wxWindowID id, int max_hours = 23);

    // Seconds beyond the hours shown are taken modulo a day of max_hours.
    void SetSeconds(long seconds);
    long GetSeconds() const;

    wxSpinCtrl *Hours() const { return m_hours; }
    wxSpinCtrl *Minutes() const { return m_minutes; }
    wxSpinCtrl *Seconds() const { return m_seconds; }

private:
    wxSpinCtrl *m_hours;
    wxSpinCtrl *m_minutes;
    wxSpinCtrl *m_seconds;
};
