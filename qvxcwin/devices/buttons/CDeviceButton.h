// The one device class of the four button loggers, over each model's
// ButtonModel: the mission state, the name, the clock, stopping the
// mission, clearing the memory, the read-outs and saving them.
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
