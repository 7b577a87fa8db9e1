// The value panel's sizing rules as plain functions over its two regions:
// the upper band of gauges, left to right, and the lower column of rows,
// separators and the graph, top to bottom.
#pragma once

#include <vector>

#include "qvxcwin/controls/CControlLayoutItem.h"

using PanelRegion = std::vector<CControlLayoutItem *>;

// Height of the band against the rows: 1 unless both regions hold items
// and the rows ask for some height; more rows give the band less.
double PanelScale(const PanelRegion &band, const PanelRegion &column);
// Weights of every auto-sized item from the preferred sizes, recorded in
// the items; nothing changes when the auto-sized items ask for no height.
void PanelWeights(const PanelRegion &band, const PanelRegion &column, double scale);
// Slots of the items (band, then column) over the area, each fitted to its
// aspect limits; the next item starts after the uncut slot.
std::vector<PanelBox> PanelPlaces(const PanelRegion &band, const PanelRegion &column, const PanelBox &area);
