/*
 * Runs the commands of a logger whose thresholds and panel settings share one setup record.
 * WriteAlarms and WriteSettings both go through WriteSetup, which starts from the setup last read,
 * lets a dialog change it and writes it back whole. StartMission is the longest path: it gathers
 * answers, erases and sets the clock as needed, then writes the identifier and starts. The
 * commands work on copies of the status, so the values a dialog shows do not shift while it is
 * open. The tables at the top map command offsets to these methods and to the memory states they
 * accept.
 */
#include "qvxcwin/devices/loggers/CDeviceTQ421A.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/devices/loggers/LoggerName.h"
#include "qvxcwin/devices/loggers/Tq421aAlarms.h"
#include "qvxcwin/devices/loggers/Tq421aDialogs.h"
#include "qvxcwin/devices/loggers/Tq421aReadout.h"
#include "qvxcwin/devices/loggers/Tq421aWindow.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

using D = CDeviceTQ421A;
constexpr int32_t k_base = 42100;
const RequestArgs k_erase{9, kTq421aErasingMemory};
constexpr const char *k_section = "ZO-421V";
// How long the poll takes to bring the new device types.
constexpr uint32_t k_types_poll_ms = 2500;

constexpr DeviceCommandRow k_commands[] = {
    CommandRow(k_base + D::kStatus, kLoggerStatusCommand, 268, 0, 1),
    SeparatorRow(0),
    CommandRow(k_base + D::kStartMission, kTq421aStartMissionCommand, 213, 1),
    CommandRow(k_base + D::kStopMission, kTq421aStopMissionCommand, 220, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kReadLog, kTq421aReadLogCommand, 263, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kSaveLog, kTq421aSaveLogCommand, 224, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kEraseMemory, kTq421aEraseMemoryCommand, 263, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kName, kTq421aNameCommand, 267, 0),
    CommandRow(k_base + D::kSetClock, kTq421aSetClockCommand, 269, 0),
    CommandRow(k_base + D::kSettings, kTq421aSettingsCommand, 267, 0),
    CommandRow(k_base + D::kAlarms, kTq421aAlarmsCommand, 267, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kEraseName, kTq421aEraseNameCommand, 267, 0),
    EndRow(),
};

// kName and kEraseName carry no state although their methods need an empty memory: the methods
// themselves answer with a message that says so.
constexpr CommandRule k_rules[] = {
    {.offset = D::kAlarms, .states = k_logger_idle, .run = Call<&D::WriteAlarms>},
    {.offset = D::kSetClock, .states = k_logger_idle, .run = Call<&D::SynchronizeClock>},
    {.offset = D::kSettings, .states = k_logger_idle, .run = Call<&D::WriteSettings>},
    {.offset = D::kStartMission, .states = k_logger_idle, .run = Call<&D::StartMission>},
    {.offset = D::kReadLog, .states = k_logger_with_data, .run = Call<&D::ReadLog>},
    {.offset = D::kSaveLog, .states = k_logger_with_data, .run = Call<&D::SaveLog>},
    {.offset = D::kName, .run = Call<&D::WriteName>},
    {.offset = D::kEraseMemory, .run = Call<&D::EraseMemory>},
    {.offset = D::kEraseName, .run = Call<&D::EraseName>},
    {.offset = D::kStopMission, .states = k_logger_running, .run = Call<&D::StopMission>},
};

const Tq421aDialogs k_program_dialogs{
    .mission = Tq421aRunMissionDialog,
    .settings = Tq421aRunSettingsDialog,
    .alarms = Tq421aRunAlarmsDialog,
    .name = [](unsigned serial, std::string &name) {
        return RunLoggerNameDialog(k_tq421a_name, "TQ421A", static_cast<int>(serial), D::k_name_capacity, name);
    },
};

}  // namespace

// status_view has to match the view name given to the registrar at the end.
const DeviceModelInfo k_tq421a_device{.command_base = k_base,
                                      .commands = k_commands,
                                      .status_command = k_base + D::kStatus,
                                      .status_view = "CViewTQ421AData",
                                      .rules = k_rules,
                                      .state = D::MemoryStateOf,
                                      .clock = {.request = 5}};

Tq421aDialogs CDeviceTQ421A::ProgramDialogs() { return k_program_dialogs; }

bool CDeviceTQ421A::WriteSetup(unsigned question,
                               const std::function<bool(const Tq421aStatus &, tq421a_alarms_t &)> &dialog) {
    std::optional<Tq421aStatus> s = CopyStatus();
    if (!s) return false;
    // Asked before the dialog opens, so a refusal costs the user no edits. An empty memory has
    // nothing to lose and skips the question.
    if (s->MemoryState() != k_logger_empty && !Ask(question, wxICON_WARNING, true)) return false;
    // The whole record is written later, so it starts from the current setup: the fields a dialog
    // does not touch go back unchanged.
    tq421a_alarms_t setup = s->Setup();
    if (!RunWithSite([&] { return dialog(*s, setup); })) return false;
    // The memory as it is now decides on the erase.
    s = CopyStatus();
    // Only the erase decision uses the new copy; the edited setup still comes from the first one.
    // A memory that filled while the dialog was open is therefore erased before the write.
    if (!s) return false;
    return LoggerEraseThenWrite(*this, s->MemoryEmpty(), k_erase,
                                {6, kTq421aWritingSetup, &setup, sizeof setup, Marshaller(marshal_tq421a_alarms)});
}

bool CDeviceTQ421A::WriteAlarms() {
    if (!CheckCommunication()) return false;
    return WriteSetup(kTq421aAlarmsEraseQuestion, [this](const Tq421aStatus &, tq421a_alarms_t &setup) {
        // An unset dialog counts as a cancel; calling an empty std::function would throw.
        return m_dialogs.alarms && m_dialogs.alarms(setup);
    });
}

bool CDeviceTQ421A::WriteSettings() {
    if (!CheckCommunication()) return false;
    // Filled by the dialog inside WriteSetup through the reference capture; it stays false when
    // the dialog does not report a change.
    bool types_changed = false;
    const bool written = WriteSetup(kTq421aSettingsEraseQuestion, [&](const Tq421aStatus &, tq421a_alarms_t &setup) {
        return m_dialogs.settings && m_dialogs.settings(FromCp1250(GetName()), setup, types_changed);
    });
    if (!written) return false;
    if (types_changed && Ask(kTq421aTypesChangedQuestion, wxICON_WARNING)) {
        // The poll brings the new types before the thresholds are edited;
        // the windows keep painting meanwhile.
        GetClock().Wait(k_types_poll_ms);
        // WriteAlarms copies the status anew, which is why the wait comes first: its dialog goes
        // by the device types in that setup. Its result is not used, since the settings are
        // already written and cancelling the thresholds does not undo them.
        WriteAlarms();
    }
    return true;
}

bool CDeviceTQ421A::WriteName() {
    if (!CheckCommunication()) return false;
    // A memory state was read: the status is there.
    const std::optional<Tq421aStatus> s = CopyStatus();
    // A missing status gets the same message as a memory that is not empty, and the test also
    // guards the use of s in the dialog call below.
    if (!s || s->MemoryState() != k_logger_empty) return Tell(kTq421aNameNeedsEmpty);
    // The description stays as read.
    return LoggerEditName(*this, kTq421aReadingIdent, kTq421aWritingIdent, marshal_tq421a_ident, &tq421a_ident_t::name,
                          [&](std::string &name) { return m_dialogs.name && m_dialogs.name(s->Serial(), name); });
}

bool CDeviceTQ421A::SynchronizeClock() {
    if (!CheckCommunication()) return false;
    // Stricter than the rule, which asks for k_logger_idle: here only k_logger_empty passes, and
    // other states get the message before any question.
    if (GetMemoryState() != k_logger_empty) return Tell(kTq421aClockNeedsEmpty, 0);
    if (!Ask(kTq421aSetClockQuestion, wxICON_QUESTION)) return false;
    return SetClock();
}

// The order matters: refusing the erase question ends the command before anything is sent, but the
// erase and the clock go out before the mission dialog. Cancelling that dialog holds back only the
// identifier and the start.
bool CDeviceTQ421A::StartMission() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq421aStatus> s = CopyStatus();
    if (!s) return false;
    const int state = s->MemoryState();
    // Kept data do not block a start, as they are erased below; a status that still reports
    // recording does, whatever its memory state.
    if ((state != k_logger_empty && state != k_logger_kept) || s->Recording()) return Tell(kTq421aStopBeforeStart);
    const int64_t offset = ClockOffset(s->r.device_time);
    // Only the answer is taken here; the clock is set after the erase, just as SynchronizeClock
    // demands an empty memory. An offset of exactly the limit, either way, raises no question, and
    // a refusal leaves the clock alone without ending the start.
    const bool set_clock = (offset < -k_logger_clock_limit_s || offset > k_logger_clock_limit_s) &&
                           Ask(kTq421aClockDiffersQuestion, wxICON_QUESTION);
    if (!s->MemoryEmpty()) {
        if (!Ask(kTq421aStartErasesQuestion, wxICON_QUESTION, true)) return false;
        if (!Send(k_erase)) return false;
    }
    if (set_clock && !SetClock()) return false;
    Tq421aMissionChoice choice;
    // The dialog opens with the interval last accepted, or 1 minute when none is stored, and with
    // the panel options the device reports.
    choice.interval = GetClientConfig().GetInt(k_section, "sample_rate", 1);
    choice.buzzer_on = s->Option(kTq421aBuzzerOn);
    choice.keypad_off_locked = s->Option(kTq421aKeypadOffLocked);
    choice.rollover = s->Option(kTq421aRollover);
    choice.battery_saving = s->Option(kTq421aBatterySaving);
    choice.keypad_start = s->Option(kTq421aKeypadStart);
    choice.keypad_stop = s->Option(kTq421aKeypadStop);
    const int capacity = s->DescriptionCapacity();
    if (!RunWithSite([&] { return m_dialogs.mission && m_dialogs.mission(s->Serial(), capacity, choice); }))
        return false;
    GetClientConfig().SetInt(k_section, "sample_rate", choice.interval);
    tq421a_mission_start_t mission{};
    // One byte holds the interval, so the dialog's range of 1 to 255 must stand: 256 would become
    // 0.
    mission.interval_min = static_cast<uint8_t>(choice.interval);
    // The position in this array is the position in the record, and it differs from the order of
    // the fields in Tq421aMissionChoice. Keep the sequence when adding to either.
    const bool flags[6] = {choice.rollover, choice.buzzer_on, choice.keypad_off_locked,
                           choice.battery_saving, choice.keypad_start, choice.keypad_stop};
    for (int i = 0; i < 6; i++) mission.flags[i] = flags[i] ? 1 : 0;
    // Starting from the identifier as read keeps the name; only the description is replaced.
    auto ident = std::make_unique<tq421a_ident_t>(s->r.ident);
    LoggerSetText(ident->description, choice.description.substr(0, k_tq421a_ident_capacity));
    // The identifier goes first: if its write fails, no mission starts with an old description.
    if (!SendRecord(k_logger_write_ident, kTq421aWritingIdent, *ident, marshal_tq421a_ident)) return false;
    return SendRecord(10, kTq421aStartingMission, mission, marshal_tq421a_mission_start);
}

bool CDeviceTQ421A::StopMission() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq421aStatus> s = CopyStatus();
    if (!s) return false;
    if (s->MemoryState() != k_logger_recording) return Tell(kTq421aNoMission);
    // State and use come from the same status copy, so both tests judge the same moment.
    if (s->MemoryInUse() && !Ask(kTq421aStopQuestion, wxICON_QUESTION, true)) return false;
    return Send(11, kTq421aStoppingMission);
}

bool CDeviceTQ421A::EraseMemory() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq421aStatus> s = CopyStatus();
    if (!s) return false;
    // No rule restricts this command, so the memory may be in use; the flag and the separate
    // question cover that case.
    return LoggerEraseMemory(*this, s->MemoryInUse(), kTq421aEraseRunningQuestion, kTq421aEraseQuestion, true,
                             k_erase);
}

bool CDeviceTQ421A::EraseName() {
    if (!CheckCommunication()) return false;
    // Same condition as in WriteName: with data in the memory, neither a new name nor an erased
    // one is sent.
    if (GetMemoryState() != k_logger_empty) return Tell(kTq421aNameNeedsEmpty);
    return LoggerEraseName(*this, kTq421aEraseNameQuestion, true, kTq421aWritingIdent, marshal_tq421a_ident);
}

namespace {

// The status window is a form window of the layer.
const DeviceClassRegistrar k_classes({{QVXC_KIND_TQ421A, "CDeviceTQ421A", MakeModel<k_tq421a_device, CDeviceTQ421A>,
                                       {{"CViewTQ421AData", MakeFormView<k_tq421a_status_window>}}}});

}  // namespace
