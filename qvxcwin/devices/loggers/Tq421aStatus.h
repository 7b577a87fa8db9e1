// The ZO-421V's status record as its commands, read-out and window read
// it: named views of the record's fields over a copy of it.
#pragma once

#include <cstring>
#include <optional>
#include <string>

#include "common/records/tq421a_records.h"

class CDeviceModel;

// The option flags of the configuration, in their order there.
enum Tq421aOption : int {
    kTq421aRollover, kTq421aPrintNames, kTq421aBuzzerOn, kTq421aKeypadOffLocked, kTq421aSpareOption,
    kTq421aBatterySaving, kTq421aKeypadStart, kTq421aKeypadStop,
};

// The flags of the state frame.
enum Tq421aStateFlag : int {
    kTq421aRecording = 1, kTq421aMemoryEmpty = 2, kTq421aRtcWriteError = 3, kTq421aRtcReadError = 4,
    kTq421aRtcPowerError = 5, kTq421aEepromWriteError = 6, kTq421aEepromReadError = 7, kTq421aBatteryLow = 8,
    kTq421aCpuTestError = 9, kTq421aIicError = 10,
};

// The room of the identifier's texts: 256 characters between name and
// description.
constexpr int k_tq421a_ident_capacity = 256;

struct Tq421aStatus {
    tq421a_status_t r{};

    const tq421a_config_t &Config() const { return r.config; }
    unsigned Serial() const { return r.config.serial; }
    bool Option(Tq421aOption o) const { return r.config.flags[o] != 0; }
    bool State(Tq421aStateFlag f) const { return r.config.state[f] != 0; }
    bool Recording() const { return State(kTq421aRecording); }
    bool MemoryEmpty() const { return State(kTq421aMemoryEmpty); }
    // 3 recording; else 1 with an empty memory; else 2.
    int MemoryState() const;
    bool MemoryInUse() const { return Recording() || !MemoryEmpty(); }
    std::string Name() const { return std::string(r.ident.name, strnlen(r.ident.name, sizeof r.ident.name)); }
    std::string Description() const {
        return std::string(r.ident.description, strnlen(r.ident.description, sizeof r.ident.description));
    }
    // What the mission dialog leaves for a description: all of it without
    // a name, else what the name leaves of 255.
    int DescriptionCapacity() const;
    // The setup record as the device holds it.
    tq421a_alarms_t Setup() const;
};

std::optional<Tq421aStatus> Tq421aCopyStatus(CDeviceModel &device);
