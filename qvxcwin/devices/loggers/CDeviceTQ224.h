// The TQ-224 logger: its command table and rules over the logger family's
// memory states, and the commands that are its own (mission start and
// stop, the read-outs, the clock, memory and name erasing, its windows).
#pragma once

#include <functional>
#include <optional>

#include "qvxcwin/app/CDeviceModel.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/loggers/Tq224Status.h"

struct tq224_mission_start_t;

class CDeviceTQ224 : public CDeviceModel {
public:
    enum Command : int32_t {
        kStatus = 1, kInfo = 2, kAlarms = 3, kReadLog = 4, kSaveLog = 5, kName = 6, kSetClock = 7,
        kSettings = 8, kStartMission = 9, kStopMission = 10, kEraseMemory = 11, kEraseName = 12,
        kDescriptions = 13,
    };
    CDeviceTQ224(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model);

    std::optional<Tq224Status> CopyStatus() { return Tq224CopyStatus(*this); }
    int GetMemoryState();
    bool IsMissionActive();

    bool OpenInfo();
    bool StartMission();
    bool StopMission();
    bool EraseMemory();
    bool SynchronizeClock();
    bool EraseName();
    bool ReadLog();
    bool SaveLog();

    // The mission dialog (tests put their own in its place).
    using MissionDialog = std::function<bool(const wxString &device_name, tq224_mission_start_t &mission)>;
    static void SetMissionDialog(MissionDialog dialog);

private:
    // The read-outs of the live status.
    ReadoutMaker Readouts();
};

extern const DeviceModelInfo k_tq224_device;
