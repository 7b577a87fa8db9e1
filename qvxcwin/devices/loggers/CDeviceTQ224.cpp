/*
 * Puts the logger's commands in a menu table, ties them to memory states and methods, and
 * registers the device with its status and information windows. Changing the thresholds,
 * descriptions or settings goes through WriteLosingData, which warns, runs the dialog and then
 * hands an erase and a write to the family's helper. The name and clock commands instead refuse
 * unless the memory is empty. Dialogs come from the device's own m_dialogs, and the commands that
 * write return false when communication, the status or the user's consent is missing.
 */
#include "qvxcwin/devices/loggers/CDeviceTQ224.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/records/tq224_records.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/devices/loggers/LoggerName.h"
#include "qvxcwin/devices/loggers/Tq224Forms.h"
#include "qvxcwin/devices/loggers/Tq224MissionForm.h"
#include "qvxcwin/devices/loggers/Tq224Readout.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

using D = CDeviceTQ224;
// Added to the offsets in D::Command to form the ids: kInfo (2) gives 22402, the id OpenInfo also
// passes to OpenView.
constexpr int32_t k_base = 22400;
// One erase request for the three places that may need it: WriteLosingData, StartMission and
// EraseMemory.
const RequestArgs k_erase{11, kTq224ErasingMemory};

constexpr DeviceCommandRow k_commands[] = {
    CommandRow(k_base + D::kStatus, kLoggerStatusCommand, 268, 0, 1),
    CommandRow(k_base + D::kInfo, kTq224InfoCommand, 268, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kStartMission, kTq224StartMissionCommand, 213, 1),
    CommandRow(k_base + D::kStopMission, kTq224StopMissionCommand, 220, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kReadLog, kTq224ReadLogCommand, 263, 1),
    SeparatorRow(0),
    CommandRow(k_base + D::kSaveLog, kTq224SaveLogCommand, 224, 1),
    SeparatorRow(0),
    CommandRow(k_base + D::kEraseMemory, kTq224EraseMemoryCommand, 263, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kName, kTq224NameCommand, 267, 0),
    CommandRow(k_base + D::kSetClock, kTq224SetClockCommand, 269, 0),
    CommandRow(k_base + D::kSettings, kTq224SettingsCommand, 267, 0),
    CommandRow(k_base + D::kDescriptions, kTq224DescriptionsCommand, 267, 0),
    CommandRow(k_base + D::kAlarms, kTq224AlarmsCommand, 267, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kEraseName, kTq224EraseNameCommand, 267, 0),
    EndRow(),
};

// The states here are a first filter and the methods test again when they run. WriteName,
// EraseName and SynchronizeClock check for k_logger_empty themselves, whatever k_logger_idle lets
// through.
constexpr CommandRule k_rules[] = {
    {.offset = D::kInfo, .run = Call<&D::OpenInfo>},
    {.offset = D::kStartMission, .states = k_logger_idle, .run = Call<&D::StartMission>},
    {.offset = D::kSetClock, .states = k_logger_idle, .run = Call<&D::SynchronizeClock>},
    {.offset = D::kEraseName, .states = k_logger_idle, .run = Call<&D::EraseName>},
    {.offset = D::kAlarms, .states = k_logger_idle, .run = Call<&D::WriteAlarms>},
    {.offset = D::kDescriptions, .states = k_logger_idle, .run = Call<&D::WriteDescriptions>},
    {.offset = D::kSettings, .states = k_logger_idle, .run = Call<&D::WriteSettings>},
    {.offset = D::kName, .states = k_logger_idle, .run = Call<&D::WriteName>},
    {.offset = D::kReadLog, .states = k_logger_with_data, .run = Call<&D::ReadLog>},
    {.offset = D::kSaveLog, .states = k_logger_with_data, .run = Call<&D::SaveLog>},
    {.offset = D::kStopMission, .states = k_logger_running, .run = Call<&D::StopMission>},
    {.offset = D::kEraseMemory, .states = k_logger_data_kept, .run = Call<&D::EraseMemory>},
};

const Tq224Dialogs k_program_dialogs{
    .mission = Tq224RunMissionDialog,
    .alarms = Tq224RunAlarmsDialog,
    .descriptions = Tq224RunDescDialog,
    .settings = Tq224RunSettingsDialog,
    .name = [](unsigned serial, std::string &name) {
        // The capacity is the fixed k_name_capacity, 256 less 2, so 254; it does not depend on the
        // connected device.
        return RunLoggerNameDialog(k_tq224_name, "TQ224", static_cast<int>(serial), D::k_name_capacity, name);
    },
};

}  // namespace

const DeviceModelInfo k_tq224_device{.command_base = k_base,
                                     .commands = k_commands,
                                     .status_command = k_base + D::kStatus,
                                     .status_view = "CViewTQ224Data",
                                     .rules = k_rules,
                                     .state = D::MemoryStateOf,
                                     .clock = {.request = 4}};

// Called to initialise m_dialogs when a device is constructed, so later changes through Dialogs()
// touch that device's set alone.
Tq224Dialogs CDeviceTQ224::ProgramDialogs() { return k_program_dialogs; }

// The caller builds the write request before the dialog has run, so it holds the address of a
// record that the dialog callback fills later. That record must stay in place until this returns,
// and the callback must edit that very record, or the request would send something else.
bool CDeviceTQ224::WriteLosingData(unsigned question, const std::function<bool(const Tq224Status &)> &dialog,
                                   const RequestArgs &write) {
    if (!CheckCommunication()) return false;
    std::optional<Tq224Status> s = CopyStatus();
    if (!s) return false;
    // An empty logger has nothing to lose, so the warning is skipped and the dialog opens at once.
    // In other states a refusal ends the command before the dialog.
    if (s->MemoryState() != k_logger_empty && !Ask(question, wxICON_WARNING, true)) return false;
    if (!RunWithSite([&] { return dialog(*s); })) return false;
    // The memory as it is now decides on the erase.
    s = CopyStatus();
    // Without a fresh status it is unknown whether an erase is needed, so nothing is erased or
    // written even though the dialog was accepted.
    if (!s) return false;
    return LoggerEraseThenWrite(*this, s->MemoryEmpty(), k_erase, write);
}

// The local record links the two arguments: the callback loads it from the status and lets the
// dialog edit it, while the request points at it. The zeroes it starts with are replaced before
// the dialog opens.
bool CDeviceTQ224::WriteAlarms() {
    tq224_alarms_t alarms{};
    return WriteLosingData(kTq224AlarmsEraseQuestion,
                           [&](const Tq224Status &s) {
                               // Starting from the thresholds in the device's configuration means
                               // that values the user leaves alone are written back as they were.
                               alarms = s.Config().alarms;
                               return m_dialogs.alarms(s.Serial(), alarms);
                           },
                           {6, 153, &alarms, sizeof alarms, Marshaller(marshal_tq224_alarms)});
}

bool CDeviceTQ224::WriteDescriptions() {
    tq224_desc_t desc{};
    return WriteLosingData(kTq224DescriptionsEraseQuestion,
                           [&](const Tq224Status &s) {
                               // Copies the whole record, since the write sends it whole; a partly
                               // filled one would overwrite the remaining descriptions.
                               desc = s.r.body.desc;
                               return m_dialogs.descriptions(FromCp1250(GetName()), desc);
                           },
                           {7, kTq224WritingDescriptions, &desc, sizeof desc, Marshaller(marshal_tq224_desc)});
}

bool CDeviceTQ224::WriteSettings() {
    tq224_settings_t settings{};
    return WriteLosingData(kTq224SettingsEraseQuestion,
                           [&](const Tq224Status &s) {
                               // Loaded inside the callback, so the dialog shows the settings of
                               // the status that WriteLosingData has just checked.
                               settings = s.Settings();
                               return m_dialogs.settings(FromCp1250(GetName()), settings);
                           },
                           {5, kTq224WritingSettings, &settings, sizeof settings, Marshaller(marshal_tq224_settings)});
}

bool CDeviceTQ224::WriteName() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq224Status> s = CopyStatus();
    if (!s) return false;
    // A name change never offers an erase, unlike the three writes above: with data in the memory
    // the user is told and the command ends.
    if (s->MemoryState() != k_logger_empty) return Tell(kTq224NameNeedsEmpty);
    return LoggerEditName(*this, kTq224ReadingIdent, kTq224WritingIdent, marshal_tq224_ident, &tq224_ident_t::text,
                          [&](std::string &name) { return m_dialogs.name(s->Serial(), name); });
}

bool CDeviceTQ224::OpenInfo() {
    if (!CheckCommunication()) return false;
    // The template is found by the view's class name, which must match the string registered at
    // the end of the file. If none is found, the command fails before a view is opened.
    wxDocTemplate *doc_template = FindDocTemplate("CViewTQ224Service");
    if (doc_template == nullptr) return false;
    OpenView(k_base + kInfo, doc_template, false);
    return true;
}

// LoggerBeginStart goes first with the status, the three texts and the erase request, and its
// false ends the command. Cancelling the mission dialog afterwards sends no start, but does not
// undo what that step has done.
bool CDeviceTQ224::StartMission() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq224Status> s = CopyStatus();
    if (!s) return false;
    if (!LoggerBeginStart(*this, *s, {kTq224StopBeforeStart, kTq224StartErasesQuestion, kTq224ClockDiffersQuestion},
                          k_erase))
        return false;
    // The dialog opens on the mission remembered in the client configuration, not on values from
    // the logger.
    tq224_mission_start_t mission = Tq224LoadMission(GetClientConfig());
    if (!RunWithSite([&] { return m_dialogs.mission(FromCp1250(GetName()), mission); })) return false;
    // Remembered whatever the request's outcome.
    Tq224StoreMission(GetClientConfig(), mission);
    return SendRecord(12, kTq224StartingMission, mission, marshal_tq224_mission_start);
}

bool CDeviceTQ224::StopMission() {
    if (!CheckCommunication()) return false;
    if (GetMemoryState() != k_logger_recording) return Tell(kTq224NoMission);
    // Activity is tested apart from the memory state; if it says no mission is running, the
    // command ends without a message.
    if (!IsMissionActive()) return false;
    if (!Ask(kTq224StopQuestion, wxICON_QUESTION, true)) return false;
    return Send(13, kTq224StoppingMission);
}

bool CDeviceTQ224::EraseMemory() {
    if (!CheckCommunication()) return false;
    // The activity is asked when the command runs, not when the menu was built, and is passed with
    // both questions, so a mission started in between is still taken into account.
    return LoggerEraseMemory(*this, IsMissionActive(), kLoggerEraseRunningQuestion, kLoggerEraseQuestion, true,
                             k_erase);
}

bool CDeviceTQ224::SynchronizeClock() {
    if (!CheckCommunication()) return false;
    // Tested before the question, so the user is not asked to confirm a clock change that would
    // then be refused.
    if (GetMemoryState() != k_logger_empty) return Tell(kTq224ClockNeedsEmpty, 0);
    if (!Ask(kTq224SetClockQuestion, wxICON_QUESTION)) return false;
    return SetClock();
}

bool CDeviceTQ224::EraseName() {
    if (!CheckCommunication()) return false;
    // The same condition and message as in WriteName, so erasing a name is no way round the rule
    // that it may change only with an empty memory.
    if (GetMemoryState() != k_logger_empty) return Tell(kTq224NameNeedsEmpty);
    return LoggerEraseName(*this, kTq224EraseNameQuestion, true, kTq224WritingIdent, marshal_tq224_ident);
}

namespace {

// The status and information windows are form windows of the layer.
const DeviceClassRegistrar k_classes({{QVXC_KIND_TQ224, "CDeviceTQ224", MakeModel<k_tq224_device, CDeviceTQ224>,
                                       {{"CViewTQ224Data", MakeFormView<k_tq224_status_window>},
                                        {"CViewTQ224Service", MakeFormView<k_tq224_info_window>}}}});

}  // namespace
