#include "qvxcwin/devices/recorders/CDialogTQ226Settings.h"

#include "qvxcwin/devices/recorders/Tq205MissionForm.h"

using D = CDialogTQ226Settings;

const Tq205MissionLayout k_tq226_mission_layout = {
    D::kDescription, D::kDescriptionLeft,
    {D::kStartNow, D::kStartDelayed, D::kStartAtTime}, 2813, D::kStartDelay, 2817,
    D::kStartDate, D::kStartTime,
    {D::kStopNone, D::kStopAfter, D::kStopAtTime}, 2819, D::kDuration, 2820,
    D::kStopDate, D::kStopTime,
    D::kInterval, {D::kStopWhenFull, D::kOverwrite}, D::kDisplayOff,
    "opóźnienie rozpoczęcia rejestracji:", "czas trwania rejestracji:", "Wyłączanie LCD po 10 minutach",
};

CDialogTQ226Settings::CDialogTQ226Settings(wxWindow *parent, Tq205MissionForm &form)
    : CDialogTQ205Settings(parent, form, k_tq226_mission_layout) {}

bool RunTq226MissionDialog(Tq205MissionForm &form) {
    CDialogTQ226Settings dialog(nullptr, form);
    return dialog.ShowModal() == wxID_OK;
}
