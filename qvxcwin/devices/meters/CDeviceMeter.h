// The meters (TQ-231, TQ-241, TQ-246, TQ-251, TQ-251v2): one device class
// over a table per model. What the five share beyond the model base lives
// here: the enabling skeleton (communicating, the panel not charging, no
// panel-mode change outstanding), the clock, the erase, the panel mode,
// the read-out and save-as; the models differ only in their tables
// (MeterModels.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/meters/MeterDialogs.h"
#include "qvxcwin/devices/meters/MeterIds.h"

class CDeviceMeter;
class LogDataOpener;
class LogReadout;

// What the shared meter commands read of a model's status record.
struct MeterStatus {
    uint16_t serial = 0;
    char panel_version = 0;
    bool precision = false;
    uint8_t fw_major = 0, fw_minor = 0, fw_revision = 0;
    bool err_clock = false;
    uint32_t device_time = 0;
    uint16_t log_interval = 0;
    uint16_t memory_fill = 0;
    bool charging_mode = false;
    uint16_t mode_sequence = 0;
    bool high_resolution = false;
    bool probe_connected = false;
    bool probe_valid = false;
    uint8_t probe_type = 0;
    // The TQ-246 and TQ-251v2: firmware as version x 1000, the panel's
    // options, the second probe (T3), and the Bluetooth link that holds the
    // panel mode.
    uint16_t firmware_version = 0;
    bool has_thermometer = false, has_hygrometer = false, has_barometer = false, has_bluetooth = false;
    bool mode_change_blocked = false;
    bool probe2_connected = false;
    bool probe2_valid = false;
};

// A model's table beyond its DeviceModelInfo.
struct MeterModel {
    const DeviceModelInfo &info;
    // The live status as the shared commands read it (null: the model has
    // no shared commands yet).
    std::optional<MeterStatus> (*status)(CDeviceMeter &device) = nullptr;
    uint32_t panel_mode_request = 0;
    // The read-out of the memory, made from a status copy.
    std::unique_ptr<LogReadout> (*readout)(CDeviceMeter &device, const MeterStatus &status) = nullptr;
    // "Alarmy": read, edit and write the thresholds (null: not offered).
    bool (*alarms)(CDeviceMeter &device) = nullptr;
    // "Rejestracja": the clock check, then read, edit and write the
    // logging settings (null: not offered).
    bool (*log_settings)(CDeviceMeter &device) = nullptr;
};

// The answer to the clock check before the logging settings.
enum class MeterClockCheck {
    kNone,        // the clock is fine, or nothing may be changed
    kClockError,  // the meter reports a clock fault: ask 5197
    kDiffers,     // more than 90 s apart with an empty memory: ask 5182
};
// The check on a status copy and the computer's time in seconds.
MeterClockCheck CheckMeterClock(const MeterStatus &status, int64_t now);

// Whether the panel-mode change last sent is still unreported by the meter:
// sequence numbers compare with wrap-around (a meter that restarts its
// counter reports an older number only for half the counter's range).
bool MeterModePending(uint16_t reported, uint16_t sent);

class CDeviceMeter : public CDeviceModel {
public:
    CDeviceMeter(qvxc_device_t *context, CSite *site, const MeterModel &meter);

    const MeterModel &Meter() const { return m_meter; }
    // The dialogs its commands open: the program's, or a test's.
    MeterDialogs &Dialogs() { return m_dialogs; }
    std::optional<MeterStatus> Status();

    // The panel-mode sequence number the meter must report before a panel
    // mode this program sent counts as done.
    uint16_t m_modeSequence = 0;
    // A change not reported within this time, or across a lost link, no
    // longer holds the commands back.
    static constexpr int64_t k_mode_timeout_ms = 30000;

    // Asks the meter to switch its panel's operating mode.
    bool SetPanelMode(bool charging);
    bool IsPanelModePending();
    // 0 normal, 1 while the panel charges or a mode change is outstanding:
    // the command state the rules are enabled in.
    int MeterCommandState();

    // The shared commands.
    bool OnSetTime();
    bool OnEraseMemory();
    bool OnReadLog() { return ReadLog(nullptr); }
    // The read-out into a log-data document, handed to the opener (null:
    // the application's).
    bool ReadLog(LogDataOpener *opener);
    bool OnSaveAs();
    bool OnAlarms() { return m_meter.alarms != nullptr && m_meter.alarms(*this); }
    bool OnLogSettings() { return m_meter.log_settings != nullptr && m_meter.log_settings(*this); }
    // The clock check that comes before the logging settings: false when
    // the command is to stop.
    bool CheckClockBeforeLogSettings();

private:
    std::unique_ptr<LogReadout> MakeReadout();

    const MeterModel &m_meter;
    MeterDialogs m_dialogs;
    bool m_modeSent = false;
    int64_t m_modeSentAt = 0;  // monotonic ms
};

// The factory's maker of a meter.
template <const MeterModel &M>
CDeviceGeneric *MakeMeter(qvxc_device_t *context, CSite *site) {
    return new CDeviceMeter(context, site, M);
}

// The command state of a meter (MeterCommandState): its rules are enabled
// in state 0.
int MeterState(CDeviceModel &device);

// A command rule's further test: a test of the meter's live status (false
// without one), or its negation.
template <bool (*Test)(const MeterStatus &), bool Want = true>
bool MeterStatusAllows(CDeviceModel &device) {
    const std::optional<MeterStatus> status = static_cast<CDeviceMeter &>(device).Status();
    return status && Test(*status) == Want;
}

// A command row of a meter's own part of its table: an offset from the
// model's base, its caption and icon.
struct MeterRow {
    int32_t offset;
    uint32_t caption;
    uint32_t icon = 267;
};

// Every meter's table has one shape: "Status", the logging and alarm
// commands (with the model's extra rows after them), the read-out, saving
// and erasing, the model's settings, then its service commands.
template <size_t E, size_t S, size_t V>
constexpr std::array<DeviceCommandRow, 13 + E + S + V> MeterCommands(int32_t base, int32_t logging,
                                                                      const std::array<MeterRow, E> &extra,
                                                                      const std::array<MeterRow, S> &settings,
                                                                      const std::array<MeterRow, V> &service) {
    std::array<DeviceCommandRow, 13 + E + S + V> rows{};
    size_t n = 0;
    auto add = [&rows, &n](const DeviceCommandRow &row) { rows[n++] = row; };
    auto add_rows = [&add, base](const auto &list) {
        for (const MeterRow &r : list) add(CommandRow(base + r.offset, r.caption, r.icon, 0));
    };
    add(CommandRow(base + 1, kMeterStatusCommand, 268, 0, 1));
    add(SeparatorRow(0));
    add(CommandRow(base + logging, 261, 267, 1));  // Rejestracja
    add(CommandRow(base + 3, kMeterAlarmsCommand, 222, 1));
    add_rows(extra);
    add(SeparatorRow(1));
    add(CommandRow(base + 4, kMeterHistoryCommand, 263, 1));
    add(SeparatorRow(1));
    add(CommandRow(base + 5, kMeterSaveCommand, 224, 1));
    add(SeparatorRow(1));
    add(CommandRow(base + 11, kMeterEraseCommand, 263, 0));
    add(SeparatorRow(0));
    add_rows(settings);
    add(SeparatorRow(0));
    add_rows(service);
    add(EndRow());
    return rows;
}
