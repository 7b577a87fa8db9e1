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

// The TQ-224 status and information windows' controls.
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
    // The information window's displays, in the order of the record's values.
    kTq224InfoMainVoltage = 2095, kTq224InfoBatteryVoltage = 2096, kTq224InfoCpuVoltage = 2097,
    kTq224InfoBatteryTemperature = 2098, kTq224InfoInsideTemperature = 2099, kTq224InfoPrinterTemperature = 2100,
    kTq224InfoBatteryTest = 2101, kTq224InfoHumidity = 2102, kTq224InfoRadioLevel = 2103,
};

// The TQ-224 windows' texts.
enum Tq224WindowText : unsigned {
    kTq224NoBattery = 5063, kTq224Charging = 5065, kTq224ExternalPower = 5066, kTq224BatteryPower = 5067,
    kTq224BatteryOk = 5075,       // "ok"
    kTq224MeasureError = 1620,    // "BŁ.POM."
    kTq224NameTextTip = 1655,     // "Nazwa: %s"
    kTq224InputCaption = 1664,    // "Wejście %d"
    kTq224TemperatureCaption = 1665,  // "Temperatura %d"
    kTq224StatusCaption = 5169,   // "%s - status rejestratora"
    kTq224InfoCaption = 5172,     // "%s - informacje dodatkowe"
    kTq224Incompatible = 1619,    // "Wersja tego rejestratora TQ-224 nie jest poprawna ..."
    // Tooltips of the displays, each with its alarm one after it where it has one.
    kTq224ValueTip = 1504, kTq224ValueAlarmTip = 1505, kTq224LowerTip = 1506, kTq224LowerAlarmTip = 1507,
    kTq224NameTip = 1606, kTq224SerialTip = 1607, kTq224VersionTip = 1608, kTq224BatteryTip = 1609,
    kTq224StateTip = 1610, kTq224ClockTip = 1611, kTq224ClockAlarmTip = 1612, kTq224UpperTip = 1613,
    kTq224UpperAlarmTip = 1614, kTq224FullModeTip = 1616, kTq224IntervalTip = 1617, kTq224FillTip = 1618,
    kTq224InputAlarmTip = 1666, kTq224InputAlarmOnTip = 1667,
};
// The name's line length in characters.
constexpr int k_tq224_name_line = 36;

// The status window's cells: usable means communicating with a compatible
// version.
std::vector<FormCell> Tq224StatusCells(const Tq224Status &s, bool usable);
// The information window's cells.
std::vector<FormCell> Tq224InfoCells(const Tq224Status &s, bool usable);

extern const FormWindow k_tq224_status_window;
extern const FormWindow k_tq224_info_window;
