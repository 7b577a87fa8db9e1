// The timing of a mission that recorders, loggers and button loggers share:
// when it starts (now, after a delay, at a set time) and ends (not set,
// after a duration, at a set time), the delay and duration in minutes, the
// two moments of the date and time pickers, which controls a mode enables,
// and OK's checks of them in order. A start by key rules out the set times.
// MissionTimingBox is its window side: the two groups of a mission dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "qvxcwin/controls/FormModel.h"
#include "qvxcwin/res/ProgramStrings.h"

class CConfigTree;
class FormBinder;
class CDatePicker;
class wxStaticBoxSizer;
class CTimeMinutesCtrl;
class wxWindow;

// The form's fields of the timing.
struct MissionTimingFields {
    int start_mode;  // radio group: now, after a delay, at a set time
    int stop_mode;   // radio group: not set, after a duration, at a set time
    int start_delay;  // minutes
    int duration;     // minutes
};

// A model's messages: a delay or duration that is not a number of minutes
// the device can count, a start that has passed or comes too late (its
// "%s" the latest moment), an end before the start.
struct MissionTimingRules {
    unsigned start_delay_message, start_past_message, start_late_message, duration_message,
        stop_before_start_message;
    int64_t max_start_wait = int64_t{0xFFFF} * 60;  // the longest wait in minutes a device counts
    // The typed delay in minutes a device takes.
    int64_t min_start_delay = 1;
    int64_t max_start_delay = INT64_C(0xFFFFFFFF);
    // The mission's length in minutes a device takes, typed or between the
    // start and a set end.
    int64_t min_duration = 1;
    int64_t max_duration = INT64_C(0xFFFFFFFF);
    // A set end outside those bounds (its "%s" the latest moment); 0: a set
    // end is only checked against the start.
    unsigned stop_late_message = 0;
    // The delay and duration messages name their ranges ("%u-%u").
    bool range_in_messages = false;
};

class MissionTiming {
public:
    // The moments start at the next full minute.
    explicit MissionTiming(int64_t computer_now);

    struct Enables {
        bool start_at_time = true;  // the set-time radios
        bool start_delay = false;   // the delay edit with its labels
        bool start_pickers = false;
        bool stop_at_time = true;
        bool duration = false;
        bool stop_pickers = false;
    };

    // A click on a mode: the modes from the form; with start by key the set
    // times go back to "now" and "not set".
    void ReadModes(FormModel &form, const MissionTimingFields &fields, bool by_key);
    const Enables &GetEnables() const { return m_enables; }
    // The modes into the form.
    void WriteModes(FormModel &form, const MissionTimingFields &fields) const;

    // OK: the delay and the duration in minutes (0: none) from the edits
    // (read strictly) or the moments, on the device's clock; the edits then
    // show what a moment made of them. The first refusal with its field.
    std::optional<FormError> Apply(FormModel &form, const MissionTimingFields &fields, const MissionTimingRules &rules,
                                   int64_t device_now, uint32_t &delay, uint32_t &duration) const;

    // A remembered moment: taken only when it has not passed.
    void Remember(int64_t remembered, int64_t &moment) const;
    // The moments a model's section of the client configuration remembers
    // ("start_time", "stop_time": texts of Unix seconds), each taken
    // as Remember says; and back, each only while its mode is the set time.
    void LoadMoments(const CConfigTree &config, const char *section);
    void StoreMoments(CConfigTree &config, const char *section) const;

    int m_startMode = 0;  // 0 now, 1 after a delay, 2 at a set time
    int m_stopMode = 0;   // 0 none, 1 after a duration, 2 at a set time
    int64_t m_startTime = 0;  // the pickers' moments
    int64_t m_stopTime = 0;
    const int64_t m_initialMoment;  // the next full minute at construction

private:
    Enables m_enables;
};

// The "Start rejestracji" and "Zakończenie rejestracji" groups of a mission
// dialog: the mode radios, the delay and duration rows and the pickers,
// bound to the form's fields under the model's control numbers. The family
// adds its own controls to the groups.
struct MissionTimingIds {
    int start_modes[3];
    int start_delay_label, start_delay, start_delay_unit;
    int start_date, start_time;
    int stop_modes[3];
    int duration_label, duration, duration_unit;
    int stop_date, stop_time;
    unsigned start_delay_text, duration_text;  // the rows' labels (string numbers)
    // A model whose missions end only when stopped has no end group.
    bool stop_group = true;
    // The groups' captions and the radios' texts, where a model names them
    // its own way.
    unsigned start_caption = k_string_mission_start, stop_caption = k_string_mission_stop;
    unsigned start_labels[3] = {k_string_start_now, k_string_start_delayed, k_string_at_set_time};
    unsigned stop_labels[3] = {k_string_stop_none, k_string_stop_after, k_string_at_set_time};
};

// The ids of a dialog whose timing controls carry the shared names
// (kStartDelayLabel ... kStopTime) over a form whose fields are kStartDelay
// and kDuration; the radios are the model's own, and its first end mode
// reads "ręcznie" (57613).
template <typename Dialog, typename Form>
constexpr MissionTimingIds NamedMissionTimingIds(const int (&start_modes)[3], const int (&stop_modes)[3]) {
    return {.start_modes = {start_modes[0], start_modes[1], start_modes[2]},
            .start_delay_label = Dialog::kStartDelayLabel,
            .start_delay = Form::kStartDelay,
            .start_delay_unit = Dialog::kStartDelayUnit,
            .start_date = Dialog::kStartDate,
            .start_time = Dialog::kStartTime,
            .stop_modes = {stop_modes[0], stop_modes[1], stop_modes[2]},
            .duration_label = Dialog::kDurationLabel,
            .duration = Form::kDuration,
            .duration_unit = Dialog::kDurationUnit,
            .stop_date = Dialog::kStopDate,
            .stop_time = Dialog::kStopTime,
            .start_delay_text = k_string_start_delay,
            .duration_text = k_string_mission_duration,
            .stop_labels = {57613, k_string_stop_after, k_string_at_set_time}};
}

class MissionTimingBox {
public:
    MissionTimingBox(wxWindow *parent, FormBinder &binder, MissionTiming &timing, const MissionTimingFields &fields,
                     const MissionTimingIds &ids);

    wxStaticBoxSizer *Start() const { return m_start; }
    wxStaticBoxSizer *Stop() const { return m_stop; }  // null without an end group
    // Called on every mode click (the dialog reads the modes then).
    void OnModeClick(std::function<void()> handler) { m_onMode = std::move(handler); }

    // The pickers of a moment, and the moment they show.
    void SetMoment(bool stop, int64_t time);
    int64_t GetMoment(bool stop) const;
    // The controls the timing's enables allow.
    void ShowEnables(wxWindow *dialog) const;

private:
    MissionTiming &m_timing;
    const MissionTimingIds &m_ids;
    wxStaticBoxSizer *m_start = nullptr;
    wxStaticBoxSizer *m_stop = nullptr;
    CDatePicker *m_dates[2] = {};
    CTimeMinutesCtrl *m_times[2] = {};
    std::function<void()> m_onMode;
};
