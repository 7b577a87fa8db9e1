// The five meters' tables, registered with the site's factory by kind code.
#include "qvxcwin/devices/meters/MeterModels.h"

#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/devices/meters/MeterAlarms.h"
#include "qvxcwin/devices/meters/MeterBluetooth.h"
#include "qvxcwin/devices/meters/MeterCalibration.h"
#include "qvxcwin/devices/meters/MeterLogSettings.h"
#include "qvxcwin/devices/meters/MeterReadout.h"
#include "qvxcwin/devices/meters/MeterService.h"
#include "qvxcwin/devices/meters/MeterViews.h"
#include "qvxcwin/devices/meters/MeterServiceBluetooth.h"
#include "qvxcwin/devices/meters/MeterSettings.h"

// Flags of the TQ-231 status by place.
namespace {
// These are places in the flags array, so they follow the layout of the TQ-231 status alone: the
// TQ-246 has its clock error at 5 too, but its other flags lie elsewhere.
constexpr int k_tq231_clock_error = 5;
constexpr int k_tq231_probe_connected = 6;
constexpr int k_tq231_resolution = 7;
}  // namespace

// Brings the TQ-231's record to the status that the shared command tests read. Members not named
// here keep their defaults. The probe type comes from the field called version, and fw_revision
// from vs, on which Tq231OldFirmware decides.
MeterStatus Tq231MeterStatus(const tq231_status_t &s) {
    const tq231_status_body_t &b = s.body;
    return {.serial = b.serial, .panel_version = s.version.variant, .precision = s.version.precision != 0,
            .fw_major = s.version.major, .fw_minor = s.version.minor, .fw_revision = s.version.vs,
            .err_clock = b.flags[k_tq231_clock_error] != 0, .device_time = b.clock.time,
            .log_interval = b.log_settings.interval, .memory_fill = b.log_settings.memory_fill,
            .charging_mode = s.panel_mode.on != 0, .mode_sequence = s.panel_mode.counter,
            .high_resolution = b.flags[k_tq231_resolution] != 0,
            .probe_connected = b.flags[k_tq231_probe_connected] != 0, .probe_valid = b.probe.present != 0,
            .probe_type = b.probe.version};
}

// Has no probe validity or type to give, so tests that need a valid probe are not used in this
// model's rules. The resolution is a field of its own here, not a flag.
MeterStatus Tq241MeterStatus(const tq241_status_t &s) {
    const tq241_status_body_t &b = s.body;
    return {.serial = b.serial, .panel_version = s.version.variant, .fw_major = s.version.major,
            .fw_minor = s.version.minor, .fw_revision = s.version.vs, .err_clock = b.flags[TQ241_CLOCK_ERROR] != 0,
            .device_time = b.clock.time, .log_interval = b.log_settings.interval,
            .memory_fill = b.log_settings.memory_fill, .charging_mode = s.panel_mode.on != 0,
            .mode_sequence = s.panel_mode.counter, .high_resolution = b.resolution != 0,
            .probe_connected = b.flags[TQ241_PROBE_CONNECTED] != 0};
}

// The flags are named members in this record, so no place numbers are needed. Probe connection and
// validity are both filled, as Tq251ProbeCommandsAllowed needs them.
MeterStatus Tq251MeterStatus(const tq251_status_t &s) {
    const tq251_status_body_t &b = s.body;
    return {.serial = b.serial, .panel_version = s.version.variant, .fw_major = s.version.major,
            .fw_minor = s.version.minor, .fw_revision = s.version.vs, .err_clock = b.flags.clock_error != 0,
            .device_time = b.clock.time, .log_interval = b.log_settings.interval,
            .memory_fill = b.log_settings.memory_fill, .charging_mode = s.panel_mode.on != 0,
            .mode_sequence = s.panel_mode.counter, .high_resolution = b.flags.resolution_001 != 0,
            .probe_connected = b.flags.probe_connected != 0, .probe_valid = b.probe.present != 0,
            .probe_type = b.probe.type};
}

// Flags of the TQ-246 status by place.
namespace {
// T2 feeds probe_connected and T3 feeds probe2_connected in the shared status; swapping the two
// places would offer the calibration of the wrong probe.
enum Tq246Flag {
    k_tq246_clock_error = 5,
    k_tq246_t2_connected = 9,
    k_tq246_t3_connected = 10,
    k_tq246_mode_blocked = 16,
};
}  // namespace

// The serial number and the fitted sensors come from the version part, not the body. The firmware
// goes into firmware_version and the revision keeps its default, so Tq231OldFirmware has no
// meaning for this meter.
MeterStatus Tq246MeterStatus(const tq246_status_t &s) {
    const tq246_status_body_t &b = s.body;
    return {.serial = s.version.serial, .err_clock = b.flags[k_tq246_clock_error] != 0,
            .device_time = b.clock.time, .log_interval = b.log_settings.interval,
            .memory_fill = b.log_settings.memory_fill, .charging_mode = s.panel_mode.on != 0,
            .mode_sequence = s.panel_mode.counter, .high_resolution = b.settings.resolution != 0,
            .probe_connected = b.flags[k_tq246_t2_connected] != 0, .probe_valid = b.probe1.present != 0,
            .probe_type = b.probe1.kind, .firmware_version = s.version.firmware,
            .has_thermometer = s.version.thermometer != 0, .has_hygrometer = s.version.hygrometer != 0,
            .has_barometer = s.version.barometer != 0, .has_bluetooth = s.version.bluetooth != 0,
            .mode_change_blocked = b.flags[k_tq246_mode_blocked] != 0,
            .probe2_connected = b.flags[k_tq246_t3_connected] != 0, .probe2_valid = b.probe2.present != 0};
}

MeterStatus Tq251v2MeterStatus(const tq251v2_status_t &s) {
    const tq251v2_status_body_t &b = s.body;
    // Points into the caller's status, which outlives this call; nothing of it is kept in the
    // result.
    const uint8_t *flag = b.flags.flag;
    return {.serial = s.version.serial, .err_clock = flag[TQ251V2_CLOCK_ERROR] != 0, .device_time = b.clock.time,
            .log_interval = b.log_settings.interval, .memory_fill = b.log_settings.memory_fill,
            .charging_mode = s.panel_mode.on != 0, .mode_sequence = s.panel_mode.counter,
            .high_resolution = b.settings.resolution != 0, .probe_connected = flag[TQ251V2_PROBE_CONNECTED] != 0,
            .probe_valid = b.probe.present != 0, .probe_type = b.probe.type, .firmware_version = s.version.firmware,
            .has_bluetooth = s.version.bluetooth != 0,
            // The flag after the Bluetooth fault: the panel is reached over Bluetooth.
            .mode_change_blocked = flag[TQ251V2_STATUS_BIT16] != 0};
}

std::string MeterOptionTypeText(const char *model, const MeterStatus &s) {
    // The letters are added in the fixed order T, H, P, B: "TQ-246" with a thermometer and
    // Bluetooth becomes "TQ-246TB". model must not be null.
    std::string text = model;
    if (s.has_thermometer) text += 'T';
    if (s.has_hygrometer) text += 'H';
    if (s.has_barometer) text += 'P';
    if (s.has_bluetooth) text += 'B';
    return text;
}

wxString Tq246ProbeTypeName(uint8_t type) {
    // A type without a name is shown by its number, so 4 gives "0x04". The widening to unsigned
    // suits the %X format.
    switch (type) {
    case 1: return "Termometr";
    case 2: return "Czarna kula";
    case 3: return "Mokry";
    default: return wxString::Format("0x%02X", unsigned{type});
    }
}

wxString Tq251v2ProbeTypeName(uint8_t type) {
    // The name's last digit is the type plus one: type 1 is "TQ-252" and type 4 is "TQ-255". Types
    // 0 and 5 fall outside the range and give "0x00" and "0x05".
    if (type >= 1 && type <= 4) return wxString::Format("TQ-25%u", unsigned{type} + 1);
    return wxString::Format("0x%02X", unsigned{type});
}

// By the naming above these are the TQ-253 and the TQ-255.
bool Tq251v2HasSpeedSensor(uint8_t type) { return type == 2 || type == 4; }

// Tests the second probe's members, which among the converters here only the TQ-246's fills.
bool Tq246ProbeT3CommandsAllowed(const MeterStatus &s) { return s.probe2_connected && s.probe2_valid; }

bool MeterBluetoothAllowed(const MeterStatus &s) { return s.has_bluetooth; }

// Stricter than MeterBluetoothAllowed: the service data also needs the mode change not to be
// blocked. On the TQ-251v2 that flag means that the panel is being reached over Bluetooth.
bool MeterBluetoothServiceAllowed(const MeterStatus &s) { return s.has_bluetooth && !s.mode_change_blocked; }

bool Tq231ProbeCommandsAllowed(const MeterStatus &s) {
    // The panel version is a letter code, compared as a character; with any other letter the probe
    // commands stay off even if a probe is connected.
    const bool probe_panel = s.panel_version == 'C' || s.panel_version == 'D' || s.panel_version == 'E';
    return probe_panel && s.probe_connected && s.probe_valid;
}

// Revision 19 is old and 20 is new. The same limit decides the number of groups in the log
// settings and which of the settings commands is offered, so moving it changes both.
bool Tq231OldFirmware(const MeterStatus &s) { return s.fw_revision < 20; }

// Needs both the right panel and the right probe: panel E with a probe of type 1 is refused.
bool Tq231PsychroAllowed(const MeterStatus &s) { return s.panel_version == 'E' && s.probe_type == 2; }

// Reads only shared members, so the rules of the TQ-246, for its T2 probe, and of the TQ-251v2 use
// it too.
bool Tq251ProbeCommandsAllowed(const MeterStatus &s) { return s.probe_connected && s.probe_valid; }

namespace {

template <typename T, int (*Marshal)(bbuf_t *, marshal_mode_t, T *), MeterStatus (*Of)(const T &)>
std::optional<MeterStatus> status_of(CDeviceMeter &device) {
    // No status gives none rather than a MeterStatus of defaults, so a caller can tell a meter not
    // yet read from one without a probe. The record type, marshal function and converter are
    // template arguments, which leaves a plain function for the model's status member.
    const std::optional<T> status = device.CopyStatusAs(Marshal);
    if (!status) return std::nullopt;
    return Of(*status);
}

// The shared commands at each model's offsets and requests; each needs
// the meter's command state 0 (not charging, no mode change outstanding).
struct SharedOffsets {
    // Offsets mean different things on different models: 16 is logging on the TQ-231 and the
    // memory test on the TQ-246.
    int32_t logging, test_memory;
    // The request numbers differ between models as well: 9 erases the memory on the TQ-231 but
    // resets the min-max values on the TQ-251. They have to be given per model.
    uint32_t erase, reset_min_max, test_request;
};
// The offsets written out here, 3, 4, 5, 7, 11 and 12, are the same on each model; a model's own
// rules should not reuse them.
constexpr std::array<CommandRule, 8> shared_rules(const SharedOffsets &o) {
    // A single mask for all eight rules, so a change to it affects the whole shared set.
    const uint32_t ready = StateBits({0});
    return {{
        {.offset = o.logging, .states = ready, .run = Call<&CDeviceMeter::OnLogSettings>},
        {.offset = 3, .states = ready, .run = Call<&CDeviceMeter::OnAlarms>},
        {.offset = 4, .states = ready, .run = Call<&CDeviceMeter::OnReadLog>},
        {.offset = 5, .states = ready, .run = Call<&CDeviceMeter::OnSaveAs>},
        {.offset = 7, .states = ready, .run = Call<&CDeviceMeter::OnSetTime>},
        {.offset = 11, .states = ready, .run = Call<&CDeviceMeter::OnEraseMemory>, .request = o.erase,
         .caption = kMeterErasingCaption},
        {.offset = 12, .states = ready, .request = o.reset_min_max, .caption = kMeterWritingCaption},
        {.offset = o.test_memory, .states = ready, .request = o.test_request, .caption = kMeterReadingCaption},
    }};
}

// A model's rules: the shared ones, then its own.
template <size_t A, size_t B>
constexpr std::array<CommandRule, A + B> operator+(const std::array<CommandRule, A> &a,
                                                   const std::array<CommandRule, B> &b) {
    // The result is filled left first, so a chain of sums keeps the order in which it is written.
    // The sizes add up at compile time: eight shared rules and three of a model's own make eleven.
    std::array<CommandRule, A + B> rules{};
    for (size_t i = 0; i < A; ++i) rules[i] = a[i];
    for (size_t i = 0; i < B; ++i) rules[A + i] = b[i];
    return rules;
}

// A command of a model's own dialog, with its further test.
constexpr CommandRule own_rule(int32_t offset, bool (*run)(CDeviceModel &),
                               bool (*enabled)(CDeviceModel &) = nullptr) {
    // Carries no request number, as the dialog function does its own exchange with the meter. A
    // null enabled adds no test beyond state 0.
    return {.offset = offset, .states = StateBits({0}), .enabled = enabled, .run = run};
}

// The calibration dialogs; a probe's needs the probe connected and valid.
constexpr std::array k_tq231_calibration{
    own_rule(6, OpenMeterCalibration<k_tq231_panel_calibration>),
    own_rule(8, OpenMeterCalibration<k_tq231_probe_calibration>, MeterStatusAllows<Tq231ProbeCommandsAllowed>)};
// Only the panel can be calibrated; the status of this model has no probe validity for a probe
// rule to test.
constexpr std::array k_tq241_calibration{own_rule(6, OpenMeterCalibration<k_tq241_panel_calibration>)};
// The probe's dialog is at offset 8 here and at 10 on the TQ-251v2, which matters when rows are
// copied between the two.
constexpr std::array k_tq251_calibration{
    own_rule(6, OpenMeterCalibration<k_tq251_panel_calibration>),
    own_rule(8, OpenMeterCalibration<k_tq251_probe_calibration>, MeterStatusAllows<Tq251ProbeCommandsAllowed>)};
// The T2 rule can use the TQ-251's test because Tq246MeterStatus puts T2 into the first probe's
// members; T3 sits in the second probe's and needs its own test.
constexpr std::array k_tq246_calibration{
    own_rule(6, OpenMeterCalibration<k_tq246_panel_calibration>),
    own_rule(10, OpenMeterCalibration<k_tq246_probe_t2_calibration>, MeterStatusAllows<Tq251ProbeCommandsAllowed>),
    own_rule(13, OpenMeterCalibration<k_tq246_probe_t3_calibration>, MeterStatusAllows<Tq246ProbeT3CommandsAllowed>)};
// One probe, so the first probe's members and the shared test are enough.
constexpr std::array k_tq251v2_calibration{
    own_rule(6, OpenMeterCalibration<k_tq251v2_panel_calibration>),
    own_rule(10, OpenMeterCalibration<k_tq251v2_probe_calibration>, MeterStatusAllows<Tq251ProbeCommandsAllowed>)};

// The user settings; the TQ-231 offers its panel settings on new firmware,
// the power-off alone on old.
constexpr std::array k_tq231_settings{
    own_rule(9, Tq231PanelSettings, MeterStatusAllows<Tq231OldFirmware, false>),
    own_rule(14, Tq231TurnOff, MeterStatusAllows<Tq231OldFirmware>),
    own_rule(13, Tq231Psychro, MeterStatusAllows<Tq231PsychroAllowed>)};
// Neither command has a further test, so both are open whenever the meter is in state 0. Offset 14
// is the power-off, as on the TQ-231.
constexpr std::array k_tq241_settings{own_rule(14, Tq241TurnOff), own_rule(15, Tq241Resolution)};
// Offset 9 is free for the settings because logging is at 16 on this model; on the TQ-241 offset 9
// is logging.
constexpr std::array k_tq251_settings{own_rule(9, Tq251Settings)};

// The + is the one defined above, and it needs arrays of CommandRule on both sides.
constexpr auto k_tq231_rules =
    shared_rules({.logging = 16, .test_memory = 15, .erase = 9, .reset_min_max = 10, .test_request = 28}) +
    k_tq231_service_rules + k_tq231_settings + k_tq231_calibration;
// Erase and reset have the same requests as on the TQ-231, but the offsets of logging and the
// memory test and the test's request differ.
constexpr auto k_tq241_rules =
    shared_rules({.logging = 9, .test_memory = 16, .erase = 9, .reset_min_max = 10, .test_request = 24}) +
    k_tq241_service_rules + k_tq241_settings + k_tq241_calibration;
// The offsets match the TQ-231's, while erase and reset are one request lower, 8 and 9 instead of
// 9 and 10.
constexpr auto k_tq251_rules =
    shared_rules({.logging = 16, .test_memory = 15, .erase = 8, .reset_min_max = 9, .test_request = 25}) +
    k_tq251_service_rules + k_tq251_settings + k_tq251_calibration;

// The shared rules and the storing of the current settings as the
// meter's defaults (request 9, no question).
constexpr std::array<CommandRule, 9> with_defaults(const std::array<CommandRule, 8> &shared, int32_t offset) {
    // The eight rules are listed one by one, so a ninth shared rule must be added here and in the
    // array sizes. Request 9 stores the defaults only on the models that use this function; the
    // TQ-231 and the TQ-241 erase the memory with it.
    return {shared[0], shared[1], shared[2], shared[3], shared[4], shared[5], shared[6], shared[7],
            CommandRule{.offset = offset, .states = StateBits({0}), .request = 9, .caption = kMeterWritingCaption}};
}
// The display, Bluetooth settings and Bluetooth service data at the
// model's offsets.
struct BluetoothCommands {
    // The order of members matters, since the initialisers below give them by position: 17, 19, 20
    // are the display, the settings and the service data. A swap would compile.
    int32_t display, bluetooth, service;
    bool (*run_display)(CDeviceModel &), (*run_bluetooth)(CDeviceModel &), (*run_service)(CDeviceModel &);
};
// The display needs no Bluetooth, so its rule has no further test; the other two look at the
// status.
constexpr std::array<CommandRule, 3> bluetooth_rules(const BluetoothCommands &c) {
    return {own_rule(c.display, c.run_display),
            own_rule(c.bluetooth, c.run_bluetooth, MeterStatusAllows<MeterBluetoothAllowed>),
            own_rule(c.service, c.run_service, MeterStatusAllows<MeterBluetoothServiceAllowed>)};
}

// The single settings rule is wrapped in an array so that + can join it. Its offset 15 and the
// defaults' 18 lie between the memory test at 16, the display at 17 and the Bluetooth commands at
// 19 and 20.
constexpr auto k_tq246_rules =
    with_defaults(shared_rules({.logging = 9, .test_memory = 16, .erase = 7, .reset_min_max = 8, .test_request = 23}),
                  18) +
    k_tq246_service_rules + std::array{own_rule(15, Tq246Settings)} + k_tq246_calibration +
    bluetooth_rules({17, 19, 20, Tq246DisplayCommand, Tq246BluetoothCommand, Tq246ServiceBluetoothCommand});
// The model's own commands from the settings on are two offsets lower than on the TQ-246: settings
// 13 for 15, display 15 for 17, defaults 16 for 18.
constexpr auto k_tq251v2_rules =
    with_defaults(shared_rules({.logging = 9, .test_memory = 14, .erase = 7, .reset_min_max = 8, .test_request = 23}),
                  16) +
    k_tq251v2_service_rules + std::array{own_rule(13, Tq251v2Settings)} + k_tq251v2_calibration +
    bluetooth_rules({15, 17, 18, Tq251v2DisplayCommand, Tq251v2BluetoothCommand, Tq251v2ServiceBluetoothCommand});

using Rows0 = std::array<MeterRow, 0>;

// Settings rows of several models.
constexpr MeterRow k_clock{7, kMeterClockCommand, 269};
// Offset 14 is the power-off only in the rules of the TQ-231 and the TQ-241; on the TQ-251v2 it is
// the memory test, so the row must not be used there.
constexpr MeterRow k_switch_off{14, 262, 269};       // Ustawienia wyłączania
// Offset 12 is a shared rule. The TQ-246 and the TQ-251v2 use the same offset with another text,
// 342, because their reset also covers the alarm history.
constexpr MeterRow k_reset_min_max{12, 320};         // Resetowanie wartości min-max-śr
constexpr MeterRow k_panel_service{2, 250};          // Ustawienia serwisowe
// Every model's calibration rules have the panel at offset 6, so this row fits all five tables.
constexpr MeterRow k_panel_calibration{6, 251};      // Dane kalibracyjne panelu

// The second argument, 16, repeats the logging offset given to shared_rules, and the first number
// of each row is the offset of a rule. A change on one side must be made on the other.
constexpr auto k_tq231_commands = MeterCommands(
    23100, 16, std::array{MeterRow{13, 321}},  // Ustawienia psychrometru
    std::array{MeterRow{9, 14}, k_clock, k_switch_off, k_reset_min_max},  // Ustawienia panelu
    std::array{k_panel_service, k_panel_calibration, MeterRow{10, 253}, MeterRow{8, 252}, MeterRow{15, 274}});

// The row before the settings is empty, since only the TQ-231 has psychrometer settings. Logging
// is at 9 here, as in k_tq241_rules.
constexpr auto k_tq241_commands = MeterCommands(
    24100, 9, Rows0{},
    std::array{k_clock, MeterRow{15, 275}, k_switch_off, k_reset_min_max},  // Rozdzielczość temperatury
    std::array{k_panel_service, k_panel_calibration, MeterRow{16, 274}});

// Has no power-off row, because k_tq251_rules has no command at offset 14 among its own settings
// or the shared rules.
constexpr auto k_tq251_commands = MeterCommands(
    25100, 16, Rows0{}, std::array{MeterRow{9, 14}, k_clock, k_reset_min_max},
    std::array{k_panel_service, k_panel_calibration, MeterRow{10, 253}, MeterRow{8, 252}, MeterRow{15, 274}});

// The TQ-246 and the TQ-251v2 (one probe less) share their settings: the
// panel, Bluetooth, display, the reset of min-max and alarm history, the
// defaults.
constexpr auto k_tq246_commands = MeterCommands(
    24600, 9, Rows0{},
    std::array{k_clock, MeterRow{15, 14}, MeterRow{19, 339}, MeterRow{17, 20}, MeterRow{12, 342}, MeterRow{18, 241}},
    std::array{k_panel_service, k_panel_calibration, MeterRow{8, 316}, MeterRow{10, 314}, MeterRow{14, 317},
               MeterRow{13, 315}, MeterRow{16, 274}, MeterRow{20, 340}});

// Texts 253 and 252 stand at offsets 8 and 10, the other way round than on the TQ-251, because the
// probe calibration, 252, is at offset 10 in this model's rules.
constexpr auto k_tq251v2_commands = MeterCommands(
    25150, 9, Rows0{},
    std::array{k_clock, MeterRow{13, 14}, MeterRow{17, 339}, MeterRow{15, 20}, MeterRow{12, 342}, MeterRow{16, 241}},
    std::array{k_panel_service, k_panel_calibration, MeterRow{8, 253}, MeterRow{10, 252}, MeterRow{14, 274},
               MeterRow{18, 340}});

// The view's name must match the one registered for this class at the end, since both are plain
// strings that the compiler cannot compare. The commands are held by pointer, so the table must be
// a global.
constexpr DeviceModelInfo k_tq231{.command_base = 23100, .commands = k_tq231_commands.data(),
                                  .status_command = 23101, .status_view = "CViewTQ231Data", .rules = k_tq231_rules,
                                  .state = MeterState, .clock = {.request = 2}};
// The status command is the base plus one, 24101 for 24100, as on the other models.
constexpr DeviceModelInfo k_tq241{.command_base = 24100, .commands = k_tq241_commands.data(),
                                  .status_command = 24101, .status_view = "CViewTQ241Data", .rules = k_tq241_rules,
                                  .state = MeterState, .clock = {.request = 2}};
// Rules and commands must come from the same model: with another model's rules the offsets would
// lead to other commands.
constexpr DeviceModelInfo k_tq246{.command_base = 24600, .commands = k_tq246_commands.data(),
                                  .status_command = 24601, .status_view = "CViewTQ246Data", .rules = k_tq246_rules,
                                  .state = MeterState, .clock = {.request = 2}};
constexpr DeviceModelInfo k_tq251{.command_base = 25100, .commands = k_tq251_commands.data(),
                                  .status_command = 25101, .status_view = "CViewTQ251Data", .rules = k_tq251_rules,
                                  .state = MeterState, .clock = {.request = 2}};
// The base is 50 above the TQ-251's 25100, so commands counted from 25100 must stay below 25150
// for the two models to remain apart.
constexpr DeviceModelInfo k_tq251v2{.command_base = 25150, .commands = k_tq251v2_commands.data(),
                                    .status_command = 25151, .status_view = "CViewTQ251v2Data",
                                    .rules = k_tq251v2_rules, .state = MeterState, .clock = {.request = 2}};

}  // namespace

// The model is a template argument of MakeMeter below, so it has to be a global object. The status
// converter, the record type and the marshal function must belong to the same meter.
const MeterModel k_tq231_meter{.info = k_tq231,
                               .status = status_of<tq231_status_t, marshal_tq231_status, Tq231MeterStatus>,
                               .panel_mode_request = 13, .readout = MakeTq231Readout, .alarms = Tq231Alarms,
                               .log_settings = Tq231LogSettings};
// Panel mode request 13 follows the log settings' 11 and 12, the same numbering as on the TQ-231.
const MeterModel k_tq241_meter{.info = k_tq241,
                               .status = status_of<tq241_status_t, marshal_tq241_status, Tq241MeterStatus>,
                               .panel_mode_request = 13, .readout = MakeTq241Readout, .alarms = Tq241Alarms,
                               .log_settings = Tq241LogSettings};
// Here 12 is the panel mode, while on the TQ-231 12 writes the log settings; the number must not
// be carried over from that model.
const MeterModel k_tq251_meter{.info = k_tq251,
                               .status = status_of<tq251_status_t, marshal_tq251_status, Tq251MeterStatus>,
                               .panel_mode_request = 12, .readout = MakeTq251Readout, .alarms = Tq251Alarms,
                               .log_settings = Tq251LogSettings};
// Numbered like the TQ-251: the log settings use 10 and 11, and the panel mode 12.
const MeterModel k_tq246_meter{.info = k_tq246,
                               .status = status_of<tq246_status_t, marshal_tq246_status, Tq246MeterStatus>,
                               .panel_mode_request = 12, .readout = MakeTq246Readout, .alarms = Tq246Alarms,
                               .log_settings = Tq246LogSettings};
// Shares the panel mode request with the TQ-246, but its status has a layout of its own and needs
// its own marshal function and converter.
const MeterModel k_tq251v2_meter{.info = k_tq251v2,
                                 .status = status_of<tq251v2_status_t, marshal_tq251v2_status, Tq251v2MeterStatus>,
                                 .panel_mode_request = 12, .readout = MakeTq251v2Readout,
                                 .alarms = Tq251v2Alarms,
                               .log_settings = Tq251v2LogSettings};

namespace {

// Each meter's window is a form window of the layer.
const DeviceClassRegistrar k_classes({
    {QVXC_KIND_TQ231, "CDeviceTQ231", MakeMeter<k_tq231_meter>, {{"CViewTQ231Data", MakeFormView<k_tq231_view>}}},
    {QVXC_KIND_TQ241, "CDeviceTQ241", MakeMeter<k_tq241_meter>, {{"CViewTQ241Data", MakeFormView<k_tq241_view>}}},
    {QVXC_KIND_TQ246, "CDeviceTQ246", MakeMeter<k_tq246_meter>, {{"CViewTQ246Data", MakeFormView<k_tq246_view>}}},
    {QVXC_KIND_TQ251, "CDeviceTQ251", MakeMeter<k_tq251_meter>, {{"CViewTQ251Data", MakeFormView<k_tq251_view>}}},
    {QVXC_KIND_TQ251V2, "CDeviceTQ251v2", MakeMeter<k_tq251v2_meter>,
     {{"CViewTQ251v2Data", MakeFormView<k_tq251v2_view>}}},
});

}  // namespace
