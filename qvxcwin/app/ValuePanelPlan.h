// Which controls a device's value page shows: the device's window table
// walked in order, keeping the windows that are selected and present, as
// a plan of gauges, separators, rows and one graph that the page then
// builds. A family page is its graph range and its rows with a pie.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qvxcwin/app/DeviceCommandRow.h"

// What a family's value page adds to the shared build.
struct ValuePageTable {
    // Graph windows with ids in this range share the one graph, which is
    // registered under the first id.
    uint32_t graph_first = 59;
    uint32_t graph_last = 66;
    // Rows that show a pie before their value.
    std::vector<uint32_t> pie_rows;
    // A row's separator follows an added control only; otherwise any
    // earlier selected and present window brings it.
    bool separator_after_control = false;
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
