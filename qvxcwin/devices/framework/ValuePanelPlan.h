// Which controls a device's value page shows: the device's window table
// walked in order, keeping the windows that are selected and present, as
// a plan of gauges, separators, rows and one graph that the page then
// builds. A family page is its graph range and its rows with a pie.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "qvxcwin/devices/framework/DeviceCommandRow.h"

// What a family's value page adds to the shared build: where its channels'
// windows are (channel c's gauge is gauge_first + c, and so on) and how the
// panel is laid out.
struct ValuePageTable {
    // Graph windows with ids in this range share the one graph, which is
    // registered under the first id.
    uint32_t graph_first = 59;
    uint32_t graph_last = 66;
    uint32_t gauge_first = 1;
    uint32_t row_first = 25;
    uint32_t lines_first = 83;  // a channel's threshold lines in the graph
    int channels = 8;
    // Rows row_first ... row_first + channel_rows - 1 belong to channels;
    // the other rows of group 1 are the page's own rows.
    uint32_t channel_rows = 24;
    // Rows that show a pie before their value.
    std::vector<uint32_t> pie_rows{};
    // A row's separator follows an added control only; otherwise any
    // earlier selected and present window brings it.
    bool separator_after_control = false;
};

// A threshold as a gauge shows it.
struct ValueLimit {
    bool enabled = false;
    wxString text{};
    double value = 0;
};

// One channel as its gauge and row show it.
struct ValueChannelCell {
    wxString name{};  // long, for the captions
    wxString text{};
    double number = 0;
    bool no_value = true;
    double min = 0, max = 0;
    bool has_limits = false;  // the gauge gets low and high
    ValueLimit low, high;
    bool low_alarm = false;  // enabled and active
    bool high_alarm = false;
    bool error_alarm = false;  // a measurement error: the row's alarm only
    bool row_alarm() const { return low_alarm || high_alarm || error_alarm; }
};

// One of the page's own rows.
struct ValueRowCell {
    wxString text{};
    double number = 0;
    bool no_value = false;
    bool alarm = false;
};

// The span of the values graph when the log gives none: the last hour.
constexpr int64_t k_value_graph_default_s = 3600;

// The graph's time span, and its series in the order they are added
// (style 0 measured, 1 threshold line).
struct ValueGraphSpan {
    int64_t from, to;
};
// The span of a log from its first to its last record: without a first
// the hour before now, without a last now; at least a minute.
ValueGraphSpan LogGraphSpan(int64_t first, int64_t last, int64_t now);

struct ValueGraphSeries {
    int channel;
    int style;
    wxString name{};
    // A colour of its own when a series of its channel came before it.
    bool fresh_colour = false;
    bool operator==(const ValueGraphSeries &) const = default;
};

struct ValuePanelEntry {
    enum Kind { Gauge, Separator, Row, Graph };
    Kind kind;
    uint32_t id;  // 0 for a separator
    bool operator==(const ValuePanelEntry &) const = default;
};

// taken(id): the window is selected and the device has it now.
std::vector<ValuePanelEntry> PlanValuePanel(const DeviceWindowRow *table, const ValuePageTable &page,
                                            const std::function<bool(uint32_t)> &taken);
