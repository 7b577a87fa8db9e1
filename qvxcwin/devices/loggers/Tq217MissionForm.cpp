/*
 * Prepares a mission start: a form over the settings record, and the dialog that edits it. The
 * constructor builds the field table for the device's variant, LoadRemembered fills the record
 * from the configuration, and ToFields shows it. That has to happen before the dialog is made, as
 * its constructor copies the form into the window. On OK the form's Commit checks the fields,
 * works out the start delay and sample count on the device's clock, and writes them into the
 * record. Settings, m_description and StoreRemembered are meant for use after that.
 */
#include "qvxcwin/devices/loggers/Tq217MissionForm.h"

#include <algorithm>

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/CGroupBox.h"
#include "qvxcwin/controls/CTQ425ValueEdit.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/devices/loggers/Tq217Status.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

using F = Tq217MissionForm;
constexpr const char *k_section = "TQ-217";

// The record's ten signed 32-bit values in the device's order.
enum Index : size_t { iTLow, iTHigh, iRhLow, iRhHigh, iDelay, iStop, iRollover, iKey, iRate, iHiRes };
// Four bytes per value: the interval, index 8, lies at byte 32, and the last value, index 9, ends
// the record at byte 40.
constexpr size_t at(Index index) { return index * 4; }

// The longest wait and the most samples the device counts.
constexpr int64_t k_max_count = 65535;

// Used as the enabled test of fields that this device does not offer.
bool never(const FormModel &) { return false; }

// The humidity variants named here must stay the same as in HasHumidity(), which decides whether
// the dialog shows those edits.
std::vector<RecordField> fields_for(const Tq217MissionSetup &setup) {
    const Tq217Variant &v = Tq217VariantOf(setup.variant);
    const bool humidity = setup.variant == 1 || setup.variant == 2;
    // Thresholds are kept in tenths, so the humidity limit of 999 stands for 99.9 %.
    auto threshold = [](int field, Index index, int64_t min, int64_t max, bool shown, const char *label) {
        // Hidden thresholds go back as they came.
        return RecordField{.field = field, .offset = at(index), .width = RecordWidth::kS32, .decimals = 1,
                           .min = min, .max = max, .enabled = shown ? nullptr : &never, .label = label};
    };
    auto choice = [](int field, Index index, bool enabled) {
        return RecordField{.field = field, .offset = at(index), .width = RecordWidth::kS32,
                           .kind = RecordField::kChoice, .min = 0, .max = 1, .enabled = enabled ? nullptr : &never};
    };
    // The start delay and sample count have no entry here, because their values depend on the
    // chosen modes and the interval; Commit writes them itself.
    return {
        threshold(F::kTempLow, iTLow, v.t_min, v.t_max, true, N_("Temperatura: min")),
        threshold(F::kTempHigh, iTHigh, v.t_min, v.t_max, true, N_("Temperatura: max")),
        threshold(F::kHumLow, iRhLow, 0, 999, humidity, N_("Wilgotność: min")),
        threshold(F::kHumHigh, iRhHigh, 0, 999, humidity, N_("Wilgotność: max")),
        {.field = F::kInterval, .offset = at(iRate), .width = RecordWidth::kS32, .min = 1, .max = 255,
         .message = kTq217IntervalRefused, .icon = wxICON_WARNING},
        choice(F::kRollover, iRollover, true),
        choice(F::kStartKey, iKey, true),
        choice(F::kHighResolution, iHiRes, setup.high_resolution),
    };
}

// A remembered mode outside 0 to 2, say 7 or -1, falls back to 0, as there are three radios to
// choose from.
int mode_of(int32_t remembered) { return remembered >= 0 && remembered <= 2 ? remembered : 0; }

}  // namespace

const MissionTimingFields Tq217MissionForm::k_timing{kStartMode, kStopMode, kStartDelay, kDuration};

// The table is a base class listed ahead of RecordForm so that it is built first; as an ordinary
// member it would not exist yet when RecordForm receives it.
Tq217MissionForm::Tq217MissionForm(const Tq217MissionSetup &setup, int64_t computer_now)
    : Tq217MissionFieldTable{fields_for(setup)},
      RecordForm(std::vector<uint8_t>(sizeof(tq217_settings_t)), m_table),
      MissionTiming(computer_now),
      m_setup(setup) {
    // The record starts as zeros, and an interval of 0 would lie outside the field's range of 1 to
    // 255.
    RecordSet(Record(), at(iRate), RecordWidth::kS32, 1);
    ToFields();
}

// The values are placed by position, so this list must keep the member order of tq217_settings_t.
// They come from the record, so text typed since the last Commit is not in them.
tq217_settings_t Tq217MissionForm::Settings() const {
    auto get = [this](Index index) { return static_cast<int32_t>(RecordGet(Record(), at(index), RecordWidth::kS32)); };
    return {get(iTLow), get(iTHigh), get(iRhLow), get(iRhHigh), get(iDelay),
            get(iStop), get(iRollover), get(iKey), get(iRate), get(iHiRes)};
}

// Numbers are taken over unchecked and judged at Commit. The high resolution choice is dropped to
// 0 when the device lacks it, whatever was remembered, and humidity thresholds default to the full
// range 0 to 999 on variants without humidity.
void Tq217MissionForm::LoadRemembered(const CConfigTree &config, const tq217_status_block_t &current) {
    auto set = [this](Index index, int64_t value) { RecordSet(Record(), at(index), RecordWidth::kS32, value); };
    // Any number other than 0 counts as 1, since these choices have just two radios.
    auto flag = [&](const char *key, int def) { return config.GetInt(k_section, key, def) != 0 ? 1 : 0; };
    set(iRollover, flag("rollover", 1));
    set(iHiRes, m_setup.high_resolution ? flag("t_hi_res", 0) : 0);
    set(iRate, config.GetInt(k_section, "sample_rate", 1));
    set(iDelay, config.GetInt(k_section, "start_delay", 0));
    set(iStop, config.GetInt(k_section, "stop_delay", 0));
    set(iKey, flag("start_key", 0));
    m_startMode = mode_of(config.GetInt(k_section, "start_mode", 0));
    m_stopMode = mode_of(config.GetInt(k_section, "stop_mode", 0));
    set(iTLow, config.GetInt(k_section, "threshold_t_low", current.t_low));
    set(iTHigh, config.GetInt(k_section, "threshold_t_high", current.t_high));
    set(iRhLow, config.GetInt(k_section, "threshold_rh_low", HasHumidity() ? current.rh_low : 0));
    set(iRhHigh, config.GetInt(k_section, "threshold_rh_high", HasHumidity() ? current.rh_high : 999));
    LoadMoments(config, k_section);
    // Comes last because it copies both the record and the two modes into the fields.
    ToFields();
}

void Tq217MissionForm::StoreRemembered(CConfigTree &config) const {
    const tq217_settings_t s = Settings();
    config.SetInt(k_section, "rollover", s.rollover);
    config.SetInt(k_section, "t_hi_res", s.high_resolution);
    config.SetInt(k_section, "sample_rate", s.rate_min);
    // In the other modes the record's delay is not a number the user typed, so the one remembered
    // earlier is left in place. The stop count below follows the same rule.
    if (m_startMode == 1) config.SetInt(k_section, "start_delay", s.start_delay);
    if (m_stopMode == 1) config.SetInt(k_section, "stop_delay", s.stop_delay);
    StoreMoments(config, k_section);
    config.SetInt(k_section, "start_mode", m_startMode);
    config.SetInt(k_section, "start_key", s.start_key);
    config.SetInt(k_section, "stop_mode", m_stopMode);
    config.SetInt(k_section, "threshold_t_low", s.t_low);
    config.SetInt(k_section, "threshold_t_high", s.t_high);
    config.SetInt(k_section, "threshold_rh_low", s.rh_low);
    config.SetInt(k_section, "threshold_rh_high", s.rh_high);
}

void Tq217MissionForm::ToFields() {
    // Every number is read on OK, so that a remembered value out of range
    // is refused rather than sent.
    for (const RecordField &f : Fields()) {
        // Numbers are shown as text; a choice becomes a radio index counted from the field's
        // minimum.
        if (f.kind == RecordField::kNumber) SetText(f.field, NumberText(f, Get(f)));
        else SetValue(f.field, static_cast<long>(Get(f) - f.min));
    }
    const tq217_settings_t s = Settings();
    SetText(kStartDelay, wxString::Format("%d", s.start_delay));
    // The record counts samples and the edit shows minutes: 120 samples at an interval of 5 give
    // "600". The product is made in 64 bits because remembered values are not yet checked here and
    // could overflow 32.
    SetText(kDuration, wxString::Format("%lld", static_cast<long long>(s.stop_delay) * s.rate_min));
    // The modes must be in the fields before OnModeChanged, which reads them back from there.
    WriteModes(*this, k_timing);
    OnModeChanged();
}

wxString Tq217MissionForm::Caption() const {
    return wxString::Format(LoadString(kTq217MissionTitle), static_cast<int>(m_setup.serial));
}

// The start key is passed along with the modes, so a click on either key radio has to come through
// here too.
void Tq217MissionForm::OnModeChanged() { ReadModes(*this, k_timing, Value(kStartKey) == 1); }

int Tq217MissionForm::DescriptionLimit() const {
    if (m_setup.description_capacity <= 0) return 0;
    // Carriage returns are not stored, so they raise the limit: with room for 20, a text holding
    // two "\r\n" breaks may be 22 characters long.
    return m_setup.description_capacity + static_cast<int>(Text(kDescription).Freq('\r'));
}

wxString Tq217MissionForm::DescriptionLeft() const {
    if (m_setup.description_capacity <= 0) return LoadString(kTq217NoDescriptionRoom);
    // With room for 20, "ab\r\ncd" has length 6 and a limit of 21, which leaves 15: five
    // characters will be stored.
    const int left = DescriptionLimit() - static_cast<int>(Text(kDescription).length());
    return wxString::Format(LoadString(kTq217DescriptionRoomLeft), static_cast<unsigned>(std::max(0, left)));
}

std::optional<FormError> Tq217MissionForm::Commit() {
    OnModeChanged();
    // Has to run before the interval is used: it brings the typed number into the record and
    // refuses 0, by which the sample count would otherwise be divided below. If a later check
    // refuses, the record keeps these new values, while its delay and sample count stay as they
    // were.
    if (auto error = RecordForm::Commit()) return error;
    // The duration limits scale with it: an interval of 10 allows 10 to 655350 minutes, which is 1
    // to 65535 samples.
    const int64_t interval = Settings().rate_min;

    // A mission shorter than one interval would be stored as 0 samples,
    // which the device takes for a mission without an end.
    const MissionTimingRules rules{.start_delay_message = kTq217StartDelayRefused,
                                   .start_past_message = kTq217StartPast,
                                   .start_late_message = kTq217StartLate,
                                   .duration_message = kTq217DurationRefused,
                                   .stop_before_start_message = kTq217StopEarlyRefused,
                                   .max_start_wait = k_max_count * 60,
                                   .min_start_delay = 0,
                                   .max_start_delay = k_max_count,
                                   .min_duration = interval,
                                   .max_duration = interval * k_max_count,
                                   .stop_late_message = kTq217StopLate,
                                   .range_in_messages = true};
    // The offset is how far the computer is ahead, so it is subtracted: with a lead of 120 s the
    // device's time is 120 s earlier than the computer's.
    const int64_t device_now = GetClock().WallMs() / 1000 - m_setup.clock_offset;
    uint32_t delay = 0, minutes = 0;
    if (auto error = MissionTiming::Apply(*this, k_timing, rules, device_now, delay, minutes)) return error;

    wxString text = Text(kDescription);
    // Removed before the size is measured, so that the bytes counted are the ones to be stored.
    text.Replace("\r", "");
    if (text.Contains("%")) return MakeFormError(273u, kDescription, wxICON_ERROR);
    std::string bytes;
    wxString refusal;
    if (!ToCp1250(text, bytes, &refusal)) return MakeFormError(refusal, kDescription, wxICON_ERROR);
    // No room beside the name: a typed description would not fit.
    const size_t capacity = static_cast<size_t>(std::max(0, m_setup.description_capacity));
    // A negative capacity was raised to 0 above. An empty description passes even then, as 0 bytes
    // do not exceed 0.
    if (bytes.size() > capacity) {
        if (capacity == 0) return MakeFormError(1207u, kDescription);
        // CP1250 uses one byte per character, so the cut cannot split one.
        bytes.resize(capacity);
    }
    // Nothing can be refused from here on, so the description, delay and sample count change
    // together.
    m_description = bytes;
    RecordSet(Record(), at(iDelay), RecordWidth::kS32, delay);
    // Whole samples: 125 minutes at an interval of 10 become 12 and the remainder is dropped. A
    // length of 0 stays 0, the mission without an end.
    RecordSet(Record(), at(iStop), RecordWidth::kS32, minutes / interval);
    return std::nullopt;
}

namespace {

// The radio ids are listed singly, in the order of the mode numbers, because the third start
// radio, 1504, does not follow on from 1492 and 1493.
constexpr MissionTimingIds k_ids =
    NamedMissionTimingIds<CDialogTQ217Settings, F>({1492, 1493, 1504}, {1506, 1507, 1508});

}  // namespace

// Builds the groups from top to bottom and binds their controls while the window is still empty;
// the form's values are copied in after that, and the parts the device lacks are hidden or
// disabled at the end.
CDialogTQ217Settings::CDialogTQ217Settings(wxWindow *parent, Tq217MissionForm &form)
    : CFormDialog(parent, form.Caption(), form), m_form(form) {
    FormBinder &binder = this->binder();
    auto *column = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer *description = MakeBoldGroup(this, LoadString(k_string_mission_description));
    wxWindow *box = description->GetStaticBox();
    auto *edit = new wxTextCtrl(box, F::kDescription, "", wxDefaultPosition, wxSize(460, 60), wxTE_MULTILINE);
    edit->SetName(LoadString(k_string_mission_description));
    binder.BindText(F::kDescription, edit);
    edit->Bind(wxEVT_TEXT, [this, edit](wxCommandEvent &) {
        // The form gets the text first, because DescriptionLimit counts the carriage returns in
        // the form's copy.
        m_form.SetText(F::kDescription, edit->GetValue());
        // A multi-line edit keeps no limit of its own.
        const int limit = m_form.DescriptionLimit();
        // A limit of 0 means no room and does not cut the text; Commit refuses it instead.
        if (limit > 0 && static_cast<int>(edit->GetValue().length()) > limit) {
            // ChangeValue sends no text event, so this handler is not entered again, and the
            // form's copy must be set by hand below.
            edit->ChangeValue(edit->GetValue().Left(static_cast<size_t>(limit)));
            edit->SetInsertionPointEnd();
            m_form.SetText(F::kDescription, edit->GetValue());
        }
        ShowState();
    });
    description->Add(edit, 0, wxEXPAND | wxALL, 2);
    description->Add(new wxStaticText(box, F::kDescriptionLeft, ""), 0, wxALL, 2);
    column->Add(description, 0, wxEXPAND | wxALL, 5);

    m_timing = std::make_unique<MissionTimingBox>(this, binder, m_form, F::k_timing, k_ids);
    m_timing->OnModeClick([this] { ModeChanged(); });
    // The start key heads the start group.
    wxWindow *start = m_timing->Start()->GetStaticBox();
    // wxRB_GROUP starts a group of its own. Without it these two would join the mode radios made
    // before them in the same box, and choosing a key option would clear the mode.
    auto *without_key = new wxRadioButton(start, kWithoutKeyRadio, Tr("bez użycia przycisku"), wxDefaultPosition,
                                          wxDefaultSize, wxRB_GROUP);
    auto *by_key = new wxRadioButton(start, kByKeyRadio, Tr("po wciśnięciu przycisku"));
    for (wxRadioButton *r : {without_key, by_key})
        r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { ModeChanged(); });
    // Made after the mode radios, but inserted at positions 0 and 1 to stand above them.
    m_timing->Start()->Insert(0, without_key, 0, wxALL, 2);
    m_timing->Start()->Insert(1, by_key, 0, wxLEFT | wxRIGHT | wxBOTTOM, 2);
    // The order sets the values: 0 without the key, 1 by the key, as the record holds it and
    // OnModeChanged tests it.
    binder.BindRadios(F::kStartKey, {without_key, by_key});
    auto *timing = new wxBoxSizer(wxHORIZONTAL);
    timing->Add(m_timing->Start(), 1, wxEXPAND | wxRIGHT, 5);
    timing->Add(m_timing->Stop(), 1, wxEXPAND);
    column->Add(timing, 0, wxEXPAND | wxALL, 5);

    wxStaticBoxSizer *parameters = MakeBoldGroup(this, LoadString(k_string_mission_parameters));
    // box now points to this group. The lambdas below capture it by reference, so they create
    // their controls in whichever group it names when they are called.
    box = parameters->GetStaticBox();
    auto *interval_row = new wxBoxSizer(wxHORIZONTAL);
    interval_row->Add(new wxStaticText(box, wxID_ANY, Tr("Interwał rejestracji danych:")), 0,
                      wxALIGN_CENTER_VERTICAL | wxALL, 2);
    auto *interval = new wxTextCtrl(box, F::kInterval, "", wxDefaultPosition, wxSize(60, -1));
    interval->SetName(Tr("Interwał rejestracji danych"));
    binder.BindText(F::kInterval, interval);
    interval_row->Add(interval, 0, wxALL, 2);
    interval_row->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    parameters->Add(interval_row, 0, wxALL, 2);
    auto pair = [&](int field, int first, int second, const wxString &a, const wxString &b) {
        auto *ra = new wxRadioButton(box, first, a, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        auto *rb = new wxRadioButton(box, second, b);
        // The first radio stands for 0 and the second for 1, so the calls below must name them in
        // the record's order: stop then overwrite, tenths then hundredths.
        binder.BindRadios(field, {ra, rb});
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(ra, 0, wxALL, 2);
        row->Add(rb, 0, wxALL, 2);
        return row;
    };
    parameters->Add(new wxStaticText(box, wxID_ANY, LoadString(k_string_when_full)), 0, wxLEFT | wxTOP, 4);
    parameters->Add(pair(F::kRollover, kStopWhenFullRadio, kOverwriteRadio, LoadString(k_string_stop_when_full),
                         LoadString(k_string_overwrite)),
                    0, wxLEFT, 10);
    parameters->Add(new wxStaticText(box, kResolutionLabel, Tr("Rozdzielczość rejestracji temperatury:")), 0,
                    wxLEFT | wxTOP, 4);
    parameters->Add(pair(F::kHighResolution, kTenthsRadio, kHundredthsRadio, Tr("0,1 °C"), Tr("0,01 °C")), 0, wxLEFT,
                    10);
    column->Add(parameters, 0, wxEXPAND | wxALL, 5);

    wxStaticBoxSizer *alarms = MakeBoldGroup(this, LoadString(k_string_thresholds));
    box = alarms->GetStaticBox();
    // Five columns: label, low edit, high edit, unit and an empty one.
    auto *grid = new wxFlexGridSizer(5, 2, 4);
    auto row = [&](int label_id, const wxString &label, int low, int high, int unit_id, const wxString &unit) {
        grid->Add(new wxStaticText(box, label_id, label), 0, wxALIGN_CENTER_VERTICAL);
        for (const auto &[field, side] : {std::pair{low, "min"}, std::pair{high, "max"}}) {
            auto *e = new CTQ425ValueEdit(box, field, wxDefaultPosition, wxSize(70, -1));
            e->SetName(label + " " + side);
            binder.BindText(field, e);
            grid->Add(e, 0);
        }
        grid->Add(new wxStaticText(box, unit_id, unit), 0, wxALIGN_CENTER_VERTICAL);
        // Fills the fifth cell; without it the next row's label would land at the end of this row.
        grid->AddSpacer(0);
    };
    row(wxID_ANY, Tr("Temperatura:"), F::kTempLow, F::kTempHigh, wxID_ANY, Tr("°C"));
    row(kHumidityLabel, Tr("Wilgotność:"), F::kHumLow, F::kHumHigh, kHumidityUnit, "%");
    alarms->Add(grid, 0, wxALL, 4);
    column->Add(alarms, 0, wxEXPAND | wxALL, 5);

    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);

    // Needs m_timing and the description label in place, since a change of the description's text
    // leads to ShowState, which uses both.
    binder.ToWindow();
    // The flag picks the picker pair: false for the start, true for the end.
    m_timing->SetMoment(false, m_form.m_startTime);
    m_timing->SetMoment(true, m_form.m_stopTime);
    const bool humidity = m_form.HasHumidity();
    // The ids come from two different enums; int{} gives the list one element type, which the loop
    // needs.
    for (int id : {int{F::kHumLow}, int{F::kHumHigh}, int{kHumidityLabel}, int{kHumidityUnit}})
        FindWindow(id)->Show(humidity);
    for (int id : {int{kTenthsRadio}, int{kHundredthsRadio}, int{kResolutionLabel}})
        FindWindow(id)->Enable(m_form.Setup().high_resolution);
    // The controls were hidden after the sizer was fitted, so the rest has to be arranged again.
    Layout();
    SetInitialField(F::kDescription);
    ShowState();
}

// The order matters: the window is read first, or ToWindow would put older form values over what
// the user has typed. The modes are then worked out, written back, and the enabled state follows
// them.
void CDialogTQ217Settings::ModeChanged() {
    binder().FromWindow();
    m_form.OnModeChanged();
    binder().ToWindow();
    ShowState();
}

// Called after each change of text or mode, as the room left depends on the description and the
// enabled controls on the modes.
void CDialogTQ217Settings::ShowState() {
    m_timing->ShowEnables(this);
    auto *left = static_cast<wxStaticText *>(FindWindow(F::kDescriptionLeft));
    left->SetLabel(m_form.DescriptionLeft());
    left->Enable(m_form.DescriptionLeftEnabled());
}

std::optional<FormError> CDialogTQ217Settings::Commit() {
    // The moments are not among the form's fields, so the binder does not carry them; they are
    // fetched before the base class goes on to the checks.
    m_form.m_startTime = m_timing->GetMoment(false);
    m_form.m_stopTime = m_timing->GetMoment(true);
    return CFormDialog::Commit();
}

// The outcome stays in the caller's form: use its settings and description when this returns true.
// After Cancel the form may still hold edits made in the dialog.
bool Tq217RunMissionDialog(Tq217MissionForm &form) {
    CDialogTQ217Settings dialog(nullptr, form);
    return dialog.ShowModal() == wxID_OK;
}
