/*
 * Ties a logger's command table to the methods that carry the commands out. Each command defined
 * here checks communication first, copies the status where it needs one, then asks or opens a
 * dialog and sends last; a refusal or failure on the way ends it with false. ReadLog and SaveLog,
 * which the rules also name, are inherited. k_tq414_device joins rows, rules and status view under
 * one command base, and the registrar at the end enters the class under its device kind.
 */
#include "qvxcwin/devices/loggers/CDeviceTQ414.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/devices/loggers/LoggerName.h"
#include "qvxcwin/devices/loggers/Tq414Alarms.h"
#include "qvxcwin/devices/loggers/Tq414Readout.h"

namespace {

using D = CDeviceTQ414;
// Menu rows and status_command carry the base plus the offset, while the rules carry the bare
// offset: StartMission is 41409 in the rows and 9 in the rules.
constexpr int32_t k_base = 41400;
// Shared by StartMission and EraseMemory, so both erase with the same request and caption.
const RequestArgs k_erase{9, kTq414ErasingMemory};

constexpr DeviceCommandRow k_commands[] = {
    CommandRow(k_base + D::kStatus, kLoggerStatusCommand, 268, 0, 1),
    SeparatorRow(0),
    CommandRow(k_base + D::kStartMission, kTq414StartMissionCommand, 213, 1),
    CommandRow(k_base + D::kStopMission, kTq414StopMissionCommand, 220, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kReadLog, kTq414ReadLogCommand, 263, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kSaveLog, kTq414SaveLogCommand, 224, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kEraseMemory, kTq414EraseMemoryCommand, 263, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kName, kTq414NameCommand, 267, 0),
    CommandRow(k_base + D::kSetClock, kTq414SetClockCommand, 269, 0),
    CommandRow(k_base + D::kAlarms, kTq414AlarmsCommand, 267, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kEraseName, kTq414EraseNameCommand, 267, 0),
    EndRow(),
};

// Name, clock and thresholds are the device's whatever its memory holds.
constexpr CommandRule k_rules[] = {
    {.offset = D::kAlarms, .run = Call<&D::WriteAlarms>},
    {.offset = D::kName, .run = Call<&D::WriteName>},
    {.offset = D::kSetClock, .run = Call<&D::SynchronizeClock>},
    {.offset = D::kEraseMemory, .run = Call<&D::EraseMemory>},
    {.offset = D::kEraseName, .run = Call<&D::EraseName>},
    {.offset = D::kReadLog, .states = k_logger_with_data, .run = Call<&D::ReadLog>},
    {.offset = D::kSaveLog, .states = k_logger_with_data, .run = Call<&D::SaveLog>},
    {.offset = D::kStartMission, .states = k_logger_idle, .run = Call<&D::StartMission>},
    {.offset = D::kStopMission, .states = k_logger_running, .run = Call<&D::StopMission>},
};

const Tq414Dialogs k_program_dialogs{
    .alarms = Tq414RunAlarmsDialog,
    .name = [](unsigned serial, std::string &name) {
        return RunLoggerNameDialog(k_tq414_name, "TQ414", static_cast<int>(serial), D::k_name_capacity, name);
    },
};

}  // namespace

const DeviceModelInfo k_tq414_device{.command_base = k_base,
                                     .commands = k_commands,
                                     .status_command = k_base + D::kStatus,
                                     .status_view = "CViewTQ414Data",
                                     .rules = k_rules,
                                     .state = D::MemoryStateOf,
                                     .clock = {.request = 4}};

// Returns a copy, so changing one device's set through Dialogs() leaves the other devices as they
// were.
Tq414Dialogs CDeviceTQ414::ProgramDialogs() { return k_program_dialogs; }

bool CDeviceTQ414::WriteAlarms() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq414Status> s = CopyStatus();
    if (!s) return false;
    // The dialog edits this local copy; a cancel drops it and nothing is sent.
    tq414_alarms_t alarms = s->Config().alarms;
    if (!RunWithSite([&] { return m_dialogs.alarms(s->Serial(), alarms); })) return false;
    return SendRecord(5, 166, alarms, marshal_tq414_alarms);
}

bool CDeviceTQ414::WriteName() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq414Status> s = CopyStatus();
    if (!s) return false;
    // The member pointer selects the field of the identifier record that holds the name; the
    // dialog sees the name alone, with the serial number for reference.
    return LoggerEditName(*this, kTq414ReadingIdent, kTq414WritingIdent, marshal_tq414_ident, &tq414_ident_t::text,
                          [&](std::string &name) { return m_dialogs.name(s->Serial(), name); });
}

bool CDeviceTQ414::SynchronizeClock() {
    if (!CheckCommunication()) return false;
    if (!Ask(kTq414SetClockQuestion, wxICON_QUESTION)) return false;
    return SetClock();
}

bool CDeviceTQ414::StartMission() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq414Status> s = CopyStatus();
    if (!s) return false;
    // All three texts and the erase request go to the family's shared opening. When it returns
    // false, the start request below is not sent.
    if (!LoggerBeginStart(*this, *s, {kTq414StopBeforeStart, kTq414StartErasesQuestion, kTq414ClockDiffersQuestion},
                          k_erase))
        return false;
    return Send(10, kTq414StartingMission);
}

bool CDeviceTQ414::StopMission() {
    if (!CheckCommunication()) return false;
    // The rule names k_logger_running, but the body insists on k_logger_recording itself: any
    // other state ends with the message and no request.
    if (GetMemoryState() != k_logger_recording) return Tell(kTq414NoMission);
    // The question comes up only for an active mission; otherwise the stop request goes out
    // unasked.
    if (IsMissionActive() && !Ask(kTq414StopQuestion, wxICON_QUESTION, true)) return false;
    return Send(11, kTq414StoppingMission);
}

bool CDeviceTQ414::EraseMemory() {
    if (!CheckCommunication()) return false;
    // The rule sets no memory state, so this can be called during a mission; hence the activity
    // flag and a separate question for that case.
    return LoggerEraseMemory(*this, IsMissionActive(), kTq414EraseRunningQuestion, kTq414EraseQuestion, true, k_erase);
}

bool CDeviceTQ414::EraseName() {
    if (!CheckCommunication()) return false;
    return LoggerEraseName(*this, kTq414EraseNameQuestion, true, kTq414WritingIdent, marshal_tq414_ident);
}

namespace {

// The view name here is the same string as status_view in k_tq414_device; rename both together.
const DeviceClassRegistrar k_classes({{QVXC_KIND_TQ414, "CDeviceTQ414", MakeModel<k_tq414_device, CDeviceTQ414>,
                                       {{"CViewTQ414Data", MakeFormView<k_tq414_status_window>}}}});

}  // namespace
