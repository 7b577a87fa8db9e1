#include "qvxcwin/devices/recorders/CDeviceTQ205.h"

#include <cstring>

#include "common/bbuf.h"
#include "common/records/tq205_records.h"
#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/devices/recorders/CDialogTQ205Settings.h"
#include "qvxcwin/devices/recorders/RecorderFirmware.h"
#include "qvxcwin/devices/recorders/RecorderReport.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/res/StringTable.h"

namespace {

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

// The channel of a per-channel window, -1 for the others; lines: the
// threshold lines of the graph.
int window_channel(uint32_t window, bool *lines) {
    *lines = window >= 83 && window <= 90;
    if (window >= 1 && window <= 8) return static_cast<int>(window - 1);
    if (window >= 25 && window <= 32) return static_cast<int>(window - 25);
    if (window >= 59 && window <= 66) return static_cast<int>(window - 59);
    if (*lines) return static_cast<int>(window - 83);
    return -1;
}

unsigned single_window_caption(uint32_t window) {
    switch (window) {
    case 49: return 57671;
    case 50: return 408;
    case 51: return 57672;
    case 52: return 400;
    case 53: return 401;
    case 54: return 402;
    case 55: return 403;
    case 56: return 404;
    case 57: return 405;
    case 58: return 406;
    default: return 0;
    }
}

const DeviceModelInfo k_tq205_info = {k_commands<20500>, 20501, "CViewTQ205DataPP"};
const DeviceModelInfo k_tq226_info = {k_commands<22600>, 22601, "CViewTQ226DataPP"};

void put_u32(std::vector<uint8_t> &bytes, uint32_t v) {
    bytes.resize(4);
    for (size_t i = 0; i < 4; i++) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

const DeviceCommandRow *Tq205CommandTable(int32_t base) {
    return base == 22600 ? k_commands<22600> : k_commands<20500>;
}

CDeviceTQ205::CDeviceTQ205(qvxc_device_t *context, CSite *site) : CDeviceTQ205(context, site, k_tq205_model) {}

CDeviceTQ205::CDeviceTQ205(qvxc_device_t *context, CSite *site, const Tq205Model &model)
    : CDeviceModel(context, site, &model == &k_tq226_model ? k_tq226_info : k_tq205_info), m_model(model) {
    try {
        m_embeddedLog.OpenNoFile();
        const std::optional<Tq205Status> status = CopyStatus();
        char name[64];
        snprintf(name, sizeof name, m_model.embedded_name,
                 static_cast<unsigned long>(status ? status->SerialNumber() : 0));
        m_embeddedLog.m_name = name;
        m_embeddedLog.m_captionsFromProducer = false;
        m_embeddedLog.ReadHeader(CurrentLogDataOptions());
    } catch (const CLogDataException &) {
        // An embedded log that cannot open stays empty: the commands that
        // need it stay disabled.
    }
    LoadWindowMap();
}

CDeviceTQ205::~CDeviceTQ205() {
    if (m_embeddedLog.IsOpen()) {
        try {
            m_embeddedLog.Close();
        } catch (const CLogDataException &) {
        }
    }
}

std::optional<Tq205Status> CDeviceTQ205::CopyStatus() {
    qvxc_device_t *context = GetContext();
    if (context == nullptr || context->status == nullptr || context->status_marshal == nullptr) return std::nullopt;
    Tq205Record bytes{};
    bbuf_t stream;
    bbuf_zero(&stream);
    int rc = bbuf_alloc(&stream, static_cast<uint32_t>(bytes.size()));
    if (rc == 0) rc = qvxc_device_lock(context);
    if (rc == 0) {
        // The poll thread writes the record: copied whole under the lock.
        rc = context->status_marshal(&stream, MARSHAL_WRITE, context->status);
        qvxc_device_unlock(context);
    }
    const bool whole = rc == 0 && stream.length == bytes.size();
    if (whole) memcpy(bytes.data(), stream.start, bytes.size());
    bbuf_free(&stream);
    if (!whole) return std::nullopt;
    return Tq205Status(m_model, bytes);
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

wxString CDeviceTQ205::GetChannelEventText(int channel, bool low, bool high, bool no_data) {
    const std::optional<Tq205Status> status = CopyStatus();
    return Tq205EventText(status ? status->GetChannelName(channel, true, false) : wxString(), low, high, no_data);
}

const DeviceCommandRow *CDeviceTQ205::GetCommandTable() { return Tq205CommandTable(m_model.command_base); }

bool CDeviceTQ205::IsCommandEnabled(int32_t command) {
    const int32_t offset = command - m_model.command_base;
    if (offset <= kStatus || offset > kUpdateFirmware) return CDeviceModel::IsCommandEnabled(command);
    if (!IsCommunicating()) return false;
    const std::optional<Tq205Status> status = CopyStatus();
    const int state = status ? status->GetMemoryState() : k_tq205_off;
    switch (offset) {
    case kSetClock:
    case kEmergencyReadLog:
    case kConfigureWindows: return true;
    case kReadLog:
    case kSaveLog:
    case kReport:
        return (state == k_tq205_stopped || state == k_tq205_recording) && m_embeddedLog.IsOpen() &&
               qdb_dir_count(&m_embeddedLog) > 1;
    case kStartMission: return state == k_tq205_off || state == k_tq205_stopped;
    case kStopMission: return state >= k_tq205_recording;
    case kEraseMemory: return state == k_tq205_stopped;
    case kClearAlarms: return status && status->HasAlarmsOrErrors();
    case kUpdateFirmware: return status && !status->IsFirmwareCurrent();
    default: return false;
    }
}

bool CDeviceTQ205::OnCommand(int32_t command) {
    switch (command - m_model.command_base) {
    case kReadLog: return ReadLog();
    case kSaveLog: return SaveLog();
    case kSetClock: return SynchronizeClock();
    case kStartMission: return StartMission();
    case kStopMission: return StopMission();
    case kEraseMemory: return EraseMemory(false);
    case kEmergencyReadLog: return EmergencyReadLog();
    case kConfigureWindows: return ConfigureWindows();
    case kClearAlarms: return ClearAlarms();
    case kReport: return ShowReport();
    case kUpdateFirmware: return UpdateFirmware();
    default: return CDeviceModel::OnCommand(command);
    }
}

const DeviceWindowRow *CDeviceTQ205::GetWindowTable() { return k_windows; }

bool CDeviceTQ205::IsWindowPresent(uint32_t window, int) {
    if (!IsCommunicating()) return false;
    const std::optional<Tq205Status> status = CopyStatus();
    if (!status || !status->IsValid()) return false;
    bool lines = false;
    const int channel = window_channel(window, &lines);
    if (channel < 0) return true;
    const int kind = status->Kinds()[channel];
    if (kind == 0) return false;
    return !(status->Setting(5) != 0 && (kind == 7 || kind == 8));
}

wxString CDeviceTQ205::GetWindowText(uint32_t window) {
    if (!IsCommunicating()) return "???";
    const std::optional<Tq205Status> status = CopyStatus();
    if (!status || !status->IsValid()) return "???";
    bool lines = false;
    const int channel = window_channel(window, &lines);
    if (channel >= 0) {
        const wxString name = status->GetChannelName(channel, false, false);
        return lines ? name + ", " + LoadString(453) : name;
    }
    const unsigned caption = single_window_caption(window);
    return caption != 0 ? LoadString(caption) : wxString("???");
}

bool CDeviceTQ205::Ask(unsigned id, long icon, bool no_default) {
    return MessageBox(LoadString(id), wxYES_NO | icon | (no_default ? wxNO_DEFAULT : 0)) == wxID_YES;
}

bool CDeviceTQ205::Tell(unsigned id, long icon) {
    MessageBox(LoadString(id), wxOK | icon);
    return false;
}

int64_t CDeviceTQ205::ComputerTime() { return GetClock().WallMs() / 1000; }

bool CDeviceTQ205::Send(uint32_t code, unsigned caption, void *input, uint32_t size, qvxc_marshal_fn marshal) {
    DeviceRequest request{};
    request.code = code;
    request.request_size = size;
    request.request = input;
    request.marshal_request = marshal;
    CommandRequest command;
    command.request = &request;
    command.caption = caption;
    return RunRequest(command);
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

bool CDeviceTQ205::SetClock(int delay_ms) {
    uint32_t now = static_cast<uint32_t>(ComputerTime());
    DeviceRequest request{};
    request.code = 4;
    request.request_size = sizeof now;
    request.request = &now;
    request.marshal_request = reinterpret_cast<qvxc_marshal_fn>(marshal_u32);
    CommandRequest command;
    command.request = &request;
    command.caption = 1096;
    command.start_delay_ms = delay_ms;
    // The time leaves with the request, not before the wait: a device that
    // restarts for 6 s would otherwise run 6 s slow.
    command.input_at_send = [](std::vector<uint8_t> &input) {
        put_u32(input, static_cast<uint32_t>(GetClock().WallMs() / 1000));
    };
    return RunRequest(command);
}

bool CDeviceTQ205::StopMission() {
    if (!CheckCommunication()) return false;
    if (GetMemoryState() < k_tq205_recording) return Tell(5295);
    if (!Ask(5293, wxICON_QUESTION)) return false;
    return Send(8, 1933);
}

bool CDeviceTQ205::RunMissionDialog(Tq205MissionForm &form) {
    CDialogTQ205Settings dialog(nullptr, form);
    return dialog.ShowModal() == wxID_OK;
}

bool CDeviceTQ205::StartMission() {
    if (!CheckCommunication()) return false;
    if (GetMemoryState() != k_tq205_off) {
        if (!Ask(1647, wxICON_WARNING, true)) return false;
        // An erase that failed (its error shown) leaves the old mission's
        // data: no new mission over it.
        if (!EraseMemory(true)) return false;
    }
    std::optional<Tq205Status> status = CopyStatus();
    if (!status) return false;
    if (status->MissionActive()) return Tell(5292);
    int64_t offset = ComputerTime() - static_cast<int64_t>(status->DeviceClock());
    if (offset < -59 || offset > 59) {
        if (Ask(5294, wxICON_QUESTION)) {
            if (!SetClock(0)) return false;
            GetClock().Sleep(2000);
            status = CopyStatus();
            if (!status) return false;
            offset = ComputerTime() - static_cast<int64_t>(status->DeviceClock());
        }
    }

    Tq205MissionForm form(m_model, ComputerTime());
    memcpy(form.m_settings.data(), status->Settings(), form.m_settings.size());
    form.m_status = status->Bytes();
    form.m_serialNumber = status->SerialNumber();
    form.m_clockOffset = static_cast<int32_t>(offset);
    form.LoadRemembered(GetClientConfig());

    CSite *site = GetSite();
    if (site != nullptr) site->Lock();
    const bool ok = RunMissionDialog(form);
    if (site != nullptr) site->Unlock();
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
    return Send(3, 1932, &settings, sizeof settings, m_model.marshal_mission);
}

bool CDeviceTQ205::ShowReport() {
    return ShowRecorderReport(
        *this,
        [this] {
            const int state = GetMemoryState();
            return state == k_tq205_stopped || state == k_tq205_recording;
        },
        m_embeddedLog);
}

FirmwareImage CDeviceTQ205::GetFirmwareImage() { return RecorderFirmwareImage(m_model.kind_text); }

bool CDeviceTQ205::UpdateFirmware() {
    // A device that no longer answers its polls may still take an update.
    const bool linked = CheckCommunication();
    if (IsFirmwareCurrent()) return Tell(500);
    if (linked) {
        if (IsRecording()) return Tell(5298);
    } else {
        // Without a link nobody knows whether it records: the user decides.
        const wxString text = wxString::FromUTF8(
            "Brak komunikacji z urządzeniem: nie można sprawdzić, czy trwa rejestracja.\n"
            "Aktualizacja w czasie trwania rejestracji nie jest możliwa.\n\n"
            "Czy na pewno urządzenie nie prowadzi rejestracji?");
        if (MessageBox(text, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxID_YES) return false;
    }
    // Filler bytes in place of the maker's image never reach a recorder.
    if (IsPlaceholderFirmware(GetFirmwareImage())) {
        MessageBox(wxString::FromUTF8(NoFirmwareText(m_model.kind_text)), wxOK | wxICON_ERROR);
        return false;
    }
    if (!Ask(5299, wxICON_ERROR)) return false;

    FirmwareTempFile file;
    if (const unsigned message = file.Write(GetFirmwareImage(), m_model.firmware_size, m_model.firmware_file))
        return Tell(message);
    tq205_firmware_path_t path{};
    snprintf(path.path, sizeof path.path, "%s", file.Path().c_str());
    const bool ok = Send(11, 499, &path, sizeof path, m_model.marshal_firmware_path);
    file.Remove();
    if (!ok) return false;
    // The device restarts: its clock is set once it is back.
    SetClock(6000);
    return true;
}
