#include "qvxcwin/devices/buttons/ButtonMission.h"

#include <cstdlib>
#include <cstring>

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

using F = ButtonMissionForm;

bool tq211(const ButtonModel &model) { return model.kind == ButtonKind::kTq211; }

// The model's message of a role: the TQ-211's number or the Kapsel one.
unsigned message(const ButtonModel &model, unsigned tq211_id, unsigned kapsel_id) {
    return tq211(model) ? tq211_id : kapsel_id;
}

const char *section(const ButtonModel &model) { return tq211(model) ? "ZI-211" : "KAPSEL_21"; }

// Thresholds in tenths of a degree, as the edits show them.
constexpr ScaledFormat k_tenths{.decimals = 1};
constexpr int32_t k_low_limit = -400, k_high_limit = 850;

wxString tenths_text(int32_t v) {
    const auto m = static_cast<uint32_t>(std::llabs(static_cast<int64_t>(v)));
    return wxString::Format("%s%u.%u", v < 0 ? "-" : "", m / 10, m % 10);
}

std::optional<FormError> threshold(const FormModel &form, int field, int32_t &out) {
    const std::optional<int64_t> v = ParseScaled(form.Text(field), k_tenths);
    if (v && *v >= k_low_limit && *v <= k_high_limit) {
        out = static_cast<int32_t>(*v);
        return std::nullopt;
    }
    return FormError{FormModel::k_range_message, {tenths_text(k_low_limit), tenths_text(k_high_limit)}, field};
}

}  // namespace

const MissionTimingFields ButtonMissionForm::k_timing = {kStartMode, kUnusedStop, kStartDelay, kUnusedDuration};

ButtonMissionForm::ButtonMissionForm(const ButtonModel &model, int64_t computer_now)
    : MissionTiming(computer_now), m_model(model) {
    SetValue(kUnusedStop, 0);
}

void ButtonMissionForm::Load(const cfg_tree_t *config, const ButtonStatus &status) {
    const char *s = section(m_model);
    SetValue(kRollover, cfg_get_int(config, s, "rollover", 1) != 0 ? 1 : 0);
    SetText(kInterval, wxString::Format("%d", cfg_get_int(config, s, "sample_rate", 1)));
    SetText(kStartDelay, wxString::Format("%d", cfg_get_int(config, s, "start_delay", 0)));
    const int mode = cfg_get_int(config, s, "start_mode", 0);
    SetValue(kStartMode, mode >= 0 && mode <= 2 ? mode : 0);
    SetValue(kStartKey, ByKey() && cfg_get_int(config, s, "start_key", 0) != 0 ? 1 : 0);
    SetText(kLow, tenths_text(cfg_get_int(config, s, "threshold_t_low", status.t.low)));
    SetText(kHigh, tenths_text(cfg_get_int(config, s, "threshold_t_high", status.t.high)));
    m_startTime = m_initialMoment;
    if (const char *time = cfg_get(config, s, "start_time")) {
        long remembered = 0;
        if (ParseWhole(wxString(time), remembered)) Remember(remembered, m_startTime);
    }
    ModesChanged();
}

void ButtonMissionForm::Store(cfg_tree_t *config) const {
    const char *s = section(m_model);
    cfg_set_int(config, s, "rollover", m_overwrite ? 1 : 0);
    cfg_set_int(config, s, "sample_rate", static_cast<int32_t>(m_sampleRate));
    if (m_startMode == 1) cfg_set_int(config, s, "start_delay", static_cast<int32_t>(m_startDelay));
    cfg_set_int(config, s, "start_mode", m_startMode);
    if (ByKey()) cfg_set_int(config, s, "start_key", m_byKey ? 1 : 0);
    cfg_set_int(config, s, "threshold_t_low", m_low);
    cfg_set_int(config, s, "threshold_t_high", m_high);
    if (m_startMode == 2)
        cfg_set(config, s, "start_time", wxString::Format("%lld", static_cast<long long>(m_startTime)).utf8_str());
}

void ButtonMissionForm::ModesChanged() {
    // A start by the key never goes with a start at a set time.
    ReadModes(*this, k_timing, ByKey() && Value(kStartKey) == 1);
    WriteModes(*this, k_timing);
}

wxString ButtonMissionForm::RoomText(bool &enabled, uint32_t &limit) const {
    enabled = m_descriptionRoom != 0;
    limit = m_descriptionRoom;
    if (!enabled) return LoadString(message(m_model, 1028, 1430));
    std::string bytes;
    const wxString text = Text(kDescription);
    const long used = ToCp1250(text, bytes, nullptr) ? static_cast<long>(bytes.size()) : static_cast<long>(text.length());
    return wxString::Format(LoadString(message(m_model, 1029, 1431)), static_cast<int>(m_descriptionRoom - used));
}

std::optional<FormError> ButtonMissionForm::Apply(int64_t computer_now) {
    // The thresholds as the edits take them.
    if (auto e = threshold(*this, kLow, m_low)) return e;
    if (auto e = threshold(*this, kHigh, m_high)) return e;
    const wxString description = Text(kDescription);
    if (description.Contains("%")) return MakeFormError(273, kDescription, wxICON_ERROR);
    wxString refused;
    if (!ToCp1250(description, m_description, &refused)) return MakeFormError(refused, kDescription, wxICON_ERROR);
    if (m_descriptionRoom == 0) m_description.clear();
    if (m_description.size() > m_descriptionRoom) m_description.resize(m_descriptionRoom);
    long interval = 0;
    if (!ParseWhole(Text(kInterval), interval) || interval < 1 || interval > 255)
        return MakeFormError(message(m_model, 1024, 1426), kInterval);
    m_sampleRate = static_cast<uint32_t>(interval);
    ModesChanged();
    const MissionTimingRules rules{.start_delay_message = message(m_model, 1025, 1427),
                                   .start_past_message = message(m_model, 1026, 1428),
                                   .start_late_message = message(m_model, 1027, 1429),
                                   .duration_message = 0,
                                   .stop_before_start_message = 0,
                                   .min_start_delay = 0,
                                   .max_start_delay = 65535};
    uint32_t duration = 0;
    if (auto e = MissionTiming::Apply(*this, k_timing, rules, computer_now - m_clockOffset, m_startDelay, duration))
        return e;
    m_byKey = ByKey() && Value(kStartKey) == 1;
    m_overwrite = Value(kRollover) == 1;
    return std::nullopt;
}

tq211_mission_settings_t ButtonMissionForm::Tq211Settings() const {
    tq211_mission_settings_t r{};
    r.start_on_alarm = m_byKey ? 1 : 0;
    r.rollover = m_overwrite ? 1 : 0;
    r.sample_rate_min = m_sampleRate;
    r.start_delay_min = m_startDelay;
    r.low_threshold = m_low;
    r.high_threshold = m_high;
    r.v25_flags[0] = 1;
    return r;
}

kapsel_ds1921_mission_settings_t ButtonMissionForm::Ds1921Settings() const {
    kapsel_ds1921_mission_settings_t r{};
    r.rollover = m_overwrite ? 1 : 0;
    r.sample_rate_min = m_sampleRate;
    r.start_delay_min = m_startDelay;
    r.low_threshold = m_low;
    r.high_threshold = m_high;
    return r;
}

namespace {

// Control numbers of the two dialogs.
struct MissionIds {
    int description_group, room, description, start_group, key[2], modes[3], delay_label, delay, delay_unit, date,
        time, parameters_group, interval, rollover[2], thresholds_group, low, high;
};
constexpr MissionIds k_tq211_ids{1591, 1592, 1593, 1594, {1595, 1596}, {1597, 1598, 1599}, 1600, 1601, 1602,
                                 1603, 1604, 1605, 1606, {1607, 1608}, 1611, 1609, 1610};
constexpr MissionIds k_ds1921_ids{1879, 1877, 1878, 1880, {0, 0}, {1883, 1884, 1885}, 1897, 1886, 1896,
                                  1887, 1888, 1894, 1889, {1892, 1893}, 1895, 1890, 1891};

const MissionIds &ids_of(const ButtonModel &model) { return tq211(model) ? k_tq211_ids : k_ds1921_ids; }

MissionTimingIds timing_ids(const MissionIds &i) {
    MissionTimingIds t{};
    std::memcpy(t.start_modes, i.modes, sizeof t.start_modes);
    t.start_delay_label = i.delay_label;
    t.start_delay = i.delay;
    t.start_delay_unit = i.delay_unit;
    t.start_date = i.date;
    t.start_time = i.time;
    t.start_delay_text = k_string_start_delay;
    t.stop_group = false;
    return t;
}

wxStaticBoxSizer *bold_group(wxWindow *parent, const wxString &caption) {
    auto *box = new wxStaticBoxSizer(wxVERTICAL, parent, caption);
    CWndAttr attr;
    attr.AttachTo(box->GetStaticBox());
    attr.SetBold(true);
    return box;
}

}  // namespace

CDialogButtonMission::CDialogButtonMission(wxWindow *parent, ButtonMissionForm &form)
    : CFormDialog(parent,
                  wxString::Format(LoadString(message(form.Model(), 5154, 5168)), form.m_loggerName), form),
      m_form(form), m_timingIds(timing_ids(ids_of(form.Model()))) {
    const MissionIds &ids = ids_of(form.Model());
    FormBinder &binder = this->binder();
    auto *column = new wxBoxSizer(wxVERTICAL);

    auto *description = bold_group(this, LoadString(k_string_mission_description));
    wxWindow *box = description->GetStaticBox();
    m_description = new wxTextCtrl(box, ids.description, "", wxDefaultPosition, wxSize(420, -1));
    binder.BindText(F::kDescription, m_description);
    m_description->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { DescriptionChanged(); });
    m_room = new wxStaticText(box, ids.room, "");
    description->Add(m_description, 0, wxEXPAND | wxALL, 2);
    description->Add(m_room, 0, wxALL, 2);
    column->Add(description, 0, wxEXPAND | wxALL, 5);

    m_timing = std::make_unique<MissionTimingBox>(this, binder, m_form, F::k_timing, m_timingIds);
    m_timing->OnModeClick([this] { ModeChanged(); });
    if (form.ByKey()) {
        wxWindow *start = m_timing->Start()->GetStaticBox();
        m_timing->Start()->Insert(0, new wxStaticText(start, wxID_ANY, Tr("Sposób startu:")), 0, wxALL, 2);
        std::vector<wxRadioButton *> keys;
        const char *labels[2] = {"bez użycia przycisku", "po wciśnięciu przycisku"};
        for (int i = 0; i < 2; i++) {
            auto *r = new wxRadioButton(start, ids.key[i], Tr(labels[i]), wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
            r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { ModeChanged(); });
            m_timing->Start()->Insert(static_cast<size_t>(1 + i), r, 0, wxALL, 2);
            keys.push_back(r);
        }
        binder.BindRadios(F::kStartKey, keys);
    }
    column->Add(m_timing->Start(), 0, wxEXPAND | wxALL, 5);

    auto *parameters = bold_group(this, LoadString(k_string_mission_parameters));
    box = parameters->GetStaticBox();
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(box, wxID_ANY, Tr("Interwał rejestracji danych:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    auto *interval = new wxTextCtrl(box, ids.interval, "");
    interval->SetName(Tr("Interwał rejestracji danych"));
    binder.BindText(F::kInterval, interval);
    row->Add(interval, 0, wxALL, 2);
    row->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    parameters->Add(row);
    parameters->Add(new wxStaticText(box, wxID_ANY, Tr("Zapełnienie pamięci rejestracji:")), 0, wxALL, 2);
    std::vector<wxRadioButton *> rollover;
    for (int i = 0; i < 2; i++) {
        auto *r = new wxRadioButton(box, ids.rollover[i], LoadString(i == 0 ? k_string_stop_when_full : k_string_overwrite),
                                    wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        parameters->Add(r, 0, wxLEFT, 20);
        rollover.push_back(r);
    }
    binder.BindRadios(F::kRollover, rollover);
    column->Add(parameters, 0, wxEXPAND | wxALL, 5);

    auto *thresholds = bold_group(this, LoadString(k_string_thresholds));
    box = thresholds->GetStaticBox();
    auto *grid = new wxFlexGridSizer(3, 4, 4);
    const std::pair<int, const char *> edits[] = {{F::kLow, "Dolny:"}, {F::kHigh, "Górny:"}};
    for (const auto &[field, caption] : edits) {
        grid->Add(new wxStaticText(box, wxID_ANY, Tr(caption)), 0, wxALIGN_CENTER_VERTICAL);
        auto *edit = new wxTextCtrl(box, field == F::kLow ? ids.low : ids.high, "");
        edit->SetName(Tr(caption).BeforeLast(':'));
        binder.BindText(field, edit);
        grid->Add(edit);
        grid->Add(new wxStaticText(box, wxID_ANY, wxString::FromUTF8("°C")), 0, wxALIGN_CENTER_VERTICAL);
    }
    thresholds->Add(grid, 0, wxALL, 2);
    column->Add(thresholds, 0, wxEXPAND | wxALL, 5);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);

    binder.ToWindow();
    m_timing->SetMoment(false, m_form.m_startTime);
    ModeChanged();
    DescriptionChanged();
}

void CDialogButtonMission::ModeChanged() {
    binder().FromWindow();
    m_form.ModesChanged();
    binder().ToWindow();
    m_timing->ShowEnables(this);
}

void CDialogButtonMission::DescriptionChanged() {
    m_form.SetText(F::kDescription, m_description->GetValue());
    bool enabled = false;
    uint32_t limit = 0;
    m_room->SetLabel(m_form.RoomText(enabled, limit));
    m_room->Enable(enabled);
    m_description->SetMaxLength(limit);
}

std::optional<FormError> CDialogButtonMission::Commit() {
    m_form.m_startTime = m_timing->GetMoment(false);
    std::optional<FormError> error = m_form.Apply(GetClock().WallMs() / 1000);
    binder().ToWindow();
    return error;
}
