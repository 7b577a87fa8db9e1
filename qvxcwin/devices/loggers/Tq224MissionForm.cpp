#include "qvxcwin/devices/loggers/Tq224MissionForm.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

constexpr const char *k_section = "TQ-224";

}  // namespace

Tq224MissionForm::Tq224MissionForm(const tq224_mission_start_t &mission) : m_mission(mission) {
    SetText(kInterval, wxString::Format("%u", unsigned{mission.interval}));
    SetValue(kOverwrite, mission.overwrite != 0 ? 1 : 0);
    SetValue(kBuzzer, mission.buzzer != 0 ? 0 : 1);
    SetValue(kSync, mission.start_sync != 0 ? 0 : 1);
    AddWholeRange(-1, kInterval, 1, 255, 1630);
}

std::optional<FormError> Tq224MissionForm::Commit() {
    // The steps have checked the range.
    long interval = 0;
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
    m.buzzer = static_cast<uint8_t>(config.GetInt(k_section, "buzer_on", 1));
    m.start_sync = static_cast<uint8_t>(config.GetInt(k_section, "start_synchro", 1));
    m.overwrite = static_cast<uint8_t>(config.GetInt(k_section, "rollover", 1));
    return m;
}

void Tq224StoreMission(CConfigTree &config, const tq224_mission_start_t &m) {
    config.SetInt(k_section, "sample_rate", m.interval);
    config.SetInt(k_section, "buzer_on", m.buzzer);
    config.SetInt(k_section, "start_synchro", m.start_sync);
    config.SetInt(k_section, "rollover", m.overwrite);
}

CDialogTQ224MissionStart::CDialogTQ224MissionStart(wxWindow *parent, const wxString &device_name,
                                                   Tq224MissionForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, LoadString(5244)), form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, Tr("Interwał rejestracji danych:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto *interval = new wxTextCtrl(this, Tq224MissionForm::kInterval, wxString(), wxDefaultPosition, wxSize(60, -1));
    row->Add(interval, 0, wxRIGHT, 6);
    row->Add(new wxStaticText(this, wxID_ANY, "min"), 0, wxALIGN_CENTER_VERTICAL);
    column->Add(row, 0, wxALL, 10);

    auto *group = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Parametry rejestracji"));
    CWndAttr bold;
    bold.AttachTo(group->GetStaticBox());
    bold.SetBold(true);
    wxWindow *box = group->GetStaticBox();
    auto pair = [&](int first, const char *on_first, const char *on_second) {
        auto *a = new wxRadioButton(box, first, Tr(on_first), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        auto *b = new wxRadioButton(box, first + 1, Tr(on_second));
        group->Add(a, 0, wxALL, 3);
        group->Add(b, 0, wxLEFT | wxRIGHT | wxBOTTOM, 3);
        return std::vector<wxRadioButton *>{a, b};
    };
    binder().BindRadios(Tq224MissionForm::kOverwrite, pair(1991, N_("Rejestracja bez nadpisywania pamięci"),
                                                           "Rejestracja z nadpisywaniem pamięci"));
    binder().BindRadios(Tq224MissionForm::kBuzzer, pair(1995, N_("Dźwiękowa sygnalizacja alarmu włączona"),
                                                        N_("Dźwiękowa sygnalizacja alarmu zablokowana")));
    binder().BindRadios(Tq224MissionForm::kSync,
                        pair(2196,
                             N_("Synchronizacja włączona (ma sens dla okresu rejestracji, którego wielokrotnością jest 1 "
                                "godzina)"),
                             N_("Synchronizacja wyłączona")));
    column->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    binder().BindText(Tq224MissionForm::kInterval, interval);
    SetInitialField(Tq224MissionForm::kInterval);
}

bool Tq224RunMissionDialog(const wxString &device_name, tq224_mission_start_t &mission) {
    Tq224MissionForm form(mission);
    CDialogTQ224MissionStart dialog(nullptr, device_name, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    mission = form.m_mission;
    return true;
}
