// How one series becomes lines and squares on the plot: its time window,
// gaps, invalid values, step and threshold series, clipping, and the
// pixel-column runs that make a long series cost about one line per column.
#pragma once

#include "qvxcwin/logdata/GraphModel.h"

// Where a series is drawn, in its own colour and pen.
class GraphCanvas {
public:
    virtual ~GraphCanvas() = default;
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // A filled square: left, top and side.
    virtual void Square(int left, int top, int side) = 0;
};

struct SeriesTraceEnd {
    int x = -1;  // the rightmost x drawn, -1 when nothing was
    int y = 0;   // the y of the last end drawn
};

// How a trace may save work; each gives the same picture (tests turn them
// off to compare).
struct TraceShortcuts {
    // The vertical lines a pixel column's run draws are joined into one
    // line per column before they reach the canvas.
    bool merge_columns = true;
    // Points within the current pixel column skip the general steps.
    bool column_runs = true;
    // Points in time order are walked only where the window shows them.
    bool visible_range = true;
};

// Traces a series (the caller holds its lock) with the model's layout,
// scroll position and options.
SeriesTraceEnd TraceSeries(const GraphModel &model, const GraphSeries &series, GraphCanvas &canvas,
                           TraceShortcuts shortcuts = {});
