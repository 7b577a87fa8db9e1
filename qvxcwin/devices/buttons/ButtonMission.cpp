/*
 * Collects and checks the settings of a new logging mission, one form and one dialog serving four
 * logger models. The form holds the typed values as fields: Load fills them from the configuration
 * and the logger's status, Apply checks them and writes the results into members, and Store and
 * the settings methods read those members. A successful Apply must therefore come before Store or
 * any settings record. The dialog only builds the controls, moves values between them and the
 * fields through the binder, and enables controls by the switches the form works out. Model
 * differences hang on ByKey, Seconds and Humidity.
 */
#include "qvxcwin/devices/buttons/ButtonMission.h"

#include <cstdlib>
#include <cstring>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/buttons/ButtonIds.h"
#include "qvxcwin/devices/common/TimeUnits.h"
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

// Each model remembers its values under its own section, which also keeps the units of
// "sample_rate" apart: minutes for the TQ-211 and the DS1921, seconds for the DS1922 and DS1923.
// Renaming a section loses what users have remembered there. The last return covers a kind outside
// the enum.
const char *section(const ButtonModel &model) {
    switch (model.kind) {
    case ButtonKind::kTq211: return "ZI-211";
    case ButtonKind::kDs1921: return "KAPSEL_21";
    case ButtonKind::kDs1922: return "KAPSEL_22";
    case ButtonKind::kDs1923: return "KAPSEL_23";
    }
    return "KAPSEL_21";
}

// Thresholds in tenths of a degree or of a percent, as the edits show them.
constexpr ScaledFormat k_tenths{.decimals = 1};
// Both ends are allowed values, in tenths: k_degrees runs from -40.0 to 85.0 and k_percent from
// 0.0 to 100.0.
struct Range {
    int32_t low, high;
};
constexpr Range k_degrees{-400, 850};
constexpr Range k_percent{0, 1000};

// The sign is written apart from the digits, because a value such as -5 has a whole part of 0 and
// would lose its minus: it gives "-0.5", and -400 gives "-40.0". Widening to 64 bits before taking
// the magnitude keeps the lowest int32_t defined.
wxString tenths_text(int32_t v) {
    const auto m = static_cast<uint32_t>(std::llabs(static_cast<int64_t>(v)));
    return wxString::Format("%s%u%c%u", v < 0 ? "-" : "", m / 10, GetFormatOptions().DecimalSeparator(), m % 10);
}

// Writes out only when the text parses and lies within the range; a refusal leaves the old value
// and returns an error carrying both limits as text and the field at fault. For degrees, 850
// tenths passes and 851 is refused with "-40.0" and "85.0", using the current decimal separator.
std::optional<FormError> threshold(const FormModel &form, int field, int32_t &out, const Range &range = k_degrees) {
    const std::optional<int64_t> v = ParseScaled(form.Text(field), k_tenths);
    if (v && *v >= range.low && *v <= range.high) {
        out = static_cast<int32_t>(*v);
        return std::nullopt;
    }
    return FormError{FormModel::k_range_message, {tenths_text(range.low), tenths_text(range.high)}, field};
}

// The DS1922's and DS1923's checks, their keys and defaults (the DS1922
// has no humidity and keeps its save-battery mode unremembered).
struct CheckKey {
    int field;
    const char *key;
    // Used when the configuration has no value under the key.
    int value;
    // True for rows that only the DS1923 loads and stores; both loops skip them on the DS1922.
    bool humidity_only;
};
// Load and Store both walk this table, so a check added here is remembered and restored under the
// same key and by the same model rule.
constexpr CheckKey k_checks[] = {
    {F::kSaveBattery, "save_battery", 1, true},    {F::kStartOnAlarm, "start_on_t_alarm", 0, false},
    {F::kTLogging, "t_logging", 1, true},          {F::kRhLogging, "rh_logging", 1, true},
    {F::kTLowAlarm, "t_low_alarm", 1, false},      {F::kTHighAlarm, "t_high_alarm", 1, false},
    {F::kRhLowAlarm, "rh_low_alarm", 1, true},     {F::kRhHighAlarm, "rh_high_alarm", 1, true},
    {F::kTHiRes, "t_hi_res", 0, false},            {F::kRhHiRes, "rh_hi_res", 0, true},
};

}  // namespace

// Tells the shared timing code which of this form's fields play its roles. The two unused fields
// fill the places of the end and the duration and have no control in this dialog.
const MissionTimingFields ButtonMissionForm::k_timing = {kStartMode, kUnusedStop, kStartDelay, kUnusedDuration};

// The form keeps a reference to the model, not a copy, so the model must outlive the form. The
// computer's time goes to the timing base.
ButtonMissionForm::ButtonMissionForm(const ButtonModel &model, int64_t computer_now)
    : MissionTiming(computer_now), m_model(model) {
    SetValue(kUnusedStop, 0);
}

// Fills every field the model uses, then runs the same ChecksChanged and ModesChanged that clicks
// run, so remembered values that contradict each other are settled before the dialog shows them.
void ButtonMissionForm::Load(const cfg_tree_t *config, const ButtonStatus &status) {
    const char *s = section(m_model);
    SetValue(kRollover, cfg_get_int(config, s, "rollover", 1) != 0 ? 1 : 0);
    SetText(kInterval, wxString::Format("%d", cfg_get_int(config, s, "sample_rate", 1)));
    SetText(kStartDelay, wxString::Format("%d", cfg_get_int(config, s, "start_delay", 0)));
    // A remembered mode outside 0 to 2 falls back to 0, a start now.
    const int mode = cfg_get_int(config, s, "start_mode", 0);
    SetValue(kStartMode, mode >= 0 && mode <= 2 ? mode : 0);
    // Only the TQ-211 reads the key choice; for the other models the field is 0 whatever the
    // configuration holds.
    SetValue(kStartKey, ByKey() && cfg_get_int(config, s, "start_key", 0) != 0 ? 1 : 0);
    // The DS1922 and DS1923 take the logger's thresholds only where its
    // alarms are on.
    const bool switched = Seconds();
    // A remembered threshold wins over the logger's own. Without one, a DS1922 or DS1923 whose low
    // alarm is off gets 100, shown as 10.0; the high one below gets 300, shown as 30.0.
    SetText(kLow, tenths_text(cfg_get_int(config, s, "threshold_t_low",
                                          !switched || status.t.low_enabled ? status.t.low : 100)));
    SetText(kHigh, tenths_text(cfg_get_int(config, s, "threshold_t_high",
                                           !switched || status.t.high_enabled ? status.t.high : 300)));
    if (switched) {
        const int32_t rate = cfg_get_int(config, s, "sample_rate", 1);
        // Splits the remembered seconds over four edits, a negative rate counting as 0. For
        // example 5430 gives 0 days, 1 hour, 30 minutes and 30 seconds; Apply adds them up again.
        const uint32_t v = rate > 0 ? static_cast<uint32_t>(rate) : 0;
        SetText(kDays, wxString::Format("%u", v / k_seconds_per_day));
        SetText(kHours, wxString::Format("%u", (v / k_seconds_per_hour) % 24));
        SetText(kMinutes, wxString::Format("%u", (v / 60) % 60));
        SetText(kSeconds, wxString::Format("%u", v % 60));
        // Set before the loop because the loop skips this check on the DS1922, which thus starts
        // in save-battery mode each time. On the DS1923 the remembered value then replaces it.
        SetValue(kSaveBattery, 1);
        for (const CheckKey &c : k_checks)
            if (Humidity() || !c.humidity_only) SetValue(c.field, cfg_get_int(config, s, c.key, c.value) != 0);
        SetText(kRhLow, tenths_text(cfg_get_int(config, s, "threshold_rh_low", status.rh.low_enabled ? status.rh.low : 100)));
        SetText(kRhHigh,
                tenths_text(cfg_get_int(config, s, "threshold_rh_high", status.rh.high_enabled ? status.rh.high : 900)));
        // Has to follow the loop and the seconds edit: with save-battery mode on, it clears the
        // resolutions and the seconds just loaded, so a remembered 5430 seconds shows as 1 hour 30
        // minutes.
        ChecksChanged();
    }
    // The form's initial moment stands unless the configuration holds a start time that parses as
    // a whole number; that one is handed to Remember.
    m_startTime = m_initialMoment;
    if (const char *time = cfg_get(config, s, "start_time")) {
        long remembered = 0;
        if (ParseWhole(wxString(time), remembered)) Remember(remembered, m_startTime);
    }
    ModesChanged();
}

// Writes the results of the last Apply, except the checks, which come straight from the fields.
// Call it only after Apply has succeeded, or members still at their defaults overwrite the
// remembered values. Thresholds are stored in tenths, as Load reads them.
void ButtonMissionForm::Store(cfg_tree_t *config) const {
    const char *s = section(m_model);
    cfg_set_int(config, s, "rollover", m_overwrite ? 1 : 0);
    cfg_set_int(config, s, "sample_rate", static_cast<int32_t>(m_sampleRate));
    // The delay is written only for a delayed start, and the start time below only for a start at
    // a set time, so choosing another mode keeps the values remembered earlier.
    if (m_startMode == 1) cfg_set_int(config, s, "start_delay", static_cast<int32_t>(m_startDelay));
    cfg_set_int(config, s, "start_mode", m_startMode);
    if (ByKey()) cfg_set_int(config, s, "start_key", m_byKey ? 1 : 0);
    cfg_set_int(config, s, "threshold_t_low", m_low);
    cfg_set_int(config, s, "threshold_t_high", m_high);
    if (m_startMode == 2)
        cfg_set(config, s, "start_time", wxString::Format("%lld", static_cast<long long>(m_startTime)).utf8_str());
    if (!Seconds()) return;
    for (const CheckKey &c : k_checks)
        if (Humidity() || !c.humidity_only) cfg_set_int(config, s, c.key, Value(c.field) != 0 ? 1 : 0);
    if (Humidity()) {
        cfg_set_int(config, s, "threshold_rh_low", m_rhLow);
        cfg_set_int(config, s, "threshold_rh_high", m_rhHigh);
    }
}

// Works on the fields alone, without touching controls: it changes what save-battery mode rules
// out and returns what should be enabled. The dialog has to read its controls before the call and
// write them back after it.
ButtonMissionForm::Switches ButtonMissionForm::ChecksChanged() {
    Switches w;
    const bool battery = Value(kSaveBattery) != 0;
    // Save-battery mode logs whole minutes at low resolution.
    if (battery) {
        SetValue(kTHiRes, 0);
        SetValue(kRhHiRes, 0);
        SetText(kSeconds, "0");
    }
    w.seconds = !battery;
    // A resolution can be chosen only while its quantity is logged. The DS1922 has no check for
    // temperature logging, so there the field is not consulted and only save-battery mode matters.
    w.t_hi_res = !battery && (!Humidity() || Value(kTLogging) != 0);
    w.rh_hi_res = !battery && Humidity() && Value(kRhLogging) != 0;
    w.low = Value(kTLowAlarm) != 0;
    w.high = Value(kTHighAlarm) != 0;
    w.rh_low = Value(kRhLowAlarm) != 0;
    w.rh_high = Value(kRhHighAlarm) != 0;
    return w;
}

// Reads the start radios into the timing state, letting the key rule out a set time, and writes
// the settled choice back to the fields. Callers that show the form must refresh the controls
// afterwards.
void ButtonMissionForm::ModesChanged() {
    // A start by the key never goes with a start at a set time.
    ReadModes(*this, k_timing, ByKey() && Value(kStartKey) == 1);
    WriteModes(*this, k_timing);
}

// The count is of CP1250 bytes, the form in which the description is kept, so a Polish letter
// takes one. Text that does not convert is counted by its characters instead. With room for 20,
// "Misja" leaves 15.
wxString ButtonMissionForm::RoomText(bool &enabled, uint32_t &limit) const {
    enabled = m_descriptionRoom != 0;
    limit = m_descriptionRoom;
    if (!enabled) return LoadString(message(m_model, kTq211NoDescriptionRoom, kKapselNoDescriptionRoom));
    std::string bytes;
    const wxString text = Text(kDescription);
    const long used = ToCp1250(text, bytes, nullptr) ? static_cast<long>(bytes.size()) : static_cast<long>(text.length());
    return wxString::Format(LoadString(message(m_model, kTq211DescriptionRoomLeft, kKapselDescriptionRoomLeft)),
                            static_cast<int>(m_descriptionRoom - used));
}

// Checks run in a fixed order and stop at the first refusal, returning the field at fault. Members
// set by earlier steps keep their new values then, so the results count as a set only when nullopt
// comes back.
std::optional<FormError> ButtonMissionForm::Apply(int64_t computer_now) {
    // The thresholds as the edits take them.
    if (auto e = threshold(*this, kLow, m_low)) return e;
    if (auto e = threshold(*this, kHigh, m_high)) return e;
    const wxString description = Text(kDescription);
    if (description.Contains("%")) return MakeFormError(kButtonNamePercentRefused, kDescription, wxICON_ERROR);
    wxString refused;
    if (!ToCp1250(description, m_description, &refused)) return MakeFormError(refused, kDescription, wxICON_ERROR);
    // The text is cut to the room without a message: with room for 10, a description of 12 bytes
    // loses its last two, and with no room it is dropped whole.
    if (m_descriptionRoom == 0) m_description.clear();
    if (m_description.size() > m_descriptionRoom) m_description.resize(m_descriptionRoom);
    if (Humidity()) {
        if (auto e = threshold(*this, kRhLow, m_rhLow, k_percent)) return e;
        if (auto e = threshold(*this, kRhHigh, m_rhHigh, k_percent)) return e;
    }
    if (Seconds()) {
        // The total over whatever was typed: a huge day count is refused too.
        const unsigned refused = Humidity() ? kKapselRhSecondsRefused : kKapselSecondsRefused;
        // The total is what is limited, not each part by its usual range, so 90 minutes passes as
        // 5400 seconds. The sum is kept in 64 bits since a day count at the bound below would
        // overflow 32.
        int64_t total = 0;
        const std::pair<int, int64_t> parts[] = {
            {kDays, k_seconds_per_day}, {kHours, k_seconds_per_hour}, {kMinutes, 60}, {kSeconds, 1}};
        for (const auto &[field, unit] : parts) {
            long v = 0;
            // Bounding each number before it is multiplied keeps the sum within 64 bits. Any
            // faulty part is reported on the days edit, the first of the four.
            if (!ParseWhole(Text(field), v) || v < 0 || v > k_seconds_per_day) return MakeFormError(refused, kDays);
            total += static_cast<int64_t>(v) * unit;
        }
        if (total < 1 || total > k_seconds_per_day) return MakeFormError(refused, kDays);
        m_sampleRate = static_cast<uint32_t>(total);
        // The battery question is skipped only when save-battery mode is on and the interval is at
        // least an hour. Thirty minutes with the mode on still asks, and so do two hours with it
        // off. Any answer but yes ends Apply with message number 0, leaving the later steps
        // undone.
        if (!(Value(kSaveBattery) != 0 && total >= k_seconds_per_hour) &&
            MessageBox(LoadString(kKapselBatteryWarning), wxYES_NO | wxICON_WARNING) != wxID_YES)
            return MakeFormError(0u, kDays);
    } else {
        long interval = 0;
        if (!ParseWhole(Text(kInterval), interval) || interval < 1 || interval > 255)
            return MakeFormError(message(m_model, kTq211IntervalRefused, kKapselIntervalRefused), kInterval);
        m_sampleRate = static_cast<uint32_t>(interval);
    }
    // Settles the start mode from the current radios before the timing check below relies on it.
    ModesChanged();
    // These loggers have no end or duration, so those messages stay 0. The delay is in minutes,
    // and its upper limit of 65535 is about 45 and a half days.
    const MissionTimingRules rules{
        .start_delay_message = message(m_model, kTq211StartDelayRefused, kKapselStartDelayRefused),
        .start_past_message = message(m_model, kTq211StartPast, kKapselStartPast),
        .start_late_message = message(m_model, kTq211StartLate, kKapselStartLate),
        .duration_message = 0,
        .stop_before_start_message = 0,
        .min_start_delay = 0,
        .max_start_delay = 65535};
    // The shared check needs a place for the duration; the value is not used here.
    uint32_t duration = 0;
    // Subtracting the computer's lead turns its time into the logger's: with the computer 90
    // seconds ahead, 1000 becomes 910. Past and late starts are thus judged by the clock that will
    // run the mission.
    if (auto e = MissionTiming::Apply(*this, k_timing, rules, computer_now - m_clockOffset, m_startDelay, duration))
        return e;
    // A DS1923 mission has to log at least one of its two quantities.
    if (Humidity() && Value(kTLogging) == 0 && Value(kRhLogging) == 0) return MakeFormError(1758u, kTLogging);
    m_byKey = ByKey() && Value(kStartKey) == 1;
    m_overwrite = Value(kRollover) == 1;
    return std::nullopt;
}

// Uses only the members Apply has set; thresholds go in tenths, the interval and the delay in
// minutes. Fields not named here stay zero from the initializer, as in the other three records.
tq211_mission_settings_t ButtonMissionForm::Tq211Settings() const {
    tq211_mission_settings_t r{};
    // On this model the record's start_on_alarm carries the choice of a start by the key.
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

// The interval goes in seconds here, the delay still in minutes. The checks are read from the
// fields, so the form must still hold what Apply accepted.
kapsel_ds1922_mission_settings_t ButtonMissionForm::Ds1922Settings() const {
    kapsel_ds1922_mission_settings_t r{};
    r.rollover = m_overwrite ? 1 : 0;
    r.interval_s = m_sampleRate;
    r.start_delay_min = m_startDelay;
    // Narrowing loses nothing, as Apply has kept the thresholds between -400 and 850.
    r.low_threshold = static_cast<int16_t>(m_low);
    r.high_threshold = static_cast<int16_t>(m_high);
    // The DS1922 has no logging check, so temperature is switched on for every mission.
    r.temperature_logging = 1;
    r.format16 = Value(kTHiRes) != 0;
    r.start_on_alarm = Value(kStartOnAlarm) != 0;
    r.low_alarm_enable = Value(kTLowAlarm) != 0;
    r.high_alarm_enable = Value(kTHighAlarm) != 0;
    return r;
}

// Works as Ds1922Settings does, but each quantity brings its own logging, resolution and alarm
// switches from the fields. Humidity thresholds lie between 0 and 1000, so they fit 16 bits too.
kapsel_ds1923_mission_settings_t ButtonMissionForm::Ds1923Settings() const {
    kapsel_ds1923_mission_settings_t r{};
    r.rollover = m_overwrite ? 1 : 0;
    r.interval_s = m_sampleRate;
    r.start_delay_min = m_startDelay;
    r.low_temperature = static_cast<int16_t>(m_low);
    r.high_temperature = static_cast<int16_t>(m_high);
    r.low_humidity = static_cast<int16_t>(m_rhLow);
    r.high_humidity = static_cast<int16_t>(m_rhHigh);
    r.temperature_logging = Value(kTLogging) != 0;
    r.humidity_logging = Value(kRhLogging) != 0;
    r.temperature_format16 = Value(kTHiRes) != 0;
    r.humidity_format16 = Value(kRhHiRes) != 0;
    r.start_on_alarm = Value(kStartOnAlarm) != 0;
    r.low_temperature_enable = Value(kTLowAlarm) != 0;
    r.high_temperature_enable = Value(kTHighAlarm) != 0;
    r.low_humidity_enable = Value(kRhLowAlarm) != 0;
    r.high_humidity_enable = Value(kRhHighAlarm) != 0;
    return r;
}

namespace {

// Control numbers of the two dialogs.
struct MissionIds {
    // The tables below fill these by position, so a member added or moved here must be moved in
    // both.
    int description_group, room, description, start_group, key[2], modes[3], delay_label, delay, delay_unit, date,
        time, parameters_group, interval, rollover[2], thresholds_group, low, high;
};
constexpr MissionIds k_tq211_ids{1591, 1592, 1593, 1594, {1595, 1596}, {1597, 1598, 1599}, 1600, 1601, 1602,
                                 1603, 1604, 1605, 1606, {1607, 1608}, 1611, 1609, 1610};
// The key radios are 0 because the dialog builds them for the TQ-211 alone.
constexpr MissionIds k_ds1921_ids{1879, 1877, 1878, 1880, {0, 0}, {1883, 1884, 1885}, 1897, 1886, 1896,
                                  1887, 1888, 1894, 1889, {1892, 1893}, 1895, 1890, 1891};

// The DS1922 and DS1923 take the DS1921's numbers for the controls they share with it; their own
// controls are numbered in KapselMissionControl.
const MissionIds &ids_of(const ButtonModel &model) { return tq211(model) ? k_tq211_ids : k_ds1921_ids; }

MissionTimingIds timing_ids(const MissionIds &i) {
    MissionTimingIds t{};
    // Copies as many bytes as start_modes holds, so both arrays must keep the same element type
    // and length.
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

// The caller adds the returned sizer to the dialog's column, which then owns it. Controls of the
// group take its static box as their parent.
wxStaticBoxSizer *bold_group(wxWindow *parent, const wxString &caption) {
    auto *box = new wxStaticBoxSizer(wxVERTICAL, parent, caption);
    CWndAttr attr;
    attr.AttachTo(box->GetStaticBox());
    attr.SetBold(true);
    return box;
}

}  // namespace

// Builds and binds the controls from top to bottom, then fills them from the form. The title and
// the control numbers use the form parameter, as the base is constructed before m_form is set.
CDialogButtonMission::CDialogButtonMission(wxWindow *parent, ButtonMissionForm &form)
    : CFormDialog(
          parent,
          FormatWithName(LoadString(message(form.Model(), kTq211MissionTitle, kKapselMissionTitle)), form.m_loggerName),
          form),
      m_form(form),
      m_timingIds(timing_ids(ids_of(form.Model()))) {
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

    // The box works on m_timingIds, which is declared ahead of it in the class and so is built
    // earlier and destroyed later.
    m_timing = std::make_unique<MissionTimingBox>(this, binder, m_form, F::k_timing, m_timingIds);
    m_timing->OnModeClick([this] { ModeChanged(); });
    if (form.ByKey()) {
        wxWindow *start = m_timing->Start()->GetStaticBox();
        m_timing->Start()->Insert(0, new wxStaticText(start, wxID_ANY, Tr("Sposób startu:")), 0, wxALL, 2);
        std::vector<wxRadioButton *> keys;
        const char *labels[2] = {"bez użycia przycisku", "po wciśnięciu przycisku"};
        // The index of each radio is the value of kStartKey, 1 being the start by the key.
        // wxRB_GROUP on the first starts a group of its own, so these do not switch off the start
        // mode radios. Inserting at 1 and 2 puts them under the caption, above the modes.
        for (int i = 0; i < 2; i++) {
            auto *r = new wxRadioButton(start, ids.key[i], Tr(labels[i]), wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
            r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { ModeChanged(); });
            m_timing->Start()->Insert(static_cast<size_t>(1 + i), r, 0, wxALL, 2);
            keys.push_back(r);
        }
        binder.BindRadios(F::kStartKey, keys);
    }
    // A check of the DS1922's and DS1923's; each click works the switches out.
    auto check = [this, &binder](wxWindow *parent, int field, int id, const char *label) {
        // The label is translated here, so callers pass the source text, marked with N_ for the
        // catalogue.
        auto *c = new wxCheckBox(parent, id, Tr(label));
        binder.BindCheck(field, c);
        c->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ChecksChanged(); });
        return c;
    };
    if (form.Seconds())
        m_timing->Start()->Add(check(m_timing->Start()->GetStaticBox(), F::kStartOnAlarm, kKapselStartOnAlarmCheck,
                                     N_("start rejestracji po wystąpieniu alarmu temperatury")),
                               0, wxALL, 2);
    column->Add(m_timing->Start(), 0, wxEXPAND | wxALL, 5);

    auto *parameters = bold_group(this, LoadString(k_string_mission_parameters));
    box = parameters->GetStaticBox();
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(box, wxID_ANY, Tr("Interwał rejestracji danych:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    auto edit = [&binder](wxWindow *parent, int field, int id, const wxString &name) {
        // The edit's window name comes from the caller's caption, which tells apart edits that
        // have no label of their own.
        auto *e = new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(60, -1));
        e->SetName(name);
        binder.BindText(field, e);
        return e;
    };
    if (form.Seconds()) {
        const struct {
            int field, id;
            const char *unit;
        } parts[] = {{F::kDays, kKapselDaysEdit, "dni"},
                     {F::kHours, kKapselHoursEdit, N_("godz")},
                     {F::kMinutes, kKapselMinutesEdit, "min"},
                     {F::kSeconds, kKapselSecondsEdit, "sek"}};
        for (const auto &part : parts) {
            row->Add(edit(box, part.field, part.id, Tr(part.unit)), 0, wxALL, 2);
            row->Add(new wxStaticText(box, wxID_ANY, Tr(part.unit)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        }
    } else {
        row->Add(edit(box, F::kInterval, ids.interval, Tr("Interwał rejestracji danych")), 0, wxALL, 2);
        row->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    }
    parameters->Add(row);
    if (form.Seconds()) {
        parameters->Add(check(box, F::kSaveBattery, kKapselSaveBatteryCheck, N_("Tryb oszczędzania baterii")), 0, wxALL,
                        2);
        if (form.Humidity()) {
            parameters->Add(check(box, F::kTLogging, kKapselTLoggingCheck, N_("Rejestracja temperatury")), 0, wxALL, 2);
            parameters->Add(check(box, F::kRhLogging, kKapselRhLoggingCheck, N_("Rejestracja wilgotności")), 0, wxALL,
                            2);
        }
        parameters->Add(check(box, F::kTHiRes, kKapselTHiResCheck, N_("Wysoka rozdzielczość temperatury")), 0, wxALL,
                        2);
        if (form.Humidity())
            parameters->Add(check(box, F::kRhHiRes, kKapselRhHiResCheck, N_("Wysoka rozdzielczość wilgotności")), 0,
                            wxALL, 2);
    }
    parameters->Add(new wxStaticText(box, wxID_ANY, Tr("Zapełnienie pamięci rejestracji:")), 0, wxALL, 2);
    std::vector<wxRadioButton *> rollover;
    // The order gives the field its values: 0 stops when the memory is full, 1 overwrites, as
    // Apply reads them.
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
    if (form.Seconds()) {
        auto *alarms = new wxGridSizer(2, 2, 4);
        alarms->Add(check(box, F::kTLowAlarm, kKapselTLowAlarmCheck, N_("Alarm dolny temperatury")));
        alarms->Add(check(box, F::kTHighAlarm, kKapselTHighAlarmCheck, N_("Alarm górny temperatury")));
        if (form.Humidity()) {
            alarms->Add(check(box, F::kRhLowAlarm, kKapselRhLowAlarmCheck, N_("Alarm dolny wilgotności")));
            alarms->Add(check(box, F::kRhHighAlarm, kKapselRhHighAlarmCheck, N_("Alarm górny wilgotności")));
        }
        thresholds->Add(alarms, 0, wxALL, 2);
        // Four columns: caption, low, high, unit. The spacers fill the corners of the heading row;
        // each row must add exactly four cells or the later ones shift.
        auto *grid = new wxFlexGridSizer(4, 4, 4);
        grid->AddSpacer(1);
        grid->Add(new wxStaticText(box, wxID_ANY, Tr("dolny:")));
        grid->Add(new wxStaticText(box, wxID_ANY, Tr("górny:")));
        grid->AddSpacer(1);
        const struct {
            const char *row;
            int low, high, low_id, high_id;
            const char *unit;
        } rows[] = {{"Temperatura:", F::kLow, F::kHigh, kKapselLowEdit, kKapselHighEdit, "°C"},
                    {"Wilgotność:", F::kRhLow, F::kRhHigh, kKapselRhLowEdit, kKapselRhHighEdit, "%"}};
        for (const auto &r : rows) {
            // Humidity is the last row, so leaving the loop here drops only that one.
            if (r.low == F::kRhLow && !form.Humidity()) break;
            grid->Add(new wxStaticText(box, wxID_ANY, Tr(r.row)), 0, wxALIGN_CENTER_VERTICAL);
            // BeforeLast drops the colon, giving the name "Temperatura dolny". It returns an empty
            // string when there is no colon, so a translated caption has to keep its own.
            grid->Add(edit(box, r.low, r.low_id, Tr(r.row).BeforeLast(':') + " " + Tr("dolny")));
            grid->Add(edit(box, r.high, r.high_id, Tr(r.row).BeforeLast(':') + " " + Tr("górny")));
            grid->Add(new wxStaticText(box, wxID_ANY, Tr(r.unit)), 0, wxALIGN_CENTER_VERTICAL);
        }
        thresholds->Add(grid, 0, wxALL, 2);
    } else {
        auto *grid = new wxFlexGridSizer(3, 4, 4);
        const std::pair<int, const char *> edits[] = {{F::kLow, N_("Dolny:")}, {F::kHigh, N_("Górny:")}};
        for (const auto &[field, caption] : edits) {
            grid->Add(new wxStaticText(box, wxID_ANY, Tr(caption)), 0, wxALIGN_CENTER_VERTICAL);
            grid->Add(edit(box, field, field == F::kLow ? ids.low : ids.high, Tr(caption).BeforeLast(':')));
            grid->Add(new wxStaticText(box, wxID_ANY, wxString::FromUTF8("°C")), 0, wxALIGN_CENTER_VERTICAL);
        }
        thresholds->Add(grid, 0, wxALL, 2);
    }
    column->Add(thresholds, 0, wxEXPAND | wxALL, 5);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);

    // Must come before the handlers called below: they begin by reading the controls, and the
    // still empty ones would overwrite the loaded values.
    binder.ToWindow();
    // The set start is not a bound field, so it is passed to the timing box here and fetched back
    // in Commit.
    m_timing->SetMoment(false, m_form.m_startTime);
    ModeChanged();
    DescriptionChanged();
    if (form.Seconds()) {
        ChecksChanged();
        // The note on a new mission's start, once the dialog is on screen.
        CallAfter([this] { MessageBox(LoadString(kKapselStartDelayNote), wxOK | wxICON_WARNING, this); });
    }
}

// The fields are read first so that the form sees the click, and written back because save-battery
// mode may have changed them. Only then are the controls enabled.
void CDialogButtonMission::ChecksChanged() {
    binder().FromWindow();
    const ButtonMissionForm::Switches w = m_form.ChecksChanged();
    binder().ToWindow();
    const std::pair<int, bool> enables[] = {{kKapselTHiResCheck, w.t_hi_res}, {kKapselRhHiResCheck, w.rh_hi_res},
                                            {kKapselSecondsEdit, w.seconds},  {kKapselLowEdit, w.low},
                                            {kKapselHighEdit, w.high},        {kKapselRhLowEdit, w.rh_low},
                                            {kKapselRhHighEdit, w.rh_high}};
    // The DS1922 has no humidity controls; FindWindow returns null for those numbers and they are
    // passed over.
    for (const auto &[id, on] : enables)
        if (wxWindow *control = FindWindow(id)) control->Enable(on);
}

// Shows at once what the form made of the click, since choosing the key may change the start mode;
// the enabling follows the settled mode.
void CDialogButtonMission::ModeChanged() {
    binder().FromWindow();
    m_form.ModesChanged();
    binder().ToWindow();
    m_timing->ShowEnables(this);
}

// Runs on each change of the text and copies only this field, leaving the other controls unread.
// RoomText must be called first, as it sets both enabled and limit. With no room the limit is 0,
// which wxTextCtrl takes as no limit; Apply then drops the text.
void CDialogButtonMission::DescriptionChanged() {
    m_form.SetText(F::kDescription, m_description->GetValue());
    bool enabled = false;
    uint32_t limit = 0;
    m_room->SetLabel(m_form.RoomText(enabled, limit));
    m_room->Enable(enabled);
    m_description->SetMaxLength(limit);
}

// Takes the moment from the timing box before Apply, so the check judges the start on screen. The
// clock's milliseconds become the seconds Apply works in. The controls are refreshed even after a
// refusal, as Apply may have settled the start modes by then.
std::optional<FormError> CDialogButtonMission::Commit() {
    m_form.m_startTime = m_timing->GetMoment(false);
    std::optional<FormError> error = m_form.Apply(GetClock().WallMs() / 1000);
    binder().ToWindow();
    return error;
}
