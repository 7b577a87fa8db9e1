// "Start rejestracji": the window over Tq205MissionForm (the TQ-205's and,
// with its model's data, the TQ-226's mission dialog).
#pragma once

#include <wx/dialog.h>

#include "qvxcwin/controls/FormBinder.h"

class Tq205MissionForm;
class wxDatePickerCtrl;
class wxTimePickerCtrl;
class wxStaticText;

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

private:
    void Build();
    void ShowState();
    void ModeChanged();

    Tq205MissionForm &m_form;
    FormBinder m_binder;
    wxDatePickerCtrl *m_dates[2] = {};
    wxTimePickerCtrl *m_times[2] = {};
};
