/*
 * Puts the logger's commands in a menu table, ties each rule's offset to a method, and registers
 * the device class with its status window. The command methods mostly follow one path: check
 * communication, look at the status or memory state, ask the user or run a dialog from m_dialogs,
 * then send a request. Both read-outs and the save share Readouts, which builds the read-out
 * object from the status at the time it is called. A refusal, a cancelled dialog or a missing
 * status ends a command with false before its write is sent.
 */
#include "qvxcwin/devices/loggers/CDeviceTQ217.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/devices/loggers/LoggerName.h"
#include "qvxcwin/devices/loggers/Tq217MeasureRate.h"
#include "qvxcwin/devices/loggers/Tq217Readout.h"
#include "qvxcwin/devices/loggers/Tq217Window.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

using D = CDeviceTQ217;
// Command ids are this base plus the offset in D::Command, so kReadLog (4) becomes 21704. The
// rules below carry the bare offset.
constexpr int32_t k_base = 21700;
// Covers logging and the two states before it, so that a mission still waiting for its key or its
// delay can be stopped too. StopMission tests the same three states and must change with this
// mask.
constexpr uint32_t k_mission_on = StateBits({k_logger_recording, k_tq217_key_wait, k_tq217_delayed});

constexpr DeviceCommandRow k_commands[] = {
    CommandRow(k_base + D::kStatus, kLoggerStatusCommand, 268, 0, 1),
    SeparatorRow(0),
    CommandRow(k_base + D::kStartMission, kTq217StartMissionCommand, 213, 1),
    CommandRow(k_base + D::kStopMission, kTq217StopMissionCommand, 220, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kReadLog, kTq217ReadLogCommand, 263, 1),
    CommandRow(k_base + D::kRestoreLog, kTq217RestoreLogCommand, 263, 0),
    SeparatorRow(1),
    CommandRow(k_base + D::kSaveLog, kTq217SaveLogCommand, 224, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kEraseMemory, kTq217EraseMemoryCommand, 263, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kName, kTq217NameCommand, 267, 0),
    CommandRow(k_base + D::kSetClock, kTq217SetClockCommand, 269, 0),
    CommandRow(k_base + D::kMeasureRate, kTq217MeasureRateCommand, 267, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kEraseName, kTq217EraseNameCommand, 267, 0),
    EndRow(),
};

// Rows without states leave the refusal to the method: WriteName, SynchronizeClock and EraseName
// test for an active mission themselves and tell the user why they stop.
constexpr CommandRule k_rules[] = {
    {.offset = D::kReadLog, .states = k_logger_with_data, .run = Call<&D::ReadLog>},
    {.offset = D::kSaveLog, .states = k_logger_with_data, .run = Call<&D::SaveLog>},
    {.offset = D::kName, .run = Call<&D::WriteName>},
    {.offset = D::kSetClock, .run = Call<&D::SynchronizeClock>},
    {.offset = D::kStartMission, .states = k_logger_idle, .run = Call<&D::StartMission>},
    {.offset = D::kStopMission, .states = k_mission_on, .run = Call<&D::StopMission>},
    {.offset = D::kEraseMemory, .run = Call<&D::EraseMemory>},
    {.offset = D::kEraseName, .run = Call<&D::EraseName>},
    {.offset = D::kRestoreLog, .run = Call<&D::RestoreLog>},
    {.offset = D::kMeasureRate, .enabled = Call<&D::HasMeasureRate>, .run = Call<&D::WriteMeasureRate>},
};

const Tq217Dialogs k_program_dialogs{
    .name = [](unsigned serial, int capacity, std::string &name) {
        return RunLoggerNameDialog(k_tq217_name, "TQ217", static_cast<int>(serial), capacity, name);
    },
    .measure_rate = Tq217RunMeasureRateDialog,
    .restore = Tq217RunLogRestoreDialog,
    .mission = Tq217RunMissionDialog,
};

}  // namespace

const DeviceModelInfo k_tq217_device{.command_base = k_base,
                                     .commands = k_commands,
                                     .status_command = k_base + D::kStatus,
                                     .status_view = "CViewTQ217Data",
                                     .rules = k_rules,
                                     .state = D::MemoryStateOf,
                                     .clock = {.request = 5}};

// Runs as the initialiser of m_dialogs, so a device gets its own copy and replacing a dialog
// through Dialogs() leaves other devices alone.
Tq217Dialogs CDeviceTQ217::ProgramDialogs() { return k_program_dialogs; }

// The result 0 also stands for a status that could not be copied, so callers can't tell the two
// cases apart. They look the number up with Tq217VariantOf and treat a request of 0 as having no
// read-out.
int32_t CDeviceTQ217::GetVariant() {
    if (!IsCommunicating()) return 0;
    const std::optional<Tq217Status> s = CopyStatus();
    return s ? s->Variant() : 0;
}

bool CDeviceTQ217::HasMeasureRate() {
    const std::optional<Tq217Status> s = CopyStatus();
    return s && s->HasMeasureRate();
}

// Nothing is read here: the returned maker copies the status when it is called, and gives nullptr
// if there is none. It keeps the device and the restore pointer, not the values, so both must
// outlive its last call; RestoreLog holds its values in a local across ReadLogToDocument.
ReadoutMaker CDeviceTQ217::Readouts(const Tq217RestoreValues *restore) {
    return [this, restore]() -> std::unique_ptr<LogReadout> {
        const std::optional<Tq217Status> s = CopyStatus();
        if (!s) return nullptr;
        auto readout = std::make_unique<Tq217Readout>(*s, ReadoutSiteName(*this), GetName());
        if (restore != nullptr) readout->SetRestore(*restore);
        return readout;
    };
}

// Unlike SaveLog, this tests no memory state, and its rule names none, so the values entered in
// the dialog can be used whatever state the logger reports.
bool CDeviceTQ217::RestoreLog() {
    if (!CheckCommunication()) return false;
    if (Tq217VariantOf(GetVariant()).request == 0) return false;
    Tq217RestoreValues values;
    if (!RunWithSite([&] { return m_dialogs.restore(FromCp1250(GetName()), values); })) return false;
    return ReadLogToDocument(*this, Readouts(&values), true);
}

bool CDeviceTQ217::ReadLog() {
    // A variant without a read-out reads nothing.
    if (Tq217VariantOf(GetVariant()).request == 0) return false;
    return ReadLogToDocument(*this, Readouts(), false);
}

bool CDeviceTQ217::SaveLog() {
    if (!CheckCommunication()) return false;
    // States 4 (waiting for the key) and 5 (start delay) differ from both values, so they get the
    // empty memory message although a mission is set.
    if (GetMemoryState() != k_logger_kept && GetMemoryState() != k_logger_recording) return Tell(kTq217EmptyMemory);
    // Refused before a file is made, so that none is left half written.
    if (Tq217VariantOf(GetVariant()).request == 0) {
        ShowErrorMessage(0x20000002, kLoggerInternalError);
        return false;
    }
    return SaveLogToFile(*this, Readouts());
}

bool CDeviceTQ217::SynchronizeClock() {
    if (!CheckCommunication()) return false;
    if (IsMissionActive()) return Tell(kTq217ClockWhileRecording);
    if (!Ask(kTq217SetClockQuestion, wxICON_QUESTION)) return false;
    return SetClock();
}

bool CDeviceTQ217::WriteName() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq217Status> s = CopyStatus();
    if (!s) return false;
    // The copy taken above serves both this test and the dialog below, which needs its serial
    // number and identifier capacity.
    if (s->MissionActive()) return Tell(kTq217NameWhileRecording);
    // The description stays as read.
    return LoggerEditName(*this, kTq217ReadingIdent, kTq217WritingIdent, marshal_tq217_ident, &tq217_ident_t::name,
                          [&](std::string &name) { return m_dialogs.name(s->Serial(), s->IdentCapacity(), name); });
}

bool CDeviceTQ217::EraseName() {
    if (!CheckCommunication()) return false;
    if (IsMissionActive()) return Tell(kTq217NameWhileRecording);
    return LoggerEraseName(*this, kTq217EraseNameQuestion, false, kTq217WritingIdent, marshal_tq217_ident);
}

// The order matters: the state is tested first, then the clock is settled, then the form is filled
// from the refreshed status, and the identifier goes out before the settings that start the
// mission.
bool CDeviceTQ217::StartMission() {
    if (!CheckCommunication()) return false;
    std::optional<Tq217Status> s = CopyStatus();
    if (!s) return false;
    const int state = s->MemoryState();
    // Both conditions are needed: a logger whose state is kept but whose block still has logging
    // set is refused as well.
    if ((state != k_logger_empty && state != k_logger_kept) || s->r.block.logging != 0)
        return Tell(kTq217StopBeforeStart);
    int64_t offset = ClockOffset(s->r.device_time);
    // The callback takes a new status copy at each call, so the device time it returns is not the
    // one read before the clock was handled. Without a status it returns nullopt.
    if (!LoggerSyncClock(*this, offset, kTq217ClockDiffersQuestion, [this]() -> std::optional<int64_t> {
            const std::optional<Tq217Status> now = CopyStatus();
            if (!now) return std::nullopt;
            return int64_t{now->r.device_time};
        }))
        return false;
    // The form should see the status as it is after the clock step; if no new copy can be had, the
    // earlier one stays in use.
    if (std::optional<Tq217Status> now = CopyStatus()) s = now;

    // The description has what the name leaves of the identifier.
    const int capacity = s->IdentCapacity();
    const int name = static_cast<int>(s->Name().size());
    // A capacity of 40 and a name of 12 leave 27 for the description, one less than the plain
    // difference. A name of 39 or more gives 0 through std::max, never a negative capacity, and
    // without a name the full 40 remain.
    Tq217MissionForm form({.variant = s->Variant(),
                           .high_resolution = s->HasHighResolution(),
                           .serial = s->Serial(),
                           .clock_offset = offset,
                           .description_capacity = name == 0 ? capacity : std::max(0, capacity - name - 1)},
                          ComputerTime());
    form.LoadRemembered(GetClientConfig(), s->r.block);
    if (!RunWithSite([&] { return m_dialogs.mission(form); })) return false;
    // Stored once the dialog is accepted and before anything is sent, so the choices survive a
    // failed request.
    form.StoreRemembered(GetClientConfig());

    auto ident = std::make_unique<tq217_ident_t>();
    const std::string kept = s->Name();
    // One record carries both texts, so the name must be put back as it was, or writing the
    // description would lose it.
    LoggerSetText(ident->name, kept);
    LoggerSetText(ident->description, form.m_description);
    // A failure here returns before the settings are sent, so no mission starts with an unwritten
    // description.
    if (!SendRecord(k_logger_write_ident, kTq217WritingIdent, *ident, marshal_tq217_ident)) return false;
    tq217_settings_t settings = form.Settings();
    return SendRecord(12, kTq217StartingMission, settings, marshal_tq217_settings);
}

bool CDeviceTQ217::StopMission() {
    if (!CheckCommunication()) return false;
    const int state = GetMemoryState();
    if (state != k_logger_recording && state != k_tq217_key_wait && state != k_tq217_delayed)
        return Tell(kTq217NoMission);
    // Reached when the state names a mission but the activity test disagrees; the command then
    // ends without a message.
    if (!IsMissionActive()) return false;
    if (!Ask(kTq217StopQuestion, wxICON_QUESTION)) return false;
    return Send(13, kTq217StoppingMission);
}

bool CDeviceTQ217::EraseMemory() {
    if (!CheckCommunication()) return false;
    // A running mission is not refused here: its flag goes along with both questions, the one for
    // a running logger and the ordinary one.
    return LoggerEraseMemory(*this, IsMissionActive(), kLoggerEraseRunningQuestion, kLoggerEraseQuestion, false,
                             {11, kTq217ErasingMemory});
}

bool CDeviceTQ217::WriteMeasureRate() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq217Status> s = CopyStatus();
    if (!s) return false;
    uint32_t period = 0;
    // The present period is read from the device first, so the dialog opens on the value in use,
    // and the same variable then carries the edited one back.
    if (!ReceiveRecord(6, kTq217ReadingRate, period, marshal_u32)) return false;
    if (!RunWithSite([&] { return m_dialogs.measure_rate(s->Serial(), period); })) return false;
    return SendRecord(7, kTq217WritingRate, period, marshal_u32);
}

namespace {

// The device window is a form window of the layer.
const DeviceClassRegistrar k_classes({{QVXC_KIND_TQ217, "CDeviceTQ217", MakeModel<k_tq217_device, CDeviceTQ217>,
                                       {{"CViewTQ217Data", MakeFormView<k_tq217_status_window>}}}});

}  // namespace
