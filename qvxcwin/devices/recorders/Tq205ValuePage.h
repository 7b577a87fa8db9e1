// What the "Pomiary" page of the TQ-205 and TQ-226 windows shows, worked
// out from a copy of the status record without any window: the panel's
// plan, each channel's gauge and row, the single rows, and the series of
// the graph of the embedded log. The two models share every rule; where
// their pages differ, Tq205PageRules says how.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "qvxcwin/app/ValuePanelPlan.h"
#include "qvxcwin/devices/recorders/Tq205Status.h"

struct Tq205PageRules {
    unsigned dialog;  // the page's dialog resource
    // Acceleration gauges: 0 to the smaller of 200 and 0.15 x the raw upper
    // threshold when that one is on, else 0 to 200; otherwise -200 to 200,
    // narrowed around both thresholds like the other kinds.
    bool acc_range_from_high;
    // Light: the threshold span is taken as an unsigned difference, so an
    // upper threshold below the lower one gives the whole scale.
    bool light_unsigned_span;
    // A channel's threshold lines join the graph only beside its own curve.
    bool lines_need_series;
    // A row's separator needs a control before it (see ValuePageTable).
    bool separator_after_control;
};

extern const Tq205PageRules k_tq205_page_rules;
extern const Tq205PageRules k_tq226_page_rules;

// The graph of windows 59..66 and the pie of row 51.
ValuePageTable Tq205PanelTable(const Tq205PageRules &rules);

struct Tq205Limit {
    bool enabled = false;
    wxString text;
    double value = 0;
};

// One channel as its gauge and row show it.
struct Tq205ChannelView {
    wxString name;  // long, for the captions
    wxString text;
    double number = 0;
    bool no_value = true;
    double min = 0, max = 0;
    bool has_limits = false;  // the gauge gets low and high
    Tq205Limit low, high;
    bool low_alarm = false;   // enabled and active
    bool high_alarm = false;
    bool row_alarm() const { return low_alarm || high_alarm; }
};
Tq205ChannelView Tq205ChannelValue(const Tq205PageRules &rules, const Tq205Status &status, int channel);

// A single row (ids 49..58; any other id has no value).
struct Tq205RowView {
    wxString text;
    double number = 0;
    bool no_value = false;
    bool alarm = false;
};
Tq205RowView Tq205StatusRow(const Tq205Status &status, uint32_t id);

// The graph's time span: the log range, or the last hour before now; at
// least a minute.
struct Tq205GraphSpan {
    int64_t from, to;
};
Tq205GraphSpan Tq205GraphTimeSpan(const Tq205Status &status, int64_t now);

struct Tq205GraphSeries {
    int channel;
    int style;  // 0 measured, 1 threshold line
    wxString name;
    bool operator==(const Tq205GraphSeries &) const = default;
};
// The series in the order they are added; taken(id): the window is
// selected and present.
std::vector<Tq205GraphSeries> Tq205GraphPlan(const Tq205PageRules &rules, const Tq205Status &status,
                                             const std::function<bool(uint32_t)> &taken);
