// A time-of-day picker that shows and takes "HH:MM", for the moments a
// device is given to the minute (the toolkit's picker always shows
// seconds). Up and down (keys or the arrows beside it) step a minute; a
// typed time counts once Return is pressed or the field is left, and one
// that does not read goes back to the time shown before. A change sends
// wxEVT_TIME_CHANGED with the new time.
#pragma once

#include <wx/datetime.h>
#include <wx/panel.h>

class wxSpinButton;
class wxTextCtrl;

class CTimeMinutesCtrl : public wxPanel {
public:
    CTimeMinutesCtrl(wxWindow *parent, wxWindowID id);

    // Today's date with the hour and minute shown (the typed ones when
    // they read).
    wxDateTime GetValue() const;
    // Shows the hour and minute of the time; sends no event.
    void SetValue(const wxDateTime &time);
    wxTextCtrl *GetText() const { return m_text; }

    // "H:MM" or "HH:MM" within a day, as minutes since midnight; -1 when
    // the text is anything else.
    static int ParseMinutes(const wxString &text);

private:
    void ShowMinutes(int minutes);
    void Commit();
    void Step(int delta);

    wxTextCtrl *m_text = nullptr;
    wxSpinButton *m_spin = nullptr;
    int m_minutes = 0;
};
