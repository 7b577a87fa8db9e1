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
#include "qvxcwin/devices/loggers/LoggerName.h"
#include "qvxcwin/devices/loggers/Tq224Forms.h"
#include "qvxcwin/devices/loggers/Tq224MissionForm.h"
#include "qvxcwin/devices/loggers/Tq224Readout.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

using D = CDeviceTQ224;
constexpr int32_t k_base = 22400;
const RequestArgs k_erase{11, 1633};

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
    {.offset = D::kAlarms, .states = k_logger_idle, .run = Call<&D::WriteAlarms>},
    {.offset = D::kDescriptions, .states = k_logger_idle, .run = Call<&D::WriteDescriptions>},
    {.offset = D::kSettings, .states = k_logger_idle, .run = Call<&D::WriteSettings>},
    {.offset = D::kName, .states = k_logger_idle, .run = Call<&D::WriteName>},
    {.offset = D::kReadLog, .states = k_logger_with_data, .run = Call<&D::ReadLog>},
    {.offset = D::kSaveLog, .states = k_logger_with_data, .run = Call<&D::SaveLog>},
    {.offset = D::kStopMission, .states = k_logger_running, .run = Call<&D::StopMission>},
    {.offset = D::kEraseMemory, .states = k_logger_data_kept, .run = Call<&D::EraseMemory>},
};

int memory_state(CDeviceModel &device) { return static_cast<D &>(device).GetMemoryState(); }

const Tq224Dialogs k_program_dialogs{
    .mission = Tq224RunMissionDialog,
    .alarms = Tq224RunAlarmsDialog,
    .descriptions = Tq224RunDescDialog,
    .settings = Tq224RunSettingsDialog,
    .name = [](unsigned serial, std::string &name) {
        return RunLoggerNameDialog(k_tq224_name, "TQ224", static_cast<int>(serial), D::k_name_capacity, name);
    },
};
const Tq224Dialogs *g_dialogs = &k_program_dialogs;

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

void CDeviceTQ224::SetDialogs(const Tq224Dialogs *dialogs) {
    g_dialogs = dialogs != nullptr ? dialogs : &k_program_dialogs;
}

bool CDeviceTQ224::WriteLosingData(unsigned question, const std::function<bool(const Tq224Status &)> &dialog,
                                   const RequestArgs &write) {
    if (!CheckCommunication()) return false;
    std::optional<Tq224Status> s = CopyStatus();
    if (!s) return false;
    if (s->MemoryState() != k_logger_empty && !Ask(question, wxICON_WARNING, true)) return false;
    if (!RunWithSite([&] { return dialog(*s); })) return false;
    // The memory as it is now decides on the erase.
    s = CopyStatus();
    if (!s) return false;
    return LoggerEraseThenWrite(*this, s->MemoryEmpty(), k_erase, write);
}

bool CDeviceTQ224::WriteAlarms() {
    tq224_alarms_t alarms{};
    return WriteLosingData(1649, [&](const Tq224Status &s) {
        alarms = s.Config().alarms;
        return g_dialogs->alarms(s.Serial(), alarms);
    }, {6, 153, &alarms, sizeof alarms, Marshaller(marshal_tq224_alarms)});
}

bool CDeviceTQ224::WriteDescriptions() {
    tq224_desc_t desc{};
    return WriteLosingData(1662, [&](const Tq224Status &s) {
        desc = s.r.body.desc;
        return g_dialogs->descriptions(FromCp1250(GetName()), desc);
    }, {7, 1663, &desc, sizeof desc, Marshaller(marshal_tq224_desc)});
}

bool CDeviceTQ224::WriteSettings() {
    tq224_settings_t settings{};
    return WriteLosingData(1647, [&](const Tq224Status &s) {
        settings = s.Settings();
        return g_dialogs->settings(FromCp1250(GetName()), settings);
    }, {5, 1648, &settings, sizeof settings, Marshaller(marshal_tq224_settings)});
}

bool CDeviceTQ224::WriteName() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq224Status> s = CopyStatus();
    if (!s) return false;
    if (s->MemoryState() != k_logger_empty) return Tell(5253);
    auto ident = std::make_unique<tq224_ident_t>();
    if (!ReceiveRecord(100, 1646, *ident, marshal_tq224_ident)) return false;
    std::string name(ident->text, strnlen(ident->text, sizeof ident->text));
    if (!RunWithSite([&] { return g_dialogs->name(s->Serial(), name); })) return false;
    // At most the field, always ended by its NUL.
    memset(ident->text, 0, sizeof ident->text);
    memcpy(ident->text, name.data(), std::min(name.size(), sizeof ident->text - 1));
    return SendRecord(101, 1636, *ident, marshal_tq224_ident);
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
    if (!RunWithSite([&] { return g_dialogs->mission(FromCp1250(GetName()), mission); })) return false;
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
