#include "qvxcwin/devices/loggers/CDeviceTQ217.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/LoggerName.h"
#include "qvxcwin/devices/loggers/Tq217MeasureRate.h"
#include "qvxcwin/devices/loggers/Tq217Readout.h"
#include "qvxcwin/devices/loggers/Tq217Window.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

using D = CDeviceTQ217;
constexpr int32_t k_base = 21700;
constexpr uint32_t k_mission_on = StateBits({k_logger_recording, k_tq217_key_wait, k_tq217_delayed});

constexpr DeviceCommandRow k_commands[] = {
    CommandRow(k_base + D::kStatus, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_base + D::kStartMission, 1083, 213, 1),  // Start misji
    CommandRow(k_base + D::kStopMission, 1084, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_base + D::kReadLog, 1082, 263, 1),  // Historia pomiarów
    CommandRow(k_base + D::kRestoreLog, 1834, 263, 0),  // Awaryjny odczyt historii pomiarów
    SeparatorRow(1),
    CommandRow(k_base + D::kSaveLog, 1085, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_base + D::kEraseMemory, 1086, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + D::kName, 1087, 267, 0),  // Ustawienie nazwy
    CommandRow(k_base + D::kSetClock, 1088, 269, 0),  // Ustawienie czasu
    CommandRow(k_base + D::kMeasureRate, 1078, 267, 0),  // Ustawienie okresu pomiaru
    SeparatorRow(0),
    CommandRow(k_base + D::kEraseName, 1089, 267, 0),  // Kasowanie nazwy
    EndRow(),
};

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

int memory_state(CDeviceModel &device) { return static_cast<D &>(device).GetMemoryState(); }

const Tq217Dialogs k_program_dialogs{
    .name = [](unsigned serial, int capacity, std::string &name) {
        return RunLoggerNameDialog(k_tq217_name, "TQ217", static_cast<int>(serial), capacity, name);
    },
    .measure_rate = Tq217RunMeasureRateDialog,
    .restore = Tq217RunLogRestoreDialog,
    .mission = Tq217RunMissionDialog,
};
const Tq217Dialogs *g_dialogs = &k_program_dialogs;

}  // namespace

const DeviceModelInfo k_tq217_device{.command_base = k_base,
                                     .commands = k_commands,
                                     .status_command = k_base + D::kStatus,
                                     .status_view = "CViewTQ217Data",
                                     .rules = k_rules,
                                     .state = memory_state,
                                     .clock = {.request = 5}};

CDeviceTQ217::CDeviceTQ217(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model)
    : CDeviceModel(context, site, model) {}

void CDeviceTQ217::SetDialogs(const Tq217Dialogs *dialogs) {
    g_dialogs = dialogs != nullptr ? dialogs : &k_program_dialogs;
}

int CDeviceTQ217::GetMemoryState() {
    const std::optional<Tq217Status> s = CopyStatus();
    return s ? s->MemoryState() : 0;
}

bool CDeviceTQ217::IsMissionActive() {
    const std::optional<Tq217Status> s = CopyStatus();
    return s && s->MissionActive();
}

int32_t CDeviceTQ217::GetVariant() {
    if (!IsCommunicating()) return 0;
    const std::optional<Tq217Status> s = CopyStatus();
    return s ? s->Variant() : 0;
}

bool CDeviceTQ217::HasMeasureRate() {
    const std::optional<Tq217Status> s = CopyStatus();
    return s && s->HasMeasureRate();
}

ReadoutMaker CDeviceTQ217::Readouts(const Tq217RestoreValues *restore) {
    return [this, restore]() -> std::unique_ptr<LogReadout> {
        const std::optional<Tq217Status> s = CopyStatus();
        if (!s) return nullptr;
        auto readout = std::make_unique<Tq217Readout>(*s, ReadoutSiteName(*this), GetName());
        if (restore != nullptr) readout->SetRestore(*restore);
        return readout;
    };
}

bool CDeviceTQ217::RestoreLog() {
    if (!CheckCommunication()) return false;
    if (Tq217VariantOf(GetVariant()).request == 0) return false;
    Tq217RestoreValues values;
    if (!RunWithSite([&] { return g_dialogs->restore(FromCp1250(GetName()), values); })) return false;
    return ReadLogToDocument(*this, Readouts(&values), true);
}

bool CDeviceTQ217::ReadLog() {
    // A variant without a read-out reads nothing.
    if (Tq217VariantOf(GetVariant()).request == 0) return false;
    return ReadLogToDocument(*this, Readouts(), false);
}

bool CDeviceTQ217::SaveLog() {
    if (!CheckCommunication()) return false;
    if (GetMemoryState() != k_logger_kept && GetMemoryState() != k_logger_recording) return Tell(5215);
    // Refused before a file is made, so that none is left half written.
    if (Tq217VariantOf(GetVariant()).request == 0) {
        ShowErrorMessage(0x20000002, 1012);
        return false;
    }
    return SaveLogToFile(*this, Readouts());
}

bool CDeviceTQ217::SynchronizeClock() {
    if (!CheckCommunication()) return false;
    if (IsMissionActive()) return Tell(5205);
    if (!Ask(5206, wxICON_QUESTION)) return false;
    return SetClock();
}

bool CDeviceTQ217::WriteName() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq217Status> s = CopyStatus();
    if (!s) return false;
    if (s->MissionActive()) return Tell(5203);
    auto ident = std::make_unique<tq217_ident_t>();
    if (!ReceiveRecord(100, 1101, *ident, marshal_tq217_ident)) return false;
    std::string name(ident->name, strnlen(ident->name, sizeof ident->name));
    if (!RunWithSite([&] { return g_dialogs->name(s->Serial(), s->IdentCapacity(), name); })) return false;
    // The description stays as read; the name always ends in its NUL.
    memset(ident->name, 0, sizeof ident->name);
    memcpy(ident->name, name.data(), std::min(name.size(), sizeof ident->name - 1));
    return SendRecord(101, 1102, *ident, marshal_tq217_ident);
}

bool CDeviceTQ217::EraseName() {
    if (!CheckCommunication()) return false;
    if (IsMissionActive()) return Tell(5203);
    tq217_ident_t ident{};
    if (!Ask(5213, wxICON_WARNING)) return false;
    return SendRecord(101, 1102, ident, marshal_tq217_ident);
}

bool CDeviceTQ217::StartMission() {
    if (!CheckCommunication()) return false;
    std::optional<Tq217Status> s = CopyStatus();
    if (!s) return false;
    const int state = s->MemoryState();
    if ((state != k_logger_empty && state != k_logger_kept) || s->r.block.logging != 0) return Tell(5207);
    int64_t offset = ClockOffset(s->r.device_time);
    if (!LoggerSyncClock(*this, offset, 5211, [this]() -> std::optional<int64_t> {
            const std::optional<Tq217Status> now = CopyStatus();
            if (!now) return std::nullopt;
            return int64_t{now->r.device_time};
        }))
        return false;
    if (std::optional<Tq217Status> now = CopyStatus()) s = now;

    // The description has what the name leaves of the identifier.
    const int capacity = s->IdentCapacity();
    const int name = static_cast<int>(s->Name().size());
    Tq217MissionForm form({.variant = s->Variant(),
                           .high_resolution = s->HasHighResolution(),
                           .serial = s->Serial(),
                           .clock_offset = offset,
                           .description_capacity = name == 0 ? capacity : std::max(0, capacity - name - 1)},
                          ComputerTime());
    form.LoadRemembered(GetClientConfig(), s->r.block);
    if (!RunWithSite([&] { return g_dialogs->mission(form); })) return false;
    form.StoreRemembered(GetClientConfig());

    auto ident = std::make_unique<tq217_ident_t>();
    const std::string kept = s->Name();
    memcpy(ident->name, kept.data(), std::min(kept.size(), sizeof ident->name - 1));
    memcpy(ident->description, form.m_description.data(),
           std::min(form.m_description.size(), sizeof ident->description - 1));
    if (!SendRecord(101, 1102, *ident, marshal_tq217_ident)) return false;
    tq217_settings_t settings = form.Settings();
    return SendRecord(12, 1106, settings, marshal_tq217_settings);
}

bool CDeviceTQ217::StopMission() {
    if (!CheckCommunication()) return false;
    const int state = GetMemoryState();
    if (state != k_logger_recording && state != k_tq217_key_wait && state != k_tq217_delayed) return Tell(5214);
    if (!IsMissionActive()) return false;
    if (!Ask(5208, wxICON_QUESTION)) return false;
    return Send(13, 1107);
}

bool CDeviceTQ217::EraseMemory() {
    if (!CheckCommunication()) return false;
    const bool asked = IsMissionActive() ? Ask(5283, wxICON_WARNING) : Ask(5246, wxICON_QUESTION);
    if (!asked) return false;
    return Send(11, 1105);
}

bool CDeviceTQ217::WriteMeasureRate() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq217Status> s = CopyStatus();
    if (!s) return false;
    uint32_t period = 0;
    if (!ReceiveRecord(6, 1103, period, marshal_u32)) return false;
    if (!RunWithSite([&] { return g_dialogs->measure_rate(s->Serial(), period); })) return false;
    return SendRecord(7, 1104, period, marshal_u32);
}

namespace {

const DeviceClassRegistrar k_classes({{3, "CDeviceTQ217", MakeModel<k_tq217_device, CDeviceTQ217>}});

// The device window is a form window of the layer.
const struct Registration {
    Registration() { SetViewFactories("CViewTQ217Data", nullptr, MakeFormView<k_tq217_status_window>); }
} k_registration;

}  // namespace
