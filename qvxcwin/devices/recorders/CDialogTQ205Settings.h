// "Start rejestracji": the window over Tq205MissionForm. The TQ-205's and
// the TQ-226's (CDialogTQ226Settings) differ only in the control numbers
// and a few captions of Tq205MissionLayout.
#pragma once

#include <wx/dialog.h>

#include "qvxcwin/controls/FormBinder.h"

class Tq205MissionForm;
class CDatePicker;
class wxTimePickerCtrl;
class wxStaticText;

// The model's own control numbers of the fields that the form names by
// the TQ-205's; the channel rows and the option check boxes share theirs.
struct Tq205MissionLayout {
    int description, description_left;
    int start_modes[3];  // now, after a delay, at a set time
    int start_delay_label, start_delay, start_delay_unit;
    int start_date, start_time;
    int stop_modes[3];  // not set, after a duration, at a set time
    int duration_label, duration, duration_unit;
    int stop_date, stop_time;
    int interval;
    int rollover[2];  // stop logging, overwrite the oldest data
    int switch_off;   // settings byte 0
    const char *start_delay_text, *duration_text, *switch_off_text;
};

extern const Tq205MissionLayout k_tq205_mission_layout;

class CDialogTQ205Settings : public wxDialog {
public:
    enum { kDialog = 653, kStartDate = 2947, kStartTime = 2948, kStopDate = 2956, kStopTime = 2957 };

    // The form must outlive the dialog; it holds the members on OK.
    CDialogTQ205Settings(wxWindow *parent, Tq205MissionForm &form);

    // What OK does: the dialog closes only when every field passed.
    void OnOK();
    // The date and time pickers of a moment.
    void SetMoment(bool stop, int64_t time);
    int64_t GetMoment(bool stop) const;

protected:
    CDialogTQ205Settings(wxWindow *parent, Tq205MissionForm &form, const Tq205MissionLayout &layout);

private:
    void Build();
    void ShowState();
    void ModeChanged();

    Tq205MissionForm &m_form;
    const Tq205MissionLayout &m_layout;
    FormBinder m_binder;
    CDatePicker *m_dates[2] = {};
    wxTimePickerCtrl *m_times[2] = {};
};
