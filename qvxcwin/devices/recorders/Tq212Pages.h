// The TQ-212's property-sheet device window as the layer's tables: its two
// kinds (temperature, humidity), the "Pomiary" page's channel and row cells
// and graph plan, and the "Zaawansowane" page's rows. Everything works
// from a copy of the status record, so the tests need no display.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qvxcwin/devices/common/ChannelKinds.h"
#include "qvxcwin/devices/common/DeviceSheet.h"
#include "qvxcwin/devices/common/StatusTree.h"
#include "qvxcwin/devices/recorders/Tq212Status.h"

// Kind 1 temperature, 2 humidity: channel c is kind c + 1.
extern const KindTable k_tq212_kinds;

extern const ValuePageTable k_tq212_page;
extern const StatusValuesTable<Tq212Status> k_tq212_values;
extern const StatusTreeTable<Tq212Status> k_tq212_tree;
extern const SheetWindow<Tq212Status> k_tq212_sheet;

// A channel's gauge and row; the single rows (any other id has no value).
ValueChannelCell Tq212ChannelCell(const Tq212Status &status, int channel);
ValueRowCell Tq212RowCell(const Tq212Status &status, uint32_t id);
// The graph's span: the log's range, or the hour before now; at least a
// minute.
ValueGraphSpan Tq212GraphSpan(const Tq212Status &status, int64_t now);
// T and RH with their threshold lines beside them, as their windows are
// taken (selected and present).
std::vector<ValueGraphSeries> Tq212GraphPlan(const Tq212Status &status, const std::function<bool(uint32_t)> &taken);
