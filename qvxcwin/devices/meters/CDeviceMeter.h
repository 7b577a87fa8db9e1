// The meters (TQ-231, TQ-241, TQ-246, TQ-251, TQ-251v2): one device class
// over a table per model. What the five share beyond the model base lives
// here: the enabling skeleton (communicating, the panel not charging, no
// panel-mode change outstanding), the clock, the erase, the panel mode,
// the read-out and save-as; the models differ only in their tables
// (MeterModels.cpp).
//
// A MeterModel per model (MeterModels.cpp) holds the model row with its
// command table (MeterCommands, one shape for every meter), its rules, the
// status record read into the fields the shared commands need (MeterStatus),
// the panel-mode request and the read-out.
//
// - Rules: every rule of a meter is enabled in command state 0 (MeterState):
//   communicating, the panel not charging, no panel-mode change outstanding.
//   A change sent (SetPanelMode) stays outstanding until the meter reports
//   its sequence number (compared with wrap-around), the link is lost,
//   or 30 s pass.
// - Shared commands: the read-out and save-as, the clock (refused while the
//   memory holds data; the server sets its own time), the erase (its question
//   by whether logging is set up), the reset of min-max and the memory test
//   (requests without data through the model base's skeleton).
//   CheckClockBeforeLogSettings is the ±90 s check the logging settings start
//   with.
// - Read-out (MeterReadout.cpp): MeterLogReadout gives the names, the header
//   and the progress dialog with Cancel; each model turns its answer into
//   MeterChannels (series, descriptor, thresholds in the unit its samples are
//   compared and shown in) and two event series. Values are stored in the
//   unit their descriptor shows: the TQ-231's normal samples (hundredths in
//   the record) as tenths, its precise ones (thousandths) as hundredths,
//   rounded half away from zero. Periods are found by ReadoutEpisodeTracker
//   without a gap rule: they open at the first sample beyond a threshold and
//   end at the first sample back inside, or at the last sample with a value.
//   The TQ-246 and TQ-251v2 answer one owning list per channel: a table of
//   lists (name, descriptor, scale A, B or C) goes through one procedure
//   (Tq246WriteRecords, Tq251v2WriteRecords); scale B (dew point, wet bulb)
//   keeps its hundredths under a two-decimal descriptor, and values are
//   rounded in 64 bits, so that no 32-bit sample overflows.
// - Status windows (MeterViews.cpp, a file per model: Tq231View.cpp,
//   Tq241View.cpp, Tq251View.cpp, Tq246View.cpp): form windows (FormWindow) whose cells
//   plain functions of the status record give (Tq231ViewCells,
//   Tq241ViewCells, Tq251ViewCells, Tq246ViewCells, Tq251v2ViewCells). The
//   frame (MeterFrameCells: status group, warnings, clock caption, the
//   panel-mode switch "Zmień" and the no-data path) is one for all; each
//   measurement row goes through one row procedure (AddMeterRow over a
//   MeterRowIds and MeterRowFormat per row; the TQ-251, TQ-246 and TQ-251v2
//   loop over their channel tables, the last two with the fault of a channel
//   muting the threshold alarms of every later one of its grid). The TQ-246's
//   two measurement pages are notebook pages of its form window
//   (FormItem::kPage); their controls stand k_tq246_page_ids above the
//   numbers they share with the form. The window copies the status once per
//   refresh and takes the panel's sequence number while the switch is free
//   (and the panel is not reached over Bluetooth); the switch's click is
//   FormWindow::click, the version message a k_form_message cell that the
//   window shows once.
// - Alarm thresholds of all five meters (MeterAlarms.cpp): a MeterAlarmTable
//   per model (a row per channel: edits, stored and shown decimals, range,
//   the decimals of the range in the refusal) makes the fields of one
//   RecordForm over the alarm record; a row is read only while alarming is on
//   and the meter has it, so untouched, absent and switched-off values go
//   back as they came. The TQ-231, TQ-241 and TQ-251 use fixed rows: a row
//   with its own width names its fields' offsets (lower_at, upper_at) instead
//   of a channel of the table's arrays, reads by truncation, and its presence
//   comes from the status (the TQ-231's T2 and RH, the TQ-241's panel
//   version); the table's title is the caption with the serial number, and
//   the TQ-231 has a table per resolution. CDialogMeterAlarms is the dialog;
//   the command reads (request 3), runs the dialog with the site held (the
//   seam MeterDialogs::alarms, which gets the caption) and writes (request
//   4).
// - Calibration blocks (MeterCalibration.cpp, the nine tables in
//   MeterCalibrationTables.cpp): a CalibrationTable per block kind (size,
//   ".tqc" kind, requests, cleared header bytes) over rows of
//   CalibrationField {offset, how it is shown, control, caption, when the
//   block carries it}; one form (MeterCalibrationForm: texts, the checksum
//   run from the last byte down to byte 2, the buttons' states) and one
//   dialog for all nine. The device's requests go through a CalibrationLink,
//   which the tests script. A block with a wrong checksum is never written;
//   the TQ-246 panel's revision is taken with each block read from the meter
//   and kept with a loaded file. The rules (OpenMeterCalibration<table>, the
//   probe's under MeterStatusAllows) are appended to each model's shared
//   rules.
// - Logging checks (MeterLogRules.cpp): per model the interval range with its
//   message and the quantities that need others (ordered rules, or "at least
//   one" on the TQ-251); MeterLogIntervalSeconds refuses a picker's time past
//   32 bits.
// - Logging settings of all five meters (MeterLogSettings.cpp): a
//   MeterLogTable per model (the rules above, the offsets of the log settings
//   record, its quantity boxes by channel, whether they follow the status's
//   present flags) makes the fields of one RecordForm (MeterLogForm); the
//   interval (a CDurationCtrl) and the group list are the form's own, checked
//   by its steps. While logging is off nothing under the switch is checked,
//   and the interval keeps its stored value; a group the list does not offer
//   goes back as 0, and the flag of a channel not measured as 1.
//   CDialogMeterLogSettings is the dialog; the command runs the clock check,
//   reads, runs the dialog through the seam MeterDialogs::log (without the
//   site held) and writes, each request with caption 1846.
// - Service settings of the panel and the probe (MeterService.cpp): a
//   MeterServiceTable per model and block (k_tq231_panel_service ...
//   k_tq251v2_probe_service; the TQ-231's panel has one per firmware
//   generation) names the record's numbers (edit, range, message; the
//   calibration dates of a probe only shown), its radio groups as the bytes
//   they store (version letters, probe types, the TQ-251v2's sub-version,
//   each with the hidden "none" radio), its check boxes, the model's rule
//   (Tq246OptionRule) and whether the firmware bytes go as 0.
//   MeterServiceForm (a RecordForm) checks the fields in the meter's order,
//   strictly; CDialogMeterService lays the table out. The commands
//   (Tq231PanelService ... Tq251v2ProbeService) read the clock shift (panel)
//   or nothing (probe), take the rest from a status copy, run the dialog
//   through the seam MeterDialogs::service and write; each model's rules are
//   k_tq231_service_rules ... k_tq251v2_service_rules, joined to the shared
//   ones in MeterModels.cpp, the probe's with MeterStatusAllows<Test> over
//   the tests below.
// - User settings of all five meters (MeterSettings.cpp): a
//   MeterSettingsTable per dialog (eight) lists its groups (power-off,
//   backlight, Auto-Stop, resolution, sea-level pressure, duct cross-section,
//   psychrometer) in the order OK checks them and where each value lies in
//   the dialog's record; they make the fields of one MeterSettingsForm (a
//   RecordForm) shown by one CDialogMeterSettings. Minutes and the Auto-Stop
//   time are stored as 0 while their check box is off (disabled_value);
//   values the meter holds are checked even when untouched (always_read); the
//   resolution radios have a hidden "none" radio so that their "Należy
//   wybrać..." message stays reachable. The dialogs that edit more than one
//   device record (TQ-231 and TQ-251 "Ustawienia") edit a record of their own
//   (Tq231PanelRecord, Tq251PanelRecord) and send one request per changed
//   setting. The commands run the seam MeterDialogs::settings; the
//   psychrometer's with the site held. The rules use the model tests
//   (Tq231OldFirmware, Tq231PsychroAllowed) through MeterStatusAllows.
// - Bluetooth and display settings of the TQ-246 and TQ-251v2
//   (MeterBluetooth.cpp): a MeterBluetoothTable per model (record size, where
//   the TQ-246 says whether its printer PIN is in use) under one RecordForm
//   (MeterBluetoothForm): the PINs are read strictly and checked only while
//   their edits take input; other than over USB (mode_change_blocked) only
//   the state after power-off is edited, the rest goes back as it came. A
//   MeterDisplayTable per model (its list of quantity codes) under
//   MeterDisplayForm: thirty choices, a code outside the list shows none and
//   is refused on OK. The commands read, run the dialog through its seam
//   (MeterDialogs::bluetooth, MeterDialogs::display) and write on OK; their
//   rules sit in the model rows with MeterStatusAllows<MeterBluetoothAllowed>
//   and MeterStatusAllows<MeterBluetoothServiceAllowed>.
// - Bluetooth service data (MeterServiceBluetooth.cpp): the 124-byte block
//   shown, saved to and loaded from ".tqc" files through the shared codec
//   (TqcFile.h, whole files or none); the byte between text and serial number
//   is not in the file and stays. Nothing is written to the meter (seam
//   MeterDialogs::service_bluetooth).
// - The tests behind the models' own commands (Tq231ProbeCommandsAllowed,
//   Tq251ProbeCommandsAllowed, Tq246ProbeT3CommandsAllowed, Tq231OldFirmware,
//   Tq231PsychroAllowed, MeterBluetoothAllowed, MeterBluetoothServiceAllowed)
//   are plain functions of a MeterStatus; a command's rule takes one as its
//   further test through MeterStatusAllows<Test> (CDeviceMeter.h).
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
