/*
 * Turns a window table, which ends at a zero window id, into an ordered plan of controls, and
 * works out the time span of the values graph.
 */
#include "qvxcwin/devices/framework/ValuePanelPlan.h"

std::vector<ValuePanelEntry> PlanValuePanel(const DeviceWindowRow *table, const ValuePageTable &page,
                                            const std::function<bool(uint32_t)> &taken) {
    std::vector<ValuePanelEntry> plan;
    if (table == nullptr) return plan;
    bool any_taken = false, graph_added = false;
    for (const DeviceWindowRow *row = table; row->window != 0; row++) {
        if (!taken(row->window)) continue;
        switch (row->group) {
        case 0: plan.push_back({ValuePanelEntry::Gauge, row->window}); break;
        case 1:
            // By default a taken window that added no control also brings the separator: graph
            // window 70, outside 59 to 66, then row 25 gives a separator first.
            if (page.separator_after_control ? !plan.empty() : any_taken) plan.push_back({ValuePanelEntry::Separator, 0});
            plan.push_back({ValuePanelEntry::Row, row->window});
            break;
        case 2:
            if (!graph_added && row->window >= page.graph_first && row->window <= page.graph_last) {
                plan.push_back({ValuePanelEntry::Graph, page.graph_first});
                graph_added = true;
            }
            break;
        default: break;
        }
        any_taken = true;
    }
    return plan;
}

ValueGraphSpan LogGraphSpan(int64_t first, int64_t last, int64_t now) {
    ValueGraphSpan span{first > 0 ? first : now - k_value_graph_default_s, last > 0 ? last : now};
    // A log with a single record at 500 would span nothing, so it gets 500 to 560.
    if (span.to == span.from) span.to = span.from + 60;
    return span;
}
