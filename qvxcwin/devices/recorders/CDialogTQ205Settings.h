// "Start rejestracji": the form dialog over Tq205MissionForm. The TQ-205's
// and the TQ-226's (CDialogTQ226Settings) differ only in the control
// numbers and a few captions of Tq205MissionLayout.
#pragma once

#include <memory>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/devices/common/MissionTiming.h"

class Tq205MissionForm;

// The model's own control numbers of the fields that the form names by
// the TQ-205's; the channel rows and the option check boxes share theirs.
struct Tq205MissionLayout {
    int description, description_left;
    MissionTimingIds timing;
    int interval;
    int rollover[2];  // stop logging, overwrite the oldest data
    int switch_off;   // settings byte 0
    unsigned switch_off_text;
};

extern const Tq205MissionLayout k_tq205_mission_layout;

// The models' mission dialogs, modal over a form; true on OK.
bool RunTq205MissionDialog(Tq205MissionForm &form);
bool RunTq226MissionDialog(Tq205MissionForm &form);

class CDialogTQ205Settings : public CFormDialog {
public:
    enum { kDialog = 653, kStartDate = 2947, kStartTime = 2948, kStopDate = 2956, kStopTime = 2957 };

    // The form must outlive the dialog; it holds the members on OK.
    CDialogTQ205Settings(wxWindow *parent, Tq205MissionForm &form);

    // What OK does: the dialog closes only when every field passed.
    void OnOK();
    // The date and time pickers of a moment.
    void SetMoment(bool stop, int64_t time) { m_timing->SetMoment(stop, time); }
    int64_t GetMoment(bool stop) const { return m_timing->GetMoment(stop); }

protected:
    CDialogTQ205Settings(wxWindow *parent, Tq205MissionForm &form, const Tq205MissionLayout &layout);
    // The pickers' moments, then the form's checks and settings block.
    std::optional<FormError> Commit() override;

private:
    void Build();
    void ShowState();
    void ModeChanged();

    Tq205MissionForm &m_form;
    const Tq205MissionLayout &m_layout;
    std::unique_ptr<MissionTimingBox> m_timing;
};
