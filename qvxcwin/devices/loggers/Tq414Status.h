// The TQ-414's status record as its commands and window read it, and what
// its device window shows of it: plain functions over a copy of the
// record, which the tests call without a display.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/records/tq414_records.h"
#include "qvxcwin/devices/framework/CViewDeviceForm.h"

class CDeviceGeneric;

// Named views of the record's fields.
struct Tq414Status {
    tq414_status_t r{};

    const tq414_config_t &Config() const { return r.body.config; }
    unsigned Serial() const { return r.body.serial; }
    int16_t Humidity() const { return Config().measured[0]; }
    int16_t Temperature() const { return Config().measured[1]; }
    bool HumidityError() const { return Config().flags_910[0] != 0; }
    bool TemperatureError() const { return Config().flags_910[1] != 0; }
    bool RecordError() const { return Config().flags_910[3] != 0; }
    bool NoData() const { return Config().flags_910[4] != 0; }
    bool ClockError() const { return Config().flags_910[5] != 0; }
    bool DehumidifierOn() const { return Config().flag_911 != 0; }
    bool MemoryEmpty() const { return Config().state_948[0] != 0; }
    bool Recording() const { return Config().state_948[1] != 0; }
    bool MissionPending() const { return Config().state_948[2] != 0; }
    bool EepromError() const { return Config().flag_952 != 0; }
    // 3 recording; 2 data kept or a mission pending; 1 empty.
    int MemoryState() const;
    // Recording, or a mission pending.
    bool MissionActive() const { return Recording() || MissionPending(); }
    // "major.minor.build".
    wxString VersionText() const;
    std::string Name() const { return std::string(r.ident.text, strnlen(r.ident.text, sizeof r.ident.text)); }
};

std::optional<Tq414Status> Tq414CopyStatus(CDeviceGeneric &device);

// The TQ-414 window's controls.
enum Tq414Control : int {
    kTq414GroupDevice = 2216, kTq414GroupStatus = 2228, kTq414GroupMeasures = 2223,
    kTq414Name = 2226, kTq414Serial = 2217, kTq414Version = 2227, kTq414State = 2224, kTq414Clock = 2229,
    kTq414Fill = 2248, kTq414FillLabel = 2249, kTq414FillUnit = 2260,
    kTq414Temperature = 2236,  // value, lower, upper
    kTq414Humidity = 2219,     // value, lower, upper
    kTq414Dehumidifier = 2222,
    kTq414TemperatureCaption = 2256, kTq414HumidityCaption = 2257, kTq414DehumidifierCaption = 2258,
};

// The TQ-414 window's texts.
enum Tq414WindowText : unsigned {
    kTq414MeasureError = 1684,    // "BŁ.POM."
    kTq414NameTextTip = 1719,     // "Nazwa: %s"
    kTq414DehumidifierOff = 1738, kTq414DehumidifierOn = 1739,
    kTq414WindowCaption = 5173,   // "%s - status rejestratora"
    kTq414Incompatible = 1683,    // "Nieprawidłowa wersja TQ-414. ..."
    // Tooltips of the displays, each with its alarm one after it where it has one.
    kTq414NameTip = 1670, kTq414SerialTip = 1671, kTq414VersionTip = 1672, kTq414StateTip = 1674,
    kTq414ClockTip = 1675, kTq414ClockAlarmTip = 1676, kTq414UpperTip = 1677, kTq414UpperAlarmTip = 1678,
    kTq414FillTip = 1682, kTq414ValueTip = 1732, kTq414ValueAlarmTip = 1733, kTq414LowerTip = 1734,
    kTq414LowerAlarmTip = 1735, kTq414DehumidifierTip = 1737,
};

// The name's line length in characters.
constexpr int k_tq414_name_line = 36;

// The window's cells: usable means communicating with a compatible version.
std::vector<FormCell> Tq414StatusCells(const Tq414Status &s, bool usable);

extern const FormWindow k_tq414_status_window;
