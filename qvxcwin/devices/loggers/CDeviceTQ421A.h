// The ZO-421V logger: its command table and rules over the logger family's
// memory states, and the commands that are its own (mission start and
// stop, the read-outs, the clock, the panel settings and alarm thresholds
// written as one setup record, memory and name erasing).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/records/tq421a_records.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/loggers/Tq421aStatus.h"

// What the mission-start dialog edits.
struct Tq421aMissionChoice {
    int interval = 1;         // minutes, 1-255 once accepted
    std::string description;  // CP1250, at most the capacity
    bool buzzer_on = false, keypad_off_locked = false, rollover = false, battery_saving = false,
         keypad_start = false, keypad_stop = false;
};

// The ZO-421V's value dialogs; tests put their own in their place.
struct Tq421aDialogs {
    std::function<bool(unsigned serial, int capacity, Tq421aMissionChoice &)> mission;
    // The options and device types of the setup; types_changed when the
    // user changed either type list.
    std::function<bool(const wxString &device_name, tq421a_alarms_t &setup, bool &types_changed)> settings;
    // The thresholds and switch alarms of the setup, by its device types.
    std::function<bool(tq421a_alarms_t &setup)> alarms;
    // The name (CP1250) of a device of the serial number.
    std::function<bool(unsigned serial, std::string &name)> name;
};

class CDeviceTQ421A : public CDeviceModel {
public:
    enum Command : int32_t {
        kStatus = 1, kAlarms = 2, kReadLog = 4, kSaveLog = 5, kName = 6, kSetClock = 7, kSettings = 8,
        kStartMission = 9, kStopMission = 10, kEraseMemory = 11, kEraseName = 12,
    };
    CDeviceTQ421A(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model);

    std::optional<Tq421aStatus> CopyStatus() { return Tq421aCopyStatus(*this); }
    int GetMemoryState();

    bool StartMission();
    bool StopMission();
    bool EraseMemory();
    bool SynchronizeClock();
    bool EraseName();
    bool ReadLog();
    bool SaveLog();
    bool WriteAlarms();
    bool WriteSettings();
    bool WriteName();

    // The dialogs in force (null: the program's own).
    static void SetDialogs(const Tq421aDialogs *dialogs);
    static constexpr int k_name_capacity = k_tq421a_ident_capacity;

private:
    ReadoutMaker Readouts();
    // The question when the memory is not empty, the dialog over the
    // setup, the erase while data are kept, the setup's write.
    bool WriteSetup(unsigned question, const std::function<bool(const Tq421aStatus &, tq421a_alarms_t &)> &dialog);
};

extern const DeviceModelInfo k_tq421a_device;
