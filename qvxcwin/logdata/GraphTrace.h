// How one series becomes lines and squares on the plot: its time window,
// gaps, invalid values, step and threshold series, clipping, and the
// pixel-column runs that make a long series cost about one line per column.
#pragma once

#include <vector>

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

// What a trace reads besides the points: the plot, the scroll position and
// visible span, the axes' ranges and the pause that breaks a line.
struct TraceFrame {
    int64_t pos = 0, span = 0;
    int left = 0, width = 0, top = 0, bottom = 0, height = 0;
    int64_t gap_limit = 0;
    std::vector<std::pair<int, int>> axes;  // data_min, data_max
    bool operator==(const TraceFrame &) const = default;
};
TraceFrame CurrentTraceFrame(const GraphModel &model);

// The records of a series from which its trace in the model's current frame
// draws the same picture, read in one pass over the log. A pixel column
// whose points, and the points on either side of it, are all valid, within
// the window and the plot and no pause apart keeps its first two and its
// last point, the first that reaches its highest and its lowest pixel row,
// and where its points span more than a pause, enough of them that no two
// kept are a pause apart; every other record is kept. A picture drawn once (a report's) thus
// never holds a long series' points.
struct TracedRecords {
    std::vector<qdm_cell_t> cells;
    // The least and greatest decoded valid value of all the records, as
    // GraphPoints finds them (lo > hi: none).
    double value_lo = 0, value_hi = -1;
    int64_t latest = 0;
};
// False when the times do not rise from record to record (such a series
// is loaded whole), or the series is not a measured one with an axis.
bool CollectTracedRecords(CLogData &log, const GraphModel &model, const GraphSeries &series, TracedRecords *out);
