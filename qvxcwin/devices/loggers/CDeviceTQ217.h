// The TQ-217 logger: its command table and rules over its memory states
// (the family's three and its own two), and the commands that are its own
// (read-out, save, clock, name, mission start and stop, memory and name
// erasing).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/loggers/Tq217LogRestore.h"
#include "qvxcwin/devices/loggers/Tq217MissionForm.h"
#include "qvxcwin/devices/loggers/Tq217Status.h"

// The TQ-217's dialogs; tests put their own in their place.
struct Tq217Dialogs {
    // The name (CP1250) of a device of the serial number, in the capacity.
    std::function<bool(unsigned serial, int capacity, std::string &name)> name;
    // The measuring period in seconds.
    std::function<bool(unsigned serial, uint32_t &period_s)> measure_rate;
    // The emergency read-out's values.
    std::function<bool(const wxString &device_name, Tq217RestoreValues &values)> restore;
    // The mission start over its form.
    std::function<bool(Tq217MissionForm &form)> mission;
};

class CDeviceTQ217 : public CDeviceModel {
public:
    enum Command : int32_t {
        kStatus = 1, kReadLog = 4, kSaveLog = 5, kName = 6, kSetClock = 7, kMeasureRate = 8,
        kStartMission = 9, kStopMission = 10, kEraseMemory = 11, kEraseName = 12, kRestoreLog = 13,
    };
    CDeviceTQ217(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model);

    std::optional<Tq217Status> CopyStatus() { return Tq217CopyStatus(*this); }
    int GetMemoryState();
    bool IsMissionActive();
    // The variant, 0 without communication.
    int32_t GetVariant();
    bool HasMeasureRate();

    bool ReadLog();
    bool RestoreLog();
    bool SaveLog();
    bool SynchronizeClock();
    bool WriteName();
    bool EraseName();
    bool StartMission();
    bool StopMission();
    bool EraseMemory();
    bool WriteMeasureRate();

    static void SetDialogs(const Tq217Dialogs *dialogs);

private:
    ReadoutMaker Readouts(const Tq217RestoreValues *restore = nullptr);
};

extern const DeviceModelInfo k_tq217_device;
