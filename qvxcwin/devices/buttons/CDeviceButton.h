// The one device class of the four button loggers, over each model's
// ButtonModel: the mission state, the name, the clock, stopping the
// mission, clearing the memory, the read-outs and saving them.
//
// The ZI-211 and the Kapsel DS1921, DS1922 and DS1923 are one class,
// CDeviceButton (CDeviceButton.cpp), over one ButtonModel per model
// (ButtonModels.cpp: command table, rules, messages, requests, read-out
// names, and the decoder that reads the model's status record into the shared
// ButtonStatus).
//
// - Read-outs (ButtonReadout.cpp): one ButtonReadout for the three parts (the
//   device's alarm lists from the status alone, the histogram, the history);
//   the history goes through ReadoutChannel with inclusive bounds and 0x7FFF
//   as the sample without a value, high resolution compared with the
//   thresholds times ten, the lines in their own descriptor. "Zapis danych do
//   pliku" is SaveLogPartsToFile with the parts the user ticks.
// - Windows (ButtonView.cpp): a FormWindow per model from one layout function
//   over the model's control numbers; ButtonViewCells works every cell out of
//   a ButtonStatus.
// - Dialogs: the name (ButtonNameDialog.cpp) and the mission start
//   (ButtonMission.cpp, one form over the shared MissionTiming with the
//   model's own delay bounds and no end group).
#pragma once

#include <optional>
#include <string>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/buttons/ButtonReadout.h"
#include "qvxcwin/devices/buttons/ButtonStatus.h"

class CDeviceButton : public CDeviceModel {
public:
    // Offsets from the model's command base.
    enum Command {
        kStatus = 1,
        kReadAlarms = 2,
        kReadHistogram = 3,
        kReadLog = 4,
        kSaveAs = 5,
        kSetName = 6,
        kSetClock = 7,
        kStartMission = 9,
        kStopMission = 10,
        kClearMemory = 11,
        kClearName = 12,
    };

    CDeviceButton(qvxc_device_t *context, CSite *site, const ButtonModel &model);

    const ButtonModel &Button() const { return m_button; }
    // The live status in the shared shape, copied under the device lock.
    std::optional<ButtonStatus> CopyStatus();
    int GetMissionState();
    bool IsMissionActive();

    bool StartMission();
    bool SetName();
    bool ClearName();
    bool SynchronizeClock();
    bool StopMission();
    bool ClearMemory();
    bool ReadAlarms() { return ReadPart(ButtonReadout::Part::kAlarms); }
    bool ReadHistogram() { return ReadPart(ButtonReadout::Part::kHistogram); }
    bool ReadLog() { return ReadPart(ButtonReadout::Part::kHistory); }
    bool SaveAs();
    // A read-out into a log document, opened by the application's opener
    // unless one is given.
    bool ReadPart(ButtonReadout::Part part, LogDataOpener *opener = nullptr);

    // The name record of the model with the two texts (CP1250, each cut
    // to its field) by request 101.
    bool SendName(const std::string &name, const std::string &description);

private:
    ReadoutMaker Maker(ButtonReadout::Part part);

    const ButtonModel &m_button;
};

// The factory's maker of a model.
template <const ButtonModel &Model>
CDeviceGeneric *MakeButton(qvxc_device_t *context, CSite *site) {
    return new CDeviceButton(context, site, Model);
}
