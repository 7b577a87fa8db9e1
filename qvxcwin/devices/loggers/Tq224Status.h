// The TQ-224's status record as its windows and commands read it, and what
// its status and information windows show of it: plain functions over a
// copy of the record, which the tests call without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/records/tq224_records.h"
#include "qvxcwin/devices/framework/CViewDeviceForm.h"

class CDeviceGeneric;

// Named views of the record's fields.
struct Tq224Status {
    tq224_status_t r{};

    const tq224_config_t &Config() const { return r.body.config; }
    unsigned Serial() const { return r.body.serial; }
    bool MemoryEmpty() const { return Config().state_948[0] != 0; }
    bool Recording() const { return Config().state_948[1] != 0; }
    bool MissionPending() const { return Config().state_948[2] != 0; }
    bool BuzzerSuppressed() const { return Config().state_948[5] != 0; }
    bool HasHumidity() const { return r.body.flags_847[0] != 0; }
    bool HasRadio() const { return r.body.flags_847[2] != 0; }
    bool ExternalPower() const { return Config().flags_936[0] != 0; }
    bool BatteryPower() const { return Config().flags_936[1] != 0; }
    bool Charging() const { return Config().flags_936[2] != 0; }
    bool NoBattery() const { return Config().flags_936[3] != 0; }
    bool BatteryTemperatureError() const { return Config().flags_951[0] != 0; }
    bool ClockError() const { return Config().flags_951[1] != 0; }
    bool Flash0Error() const { return Config().flags_951[2] != 0; }
    bool Flash1Error() const { return Config().flags_951[3] != 0; }
    bool BuzzerActive() const { return Config().flags_951[4] != 0; }
    bool EepromError() const { return Config().flag_952 != 0; }
    bool TemperatureError(int c) const { return Config().flags_950[c] != 0; }
    bool InputState(int c) const { return Config().flags_930[c] != 0; }
    bool InputAlarm(int c) const { return Config().flags_954[4 + c] != 0; }
    // 3 recording; 2 data kept or a mission pending; 1 empty.
    int MemoryState() const;
    // Recording, or a mission pending.
    bool MissionActive() const { return Recording() || MissionPending(); }
    // "major.minor.build".
    wxString VersionText() const;
    std::string Name() const { return std::string(r.ident.text, strnlen(r.ident.text, sizeof r.ident.text)); }
    // The settings record as the device holds it.
    tq224_settings_t Settings() const;
};

std::optional<Tq224Status> Tq224CopyStatus(CDeviceGeneric &device);

// Controls of the status window.
enum Tq224StatusControl : int {
    kTq224Serial = 2079, kTq224Version = 2080, kTq224Name = 2081,
    kTq224T1Value = 2083,  // value, lower, upper of T1; T2 from 2086, ...
    kTq224Battery = 2107, kTq224State = 2108, kTq224Clock = 2109,
    kTq224Fill = 2110, kTq224FullMode = 2111, kTq224Interval = 2112,
    kTq224GroupDevice = 2113, kTq224GroupStatus = 2114, kTq224GroupChannels = 2115, kTq224GroupMission = 2116,
    kTq224FillLabel = 2117, kTq224FullLabel = 2118, kTq224IntervalLabel = 2119, kTq224FillUnit = 2120,
    kTq224IntervalUnit = 2121,
    kTq224In1Caption = 2123, kTq224T1Caption = 2131,
    kTq224In1Alarm = 2140, kTq224In1State = 2148,
};
// The name's line length in characters.
constexpr int k_tq224_name_line = 36;

// The status window's cells: usable means communicating with a compatible
// version.
std::vector<FormCell> Tq224StatusCells(const Tq224Status &s, bool usable);
// The information window's cells (displays 2095 to 2103).
std::vector<FormCell> Tq224InfoCells(const Tq224Status &s, bool usable);

extern const FormWindow k_tq224_status_window;
extern const FormWindow k_tq224_info_window;
