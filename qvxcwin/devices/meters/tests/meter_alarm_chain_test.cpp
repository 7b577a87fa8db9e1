// Every threshold of every meter, one chain: a value typed in "Alarmy",
// the record the dialog gives, that record through the request's stream
// into the status the meter reports, the Status window's display of it,
// and the dialog opened again over the record. The window and the dialog
// must agree with the value typed: a unit that one side counts in tenths
// and the other in hundredths shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/common/tests/value_chain.h"
#include "qvxcwin/devices/meters/MeterAlarms.h"
#include "qvxcwin/devices/meters/MeterViews.h"

namespace {

using Cells = std::vector<FormCell>;

struct Model {
    const char *name;
    const MeterAlarmTable *table;
    size_t channels;
    // The Status window of a meter that measures everything, with these
    // alarms.
    std::function<Cells(const std::vector<uint8_t> &alarms)> window;
};

constexpr MeterViewState k_live{.communicating = true};

Cells tq231(const std::vector<uint8_t> &alarms, bool high_resolution) {
    tq231_status_t s{};
    s.version.variant = 'A';
    s.body.values.t2_present1 = s.body.values.second_probe = s.body.values.rh_read = 1;
    s.body.flags[7] = high_resolution ? 1 : 0;
    s.body.alarms = ThroughTheStream(alarms, marshal_tq231_alarms);
    return Tq231ViewCells(s, k_live);
}

Cells tq241(const std::vector<uint8_t> &alarms) {
    tq241_status_t s{};
    s.version.variant = 'P';
    s.body.values.t2_present = s.body.values.rh_shown = s.body.values.t2_dew_point_shown = 1;
    s.body.alarms = ThroughTheStream(alarms, marshal_tq241_alarms);
    return Tq241ViewCells(s, k_live);
}

// The meters whose status marks each channel present in one array.
template <class Status, class Marshal, class View>
Cells all_present(const std::vector<uint8_t> &alarms, Marshal marshal, View view) {
    Status s{};
    for (uint8_t &p : s.body.values.present) p = 1;
    s.body.alarms = ThroughTheStream(alarms, marshal);
    return view(s, k_live);
}

Cells tq251(const std::vector<uint8_t> &alarms) {
    return all_present<tq251_status_t>(alarms, marshal_tq251_alarms, Tq251ViewCells);
}

Cells tq246(const std::vector<uint8_t> &alarms) {
    return all_present<tq246_status_t>(alarms, marshal_tq246_alarms, Tq246ViewCells);
}

Cells tq251v2(const std::vector<uint8_t> &alarms) {
    return all_present<tq251v2_status_t>(alarms, marshal_tq251v2_alarms, Tq251v2ViewCells);
}

// A value of the row's range, as a user types it.
wxString typed_text(const MeterAlarmRow &r, int64_t stored) {
    return TypedText(stored, r.decimals, r.typed < 0 ? r.shown : r.typed);
}

const Model k_models[] = {
    {"TQ-231", &k_tq231_alarm_table, 4, [](const auto &a) { return tq231(a, false); }},
    {"TQ-231 0,01", &k_tq231_hr_alarm_table, 4, [](const auto &a) { return tq231(a, true); }},
    {"TQ-241", &k_tq241_alarm_table, 5, tq241},
    {"TQ-251", &k_tq251_alarm_table, TQ251_CHANNELS, tq251},
    {"TQ-246", &k_tq246_alarm_table, TQ246_CHANNELS, tq246},
    {"TQ-251v2", &k_tq251v2_alarm_table, TQ251V2_CHANNELS, tq251v2},
};

// The record with every threshold at its lowest.
std::vector<uint8_t> lowest(const Model &m) {
    std::vector<uint8_t> record(m.table->record_size, 0);
    record[m.table->active] = 1;
    MeterAlarmsForm form(*m.table, record, std::vector<bool>(m.channels, true));
    for (const MeterAlarmRow &r : m.table->rows)
        for (int edit : {r.lower, r.upper}) form.SetText(edit, typed_text(r, r.min));
    const std::optional<FormError> e = form.Commit();
    EXPECT_FALSE(e) << m.name << ": " << e->Text();
    return form.Record();
}

// The last place a row's threshold is typed to, in stored units.
int64_t typed_step(const MeterAlarmRow &r) {
    return static_cast<int64_t>(std::pow(10.0, r.decimals - (r.typed < 0 ? r.shown : r.typed)));
}

}  // namespace

TEST(MeterAlarmChain, EveryThresholdShowsInTheStatusWindowAsTyped) {
    TestFormatOptions options(',');
    for (const Model &m : k_models) {
        const std::vector<bool> present(m.channels, true);
        // Every threshold at its lowest first, so that each typed value is
        // a change.
        const std::vector<uint8_t> record = lowest(m);
        const std::map<int, wxString> before = CellTexts(m.window(record));
        for (const MeterAlarmRow &r : m.table->rows) {
            for (int edit : {r.lower, r.upper}) {
                SCOPED_TRACE(std::string(m.name) + " " + r.caption + " " + std::to_string(edit));
                const int64_t step = typed_step(r);
                const int64_t stored = r.min + ((r.max - r.min) / 3 / step) * step;
                const wxString text = typed_text(r, stored);
                MeterAlarmsForm form(*m.table, record, present);
                form.SetText(edit, text);
                const std::optional<FormError> e = form.Commit();
                ASSERT_FALSE(e) << e->Text();
                // The window: the one threshold display that changed shows
                // the number typed (a page may show it twice).
                const std::map<int, wxString> after = CellTexts(m.window(form.Record()));
                const double shown_step = std::pow(10.0, -r.shown);
                int changed = 0;
                for (const auto &[id, t] : after) {
                    auto was = before.find(id);
                    if (was != before.end() && was->second == t) continue;
                    ++changed;
                    EXPECT_NEAR(ShownNumber(text), ShownNumber(t), std::max(shown_step / 2 + 1e-9, HalfPlace(t))) << id << ": " << t;
                }
                EXPECT_LE(1, changed) << "no display shows " << text;
                // The dialog over the record shows it again.
                MeterAlarmsForm again(*m.table, form.Record(), present);
                EXPECT_NEAR(ShownNumber(text), ShownNumber(again.Text(edit)), shown_step / 2 + 1e-9) << again.Text(edit);
            }
        }
    }
}

// Each threshold typed as its highest value is taken and comes back as
// typed (the lowest are the start of every case); one typed place below
// the lowest or above the highest is refused with the meter's message,
// naming the edit, and the record stays as it was.
TEST(MeterAlarmChain, EitherEndIsTakenAndOneStepBeyondIsRefusedWithTheMetersMessage) {
    TestFormatOptions options(',');
    for (const Model &m : k_models) {
        const std::vector<uint8_t> record = lowest(m);
        for (const MeterAlarmRow &r : m.table->rows)
            for (int edit : {r.lower, r.upper}) {
                {
                    const wxString text = typed_text(r, r.max);
                    SCOPED_TRACE(std::string(m.name) + " " + r.caption + " " + std::to_string(edit) + " = " +
                                 text.utf8_string());
                    MeterAlarmsForm form(*m.table, record, std::vector<bool>(m.channels, true));
                    form.SetText(edit, text);
                    const std::optional<FormError> e = form.Commit();
                    ASSERT_FALSE(e) << e->Text();
                    // The dialog shows the thresholds to its own places.
                    MeterAlarmsForm again(*m.table, form.Record(), std::vector<bool>(m.channels, true));
                    EXPECT_NEAR(ShownNumber(text), ShownNumber(again.Text(edit)), std::pow(10.0, -r.shown) / 2 + 1e-9)
                        << again.Text(edit);
                }
                for (int64_t stored : {r.min - typed_step(r), r.max + typed_step(r)}) {
                    const wxString text = typed_text(r, stored);
                    SCOPED_TRACE(std::string(m.name) + " " + r.caption + " " + std::to_string(edit) + " = " +
                                 text.utf8_string());
                    MeterAlarmsForm form(*m.table, record, std::vector<bool>(m.channels, true));
                    form.SetText(edit, text);
                    const std::optional<FormError> e = form.Commit();
                    ASSERT_TRUE(e) << "taken";
                    EXPECT_EQ(m.table->message, e->message_id) << e->Text();
                    EXPECT_EQ(edit, e->field) << e->Text();
                    EXPECT_EQ(record, form.Record());
                }
            }
    }
}
