#include "qvxcwin/devices/loggers/CDeviceTQ421A.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/LoggerName.h"
#include "qvxcwin/devices/loggers/Tq421aAlarms.h"
#include "qvxcwin/devices/loggers/Tq421aDialogs.h"
#include "qvxcwin/devices/loggers/Tq421aReadout.h"
#include "qvxcwin/devices/loggers/Tq421aWindow.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

using D = CDeviceTQ421A;
constexpr int32_t k_base = 42100;
const RequestArgs k_erase{9, 1480};
constexpr const char *k_section = "ZO-421V";

constexpr DeviceCommandRow k_commands[] = {
    CommandRow(k_base + D::kStatus, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_base + D::kStartMission, 1436, 213, 1),  // Start misji
    CommandRow(k_base + D::kStopMission, 1437, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_base + D::kReadLog, 1435, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_base + D::kSaveLog, 1438, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_base + D::kEraseMemory, 1439, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + D::kName, 1440, 267, 0),  // Ustawienie nazwy
    CommandRow(k_base + D::kSetClock, 1441, 269, 0),  // Ustawienie czasu
    CommandRow(k_base + D::kSettings, 1432, 267, 0),  // Ustawienia panelu
    CommandRow(k_base + D::kAlarms, 1433, 267, 0),  // Ustawienia progów alarmowych
    SeparatorRow(0),
    CommandRow(k_base + D::kEraseName, 1442, 267, 0),  // Kasowanie nazwy
    EndRow(),
};

constexpr CommandRule k_rules[] = {
    {.offset = D::kAlarms, .states = k_logger_idle, .run = Call<&D::WriteAlarms>},
    {.offset = D::kSetClock, .states = k_logger_idle, .run = Call<&D::SynchronizeClock>},
    {.offset = D::kSettings, .states = k_logger_idle, .run = Call<&D::WriteSettings>},
    {.offset = D::kStartMission, .states = k_logger_idle, .run = Call<&D::StartMission>},
    {.offset = D::kReadLog, .states = k_logger_with_data, .run = Call<&D::ReadLog>},
    {.offset = D::kSaveLog, .states = k_logger_with_data, .run = Call<&D::SaveLog>},
    {.offset = D::kName, .run = Call<&D::WriteName>},
    {.offset = D::kEraseMemory, .run = Call<&D::EraseMemory>},
    {.offset = D::kEraseName, .run = Call<&D::EraseName>},
    {.offset = D::kStopMission, .states = k_logger_running, .run = Call<&D::StopMission>},
};

int memory_state(CDeviceModel &device) { return static_cast<D &>(device).GetMemoryState(); }

const Tq421aDialogs k_program_dialogs{
    .mission = Tq421aRunMissionDialog,
    .settings = Tq421aRunSettingsDialog,
    .alarms = Tq421aRunAlarmsDialog,
    .name = [](unsigned serial, std::string &name) {
        return RunLoggerNameDialog(k_tq421a_name, "TQ421A", static_cast<int>(serial), D::k_name_capacity, name);
    },
};
const Tq421aDialogs *g_dialogs = &k_program_dialogs;

// Copies text into a field, cut to leave room for its NUL, the rest zero.
template <size_t N>
void set_text(char (&field)[N], const std::string &text) {
    memset(field, 0, N);
    memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

const DeviceModelInfo k_tq421a_device{.command_base = k_base,
                                      .commands = k_commands,
                                      .status_command = k_base + D::kStatus,
                                      .status_view = "CViewTQ421AData",
                                      .rules = k_rules,
                                      .state = memory_state,
                                      .clock = {.request = 5}};

CDeviceTQ421A::CDeviceTQ421A(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model)
    : CDeviceModel(context, site, model) {}

void CDeviceTQ421A::SetDialogs(const Tq421aDialogs *dialogs) {
    g_dialogs = dialogs != nullptr ? dialogs : &k_program_dialogs;
}

int CDeviceTQ421A::GetMemoryState() {
    const std::optional<Tq421aStatus> s = CopyStatus();
    return s ? s->MemoryState() : 0;
}

bool CDeviceTQ421A::WriteSetup(unsigned question,
                               const std::function<bool(const Tq421aStatus &, tq421a_alarms_t &)> &dialog) {
    std::optional<Tq421aStatus> s = CopyStatus();
    if (!s) return false;
    if (s->MemoryState() != k_logger_empty && !Ask(question, wxICON_WARNING, true)) return false;
    tq421a_alarms_t setup = s->Setup();
    if (!RunWithSite([&] { return dialog(*s, setup); })) return false;
    // The memory as it is now decides on the erase.
    s = CopyStatus();
    if (!s) return false;
    return LoggerEraseThenWrite(*this, s->MemoryEmpty(), k_erase,
                                {6, 1016, &setup, sizeof setup, Marshaller(marshal_tq421a_alarms)});
}

bool CDeviceTQ421A::WriteAlarms() {
    if (!CheckCommunication()) return false;
    return WriteSetup(1554, [](const Tq421aStatus &, tq421a_alarms_t &setup) {
        return g_dialogs->alarms && g_dialogs->alarms(setup);
    });
}

bool CDeviceTQ421A::WriteSettings() {
    if (!CheckCommunication()) return false;
    bool types_changed = false;
    const bool written = WriteSetup(1553, [&](const Tq421aStatus &, tq421a_alarms_t &setup) {
        return g_dialogs->settings && g_dialogs->settings(FromCp1250(GetName()), setup, types_changed);
    });
    if (!written) return false;
    if (types_changed && Ask(5233, wxICON_WARNING)) {
        // The poll brings the new types before the thresholds are edited;
        // the windows keep painting meanwhile.
        GetClock().Wait(2500);
        WriteAlarms();
    }
    return true;
}

bool CDeviceTQ421A::WriteName() {
    if (!CheckCommunication()) return false;
    if (GetMemoryState() != k_logger_empty) return Tell(5219);
    auto ident = std::make_unique<tq421a_ident_t>();
    if (!ReceiveRecord(100, 1476, *ident, marshal_tq421a_ident)) return false;
    const std::optional<Tq421aStatus> s = CopyStatus();
    if (!s) return false;
    std::string name(ident->name, strnlen(ident->name, sizeof ident->name));
    if (!RunWithSite([&] { return g_dialogs->name && g_dialogs->name(s->Serial(), name); })) return false;
    // The description stays as read.
    set_text(ident->name, name);
    return SendRecord(101, 1477, *ident, marshal_tq421a_ident);
}

bool CDeviceTQ421A::SynchronizeClock() {
    if (!CheckCommunication()) return false;
    if (GetMemoryState() != k_logger_empty) return Tell(1556, 0);
    if (!Ask(5222, wxICON_QUESTION)) return false;
    return SetClock();
}

bool CDeviceTQ421A::StartMission() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq421aStatus> s = CopyStatus();
    if (!s) return false;
    const int state = s->MemoryState();
    if ((state != k_logger_empty && state != k_logger_kept) || s->Recording()) return Tell(5223);
    const int64_t offset = ClockOffset(s->r.device_time);
    const bool set_clock =
        (offset < -k_logger_clock_limit_s || offset > k_logger_clock_limit_s) && Ask(5227, wxICON_QUESTION);
    if (!s->MemoryEmpty()) {
        if (!Ask(1557, wxICON_QUESTION, true)) return false;
        if (!Send(k_erase)) return false;
    }
    if (set_clock && !SetClock()) return false;
    Tq421aMissionChoice choice;
    choice.interval = GetClientConfig().GetInt(k_section, "sample_rate", 1);
    choice.buzzer_on = s->Option(kTq421aBuzzerOn);
    choice.keypad_off_locked = s->Option(kTq421aKeypadOffLocked);
    choice.rollover = s->Option(kTq421aRollover);
    choice.battery_saving = s->Option(kTq421aBatterySaving);
    choice.keypad_start = s->Option(kTq421aKeypadStart);
    choice.keypad_stop = s->Option(kTq421aKeypadStop);
    const int capacity = s->DescriptionCapacity();
    if (!RunWithSite([&] { return g_dialogs->mission && g_dialogs->mission(s->Serial(), capacity, choice); }))
        return false;
    GetClientConfig().SetInt(k_section, "sample_rate", choice.interval);
    tq421a_mission_start_t mission{};
    mission.interval_min = static_cast<uint8_t>(choice.interval);
    const bool flags[6] = {choice.rollover, choice.buzzer_on, choice.keypad_off_locked,
                           choice.battery_saving, choice.keypad_start, choice.keypad_stop};
    for (int i = 0; i < 6; i++) mission.flags[i] = flags[i] ? 1 : 0;
    auto ident = std::make_unique<tq421a_ident_t>(s->r.ident);
    set_text(ident->description, choice.description.substr(0, k_tq421a_ident_capacity));
    if (!SendRecord(101, 1477, *ident, marshal_tq421a_ident)) return false;
    return SendRecord(10, 1481, mission, marshal_tq421a_mission_start);
}

bool CDeviceTQ421A::StopMission() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq421aStatus> s = CopyStatus();
    if (!s) return false;
    if (s->MemoryState() != k_logger_recording) return Tell(5230);
    if (s->MemoryInUse() && !Ask(5224, wxICON_QUESTION, true)) return false;
    return Send(11, 1482);
}

bool CDeviceTQ421A::EraseMemory() {
    if (!CheckCommunication()) return false;
    const std::optional<Tq421aStatus> s = CopyStatus();
    if (!s) return false;
    const bool asked = s->MemoryInUse() ? Ask(5217, wxICON_WARNING, true) : Ask(5218, wxICON_QUESTION, true);
    if (!asked) return false;
    return Send(k_erase);
}

bool CDeviceTQ421A::EraseName() {
    if (!CheckCommunication()) return false;
    if (GetMemoryState() != k_logger_empty) return Tell(5219);
    if (!Ask(5229, wxICON_WARNING, true)) return false;
    auto ident = std::make_unique<tq421a_ident_t>();
    return SendRecord(101, 1477, *ident, marshal_tq421a_ident);
}

ReadoutMaker CDeviceTQ421A::Readouts() {
    return [this]() -> std::unique_ptr<LogReadout> {
        const std::optional<Tq421aStatus> s = CopyStatus();
        if (!s) return nullptr;
        return std::make_unique<Tq421aReadout>(*s, ReadoutSiteName(*this), GetName(), ComputerTime());
    };
}

bool CDeviceTQ421A::ReadLog() { return ReadLogToDocument(*this, Readouts(), false); }

bool CDeviceTQ421A::SaveLog() { return SaveLogToFile(*this, Readouts()); }

namespace {

const DeviceClassRegistrar k_classes({{8, "CDeviceTQ421A", MakeModel<k_tq421a_device, CDeviceTQ421A>}});

// The status window is a form window of the layer.
const struct Registration {
    Registration() { SetViewFactories("CViewTQ421AData", nullptr, MakeFormView<k_tq421a_status_window>); }
} k_registration;

}  // namespace
