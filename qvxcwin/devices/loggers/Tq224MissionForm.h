// The TQ-224's mission start: the form over its 4-byte mission record
// (interval, memory overwrite, buzzer, start synchronisation), the
// remembered choices in the client configuration, and its dialog.
#pragma once

#include "common/records/tq224_records.h"
#include "qvxcwin/controls/FormBinder.h"

class CConfigTree;

class Tq224MissionForm : public FormModel {
public:
    // Fields and controls.
    enum Field : int {
        kInterval = 2153,
        kOverwrite = 1991,  // 0 off (1991), 1 on (1992)
        kBuzzer = 1995,     // 0 on (1995), 1 off (1996)
        kSync = 2196,       // 0 on (2196), 1 off (2197)
    };
    explicit Tq224MissionForm(const tq224_mission_start_t &mission);
    // The fields into the record.
    std::optional<FormError> Commit() override;

    tq224_mission_start_t m_mission{};
};

// The remembered choices of section "TQ-224", each as one byte.
tq224_mission_start_t Tq224LoadMission(const CConfigTree &config);
void Tq224StoreMission(CConfigTree &config, const tq224_mission_start_t &mission);

class CDialogTQ224MissionStart : public CFormDialog {
public:
    CDialogTQ224MissionStart(wxWindow *parent, const wxString &device_name, Tq224MissionForm &form);
};

// Runs the dialog over the record; true with the record filled on OK.
bool Tq224RunMissionDialog(const wxString &device_name, tq224_mission_start_t &mission);
