// "Start rejestracji" of the TQ-226: the mission dialog over the shared
// form (with the TQ-226's rules), under the TQ-226's control numbers.
#pragma once

#include "qvxcwin/devices/recorders/CDialogTQ205Settings.h"

extern const Tq205MissionLayout k_tq226_mission_layout;

class CDialogTQ226Settings : public CDialogTQ205Settings {
public:
    enum {
        kDialog = 636,
        kDescription = 2791,
        kDescriptionLeft = 2792,
        kStartNow = 2796,
        kStartDelayed = 2798,
        kStartAtTime = 2797,
        kStartDelay = 2814,
        kStartDate = 2815,
        kStartTime = 2816,
        kStopNone = 2799,
        kStopAfter = 2800,
        kStopAtTime = 2801,
        kDuration = 2821,
        kStopDate = 2822,
        kStopTime = 2823,
        kInterval = 2810,
        kStopWhenFull = 2802,
        kOverwrite = 2803,
        kDisplayOff = 2908,
    };

    // The form (over k_tq226_model) must outlive the dialog.
    CDialogTQ226Settings(wxWindow *parent, Tq205MissionForm &form);
};
