// What the "Pomiary" page of the TQ-237 and TQ-423 windows shows, worked
// out from a copy of the status record without any window: each channel's
// gauge and row, the single rows, and the series of the embedded log's
// graph. The twins share every rule; their differences are data of
// Tq237Model.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qvxcwin/devices/framework/ValuePanelPlan.h"
#include "qvxcwin/devices/recorders/Tq237Status.h"

// The windows of the channels (gauges 1.., rows 25.., graph series 59..)
// and the pies of rows 111 and 112.
ValuePageTable Tq237PanelTable(const Tq237Model &model);
// The panel is built anew when this changes: the change word, the channel
// set, the record turning valid.
uint32_t Tq237LayoutKey(const Tq237Status &status);
ValueChannelCell Tq237ChannelValue(const Tq237Status &status, int channel);
// A single row (49..55, 108..112); any other id has no value.
ValueRowCell Tq237StatusRow(const Tq237Status &status, uint32_t id);
ValueGraphSpan Tq237GraphTimeSpan(const Tq237Status &status, int64_t now);
// The series in the order they are added; taken(id): the window is
// selected and present.
std::vector<ValueGraphSeries> Tq237GraphPlan(const Tq237Status &status, const std::function<bool(uint32_t)> &taken);
