// The colour for a new series of a graph: the first free colour of the
// table that stands out from the graph background of the options.
#pragma once

#include <cstdint>
#include <vector>

#include "qvxcwin/logdata/CGraphSeriesList.h"
#include "qvxcwin/logdata/SeriesListPair.h"

// A colour is in use when a row of the list (its item data) or a series of
// the list has it; either may be null. 0 when none is free.
uint32_t PickGraphColor(const std::vector<SeriesListRow> *list, const CGraphSeriesList *series);
