// The rows of the TQ-205 and TQ-226 tree pages as one list over their
// status record (the shared tree rows): where each row hangs, how it is
// named, which channels it repeats over and what it shows of a record.
// The TQ-226 adds its display switch, a row its record has in place of
// the TQ-205's service mode.
#pragma once

#include <vector>

#include "qvxcwin/devices/common/StatusTree.h"
#include "qvxcwin/devices/recorders/Tq205Status.h"

using Tq205TreeValue = TreeValue;
using Tq205TreeRow = TreeRowInfo;

const StatusTreeTable<Tq205Status> &Tq205Tree();

// The rows of a status record, in tree order; none for a record that is
// not valid.
std::vector<Tq205TreeRow> Tq205BuildTreeRows(const Tq205Status &status);
// The row's value of a status record (empty for a group).
Tq205TreeValue Tq205RowValue(const Tq205TreeRow &row, const Tq205Status &status);
