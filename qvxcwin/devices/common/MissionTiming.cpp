/*
 * Turns the start and end choices of a mission dialog into a delay and a duration in whole
 * minutes, and builds the controls those choices are made with. The modes and the two moments live
 * in MissionTiming; MissionTimingBox holds a reference to it and writes each picker change
 * straight back. A mode click should lead to ReadModes, which recomputes the enables, and then to
 * ShowEnables, which applies them to the windows. On OK, Apply checks the start before the end,
 * because the end is measured from the start. The moments can be carried between dialogs through
 * the configuration.
 */
#include "qvxcwin/devices/common/MissionTiming.h"

#include <string>
#include <string_view>

#include <wx/dateevt.h>
#include <wx/datetime.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/cfg_tree.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/CDatePicker.h"
#include "qvxcwin/controls/CGroupBox.h"
#include "qvxcwin/controls/CTimeMinutesCtrl.h"
#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Minutes that a device counts in 32 bits; a negative number would wrap
// to thousands of years, and a text that is no number is none.
std::optional<uint32_t> minutes(const wxString &text, int64_t least = 1, int64_t most = INT64_C(0xFFFFFFFF)) {
    long v = 0;
    // Both bounds are inclusive, so with the defaults 1 is taken and 0 is refused.
    if (!ParseWhole(text, v) || v < least || static_cast<int64_t>(v) > most) return std::nullopt;
    return static_cast<uint32_t>(v);
}

FormError range_error(unsigned message, int field, int64_t least, int64_t most, bool with_range) {
    FormError e = MakeFormError(message, field);
    if (with_range) e.args = {wxString::Format("%lld", static_cast<long long>(least)),
                              wxString::Format("%lld", static_cast<long long>(most))};
    return e;
}

}  // namespace

// Whole division drops the seconds and a full minute is added: 1000 gives 960 + 60 = 1020. A time
// already on the minute moves on too, 960 to 1020.
MissionTiming::MissionTiming(int64_t computer_now) : m_initialMoment(computer_now / 60 * 60 + 60) {
    m_startTime = m_stopTime = m_initialMoment;
}

// The enables are recomputed only here, so code that sets m_startMode or m_stopMode directly must
// put them in the form and call this before ShowEnables.
void MissionTiming::ReadModes(FormModel &form, const MissionTimingFields &fields, bool by_key) {
    m_startMode = static_cast<int>(form.Value(fields.start_mode));
    m_stopMode = static_cast<int>(form.Value(fields.stop_mode));
    if (by_key) {
        if (m_startMode == 2) m_startMode = 0;
        if (m_stopMode == 2) m_stopMode = 0;
        // The form still holds the set-time choice, so the replaced modes go back into it;
        // otherwise the radios and the members would disagree.
        WriteModes(form, fields);
    }
    m_enables.start_at_time = !by_key;
    m_enables.start_delay = m_startMode == 1;
    m_enables.start_pickers = m_startMode == 2;
    m_enables.stop_at_time = !by_key;
    m_enables.duration = m_stopMode == 1;
    m_enables.stop_pickers = m_stopMode == 2;
}

void MissionTiming::WriteModes(FormModel &form, const MissionTimingFields &fields) const {
    form.SetValue(fields.start_mode, m_startMode);
    form.SetValue(fields.stop_mode, m_stopMode);
}

// Both results count only when no error is returned: a refused start leaves duration untouched,
// and a refused end comes after delay, and perhaps its edit, has been written.
std::optional<FormError> MissionTiming::Apply(FormModel &form, const MissionTimingFields &fields,
                                              const MissionTimingRules &rules, int64_t now, uint32_t &delay,
                                              uint32_t &duration) const {
    // The start.
    const std::optional<uint32_t> typed_delay =
        minutes(form.Text(fields.start_delay), rules.min_start_delay, rules.max_start_delay);
    // The edit is parsed in every mode, but text that fails to parse is refused only in mode 1, so
    // leftovers in a disabled edit do not block OK.
    delay = typed_delay.value_or(0);
    if (m_startMode == 0) {
        delay = 0;
    } else if (m_startMode == 1) {
        if (!typed_delay)
            return range_error(rules.start_delay_message, fields.start_delay, rules.min_start_delay,
                               rules.max_start_delay, rules.range_in_messages);
    } else if (m_startMode == 2) {
        // A start equal to now is refused as well. The moments have no entry among the form's
        // fields, so these errors carry field 0.
        if (m_startTime <= now) return MakeFormError(rules.start_past_message, 0);
        // max_start_wait is compared in seconds, unlike the delay and duration bounds, which are
        // in minutes. The default is 65535 * 60 = 3932100.
        if (m_startTime > now + rules.max_start_wait) {
            wxString latest;
            FormatDateTimeMinutes(latest, now + rules.max_start_wait);
            return MakeFormError(wxString::Format(LoadString(rules.start_late_message), latest), 0);
        }
        // The checks above keep the difference positive and within max_start_wait before it is
        // narrowed. Leftover seconds are dropped: 150 seconds ahead gives 2.
        delay = static_cast<uint32_t>((m_startTime - now) / 60);
        form.SetText(fields.start_delay, wxString::Format("%u", delay));
    }

    // The end.
    const std::optional<uint32_t> typed_duration =
        minutes(form.Text(fields.duration), rules.min_duration, rules.max_duration);
    duration = typed_duration.value_or(0);
    if (m_stopMode == 0) {
        duration = 0;
    } else if (m_stopMode == 1) {
        if (!typed_duration)
            return range_error(rules.duration_message, fields.duration, rules.min_duration, rules.max_duration,
                               rules.range_in_messages);
    } else if (m_stopMode == 2) {
        // The end is measured from the moment recording starts. With now 1000 and a delay of 5 the
        // base is 1300, so an end at 1900 gives 600 seconds, a duration of 10.
        int64_t base = now;
        // Widened before multiplying, since a large delay in minutes can exceed 32 bits once
        // turned into seconds.
        if (m_startMode == 1) base += static_cast<int64_t>(delay) * 60;
        // Uses the moment itself, not now plus delay, so the seconds dropped from the delay do not
        // lengthen the mission.
        if (m_startMode == 2) base = m_startTime;
        if (m_stopTime <= base) return MakeFormError(rules.stop_before_start_message, 0);
        const int64_t length = m_stopTime - base;
        // Compared in seconds, before rounding: with a maximum of 60 minutes, 3600 seconds pass
        // and 3630 are refused. An end that is too early gets the same message, which names the
        // latest moment.
        if (rules.stop_late_message != 0 && (length < rules.min_duration * 60 || length > rules.max_duration * 60)) {
            wxString latest;
            FormatDateTimeMinutes(latest, base + rules.max_duration * 60);
            return MakeFormError(wxString::Format(LoadString(rules.stop_late_message), latest), 0);
        }
        duration = static_cast<uint32_t>((m_stopTime - base) / 60);
        form.SetText(fields.duration, wxString::Format("%u", duration));
    }
    return std::nullopt;
}

// Compares with the minute fixed at construction, not the current time. Otherwise the moment keeps
// its value, so a stale entry leaves the default standing.
void MissionTiming::Remember(int64_t remembered, int64_t &moment) const {
    if (remembered > m_initialMoment) moment = remembered;
}

void MissionTiming::LoadMoments(const CConfigTree &config, const char *section) {
    auto moment = [&](const char *key, int64_t &value) {
        // The null default marks a missing key, which leaves the moment unchanged.
        if (const char *text = config.GetStringAt(key, section, nullptr))
            Remember(LeadingWhole(std::string_view(text)), value);
    };
    moment("start_time", m_startTime);
    moment("stop_time", m_stopTime);
}

void MissionTiming::StoreMoments(CConfigTree &config, const char *section) const {
    auto moment = [&](const char *key, int64_t value) {
        const std::string text = std::to_string(static_cast<uint32_t>(value));
        cfg_set(config.tree(), section, key, text.c_str());
    };
    // In other modes the stored entry is left as it was, not erased.
    if (m_startMode == 2) moment("start_time", m_startTime);
    if (m_stopMode == 2) moment("stop_time", m_stopTime);
}

// Both timing and ids are kept by reference and must outlive the box, so ids must not be a
// temporary. The handlers capture this, so the box must stay in place while its controls can send
// events. The pickers are not filled here; SetMoment does that.
MissionTimingBox::MissionTimingBox(wxWindow *parent, FormBinder &binder, MissionTiming &timing,
                                   const MissionTimingFields &fields, const MissionTimingIds &ids)
    : m_timing(timing), m_ids(ids) {
    auto group = [parent](unsigned caption) { return MakeBoldGroup(parent, LoadString(caption)); };
    auto radios = [this, &binder](wxStaticBoxSizer *box, int field, const int (&idents)[3], const unsigned (&labels)[3]) {
        std::vector<wxRadioButton *> buttons;
        for (size_t i = 0; i < 3; i++) {
            // The first radio opens a group and the later ones join it, including the hidden one,
            // so selecting that one clears the three visible radios.
            auto *r = new wxRadioButton(box->GetStaticBox(), idents[i], LoadString(labels[i]), wxDefaultPosition,
                                        wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
            r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) {
                // Looked up at click time, because OnModeClick can set the handler only after
                // construction.
                if (m_onMode) m_onMode();
            });
            box->Add(r, 0, wxALL, 2);
            buttons.push_back(r);
        }
        // A hidden radio stands for "none chosen".
        auto *none = new wxRadioButton(box->GetStaticBox(), wxID_ANY, "");
        none->Hide();
        binder.BindRadios(field, buttons, none);
    };
    auto minutes_row = [&binder](wxStaticBoxSizer *box, int field, int label, int edit, int unit, unsigned text) {
        wxWindow *parent = box->GetStaticBox();
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(parent, label, LoadString(text)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        auto *c = new wxTextCtrl(parent, edit, "");
        binder.BindText(field, c);
        row->Add(c, 0, wxALL, 2);
        row->Add(new wxStaticText(parent, unit, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        box->Add(row, 0, wxLEFT, 20);
    };
    auto pickers = [this](wxStaticBoxSizer *box, int index, int date_id, int time_id) {
        wxWindow *parent = box->GetStaticBox();
        m_dates[index] = new CDatePicker(parent, date_id);
        m_times[index] = new CTimeMinutesCtrl(parent, time_id);
        const bool stop = index == 1;
        // A change in either picker rereads both, stores the joined moment in the timing and shows
        // it again. If a picker holds no valid value, the stored moment comes back.
        m_dates[index]->Bind(wxEVT_DATE_CHANGED, [this, stop](wxDateEvent &) { SetMoment(stop, GetMoment(stop)); });
        m_times[index]->Bind(wxEVT_TIME_CHANGED, [this, stop](wxDateEvent &) { SetMoment(stop, GetMoment(stop)); });
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(m_dates[index], 0, wxALL, 2);
        row->Add(m_times[index], 0, wxALL, 2);
        box->Add(row, 0, wxLEFT, 20);
    };
    m_start = group(ids.start_caption);
    radios(m_start, fields.start_mode, ids.start_modes, ids.start_labels);
    minutes_row(m_start, fields.start_delay, ids.start_delay_label, ids.start_delay, ids.start_delay_unit,
                ids.start_delay_text);
    pickers(m_start, 0, ids.start_date, ids.start_time);
    // Without an end group m_stop and the second pickers stay null, which the methods below test
    // for.
    if (!ids.stop_group) return;
    m_stop = group(ids.stop_caption);
    radios(m_stop, fields.stop_mode, ids.stop_modes, ids.stop_labels);
    minutes_row(m_stop, fields.duration, ids.duration_label, ids.duration, ids.duration_unit, ids.duration_text);
    pickers(m_stop, 1, ids.stop_date, ids.stop_time);
}

void MissionTimingBox::SetMoment(bool stop, int64_t time) {
    const int i = stop ? 1 : 0;
    (stop ? m_timing.m_stopTime : m_timing.m_startTime) = time;
    // The moment is stored before this test, so it is kept even when there are no pickers to show
    // it.
    if (m_dates[i] == nullptr) return;
    const wxDateTime moment(static_cast<time_t>(time));
    m_dates[i]->SetValue(moment);
    m_times[i]->SetValue(moment);
}

int64_t MissionTimingBox::GetMoment(bool stop) const {
    const int i = stop ? 1 : 0;
    if (m_dates[i] == nullptr) return stop ? m_timing.m_stopTime : m_timing.m_startTime;
    wxDateTime date = m_dates[i]->GetValue();
    const wxDateTime time = m_times[i]->GetValue();
    if (!date.IsValid() || !time.IsValid()) return stop ? m_timing.m_stopTime : m_timing.m_startTime;
    // The day comes from one picker and the time of day from the other; zeroed seconds keep the
    // moment on a full minute.
    date.SetHour(time.GetHour());
    date.SetMinute(time.GetMinute());
    date.SetSecond(0);
    return date.GetTicks();
}

void MissionTimingBox::ShowEnables(wxWindow *dialog) const {
    const MissionTiming::Enables &e = m_timing.GetEnables();
    auto enable = [dialog](int id, bool on) {
        // An id with no window in the dialog is skipped.
        if (wxWindow *w = dialog->FindWindow(id)) w->Enable(on);
    };
    // Only the set-time radio is ever switched; the other two modes stay available with a start by
    // key.
    enable(m_ids.start_modes[2], e.start_at_time);
    for (int id : {m_ids.start_delay_label, m_ids.start_delay, m_ids.start_delay_unit}) enable(id, e.start_delay);
    enable(m_ids.start_date, e.start_pickers);
    enable(m_ids.start_time, e.start_pickers);
    if (m_stop == nullptr) return;
    enable(m_ids.stop_modes[2], e.stop_at_time);
    for (int id : {m_ids.duration_label, m_ids.duration, m_ids.duration_unit}) enable(id, e.duration);
    enable(m_ids.stop_date, e.stop_pickers);
    enable(m_ids.stop_time, e.stop_pickers);
}
