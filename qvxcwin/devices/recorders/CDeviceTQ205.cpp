/*
 * Runs the TQ-205 and TQ-226 recorders in the client: their commands, window texts, mission start
 * and log reading. The two models share all the code and differ in the Tq205Model and the
 * DeviceModelInfo given to the constructor. Decisions are made on a copy of the status bytes,
 * taken anew by CopyStatus, and a missing status has a defined answer in each method. The rules
 * table ties command offsets to methods, which check the link, ask the user and then send a
 * numbered request. Apart from the commands, OnRefresh keeps an embedded log up to date in the
 * background; reading, saving and the report are enabled only once that log has data.
 */
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"

#include <cstring>

#include "common/bbuf.h"
#include "common/records/tq205_records.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/devices/common/CommonIds.h"
#include "qvxcwin/devices/recorders/RecorderFirmware.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/RecorderReport.h"
#include "qvxcwin/devices/recorders/RecorderWindows.h"
#include "qvxcwin/devices/recorders/Tq205LogReadout.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using D = CDeviceTQ205;

// The time the device takes to run on its new clock before its status
// shows it, and to restart after a firmware update.
constexpr int k_clock_settle_ms = 2000, k_restart_ms = 6000;

// Instantiated once for each model, so a command's id is the model's base plus a fixed offset. The
// offsets do not follow the order of the rows; a row can be moved, but its offset has to stay.
template <int32_t Base>
constexpr DeviceCommandRow k_commands[] = {
    CommandRow(Base + 1, kDeviceStatusCommand, 268, 0, 1),
    SeparatorRow(0),
    CommandRow(Base + 5, kTq205StartCommand, 213, 1),
    CommandRow(Base + 6, kTq205StopCommand, 220, 1),
    SeparatorRow(1),
    CommandRow(Base + 2, kRecorderHistoryCommand, 263, 1),
    SeparatorRow(1),
    CommandRow(Base + 11, 425, 332, 1),  // Raport PDF
    CommandRow(Base + 3, kRecorderSaveCommand, 224, 1),
    SeparatorRow(0),
    CommandRow(Base + 4, kRecorderClockCommand, 269, 0),
    SeparatorRow(1),
    CommandRow(Base + 10, kTq205ClearAlarmsCommand, 0, 0),
    CommandRow(Base + 7, kTq205EraseCommand, 0, 0),
    SeparatorRow(0),
    CommandRow(Base + 9, 385, 331, 1),  // Ustawienia wyświetlania
    SeparatorRow(0),
    CommandRow(Base + 8, kTq205EmergencyReadCommand, 263, 0),
    CommandRow(Base + 12, 498, 278, 0),  // Aktualizacja oprogramowania urządzenia
    EndRow(),
};

// Shared by reading, saving and the report, which also ask HasLogData. ShowReport tests the same
// two states by hand, so a change here belongs there too.
constexpr uint32_t k_with_data = StateBits({k_tq205_stopped, k_tq205_recording});

// Every command but "Status" needs the link.
constexpr CommandRule k_rules[] = {
    {.offset = D::kReadLog, .states = k_with_data, .enabled = Call<&D::HasLogData>, .run = Call<&D::ReadLog>},
    {.offset = D::kSaveLog, .states = k_with_data, .enabled = Call<&D::HasLogData>, .run = Call<&D::SaveLog>},
    {.offset = D::kSetClock, .run = Call<&D::SynchronizeClock>},
    {.offset = D::kStartMission, .states = StateBits({k_tq205_off, k_tq205_stopped}), .run = Call<&D::StartMission>},
    {.offset = D::kStopMission, .states = StateBits({k_tq205_recording, k_tq205_waiting_key, k_tq205_planned}),
     .run = Call<&D::StopMission>},
    {.offset = D::kEraseMemory, .states = StateBits({k_tq205_stopped}), .run = Call<&D::AskAndEraseMemory>},
    {.offset = D::kEmergencyReadLog, .run = Call<&D::EmergencyReadLog>},
    {.offset = D::kConfigureWindows, .run = Call<&D::ConfigureWindows>},
    {.offset = D::kClearAlarms, .enabled = Call<&D::HasAlarmsOrErrors>, .run = Call<&D::ClearAlarms>},
    {.offset = D::kReport, .states = k_with_data, .enabled = Call<&D::HasLogData>, .run = Call<&D::ShowReport>},
    {.offset = D::kUpdateFirmware, .enabled = CallNot<&D::IsFirmwareCurrent>, .run = Call<&D::UpdateFirmware>},
};

// Gauges, graph series, threshold lines and text rows of the channels,
// then the single text rows.
constexpr DeviceWindowRow k_windows[] = {
    {1, 0, 1},  {2, 0, 1},  {3, 0, 1},  {4, 0, 1},  {5, 0, 1},  {6, 0, 1},  {7, 0, 1},  {8, 0, 1},
    {59, 2, 1}, {60, 2, 1}, {61, 2, 1}, {62, 2, 1}, {63, 2, 1}, {64, 2, 1}, {65, 2, 1}, {66, 2, 1},
    {83, 2, 0}, {84, 2, 0}, {85, 2, 0}, {86, 2, 0}, {87, 2, 0}, {88, 2, 0}, {89, 2, 0}, {90, 2, 0},
    {25, 1, 0}, {26, 1, 0}, {27, 1, 0}, {28, 1, 0}, {29, 1, 0}, {30, 1, 0}, {31, 1, 0}, {32, 1, 0},
    {55, 1, 0}, {49, 1, 1}, {52, 1, 1}, {50, 1, 1}, {56, 1, 1}, {53, 1, 0}, {54, 1, 1}, {57, 1, 1},
    {58, 1, 1}, {51, 1, 1}, {0, 0, 0},
};

// The cast holds only while the two descriptions below are given to CDeviceTQ205 objects and no
// others.
int memory_state(CDeviceModel &device) { return static_cast<D &>(device).GetMemoryState(); }

// The two models' blocks differ in their base and window only.
template <int32_t Base>
constexpr DeviceModelInfo tq205_device(const char *view) {
    return {.command_base = Base,
            .commands = k_commands<Base>,
            .status_command = Base + D::kStatus,
            .status_view = view,
            .rules = k_rules,
            .windows = k_windows,
            .state = memory_state,
            .clock = {.request = 4}};
}

}  // namespace

const DeviceModelInfo k_tq205_device = tq205_device<kTq205CommandBase>("CViewTQ205DataPP");
const DeviceModelInfo k_tq226_device = tq205_device<kTq226CommandBase>("CViewTQ226DataPP");

// Any base other than the TQ-226's gets the TQ-205 table, so the result is never null.
const DeviceCommandRow *Tq205CommandTable(int32_t base) {
    return base == kTq226CommandBase ? k_commands<kTq226CommandBase> : k_commands<kTq205CommandBase>;
}

// The base class is built first, so Workers() can be handed to m_live in the initializer list, and
// m_model is set before CopyStatus uses it in the body.
CDeviceTQ205::CDeviceTQ205(qvxc_device_t *context, CSite *site, const Tq205Model &model)
    : CDeviceModel(context, site, *model.device), m_model(model), m_live(Workers()) {
    const std::optional<Tq205Status> status = CopyStatus();
    // Without a status the name is made with serial number 0; UpdateEmbeddedLog makes it again
    // from the number in the status.
    m_live.Reset(Tq205EmbeddedName(m_model, status ? status->SerialNumber() : 0));
}

CDeviceTQ205::~CDeviceTQ205() = default;

// Gives nothing when there are no status bytes or their count is not exactly that of a record,
// which also keeps the memcpy within both buffers. Two calls may see different statuses, so a
// method that needs values belonging together takes one copy and reads them all from it.
std::optional<Tq205Status> CDeviceTQ205::CopyStatus() {
    std::vector<uint8_t> bytes;
    Tq205Record record{};
    if (!CopyStatusBytes(bytes) || bytes.size() != record.size()) return std::nullopt;
    memcpy(record.data(), bytes.data(), record.size());
    return Tq205Status(m_model, record);
}

// No status counts as off. StartMission would then see nothing to erase, but it stops at its own
// test for a missing status.
int CDeviceTQ205::GetMemoryState() {
    const std::optional<Tq205Status> status = CopyStatus();
    return status ? status->GetMemoryState() : k_tq205_off;
}

// No status reads as not recording, so EraseMemory and SynchronizeClock check the link before they
// rely on the answer.
bool CDeviceTQ205::IsRecording() {
    const std::optional<Tq205Status> status = CopyStatus();
    return status && status->IsRecording();
}

bool CDeviceTQ205::HasAlarmsOrErrors() {
    const std::optional<Tq205Status> status = CopyStatus();
    return status && status->HasAlarmsOrErrors();
}

// The update rule negates this, so answering true is what disables the command.
bool CDeviceTQ205::IsFirmwareCurrent() {
    const std::optional<Tq205Status> status = CopyStatus();
    // A device not read yet shows no version: nothing to offer it.
    return !status || status->IsFirmwareCurrent();
}

// Asks the embedded log, not the device: the commands that depend on it stay disabled until a
// fetch started by OnRefresh has delivered.
bool CDeviceTQ205::HasLogData() { return m_live.HasData(); }

wxString CDeviceTQ205::GetChannelEventText(int channel, bool low, bool high, bool no_data) {
    const std::optional<Tq205Status> status = CopyStatus();
    return Tq205EventText(status ? status->GetChannelName(channel, true, false) : wxString(), low, high, no_data);
}

// A window that belongs to no channel (a negative number) is present whenever the status is valid;
// a channel's window follows whether that channel is shown. The lines flag is needed for the call
// only.
bool CDeviceTQ205::IsWindowPresent(uint32_t window, int) {
    if (!IsCommunicating()) return false;
    const std::optional<Tq205Status> status = CopyStatus();
    if (!status || !status->IsValid()) return false;
    bool lines = false;
    const int channel = RecorderWindowChannel(window, k_tq205_channels, &lines);
    if (channel < 0) return true;
    return status->IsChannelShown(channel);
}

// Question marks stand for no link, no valid status and a window without a caption alike. A
// channel's threshold window takes the channel name followed by a comma and the common caption.
wxString CDeviceTQ205::GetWindowText(uint32_t window) {
    if (!IsCommunicating()) return "???";
    const std::optional<Tq205Status> status = CopyStatus();
    if (!status || !status->IsValid()) return "???";
    bool lines = false;
    const int channel = RecorderWindowChannel(window, k_tq205_channels, &lines);
    if (channel >= 0) {
        const wxString name = status->GetChannelName(channel, false, false);
        return lines ? name + ", " + LoadString(kRecorderThresholdLines) : name;
    }
    const unsigned caption = RecorderRowCaption(window);
    return caption != 0 ? LoadString(caption) : wxString("???");
}

// The link is checked before the question, so nobody confirms an erase that cannot be sent. A
// caller passing confirmed must have asked the user itself, as a running mission then gets no
// warning either.
bool CDeviceTQ205::EraseMemory(bool confirmed) {
    if (!CheckCommunication()) return false;
    if (!confirmed) {
        const bool asked = IsRecording() ? Ask(kRecorderEraseRunningQuestion, wxICON_WARNING)
                                         : Ask(kRecorderEraseQuestion, wxICON_QUESTION);
        if (!asked) return false;
    }
    return Send(6, kTq205ErasingCaption);
}

bool CDeviceTQ205::ClearAlarms() {
    const std::optional<Tq205Status> status = CopyStatus();
    // When this byte is 0 the user gets a message and request 7 is not sent. A missing status
    // passes this test and is left to the link check below.
    if (status && status->Byte(57) == 0) return Tell(kTq205ClearAlarmsNeedsErase);
    if (!CheckCommunication()) return false;
    return Send(7, kTq205ErasingCaption);
}

bool CDeviceTQ205::SynchronizeClock() {
    if (!CheckCommunication()) return false;
    if (IsRecording()) return Tell(kTq205ClockRefused);
    if (!Ask(kTq205ClockQuestion, wxICON_QUESTION)) return false;
    // No delay here, unlike UpdateFirmware, which has to let the device restart first.
    return SetClock(0);
}

bool CDeviceTQ205::StopMission() {
    if (!CheckCommunication()) return false;
    // Relies on the numeric order of the states: off and stopped have to stay below recording, and
    // the waiting and planned states, for which the rules also offer this command, must not.
    if (GetMemoryState() < k_tq205_recording) return Tell(kTq205NotRunning);
    if (!Ask(kTq205StopQuestion, wxICON_QUESTION)) return false;
    return Send(8, kTq205StoppingCaption);
}

bool CDeviceTQ205::RunMissionDialog(Tq205MissionForm &form) { return m_model.mission_dialog(form); }

// Everything the user can decline comes before the first erase or write of settings. Only the
// clock may be changed earlier, and it stays changed if the dialog is then cancelled.
bool CDeviceTQ205::StartMission() {
    if (!CheckCommunication()) return false;
    // The old mission's data go only once the new settings are confirmed.
    const bool erase = GetMemoryState() != k_tq205_off;
    if (erase && !Ask(kTq205SettingsEraseQuestion, wxICON_WARNING, true)) return false;
    std::optional<Tq205Status> status = CopyStatus();
    if (!status) return false;
    // The rule admits only the off and stopped states, but the status may have changed since the
    // command was offered.
    if (status->MissionActive()) return Tell(kTq205StopFirst);
    int64_t offset = ClockOffset(status->DeviceClock());
    // Declining is not a refusal: the mission goes on with the device's clock as it is, and the
    // offset carries the difference into the form.
    if (ClockDiffers(status->DeviceClock(), 59)) {
        if (Ask(kTq205ClockDiffers, wxICON_QUESTION)) {
            if (!SetClock(0)) return false;
            // A status taken at once would still show the old clock, and the offset worked out
            // from it would be the one just corrected.
            GetClock().Sleep(k_clock_settle_ms);
            status = CopyStatus();
            if (!status) return false;
            offset = ClockOffset(status->DeviceClock());
        }
    }

    Tq205MissionForm form(m_model, ComputerTime());
    // The dialog starts from the settings now in the device. The length is that of the form's
    // array, so Settings() must provide at least as many bytes.
    memcpy(form.m_settings.data(), status->Settings(), form.m_settings.size());
    form.m_status = status->Bytes();
    form.m_serialNumber = status->SerialNumber();
    form.m_clockOffset = static_cast<int32_t>(offset);
    form.LoadRemembered(GetClientConfig());

    const bool ok = RunWithSite([&] { return RunMissionDialog(form); });
    if (!ok) return false;

    // The dialog may have been open for long, so the battery is judged on a new status. If there
    // is none the question is skipped. Declining returns before StoreRemembered, leaving the
    // remembered values alone.
    status = CopyStatus();
    if (status && status->IsBatteryLow() && !Ask(kTq205LowBattery, wxICON_QUESTION)) return false;
    form.StoreRemembered(GetClientConfig());

    // The block travels through the model's settings marshaller.
    tq205_settings_t settings{};
    bbuf_t stream;
    // Zeroed before anything can fail, so that the single bbuf_free below serves the failing path
    // as well as the good one.
    bbuf_zero(&stream);
    int rc = bbuf_set(&stream, form.m_settings.data(), static_cast<uint32_t>(form.m_settings.size()));
    if (rc == 0) {
        bbuf_rewind(&stream);
        rc = m_model.marshal_mission(&stream, MARSHAL_READ, &settings);
    }
    bbuf_free(&stream);
    if (rc != 0) return false;
    // The marshaller that has just unpacked the form's bytes into settings is passed along again
    // for the request.
    const RequestArgs write{3, kTq205StartingCaption, &settings, sizeof settings, m_model.marshal_mission};
    // erase was decided before the dialog, together with the user's consent. With it request 6,
    // the one EraseMemory sends, goes ahead of the settings.
    return erase ? EraseThenSend({6, kTq205ErasingCaption}, write) : Send(write);
}

bool CDeviceTQ205::ShowReport() {
    // The sheet keeps the log it was given while a newer one comes.
    const std::shared_ptr<CLogDataNoFile> log = m_live.Shared();
    return ShowRecorderReport(
        *this,
        [this] {
            // Asked anew at each call, since a mission may be started or the memory erased after
            // the report was requested.
            const int state = GetMemoryState();
            return state == k_tq205_stopped || state == k_tq205_recording;
        },
        *log, m_dialogs);
}

// Built from the status of the moment, so each reading asks for its own. Null means no status:
// Tq205ReadLogRecords then returns 1, and UpdateEmbeddedLog tries again at a later refresh.
std::unique_ptr<LogReadout> CDeviceTQ205::MakeReadout() {
    const std::optional<Tq205Status> status = CopyStatus();
    if (!status) return nullptr;
    return std::make_unique<Tq205Readout>(*status, ReadoutSiteName(*this), GetName());
}

int Tq205ReadLogRecords(CDeviceTQ205 &device, CLogData &log, bool emergency) {
    std::unique_ptr<LogReadout> readout = device.MakeReadout();
    if (readout == nullptr) return 1;
    return ReadLogRecords(device, *readout, log, emergency, true);
}

// Hands over a way to make the readout rather than a finished one, so the status is copied when
// ReadLogToDocument calls for it.
bool Tq205ReadLogToDocument(CDeviceTQ205 &device, bool emergency, LogDataOpener *opener) {
    return ReadLogToDocument(device, [&device] { return device.MakeReadout(); }, emergency, opener);
}

bool Tq205SaveLog(CDeviceTQ205 &device) {
    return SaveLogToFile(device, [&device] { return device.MakeReadout(); });
}

bool CDeviceTQ205::ReadLog() { return Tq205ReadLogToDocument(*this, false); }
// Its rule has no state and no HasLogData condition, so it stays on offer when the status shows no
// data to read.
bool CDeviceTQ205::EmergencyReadLog() { return Tq205ReadLogToDocument(*this, true); }
bool CDeviceTQ205::SaveLog() { return Tq205SaveLog(*this); }

// m_lastSampleTime is the sample time last dealt with, and a fetch starts only when the device
// reports another. After a fetch at 1000, a refresh still showing 1000 does nothing and one
// showing 1060 fetches again.
void CDeviceTQ205::UpdateEmbeddedLog(const Tq205Status &status) {
    const int last = status.S32(k_tq205_last_time);
    const bool valid = status.Byte(k_tq205_range_valid) != 0;
    const std::string name = Tq205EmbeddedName(m_model, status.SerialNumber());
    if (!valid || status.S32(k_tq205_first_time) <= 0) {
        // Nothing to read: a log of an earlier memory would mislead.
        if (last != m_lastSampleTime || (!valid && m_live.HasData())) m_live.Reset(name);
        m_lastSampleTime = last;
        return;
    }
    if (last == m_lastSampleTime) return;
    // Back at the next refresh while a fetch runs.
    const std::shared_ptr<LogReadout> readout = MakeReadout();
    if (readout == nullptr || !m_live.Start(*this, name, readout)) return;
    // Noted only once the fetch has started. Noted earlier, a refused start would look finished
    // and these samples would wait for the next change.
    m_lastSampleTime = last;
}

// Finished work is collected before the workers are counted; without Reap, a worker already done
// could still hold back the next fetch.
void CDeviceTQ205::OnRefresh() {
    m_live.TakeFinished();
    // A command's request takes the workers first.
    Workers().Reap();
    if (Workers().Count() != 0) return;
    if (const std::optional<Tq205Status> status = CopyStatus()) UpdateEmbeddedLog(*status);
}

bool CDeviceTQ205::UpdateFirmware() {
    const FirmwareUpdate update{m_model.kind_text, m_model.firmware_size, m_model.firmware_file, kRecorderFirmwareQuestion, 11,
                                m_model.marshal_firmware_path};
    // State and version are passed as functions, so they can be asked again during the update and
    // not just once beforehand.
    if (!LoadRecorderFirmware(*this, update, [this] { return IsFirmwareCurrent(); },
                              [this] { return IsRecording(); }))
        return false;
    // The device restarts: its clock is set once it is back.
    SetClock(k_restart_ms);
    // Success means the firmware was loaded; the outcome of setting the clock does not alter it.
    return true;
}
