// The TQ-224 logger: its command table and rules over the logger family's
// memory states, and the commands that are its own (mission start and
// stop, the read-outs, the clock, memory and name erasing, its windows).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "common/records/tq224_records.h"
#include "qvxcwin/devices/loggers/Tq224Status.h"

struct tq224_mission_start_t;
struct tq224_alarms_t;
struct tq224_desc_t;
struct tq224_settings_t;

// The TQ-224's value dialogs; tests put their own in their place.
struct Tq224Dialogs {
    std::function<bool(const wxString &device_name, tq224_mission_start_t &)> mission;
    std::function<bool(unsigned serial, tq224_alarms_t &)> alarms;
    std::function<bool(const wxString &device_name, tq224_desc_t &)> descriptions;
    std::function<bool(const wxString &device_name, tq224_settings_t &)> settings;
    // The name (CP1250) of a device of the serial number.
    std::function<bool(unsigned serial, std::string &name)> name;
};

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
    bool WriteAlarms();
    bool WriteDescriptions();
    bool WriteSettings();
    bool WriteName();

    // The dialogs in force (null: the program's own).
    static void SetDialogs(const Tq224Dialogs *dialogs);
    // The name dialog's capacity: the identifier's 256 less 2.
    static constexpr int k_name_capacity = TQ224_TEXT_MAX - 2;

private:
    // The read-outs of the live status.
    ReadoutMaker Readouts();
    // A write that loses a kept registration: the question, the dialog, the
    // erase, the write.
    bool WriteLosingData(unsigned question, const std::function<bool(const Tq224Status &)> &dialog,
                         const RequestArgs &write);
};

extern const DeviceModelInfo k_tq224_device;
