#include "qvxcwin/devices/loggers/CDeviceTQ414.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/LoggerName.h"
#include "qvxcwin/devices/loggers/Tq414Alarms.h"
#include "qvxcwin/devices/loggers/Tq414Readout.h"

namespace {

using D = CDeviceTQ414;
constexpr int32_t k_base = 41400;
const RequestArgs k_erase{9, 1697};

constexpr DeviceCommandRow k_commands[] = {
    CommandRow(k_base + D::kStatus, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_base + D::kStartMission, 1669, 213, 1),  // Start misji
    CommandRow(k_base + D::kStopMission, 1692, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_base + D::kReadLog, 1685, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_base + D::kSaveLog, 1705, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_base + D::kEraseMemory, 1693, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + D::kName, 1699, 267, 0),  // Ustawienie nazwy
    CommandRow(k_base + D::kSetClock, 1703, 269, 0),  // Ustawienie czasu
    CommandRow(k_base + D::kAlarms, 1708, 267, 0),  // Ustawienia progów
    SeparatorRow(0),
    CommandRow(k_base + D::kEraseName, 1709, 267, 0),  // Kasowanie nazwy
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

int memory_state(CDeviceModel &device) { return static_cast<D &>(device).GetMemoryState(); }

const Tq414Dialogs k_program_dialogs{
    .alarms = Tq414RunAlarmsDialog,
    .name = [](unsigned serial, std::string &name) {
        return RunLoggerNameDialog(k_tq414_name, "TQ414", static_cast<int>(serial), D::k_name_capacity, name);
    },
};
const Tq414Dialogs *g_dialogs = &k_program_dialogs;

}  // namespace

const DeviceModelInfo k_tq414_device{.command_base = k_base,
                                     .commands = k_commands,
                                     .status_command = k_base + D::kStatus,
                                     .status_view = "CViewTQ414Data",
                                     .rules = k_rules,
                                     .state = memory_state,
                                     .clock = {.request = 4}};

CDeviceTQ414::CDeviceTQ414(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model)
    : CDeviceModel(context, site, model) {}

void CDeviceTQ414::SetDialogs(const Tq414Dialogs *dialogs) {
    g_dialogs = dialogs != nullptr ? dialogs : &k_program_dialogs;
}

int CDeviceTQ414::GetMemoryState() {
    const std::optional<Tq414Status> s = CopyStatus();
    return s ? s->MemoryState() : 0;
}

bool CDeviceTQ414::IsMissionActive() {
    const std::optional<Tq414Status> s = CopyStatus();
    return s && s->MissionActive();
}

bool CDeviceTQ414::WriteAlarms() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq414Status> s = CopyStatus();
    if (!s) return false;
    tq414_alarms_t alarms = s->Config().alarms;
    if (!RunWithSite([&] { return g_dialogs->alarms(s->Serial(), alarms); })) return false;
    return SendRecord(5, 166, alarms, marshal_tq414_alarms);
}

bool CDeviceTQ414::WriteName() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq414Status> s = CopyStatus();
    if (!s) return false;
    auto ident = std::make_unique<tq414_ident_t>();
    if (!ReceiveRecord(100, 1710, *ident, marshal_tq414_ident)) return false;
    std::string name(ident->text, strnlen(ident->text, sizeof ident->text));
    if (!RunWithSite([&] { return g_dialogs->name(s->Serial(), name); })) return false;
    // At most the field, always ended by its NUL.
    memset(ident->text, 0, sizeof ident->text);
    memcpy(ident->text, name.data(), std::min(name.size(), sizeof ident->text - 1));
    return SendRecord(101, 1700, *ident, marshal_tq414_ident);
}

bool CDeviceTQ414::SynchronizeClock() {
    if (!CheckCommunication()) return false;
    if (!Ask(5265, wxICON_QUESTION)) return false;
    return SetClock();
}

bool CDeviceTQ414::StartMission() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq414Status> s = CopyStatus();
    if (!s) return false;
    const int state = s->MemoryState();
    if ((state != k_logger_empty && state != k_logger_kept) || s->Recording()) return Tell(5261);
    // The clocks as they were before the erase.
    const int64_t offset = ComputerTime() - int64_t{s->Config().clock};
    if (!s->MemoryEmpty()) {
        if (!Ask(1698, wxICON_QUESTION, true)) return false;
        if (!Send(k_erase)) return false;
    }
    if (!LoggerCheckClock(*this, offset, 5262)) return false;
    return Send(10, 1701);
}

bool CDeviceTQ414::StopMission() {
    if (!CheckCommunication()) return false;
    if (GetMemoryState() != k_logger_recording) return Tell(5263);
    if (IsMissionActive() && !Ask(5264, wxICON_QUESTION, true)) return false;
    return Send(11, 1702);
}

bool CDeviceTQ414::EraseMemory() {
    if (!CheckCommunication()) return false;
    const bool asked = IsMissionActive() ? Ask(5259, wxICON_WARNING, true) : Ask(5260, wxICON_QUESTION, true);
    if (!asked) return false;
    return Send(k_erase);
}

bool CDeviceTQ414::EraseName() {
    if (!CheckCommunication()) return false;
    if (!Ask(5266, wxICON_WARNING, true)) return false;
    tq414_ident_t ident{};
    return SendRecord(101, 1700, ident, marshal_tq414_ident);
}

ReadoutMaker CDeviceTQ414::Readouts() {
    return [this]() -> std::unique_ptr<LogReadout> {
        const std::optional<Tq414Status> s = CopyStatus();
        if (!s) return nullptr;
        return std::make_unique<Tq414Readout>(*s, ReadoutSiteName(*this), GetName(), ComputerTime());
    };
}

bool CDeviceTQ414::ReadLog() { return ReadLogToDocument(*this, Readouts(), false); }

bool CDeviceTQ414::SaveLog() { return SaveLogToFile(*this, Readouts()); }

namespace {

const DeviceClassRegistrar k_classes({{16, "CDeviceTQ414", MakeModel<k_tq414_device, CDeviceTQ414>}});

const struct Registration {
    Registration() { SetViewFactories("CViewTQ414Data", nullptr, MakeFormView<k_tq414_status_window>); }
} k_registration;

}  // namespace
