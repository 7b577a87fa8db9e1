// The TQ-414 logger: its command table and rules over the logger family's
// memory states, and the commands that are its own (mission start and
// stop, the read-outs, thresholds, name, clock, memory and name erasing).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/records/tq414_records.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/loggers/Tq414Status.h"

// The TQ-414's dialogs; tests put their own in their place.
struct Tq414Dialogs {
    std::function<bool(unsigned serial, tq414_alarms_t &)> alarms;
    // The name (CP1250) of a device of the serial number.
    std::function<bool(unsigned serial, std::string &name)> name;
};

class CDeviceTQ414 : public CDeviceModel {
public:
    enum Command : int32_t {
        kStatus = 1, kAlarms = 3, kReadLog = 4, kSaveLog = 5, kName = 6, kSetClock = 7,
        kStartMission = 9, kStopMission = 10, kEraseMemory = 11, kEraseName = 12,
    };
    CDeviceTQ414(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model);

    std::optional<Tq414Status> CopyStatus() { return Tq414CopyStatus(*this); }
    int GetMemoryState();
    bool IsMissionActive();

    bool StartMission();
    bool StopMission();
    bool EraseMemory();
    bool SynchronizeClock();
    bool EraseName();
    bool ReadLog();
    bool SaveLog();
    bool WriteAlarms();
    bool WriteName();

    // The dialogs in force (null: the program's own).
    static void SetDialogs(const Tq414Dialogs *dialogs);
    // The name dialog's capacity: the identifier's 256 less 2.
    static constexpr int k_name_capacity = 256 - 2;

private:
    // The read-outs of the live status.
    ReadoutMaker Readouts();
};

extern const DeviceModelInfo k_tq414_device;
