#include "qvxcwin/devices/recorders/CDeviceTQ205.h"

#include <cstring>

#include "common/bbuf.h"
#include "common/records/tq205_records.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/devices/recorders/RecorderFirmware.h"
#include "qvxcwin/devices/recorders/RecorderReport.h"
#include "qvxcwin/devices/recorders/RecorderWindows.h"
#include "qvxcwin/devices/recorders/Tq205LogReadout.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using D = CDeviceTQ205;

template <int32_t Base>
constexpr DeviceCommandRow k_commands[] = {
    CommandRow(Base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(Base + 5, 1925, 213, 1),  // Start misji
    CommandRow(Base + 6, 1926, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(Base + 2, 1927, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(Base + 11, 425, 332, 1),  // Raport PDF
    CommandRow(Base + 3, 1928, 224, 1),  // Zapis danych do pliku
    SeparatorRow(0),
    CommandRow(Base + 4, 1074, 269, 0),  // Ustawienie czasu
    SeparatorRow(1),
    CommandRow(Base + 10, 1968, 0, 0),  // Kasowanie alarmów i błędów
    CommandRow(Base + 7, 1969, 0, 0),  // Kasowanie pamięci i alarmów
    SeparatorRow(0),
    CommandRow(Base + 9, 385, 331, 1),  // Ustawienia wyświetlania
    SeparatorRow(0),
    CommandRow(Base + 8, 1930, 263, 0),  // Awaryjny odczyt historii pomiarów
    CommandRow(Base + 12, 498, 278, 0),  // Aktualizacja oprogramowania urządzenia
    EndRow(),
};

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

const DeviceModelInfo k_tq205_device = tq205_device<20500>("CViewTQ205DataPP");
const DeviceModelInfo k_tq226_device = tq205_device<22600>("CViewTQ226DataPP");

const DeviceCommandRow *Tq205CommandTable(int32_t base) {
    return base == 22600 ? k_commands<22600> : k_commands<20500>;
}

CDeviceTQ205::CDeviceTQ205(qvxc_device_t *context, CSite *site, const Tq205Model &model)
    : CDeviceModel(context, site, *model.device), m_model(model), m_live(Workers()) {
    const std::optional<Tq205Status> status = CopyStatus();
    m_live.Reset(Tq205EmbeddedName(m_model, status ? status->SerialNumber() : 0));
}

CDeviceTQ205::~CDeviceTQ205() = default;

std::optional<Tq205Status> CDeviceTQ205::CopyStatus() {
    std::vector<uint8_t> bytes;
    Tq205Record record{};
    if (!CopyStatusBytes(bytes) || bytes.size() != record.size()) return std::nullopt;
    memcpy(record.data(), bytes.data(), record.size());
    return Tq205Status(m_model, record);
}

int CDeviceTQ205::GetMemoryState() {
    const std::optional<Tq205Status> status = CopyStatus();
    return status ? status->GetMemoryState() : k_tq205_off;
}

bool CDeviceTQ205::IsRecording() {
    const std::optional<Tq205Status> status = CopyStatus();
    return status && status->IsRecording();
}

bool CDeviceTQ205::HasAlarmsOrErrors() {
    const std::optional<Tq205Status> status = CopyStatus();
    return status && status->HasAlarmsOrErrors();
}

bool CDeviceTQ205::IsFirmwareCurrent() {
    const std::optional<Tq205Status> status = CopyStatus();
    // A device not read yet shows no version: nothing to offer it.
    return !status || status->IsFirmwareCurrent();
}

bool CDeviceTQ205::HasLogData() { return m_live.HasData(); }

wxString CDeviceTQ205::GetChannelEventText(int channel, bool low, bool high, bool no_data) {
    const std::optional<Tq205Status> status = CopyStatus();
    return Tq205EventText(status ? status->GetChannelName(channel, true, false) : wxString(), low, high, no_data);
}

bool CDeviceTQ205::IsWindowPresent(uint32_t window, int) {
    if (!IsCommunicating()) return false;
    const std::optional<Tq205Status> status = CopyStatus();
    if (!status || !status->IsValid()) return false;
    bool lines = false;
    const int channel = RecorderWindowChannel(window, k_tq205_channels, &lines);
    if (channel < 0) return true;
    return status->IsChannelShown(channel);
}

wxString CDeviceTQ205::GetWindowText(uint32_t window) {
    if (!IsCommunicating()) return "???";
    const std::optional<Tq205Status> status = CopyStatus();
    if (!status || !status->IsValid()) return "???";
    bool lines = false;
    const int channel = RecorderWindowChannel(window, k_tq205_channels, &lines);
    if (channel >= 0) {
        const wxString name = status->GetChannelName(channel, false, false);
        return lines ? name + ", " + LoadString(453) : name;
    }
    const unsigned caption = RecorderRowCaption(window);
    return caption != 0 ? LoadString(caption) : wxString("???");
}

bool CDeviceTQ205::EraseMemory(bool confirmed) {
    if (!CheckCommunication()) return false;
    if (!confirmed) {
        const bool asked = IsRecording() ? Ask(5283, wxICON_WARNING) : Ask(5246, wxICON_QUESTION);
        if (!asked) return false;
    }
    return Send(6, 1931);
}

bool CDeviceTQ205::ClearAlarms() {
    const std::optional<Tq205Status> status = CopyStatus();
    if (status && status->Byte(57) == 0) return Tell(496);
    if (!CheckCommunication()) return false;
    return Send(7, 1931);
}

bool CDeviceTQ205::SynchronizeClock() {
    if (!CheckCommunication()) return false;
    if (IsRecording()) return Tell(5245);
    if (!Ask(5291, wxICON_QUESTION)) return false;
    return SetClock(0);
}

bool CDeviceTQ205::StopMission() {
    if (!CheckCommunication()) return false;
    if (GetMemoryState() < k_tq205_recording) return Tell(5295);
    if (!Ask(5293, wxICON_QUESTION)) return false;
    return Send(8, 1933);
}

bool CDeviceTQ205::RunMissionDialog(Tq205MissionForm &form) { return m_model.mission_dialog(form); }

bool CDeviceTQ205::StartMission() {
    if (!CheckCommunication()) return false;
    // The old mission's data go only once the new settings are confirmed.
    const bool erase = GetMemoryState() != k_tq205_off;
    if (erase && !Ask(1647, wxICON_WARNING, true)) return false;
    std::optional<Tq205Status> status = CopyStatus();
    if (!status) return false;
    if (status->MissionActive()) return Tell(5292);
    int64_t offset = ClockOffset(status->DeviceClock());
    if (ClockDiffers(status->DeviceClock(), 59)) {
        if (Ask(5294, wxICON_QUESTION)) {
            if (!SetClock(0)) return false;
            GetClock().Sleep(2000);
            status = CopyStatus();
            if (!status) return false;
            offset = ClockOffset(status->DeviceClock());
        }
    }

    Tq205MissionForm form(m_model, ComputerTime());
    memcpy(form.m_settings.data(), status->Settings(), form.m_settings.size());
    form.m_status = status->Bytes();
    form.m_serialNumber = status->SerialNumber();
    form.m_clockOffset = static_cast<int32_t>(offset);
    form.LoadRemembered(GetClientConfig());

    const bool ok = RunWithSite([&] { return RunMissionDialog(form); });
    if (!ok) return false;

    status = CopyStatus();
    if (status && status->IsBatteryLow() && !Ask(1970, wxICON_QUESTION)) return false;
    form.StoreRemembered(GetClientConfig());

    // The block travels through the model's settings marshaller.
    tq205_settings_t settings{};
    bbuf_t stream;
    bbuf_zero(&stream);
    int rc = bbuf_set(&stream, form.m_settings.data(), static_cast<uint32_t>(form.m_settings.size()));
    if (rc == 0) {
        bbuf_rewind(&stream);
        rc = m_model.marshal_mission(&stream, MARSHAL_READ, &settings);
    }
    bbuf_free(&stream);
    if (rc != 0) return false;
    const RequestArgs write{3, 1932, &settings, sizeof settings, m_model.marshal_mission};
    return erase ? EraseThenSend({6, 1931}, write) : Send(write);
}

bool CDeviceTQ205::ShowReport() {
    // The sheet keeps the log it was given while a newer one comes.
    const std::shared_ptr<CLogDataNoFile> log = m_live.Shared();
    return ShowRecorderReport(
        *this,
        [this] {
            const int state = GetMemoryState();
            return state == k_tq205_stopped || state == k_tq205_recording;
        },
        *log);
}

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

bool Tq205ReadLogToDocument(CDeviceTQ205 &device, bool emergency, LogDataOpener *opener) {
    return ReadLogToDocument(device, [&device] { return device.MakeReadout(); }, emergency, opener);
}

bool Tq205SaveLog(CDeviceTQ205 &device) {
    return SaveLogToFile(device, [&device] { return device.MakeReadout(); });
}

bool CDeviceTQ205::ReadLog() { return Tq205ReadLogToDocument(*this, false); }
bool CDeviceTQ205::EmergencyReadLog() { return Tq205ReadLogToDocument(*this, true); }
bool CDeviceTQ205::SaveLog() { return Tq205SaveLog(*this); }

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
    m_lastSampleTime = last;
}

void CDeviceTQ205::OnRefresh() {
    m_live.TakeFinished();
    // A command's request takes the workers first.
    Workers().Reap();
    if (Workers().Count() != 0) return;
    if (const std::optional<Tq205Status> status = CopyStatus()) UpdateEmbeddedLog(*status);
}

bool CDeviceTQ205::UpdateFirmware() {
    const FirmwareUpdate update{m_model.kind_text, m_model.firmware_size, m_model.firmware_file, 5299, 11,
                                m_model.marshal_firmware_path};
    if (!LoadRecorderFirmware(*this, update, [this] { return IsFirmwareCurrent(); },
                              [this] { return IsRecording(); }))
        return false;
    // The device restarts: its clock is set once it is back.
    SetClock(6000);
    return true;
}
