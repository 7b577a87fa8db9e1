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

#include "qvxcwin/devices/framework/ValuePanelPlan.h"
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

// The windows of the channels (gauges 1..8, rows 25..32, graph series
// 59..66, threshold lines 83..90) and the pie of row 51.
ValuePageTable Tq205PanelTable(const Tq205PageRules &rules);

// One channel as its gauge and row show it.
using Tq205Limit = ValueLimit;
using Tq205ChannelView = ValueChannelCell;
Tq205ChannelView Tq205ChannelValue(const Tq205PageRules &rules, const Tq205Status &status, int channel);

// A single row (ids 49..58; any other id has no value).
using Tq205RowView = ValueRowCell;
Tq205RowView Tq205StatusRow(const Tq205Status &status, uint32_t id);

// The graph's time span: the log range, or the last hour before now; at
// least a minute.
using Tq205GraphSpan = ValueGraphSpan;
Tq205GraphSpan Tq205GraphTimeSpan(const Tq205Status &status, int64_t now);

using Tq205GraphSeries = ValueGraphSeries;
// The series in the order they are added; taken(id): the window is
// selected and present.
std::vector<Tq205GraphSeries> Tq205GraphPlan(const Tq205PageRules &rules, const Tq205Status &status,
                                             const std::function<bool(uint32_t)> &taken);
