/*
 * Edits the parameters of a TQ-224 mission start and keeps them in the configuration between uses.
 * Loading and storing work on the plain record, while the dialog works on a form built from it;
 * Tq224RunMissionDialog joins form and dialog and hands the record back on OK. It doesn't touch
 * the configuration, so storing the accepted values is a separate call.
 */
#include "qvxcwin/devices/loggers/Tq224MissionForm.h"

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// Loading and storing share this section, so a change here loses sight of values already saved.
constexpr const char *k_section = "TQ-224";

using F = Tq224MissionForm;
// The first button of each pair is value 0. For the buzzer and the synchronization that button
// means "on", for overwriting it means "off".
constexpr FieldItem k_layout[] = {
    {.kind = FieldItem::kText, .id = F::kInterval, .text = N_("Interwał rejestracji danych:"), .unit = "min",
     .width = 60, .gap = 6},
    {.kind = FieldItem::kGroup, .text = N_("Parametry rejestracji"), .bold = true},
    {.kind = FieldItem::kRadios, .id = 1991, .field = F::kOverwrite, .text = N_("Rejestracja bez nadpisywania pamięci"),
     .second = "Rejestracja z nadpisywaniem pamięci", .border = 1},
    {.kind = FieldItem::kRadios, .id = 1995, .field = F::kBuzzer, .text = N_("Dźwiękowa sygnalizacja alarmu włączona"),
     .second = N_("Dźwiękowa sygnalizacja alarmu zablokowana"), .border = 1},
    {.kind = FieldItem::kRadios, .id = 2196, .field = F::kSync,
     .text = N_("Synchronizacja włączona (ma sens dla okresu rejestracji, którego wielokrotnością jest 1 godzina)"),
     .second = N_("Synchronizacja wyłączona"), .border = 1},
    {.kind = FieldItem::kEnd},
};

}  // namespace

// Buzzer and synchronization are turned over to fit their buttons: start_sync 1 selects index 0.
// Commit reverses both, and overwriting passes straight through.
Tq224MissionForm::Tq224MissionForm(const tq224_mission_start_t &mission) : m_mission(mission) {
    SetText(kInterval, wxString::Format("%u", unsigned{mission.interval}));
    SetValue(kOverwrite, mission.overwrite != 0 ? 1 : 0);
    SetValue(kBuzzer, mission.buzzer != 0 ? 0 : 1);
    SetValue(kSync, mission.start_sync != 0 ? 0 : 1);
    // The interval is stored in one byte and must not be 0, hence 1 to 255. Commit depends on this
    // step for its cast.
    AddWholeRange(-1, kInterval, 1, 255, kTq224IntervalRefused);
}

std::optional<FormError> Tq224MissionForm::Commit() {
    // The steps have checked the range.
    long interval = 0;
    // The result isn't tested here; a text that gives no number is stopped by the range step
    // before this point.
    ParseWhole(Text(kInterval), interval);
    m_mission.interval = static_cast<uint8_t>(interval);
    m_mission.overwrite = Value(kOverwrite) == 1 ? 1 : 0;
    m_mission.buzzer = Value(kBuzzer) == 0 ? 1 : 0;
    m_mission.start_sync = Value(kSync) == 0 ? 1 : 0;
    return std::nullopt;
}

tq224_mission_start_t Tq224LoadMission(const CConfigTree &config) {
    tq224_mission_start_t m{};
    // One byte each, as the device takes them.
    m.interval = static_cast<uint8_t>(config.GetInt(k_section, "sample_rate", 1));
    // The key's spelling "buzer_on" must stay the same here and in Tq224StoreMission, or the saved
    // setting is no longer found.
    m.buzzer = static_cast<uint8_t>(config.GetInt(k_section, "buzer_on", 1));
    m.start_sync = static_cast<uint8_t>(config.GetInt(k_section, "start_synchro", 1));
    m.overwrite = static_cast<uint8_t>(config.GetInt(k_section, "rollover", 1));
    return m;
}

// Writes the four values under the keys that Tq224LoadMission reads, so a stored record with
// interval 15 loads as 15 again.
void Tq224StoreMission(CConfigTree &config, const tq224_mission_start_t &m) {
    config.SetInt(k_section, "sample_rate", m.interval);
    config.SetInt(k_section, "buzer_on", m.buzzer);
    config.SetInt(k_section, "start_synchro", m.start_sync);
    config.SetInt(k_section, "rollover", m.overwrite);
}

CDialogTQ224MissionStart::CDialogTQ224MissionStart(wxWindow *parent, const wxString &device_name,
                                                   Tq224MissionForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, LoadString(kTq224MissionCaption)), form) {
    BuildFieldDialog(*this, {.items = k_layout, .initial = Tq224MissionForm::kInterval});
}

// The record is both input and result: it fills the form first and is overwritten after OK. False
// means it is unchanged.
bool Tq224RunMissionDialog(const wxString &device_name, tq224_mission_start_t &mission) {
    Tq224MissionForm form(mission);
    CDialogTQ224MissionStart dialog(nullptr, device_name, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    mission = form.m_mission;
    return true;
}
