/*
 * Drives two recorder models through one class: constant tables tie each menu command to its rule
 * and handler, and whatever differs between the models is read from the Tq237Model the object
 * refers to. A handler that talks to the device first checks the link, then takes its own copy of
 * the status record, lets a dialog or question decide, and sends a numbered request. Beside this,
 * OnRefresh keeps the embedded log m_live in step with the record, using m_lastRecordTime to tell
 * what was already asked for. Reading, saving and the report are offered only while that log holds
 * data.
 */
#include "qvxcwin/devices/recorders/CDeviceTQ237.h"

#include <wx/app.h>

#include "common/records/tq423_records.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/devices/common/CommonIds.h"
#include "qvxcwin/devices/recorders/CDialogTQ237Alarms.h"
#include "qvxcwin/devices/recorders/CDialogTQ237Settings.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/devices/recorders/RecorderFirmware.h"
#include "qvxcwin/devices/recorders/RecorderReport.h"
#include "qvxcwin/devices/recorders/Tq237LogReadout.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using D = CDeviceTQ237;

// The time a device takes to restart after a firmware update.
constexpr int k_restart_ms = 3000;

// The TQ-237 and the TQ-423 share one block and one table.
constexpr int32_t k_base = kTq237CommandBase;
// Each id is k_base plus the offset that k_rules uses bare, so a new command needs a row here and
// a rule there. kStatus is the one without a rule: model_row names it as the status command
// instead.
constexpr DeviceCommandRow k_commands[] = {
    CommandRow(k_base + D::kStatus, kDeviceStatusCommand, 268, 0, 1),
    SeparatorRow(0),
    CommandRow(k_base + D::kEditSettings, kTq237SettingsCommand, 267, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kReadLog, kRecorderHistoryCommand, 263, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kReport, 425, 332, 1),  // Raport PDF
    CommandRow(k_base + D::kSaveLog, kRecorderSaveCommand, 224, 1),
    SeparatorRow(1),
    CommandRow(k_base + D::kEraseMemory, kTq237EraseCommand, 263, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kEditAlarms, kTq237AlarmsCommand, 267, 0),
    CommandRow(k_base + D::kAlarmMemory, 577, 267, 0),  // Pamięć alarmów
    CommandRow(k_base + D::kSetClock, kRecorderClockCommand, 269, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kFactorySettings, kTq237FactoryCommand, 267, 0),
    SeparatorRow(0),
    CommandRow(k_base + D::kConfigureWindows, 385, 331, 1),  // Ustawienia wyświetlania
    SeparatorRow(0),
    CommandRow(k_base + D::kUpdateFirmware, 498, 278, 0),  // Aktualizacja oprogramowania urządzenia
    EndRow(),
};

// GetMemoryState answers k_tq237_empty when there is no record, so a missing record also keeps the
// commands with this mask out of reach. ShowReport tests the same two states by hand; change both
// together.
constexpr uint32_t k_with_data = StateBits({k_tq237_stopped, k_tq237_logging});

// Every command but "Status" needs the link.
constexpr CommandRule k_rules[] = {
    {.offset = D::kConfigureWindows, .run = Call<&D::ConfigureWindows>},
    {.offset = D::kEditAlarms, .enabled = CallNot<&D::IsAlarmFirmwareOld>, .run = Call<&D::EditAlarms>},
    {.offset = D::kEditSettings, .run = Call<&D::EditSettings>},
    {.offset = D::kAlarmMemory, .enabled = CallNot<&D::IsAlarmFirmwareOld>, .run = Call<&D::ShowAlarmMemory>},
    {.offset = D::kReadLog, .states = k_with_data, .enabled = Call<&D::HasLogData>,
     .run = [](CDeviceModel &device) { return static_cast<D &>(device).ReadLog(); }},
    {.offset = D::kSaveLog, .states = k_with_data, .enabled = Call<&D::HasLogData>, .run = Call<&D::SaveLog>},
    {.offset = D::kReport, .states = k_with_data, .enabled = Call<&D::HasLogData>, .run = Call<&D::ShowReport>},
    {.offset = D::kSetClock, .run = Call<&D::SetDeviceClock>},
    {.offset = D::kEraseMemory, .run = Call<&D::EraseMemory>},
    {.offset = D::kUpdateFirmware, .enabled = CallNot<&D::IsFirmwareCurrent>, .run = Call<&D::UpdateFirmware>},
    {.offset = D::kFactorySettings, .confirm = kTq237FactoryQuestion, .confirm_icon = wxICON_WARNING, .confirm_no_default = true,
     .request = 7, .caption = kDeviceSavingSettings},
};

// Gauges, graph series and rows of the channels, then the single rows.
constexpr DeviceWindowRow k_tq237_windows[] = {
    {1, 0, 1},  {2, 0, 1},  {3, 0, 1},  {4, 0, 1},  {59, 2, 1}, {60, 2, 1},  {61, 2, 1},  {62, 2, 1},
    {25, 1, 0}, {26, 1, 0}, {27, 1, 0}, {28, 1, 0}, {55, 1, 0}, {49, 1, 1},  {52, 1, 1},  {50, 1, 1},
    {53, 1, 0}, {54, 1, 1}, {111, 1, 1}, {112, 1, 1}, {0, 0, 0},
};

// The first two channels of each input are shown from the start.
constexpr bool tq423_default(uint32_t channel) { return channel % 8 < 2; }

// The size is 24 * 3 channel rows, 11 single rows and the closing zero row, 84 in all. A row added
// to the list without raising the 12 would index past the array, which stops the compilation.
// Channel 9, for example, gets gauge 10, series 68 and row 34, and since 9 % 8 = 1 its gauge and
// series start shown.
constexpr auto tq423_windows() {
    std::array<DeviceWindowRow, 24 * 3 + 12> rows{};
    size_t k = 0;
    for (uint32_t c = 0; c < 24; c++) rows[k++] = {1 + c, 0, tq423_default(c) ? 1 : 0};
    for (uint32_t c = 0; c < 24; c++) rows[k++] = {59 + c, 2, tq423_default(c) ? 1 : 0};
    for (uint32_t c = 0; c < 24; c++) rows[k++] = {25 + c, 1, 0};
    for (const DeviceWindowRow row : {DeviceWindowRow{108, 1, 1}, DeviceWindowRow{109, 1, 1},
                                      DeviceWindowRow{110, 1, 1}, DeviceWindowRow{55, 1, 0},
                                      DeviceWindowRow{49, 1, 1}, DeviceWindowRow{52, 1, 1},
                                      DeviceWindowRow{50, 1, 1}, DeviceWindowRow{53, 1, 0},
                                      DeviceWindowRow{54, 1, 1}, DeviceWindowRow{111, 1, 1},
                                      DeviceWindowRow{112, 1, 1}})
        rows[k++] = row;
    // By now k is 83, the last slot; the table ends with the same zero row as k_tq237_windows.
    rows[k] = {0, 0, 0};
    return rows;
}
// A named constant, not a temporary, because k_tq423_device keeps the pointer from data() for the
// whole run.
constexpr auto k_tq423_windows = tq423_windows();

unsigned single_window_caption(uint32_t window) {
    switch (window) {
    case 49: return 575;
    case 50: return 408;
    case 52: return 400;
    case 53: return 401;
    case 54: return 402;
    case 55: return 403;
    case 111: return 581;
    case 112: return 599;
    default: return 0;
    }
}

// A plain function, as the table's state entry takes the base class. The cast holds only while
// these tables are given to CDeviceTQ237 objects.
int memory_state(CDeviceModel &device) { return static_cast<D &>(device).GetMemoryState(); }

// The view name and the window table are all that differs between the two device entries;
// commands, rules, state and clock are shared, so a change here reaches both models.
constexpr DeviceModelInfo model_row(const char *view, const DeviceWindowRow *windows) {
    return {.command_base = k_base,
            .commands = k_commands,
            .status_command = k_base + D::kStatus,
            .status_view = view,
            .rules = k_rules,
            .windows = windows,
            .state = memory_state,
            .clock = {.request = 2}};
}

}  // namespace

const DeviceModelInfo k_tq237_device = model_row("CViewTQ237DataPP", k_tq237_windows);
const DeviceModelInfo k_tq423_device = model_row("CViewTQ423DataPP", k_tq423_windows.data());

// With 4 channels, window 27 falls in 25 to 28 and gives channel 2, while 55 falls in no range and
// gives -1. With 24 channels the ranges are 1 to 24, 25 to 48 and 59 to 82, which just miss the
// single windows 49 to 55; more channels would run into them.
int Tq237WindowChannel(const Tq237Model &model, uint32_t window) {
    const uint32_t n = static_cast<uint32_t>(model.channels);
    for (const uint32_t first : {1u, 25u, 59u})
        if (window >= first && window < first + n) return static_cast<int>(window - first);
    return -1;
}

// The clock is widened to 64 bits before the 10 is taken off, so a reading below 10 gives a
// negative bound instead of wrapping. The bound is strict: a remembered 1000 passes at clock 1009
// and fails at 1010.
bool Tq237LogUpToDate(const Tq237Status &status, int64_t remembered) {
    return remembered <= status.LastTime() && remembered > static_cast<int64_t>(status.DeviceClock()) - 10 &&
           status.Interval() < 10;
}

// The log gets a name at once, with serial number 0 if no record has come yet; UpdateEmbeddedLog
// names it again from the record it is given.
CDeviceTQ237::CDeviceTQ237(qvxc_device_t *context, CSite *site, const Tq237Model &model)
    : CDeviceModel(context, site, *model.device), m_model(model), m_live(Workers()) {
    const std::optional<Tq237Status> status = CopyStatus();
    m_live.Reset(Tq237EmbeddedName(m_model, status ? status->SerialNumber() : 0));
}

CDeviceTQ237::~CDeviceTQ237() = default;

// The length must match the model exactly, since the fields are read at that model's places. Two
// calls may return different records, so a method that needs consistent values keeps one copy and
// works on that.
std::optional<Tq237Status> CDeviceTQ237::CopyStatus() {
    std::vector<uint8_t> bytes;
    if (!CopyStatusBytes(bytes) || bytes.size() != m_model.size) return std::nullopt;
    return Tq237Status(m_model, std::move(bytes));
}

int CDeviceTQ237::GetMemoryState() {
    const std::optional<Tq237Status> status = CopyStatus();
    return status ? status->GetMemoryState() : k_tq237_empty;
}

// Asks the embedded log, not the device: a recorder with a full memory has its log commands
// disabled until a fetch has brought data.
bool CDeviceTQ237::HasLogData() { return m_live.HasData(); }

// A missing record counts as old, so the rules, which negate this, leave the alarm commands
// disabled until the firmware is known.
bool CDeviceTQ237::IsAlarmFirmwareOld() {
    const std::optional<Tq237Status> status = CopyStatus();
    return !status || status->IsAlarmFirmwareOld();
}

// False covers a lost link, old firmware, a cancelled dialog and a failed request alike. The block
// is a local vector handed to Send by pointer and length, so it has to outlive that call.
bool CDeviceTQ237::EditAlarms() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq237Status> status = CopyStatus();
    // Old firmware has no alarm rows to edit: nothing is said.
    if (!status || status->IsAlarmFirmwareOld()) return false;
    Tq237AlarmsForm form(*status);
    const bool ok = RunWithSite([&] { return RunTq237AlarmsDialog(form); });
    if (!ok) return false;
    const std::vector<uint8_t> block = form.Block();
    return Send({10, 245, block.data(), static_cast<uint32_t>(block.size())});
}

// The result speaks for the settings request alone; what happens afterwards with the thresholds
// does not change it.
bool CDeviceTQ237::EditSettings() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq237Status> status = CopyStatus();
    if (!status) return false;
    Tq237SettingsForm form(*status);
    const bool ok = RunWithSite([&] { return RunTq237SettingsDialog(FromCp1250(GetName()), form); });
    if (!ok) return false;
    const std::vector<uint8_t> settings = form.Settings();
    // The settings must reach the device before the thresholds are offered; after a failed request
    // the question would concern inputs the device never took.
    if (!Send({3, kDeviceSavingSettings, settings.data(), static_cast<uint32_t>(settings.size())})) return false;
    // Other devices on the inputs may make the thresholds wrong.
    if (form.InputsChanged() && Ask(kTq237ThresholdsQuestion, wxICON_WARNING)) {
        // Refresh only marks the window as dirty and Update paints it at once, so the place of the
        // closed settings dialog is redrawn before the next modal dialog opens.
        if (wxWindow *main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr) {
            main->Refresh();
            main->Update();
        }
        // Starts over with its own link check and status copy instead of reusing the one taken
        // before the settings were sent.
        EditAlarms();
    }
    return true;
}

bool CDeviceTQ237::ShowAlarmMemory() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq237Status> status = CopyStatus();
    if (!status || status->IsAlarmFirmwareOld()) return false;
    // Room for either model's record.
    union {
        tq237_alarm_memory_t tq237;
        tq423_alarm_memory_t tq423;
    } memory{};
    // Size and converter both come from the model and must describe the same record; a model with
    // a larger record than the union's members needs a member of its own there.
    if (!Send({.code = 11, .caption = kTq237ReadingCaption, .answer = &memory, .answer_size = m_model.alarm_memory_size,
               .unmarshal = m_model.marshal_alarm_memory}))
        return false;
    CSite *site = GetSite();
    {
        // The lock is held for as long as the dialog is open. Being declared first it is released
        // last, after the dialog is destroyed, and the dialog reads the local memory record, so it
        // must be modal.
        const SiteLock hold(site);
        wxWindow *owner = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
        CDialogTQ237AlarmsMemory dialog(owner, *this, m_model, status->SerialNumber(), &memory);
        dialog.ShowModal();
    }
    return true;
}

// Windows of no channel are present whenever the record is valid. A channel's window follows the
// record, except that a model with forced_channels shows it for any nonzero mode, even if the
// channel is absent.
bool CDeviceTQ237::IsWindowPresent(uint32_t window, int mode) {
    if (!IsCommunicating()) return false;
    const std::optional<Tq237Status> status = CopyStatus();
    if (!status || !status->IsValid()) return false;
    const int channel = Tq237WindowChannel(m_model, window);
    if (channel < 0) return true;
    return (m_model.forced_channels && mode != 0) || status->IsChannelPresent(channel);
}

wxString CDeviceTQ237::GetWindowText(uint32_t window) {
    if (!IsCommunicating()) return "???";
    const std::optional<Tq237Status> status = CopyStatus();
    if (!status || !status->IsValid()) return "???";
    const int channel = Tq237WindowChannel(m_model, window);
    if (channel >= 0) return status->GetChannelName(channel, false, false, true, false);
    if (m_model.inputs > 0 && window >= 108 && window < 108 + static_cast<uint32_t>(m_model.inputs)) {
        const uint32_t types[3] = {status->InputType(0), status->InputType(1), status->InputType(2)};
        return Tq423InputCaption(types, nullptr, static_cast<int>(window - 108), true, false);
    }
    const unsigned caption = single_window_caption(window);
    return caption != 0 ? LoadString(caption) : wxString("???");
}

bool CDeviceTQ237::IsFirmwareCurrent() {
    const std::optional<Tq237Status> status = CopyStatus();
    // Without a record nothing is offered.
    return !status || status->IsFirmwareCurrent();
}

bool CDeviceTQ237::UpdateFirmware() {
    // Both callbacks copy the status again at each call, so the loader judges the record of that
    // moment, not the one from when the command began.
    if (!LoadRecorderFirmware(
            *this, m_model.firmware_update, [this] { return IsFirmwareCurrent(); },
            [this] {
                const std::optional<Tq237Status> status = CopyStatus();
                return status && status->IsMemoryInUse();
            }))
        return false;
    // The device restarts meanwhile.
    SetDeviceClockAfter(k_restart_ms);
    // The clock's result is not looked at: this step follows even if the user declined the new
    // time. A model that clears its alarm rows returns that request's result and never reaches the
    // message below.
    if (m_model.firmware_clears_alarms) {
        // The alarm block of a blank record: all zero.
        const std::vector<uint8_t> zeros = Tq237Status(m_model, {}).AlarmBlock();
        return Send({10, 245, zeros.data(), static_cast<uint32_t>(zeros.size())});
    }
    // A zero string number means the model has no closing message.
    if (m_model.firmware_done != 0) Tell(m_model.firmware_done, wxICON_WARNING);
    return true;
}

bool CDeviceTQ237::SetDeviceClock() { return SetDeviceClockAfter(0); }

// Without a record the question is still asked and the flag byte goes out as 0. With a record,
// even one stored reading stops the command before the question.
bool CDeviceTQ237::SetDeviceClockAfter(int delay_ms) {
    if (!CheckCommunication()) return false;
    const std::optional<Tq237Status> status = CopyStatus();
    // The memory's record times would no longer match the clock.
    if (status && status->Records() != 0) return Tell(kTq237ClockNeedsErase);
    if (!Ask(kTq237ClockQuestion, wxICON_QUESTION)) return false;
    // The flag byte the device reported with its clock goes back with the
    // new time.
    const uint8_t flags = status ? status->ClockFlags() : 0;
    // The time arrives as an argument, so it is taken by SetClock and not before the question or
    // the delay. flags is captured by value, which keeps the function independent of the local
    // status.
    return SetClock(delay_ms, [flags](int64_t now, std::vector<uint8_t> &bytes) {
        const auto time = static_cast<uint32_t>(now);
        // Eight bytes, the time first with its low byte leading: 0x12345678 goes out as 78 56 34
        // 12, then the flags and three zeros.
        bytes = {static_cast<uint8_t>(time), static_cast<uint8_t>(time >> 8), static_cast<uint8_t>(time >> 16),
                 static_cast<uint8_t>(time >> 24), flags, 0, 0, 0};
    });
}

// Only the wording depends on the record; a missing one gets the ordinary question. The embedded
// log is not touched here: UpdateEmbeddedLog reacts when a later record shows the change.
bool CDeviceTQ237::EraseMemory() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq237Status> status = CopyStatus();
    const bool in_use = status && status->IsMemoryInUse();
    const bool asked = in_use ? Ask(kRecorderEraseRunningQuestion, wxICON_WARNING, true)
                              : Ask(kRecorderEraseQuestion, wxICON_QUESTION, true);
    if (!asked) return false;
    return Send(6, kTq237ErasingCaption);
}

bool CDeviceTQ237::ShowReport() {
    // The sheet keeps the log it was given while a newer one comes.
    const std::shared_ptr<CLogDataNoFile> log = m_live.Shared();
    // The state test is passed as a function, so each call sees the current record.
    return ShowRecorderReport(
        *this,
        [this] {
            const int state = GetMemoryState();
            return state == k_tq237_stopped || state == k_tq237_logging;
        },
        *log, m_dialogs);
}

// Null without a record, which callers have to expect. The read-out starts from this one copy of
// the status.
std::unique_ptr<LogReadout> CDeviceTQ237::MakeReadout(bool with_devices) {
    const std::optional<Tq237Status> status = CopyStatus();
    if (!status) return nullptr;
    return std::make_unique<Tq237Readout>(*status, ReadoutSiteName(*this), GetName(), with_devices);
}

bool CDeviceTQ237::ReadLog(LogDataOpener *opener) {
    // A maker is passed rather than a read-out, so the status is copied when the helper calls it;
    // SaveLog does the same.
    return ReadLogToDocument(*this, [this] { return MakeReadout(); }, false, opener);
}

bool CDeviceTQ237::SaveLog() {
    return SaveLogToFile(*this, [this] { return MakeReadout(); });
}

void CDeviceTQ237::UpdateEmbeddedLog(const Tq237Status &status) {
    // Spares a fast recorder a fetch for every new reading. With 1000 remembered, a last record of
    // 1005, a 5 s interval and the clock at 1006, nothing is done; from clock 1010 on a fetch is
    // due.
    if (Tq237LogUpToDate(status, m_lastRecordTime)) return;
    const int64_t last = status.LastTime();
    const std::string name = Tq237EmbeddedName(m_model, status.SerialNumber());
    if (!status.CacheValid() || status.FirstTime() <= 0) {
        // Nothing to read: a log of an earlier memory would mislead.
        if (last != m_lastRecordTime || (!status.CacheValid() && m_live.HasData())) m_live.Reset(name);
        // Remembered here too, so that an unchanged empty memory does not reset the log at each
        // refresh.
        m_lastRecordTime = last;
        return;
    }
    if (last == m_lastRecordTime) return;
    // Back at the next refresh while a fetch runs.
    const std::shared_ptr<LogReadout> readout = MakeReadout(false);
    if (readout == nullptr || !m_live.Start(*this, name, readout)) return;
    // Set only once the fetch has started. A refused start leaves the old time, so the next
    // refresh tries again; after a successful one the equality test above stops a second fetch of
    // the same record.
    m_lastRecordTime = last;
}

// Finished fetches are taken over before anything else, so the log is current even when the
// refresh ends early because a worker is still counted.
void CDeviceTQ237::OnRefresh() {
    m_live.TakeFinished();
    // A command's request takes the workers first.
    Workers().Reap();
    if (Workers().Count() != 0) return;
    if (const std::optional<Tq237Status> status = CopyStatus()) UpdateEmbeddedLog(*status);
}
