/*
 * Gives the shared TQ-205 mission dialog the TQ-226's control numbers and captions through a
 * layout table, and runs it modally over the caller's form.
 */
#include "qvxcwin/devices/recorders/CDialogTQ226Settings.h"

#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/res/ProgramStrings.h"

using D = CDialogTQ226Settings;

// The mode arrays are ordered by meaning (now, delayed, at a time), not by number: the start modes
// are 2796, 2798, 2797. The base dialog keeps a reference to this table, so it must outlast every
// dialog built on it.
const Tq205MissionLayout k_tq226_mission_layout = {
    .description = D::kDescription,
    .description_left = D::kDescriptionLeft,
    .timing = {.start_modes = {D::kStartNow, D::kStartDelayed, D::kStartAtTime},
               .start_delay_label = 2813,
               .start_delay = D::kStartDelay,
               .start_delay_unit = 2817,
               .start_date = D::kStartDate,
               .start_time = D::kStartTime,
               .stop_modes = {D::kStopNone, D::kStopAfter, D::kStopAtTime},
               .duration_label = 2819,
               .duration = D::kDuration,
               .duration_unit = 2820,
               .stop_date = D::kStopDate,
               .stop_time = D::kStopTime,
               .start_delay_text = k_string_start_delay,
               .duration_text = k_string_mission_duration},
    .interval = D::kInterval,
    .rollover = {D::kStopWhenFull, D::kOverwrite},
    .switch_off = D::kDisplayOff,
    .switch_off_text = k_string_display_off,
};

CDialogTQ226Settings::CDialogTQ226Settings(wxWindow *parent, Tq205MissionForm &form)
    : CDialogTQ205Settings(parent, form, k_tq226_mission_layout) {}

bool RunTq226MissionDialog(Tq205MissionForm &form) {
    CDialogTQ226Settings dialog(nullptr, form);
    // True only for OK; the values are then in the caller's form.
    return dialog.ShowModal() == wxID_OK;
}
