#include "qvxcwin/devices/loggers/CDeviceTQ224.h"

#include <memory>

#include "common/records/tq224_records.h"
#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/DeviceFactory.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/Tq224MissionForm.h"
#include "qvxcwin/devices/loggers/Tq224Readout.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

using D = CDeviceTQ224;
constexpr int32_t k_base = 22400;

constexpr DeviceCommandRow k_commands[] = {
    CommandRow(k_base + D::kStatus, 1058, 268, 0, 1),  // Status
    CommandRow(k_base + D::kInfo, 1668, 268, 0),  // Informacje dodatkowe
    SeparatorRow(0),
    CommandRow(k_base + D::kStartMission, 1354, 213, 1),  // Start misji
    CommandRow(k_base + D::kStopMission, 1628, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_base + D::kReadLog, 1621, 263, 1),  // Historia pomiarów
    SeparatorRow(0),
    CommandRow(k_base + D::kSaveLog, 1641, 224, 1),  // Zapis danych do pliku
    SeparatorRow(0),
    CommandRow(k_base + D::kEraseMemory, 1629, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + D::kName, 1635, 267, 0),  // Ustawienie nazwy
    CommandRow(k_base + D::kSetClock, 1639, 269, 0),  // Ustawienie czasu
    CommandRow(k_base + D::kSettings, 1643, 267, 0),  // Ustawienia panelu
    CommandRow(k_base + D::kDescriptions, 1661, 267, 0),  // Ustawienie nazw wejść
    CommandRow(k_base + D::kAlarms, 1644, 267, 0),  // Ustawienia progów alarmowych
    SeparatorRow(0),
    CommandRow(k_base + D::kEraseName, 1645, 267, 0),  // Kasowanie nazwy
    EndRow(),
};

constexpr CommandRule k_rules[] = {
    {.offset = D::kInfo, .run = Call<&D::OpenInfo>},
    {.offset = D::kStartMission, .states = k_logger_idle, .run = Call<&D::StartMission>},
    {.offset = D::kSetClock, .states = k_logger_idle, .run = Call<&D::SynchronizeClock>},
    {.offset = D::kEraseName, .states = k_logger_idle, .run = Call<&D::EraseName>},
    {.offset = D::kReadLog, .states = k_logger_with_data, .run = Call<&D::ReadLog>},
    {.offset = D::kSaveLog, .states = k_logger_with_data, .run = Call<&D::SaveLog>},
    {.offset = D::kStopMission, .states = k_logger_running, .run = Call<&D::StopMission>},
    {.offset = D::kEraseMemory, .states = k_logger_data_kept, .run = Call<&D::EraseMemory>},
};

int memory_state(CDeviceModel &device) { return static_cast<D &>(device).GetMemoryState(); }

D::MissionDialog &mission_dialog() {
    static D::MissionDialog dialog = Tq224RunMissionDialog;
    return dialog;
}

const RequestArgs k_erase{11, 1633};

}  // namespace

const DeviceModelInfo k_tq224_device{.command_base = k_base,
                                     .commands = k_commands,
                                     .status_command = k_base + D::kStatus,
                                     .status_view = "CViewTQ224Data",
                                     .rules = k_rules,
                                     .state = memory_state,
                                     .clock = {.request = 4}};

CDeviceTQ224::CDeviceTQ224(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model)
    : CDeviceModel(context, site, model) {}

void CDeviceTQ224::SetMissionDialog(MissionDialog dialog) {
    mission_dialog() = dialog ? std::move(dialog) : MissionDialog(Tq224RunMissionDialog);
}

int CDeviceTQ224::GetMemoryState() {
    const std::optional<Tq224Status> s = CopyStatus();
    return s ? s->MemoryState() : 0;
}

bool CDeviceTQ224::IsMissionActive() {
    const std::optional<Tq224Status> s = CopyStatus();
    return s && s->MissionActive();
}

bool CDeviceTQ224::OpenInfo() {
    if (!CheckCommunication()) return false;
    wxDocTemplate *doc_template = FindDocTemplate("CViewTQ224Service");
    if (doc_template == nullptr) return false;
    OpenView(k_base + kInfo, doc_template, false);
    return true;
}

bool CDeviceTQ224::StartMission() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq224Status> s = CopyStatus();
    if (!s) return false;
    const int state = s->MemoryState();
    if ((state != k_logger_empty && state != k_logger_kept) || s->Recording()) return Tell(5247);
    const int64_t offset = ComputerTime() - int64_t{s->Config().clock};
    if (!s->MemoryEmpty()) {
        if (!Ask(1634, wxICON_QUESTION, true)) return false;
        if (!Send(k_erase)) return false;
    }
    if (!LoggerCheckClock(*this, offset, 5248)) return false;
    tq224_mission_start_t mission = Tq224LoadMission(GetClientConfig());
    CSite *site = GetSite();
    if (site != nullptr) site->Lock();
    const bool ok = mission_dialog()(FromCp1250(GetName()), mission);
    if (site != nullptr) site->Unlock();
    if (!ok) return false;
    // Remembered whatever the request's outcome.
    Tq224StoreMission(GetClientConfig(), mission);
    return SendRecord(12, 1637, mission, marshal_tq224_mission_start);
}

bool CDeviceTQ224::StopMission() {
    if (!CheckCommunication()) return false;
    if (GetMemoryState() != k_logger_recording) return Tell(5249);
    if (!IsMissionActive()) return false;
    if (!Ask(5250, wxICON_QUESTION, true)) return false;
    return Send(13, 1638);
}

bool CDeviceTQ224::EraseMemory() {
    if (!CheckCommunication()) return false;
    const bool asked = IsMissionActive() ? Ask(5283, wxICON_WARNING, true) : Ask(5246, wxICON_QUESTION, true);
    if (!asked) return false;
    return Send(k_erase);
}

bool CDeviceTQ224::SynchronizeClock() {
    if (!CheckCommunication()) return false;
    if (GetMemoryState() != k_logger_empty) return Tell(1640, 0);
    if (!Ask(5251, wxICON_QUESTION)) return false;
    return SetClock();
}

bool CDeviceTQ224::EraseName() {
    if (!CheckCommunication()) return false;
    if (GetMemoryState() != k_logger_empty) return Tell(5253);
    if (!Ask(5252, wxICON_WARNING, true)) return false;
    tq224_ident_t ident{};
    return SendRecord(101, 1636, ident, marshal_tq224_ident);
}

ReadoutMaker CDeviceTQ224::Readouts() {
    return [this]() -> std::unique_ptr<LogReadout> {
        const std::optional<Tq224Status> s = CopyStatus();
        if (!s) return nullptr;
        return std::make_unique<Tq224Readout>(*s, ReadoutSiteName(*this), GetName(), ComputerTime());
    };
}

bool CDeviceTQ224::ReadLog() { return ReadLogToDocument(*this, Readouts(), false); }

bool CDeviceTQ224::SaveLog() { return SaveLogToFile(*this, Readouts()); }

namespace {

const DeviceClassRegistrar k_classes({{9, "CDeviceTQ224", MakeModel<k_tq224_device, CDeviceTQ224>}});

// The status and information windows are form windows of the layer.
const struct Registration {
    Registration() {
        SetViewFactories("CViewTQ224Data", nullptr, MakeFormView<k_tq224_status_window>);
        SetViewFactories("CViewTQ224Service", nullptr, MakeFormView<k_tq224_info_window>);
    }
} k_registration;

}  // namespace
