#include "qvxcwin/logdata/GraphTrace.h"

#include <algorithm>
#include <cmath>

#include "qvxcwin/logdata/qdm_decode.h"
#include "qvxcwin/logdata/qdm_scan.h"

namespace {

// x of a time on the plot, cached for the times of the last column found:
// points of one pixel column cost no division.
class Columns {
public:
    Columns(int64_t pos, int64_t span, int left, int width) : pos_(pos), span_(span), left_(left), width_(width) {}

    int X(int64_t t) {
        if (t >= lo_ && t <= hi_) return x_;
        const int64_t d = t - pos_;
        const int64_t k = MulDiv(width_, d, span_);
        x_ = static_cast<int>(left_ + k);
        if (d >= 0 && k >= 0 && span_ > 0 && width_ > 0) {
            lo_ = pos_ + First(k);
            hi_ = pos_ + First(k + 1) - 1;
        } else {
            lo_ = 1;
            hi_ = 0;
        }
        return x_;
    }
    // The times of the column found last.
    bool Holds(int64_t t) const { return t >= lo_ && t <= hi_; }
    int64_t Low() const { return lo_; }
    int64_t High() const { return hi_; }
    int Current() const { return x_; }

private:
    // The least d >= 0 with MulDiv(width, d, span) >= k, that is
    // width d + span / 2 >= k span.
    int64_t First(int64_t k) const {
        const int64_t n = k * span_ - span_ / 2;
        return n <= 0 ? 0 : (n + width_ - 1) / width_;
    }

    int64_t pos_, span_;
    int left_, width_;
    int64_t lo_ = 1, hi_ = 0;
    int x_ = 0;
};

// Vertical lines of one column waiting to be drawn as one.
class ColumnMerge {
public:
    ColumnMerge(GraphCanvas &canvas, bool enabled) : canvas_(canvas), enabled_(enabled) {}
    ~ColumnMerge() { Flush(); }

    void Vertical(int x, int y1, int y2) {
        const int lo = std::min(y1, y2), hi = std::max(y1, y2);
        if (!enabled_) {
            canvas_.Line(x, y1, x, y2);
            return;
        }
        if (active_ && x == x_ && lo <= hi_ && hi >= lo_) {
            lo_ = std::min(lo_, lo);
            hi_ = std::max(hi_, hi);
            return;
        }
        Flush();
        active_ = true;
        x_ = x;
        lo_ = lo;
        hi_ = hi;
    }
    void Flush() {
        if (active_) canvas_.Line(x_, lo_, x_, hi_);
        active_ = false;
    }

private:
    GraphCanvas &canvas_;
    bool enabled_;
    bool active_ = false;
    int x_ = 0, lo_ = 0, hi_ = 0;
};

// Points that stay in the current column and between the run's values: the
// short way of the trace with nothing to draw. In a function of its own, not
// inlined, so that its few figures stay in registers.
struct InsideRun {
    int64_t first, last;  // the column's times, within the window
    int64_t gap_limit;
    double lo, hi;
    double factor;

    // From cells[k], the point before it at *t1 (which passed): the first
    // index below stop that does not pass; *t1 the time of the one before.
    template <class Decode>
    __attribute__((noinline)) size_t Pass(const qdm_cell_t *cells, size_t k, size_t stop, const QdmValues &values,
                                          Decode decode, int64_t *t1) const {
        int64_t t = *t1;
        for (; k < stop; k++) {
            const int64_t t2 = qdm_time(cells[k].time);
            if (!(t2 > t && t2 <= last && t2 >= first && t2 - t <= gap_limit && values.Valid(cells[k].value))) break;
            const double v = decode(cells[k].value) * factor;
            if (!(v >= lo && v <= hi)) break;
            t = t2;
        }
        *t1 = t;
        return k;
    }
};

// The pixel row of a value (scaled to the axis's decimals) on the plot.
struct Rows {
    double data_min, range;
    int height, bottom;
    // Far outside the plot (and NaN) ends at a bound, so that no cast overflows.
    int Y(double v) const {
        double h = (v - data_min) * height / range;
        if (!(h > -1e9)) h = -1e9;
        if (h > 1e9) h = 1e9;
        return bottom - static_cast<int>(h);
    }
};

struct Segment {
    bool valid1 = false, valid2 = false;
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    bool operator==(const Segment &) const = default;
};

struct SegmentStyle {
    int top = 0;
    int height = 0;
    int axis_mode = 0;
    int pen = 1;         // m_penWidth
    int multiplier = 2;  // m_lineWidthMult
};

bool in_range(const SegmentStyle &s, int y) { return y >= s.top && y <= s.top + s.height; }

void centred_square(GraphCanvas &c, const SegmentStyle &s, int x, int y) {
    if (in_range(s, y)) c.Square(x - s.pen, y - s.pen, 2 * s.pen);
}

void draw_segment(GraphCanvas &c, ColumnMerge &merge, const SegmentStyle &s, int x1, int x2, int y1, int y2,
                  bool gap, bool draw_start, bool draw_end, bool dashed) {
    if (s.axis_mode < 2 || s.axis_mode > 7) return;
    if (s.axis_mode == 5 || s.axis_mode == 6) {
        if (draw_start && draw_end) {
            c.Line(x1, y1, x1, y2);
            c.Line(x1, y2, x2, y2);
        }
        return;
    }
    if (gap) {
        if (draw_start) centred_square(c, s, x1, y1);
        if (draw_end) centred_square(c, s, x2, y2);
        return;
    }
    if (draw_start && draw_end) {
        if (!dashed) {
            if (x1 == x2)
                merge.Vertical(x1, y1, y2);
            else
                c.Line(x1, y1, x2, y2);
            return;
        }
        const int stride = std::max(1, s.pen * s.multiplier * 7);
        for (int o = x1; o < x2; o += stride) {
            const int y = x2 != x1 ? y1 + (y2 - y1) * (o - x1) / (x2 - x1) : y1;
            c.Line(o, y, std::min(o + 3 * s.multiplier, x2), y);
        }
        if (in_range(s, y1)) c.Square(x1, y1 - s.pen + 1, s.pen);
        if (in_range(s, y2)) c.Square(x2, y2 - s.pen + 1, s.pen);
        return;
    }
    if (draw_start) centred_square(c, s, x1, y1);
    if (draw_end) centred_square(c, s, x2, y2);
}

template <class Decode>
SeriesTraceEnd trace(const GraphModel &m, const GraphSeries &series, GraphCanvas &canvas, TraceShortcuts shortcuts,
                     Decode decode) {
    const GraphLayout &l = m.m_layout;
    const GraphOptions options = m.Options();
    const GraphPoints &points = series.points;
    const size_t n = points.size();
    SeriesTraceEnd end;
    if (n == 0) return end;
    const GraphAxis *axis = series.axis;
    const double S = axis != nullptr ? static_cast<double>(int64_t{axis->data_max} - axis->data_min) : 0.0;
    const double data_min = axis != nullptr ? axis->data_min : 0;
    const int64_t gap_limit = int64_t{options.draw_point} * 60;
    const int64_t pos = m.m_scrollPos;
    const int64_t span = l.span;
    const bool threshold = series.style == 1;
    const bool step = series.axis_mode == 5 || series.axis_mode == 6;
    double factor = 1;
    if (axis != nullptr) {
        for (int d = GraphSeriesScaleDecimals(series.descriptor); d < axis->decimals; d++)
            factor *= 10;
    }
    const QdmValues values(series.descriptor);
    const SegmentStyle style{l.plot_top, l.plot_height, series.axis_mode, m.m_penWidth, m.m_lineWidthMult};
    const Rows rows{data_min, S, l.plot_height, l.plot_bottom};
    auto y_of = [&](double v) { return rows.Y(v); };

    // A flat axis draws nothing at all.
    if (S < 1) return end;

    Columns columns(pos, span, l.plot_left, l.plot_width);
    ColumnMerge merge(canvas, shortcuts.merge_columns);
    int64_t last_time = 0;  // T
    Segment previous;
    bool have_previous = false;
    bool run = false;
    int run_lo = 0, run_hi = 0;
    size_t p = 0;  // index of P
    bool have_p = false;
    // The y of the point last converted, so that each point is converted once.
    size_t cached_i = SIZE_MAX;
    int cached_y = 0;
    // Values of points taken the short way into the current run: their ys,
    // and the ys of every value between them, lie within the run's range.
    double hull_lo = INFINITY, hull_hi = -INFINITY;
    // Long measured series are mostly segments within one pixel column: they
    // take the short way below, with the same result as the steps after it.
    const bool short_way = shortcuts.column_runs && !threshold && !step;
    auto clamp_y = [&](int y) { return std::clamp(y, l.plot_top, l.plot_bottom); };

    // Points in time order: only the visible ones and one on either side
    // are walked (points before the window would only pass the lines to
    // the point before it; a threshold series starts a run of equal values
    // far back, so it walks them all).
    size_t first = 0, end_index = n;
    if (shortcuts.visible_range && !threshold && GraphPointsInOrder(series)) {
        const size_t lo = points.LowerBound(pos);
        const size_t hi = points.UpperBound(pos + span);
        first = lo > 0 ? lo - 1 : 0;
        end_index = std::min(n, hi + 1);
    }
    // The point before the current one and the point P, kept as they are
    // read in order.
    qdm_cell_t before = first > 0 ? points.Cell(first - 1) : qdm_cell_t{};
    qdm_cell_t at_p{};
    qdm_cell_t c{};
    // The points are read a page at a time.
    constexpr size_t kPage = GraphPoints::kPage;
    constexpr size_t kBlock = GraphPoints::kBlock;
    qdm_cell_t page[kPage];
    size_t page_index = SIZE_MAX;
    for (size_t i = first; i < end_index; before = c, i++) {
        if (short_way && i > 0 && i % kBlock == 0 && i + kBlock <= end_index && hull_lo <= hull_hi) {
            // A block of points within the current run's pixel column and
            // between its values: each of them would take the short way
            // below and draw nothing, so the block is passed at once.
            const GraphPoints::BlockSummary sum = points.Summary(i / kBlock);
            if (sum.plain && sum.widest_step >= 0 && sum.widest_step <= gap_limit && values.Valid(before.value) &&
                sum.lo * factor >= hull_lo && sum.hi * factor <= hull_hi) {
                const int64_t t0 = qdm_time(before.time);
                const int64_t t_first = points.Time(i), t_last = points.Time(i + kBlock - 1);
                const double v0 = decode(before.value) * factor;
                if (t_first > t0 && t_first - t0 <= gap_limit && t0 >= last_time && t0 >= pos && t_last <= pos + span &&
                    columns.Holds(t0) && columns.Holds(t_last) && v0 >= hull_lo && v0 <= hull_hi) {
                    i += kBlock - 1;
                    c = points.Cell(i);
                    p = i;
                    at_p = c;
                    last_time = t_last;
                    continue;
                }
            }
        }
        if (i / kPage != page_index) {
            page_index = i / kPage;
            points.DecodePage(page_index, page);
        }
        c = page[i % kPage];
        if (short_way && i > 0 && hull_lo <= hull_hi) {
            // The points of the block that would take the short way below
            // and stay between the run's values draw nothing: they are
            // passed in a tight loop, with the same checks; up to the
            // block's end, where the next block may be passed whole.
            const size_t page_begin = page_index * kPage;
            const size_t stop = std::min(end_index, (i / kBlock + 1) * kBlock);
            size_t j = i;
            int64_t t1 = qdm_time(before.time);
            if (t1 >= last_time && t1 >= pos && columns.Holds(t1) && values.Valid(before.value)) {
                const double v1 = decode(before.value) * factor;
                if (v1 >= hull_lo && v1 <= hull_hi) {
                    const InsideRun inside{std::max(pos, columns.Low()), std::min(pos + span, columns.High()),
                                           gap_limit, hull_lo, hull_hi, factor};
                    j = page_begin + inside.Pass(page, i - page_begin, stop - page_begin, values, decode, &t1);
                }
            }
            if (j > i) {
                p = j - 1;
                at_p = page[p % kPage];
                last_time = t1;
                if (j == stop) {
                    i = p;
                    c = at_p;
                    continue;
                }
                // The point that stopped the pass is handled below.
                i = j;
                before = at_p;
                c = page[i % kPage];
            }
        }
        if (short_way && i > 0) {
            const qdm_cell_t &P = before;
            const int64_t t1 = qdm_time(P.time), t2 = qdm_time(c.time);
            if (t2 > t1 && t1 >= last_time && t1 >= pos && t2 <= pos + span && t2 - t1 <= gap_limit &&
                columns.Holds(t1) && columns.Holds(t2) && values.Valid(P.value) && values.Valid(c.value)) {
                p = i;
                at_p = c;
                last_time = t2;
                const double v1 = decode(P.value) * factor, v2 = decode(c.value) * factor;
                // Between two values of the run's points both ends lie within
                // the run (y falls as the value rises): nothing to draw.
                if (v1 >= hull_lo && v1 <= hull_hi && v2 >= hull_lo && v2 <= hull_hi) continue;
                const int y1 = cached_i == i - 1 ? cached_y : y_of(v1);
                const int y2 = c.value == P.value ? y1 : y_of(v2);
                cached_i = i;
                cached_y = y2;
                if ((y1 < l.plot_top && y2 < l.plot_top) || (y1 > l.plot_bottom && y2 > l.plot_bottom)) continue;
                const int x = columns.Current();
                const Segment segment{true, true, x, x, y1, y2};
                if (have_previous && segment == previous) continue;
                previous = segment;
                have_previous = true;
                if (!run) hull_lo = INFINITY, hull_hi = -INFINITY;
                hull_lo = std::min({hull_lo, v1, v2});
                hull_hi = std::max({hull_hi, v1, v2});
                const int lo = std::min(y1, y2), hi = std::max(y1, y2);
                if (run && lo >= run_lo && hi <= run_hi) continue;
                run_lo = run ? std::min(run_lo, lo) : lo;
                run_hi = run ? std::max(run_hi, hi) : hi;
                run = true;
                const int c1 = clamp_y(y1), c2 = clamp_y(y2);
                if (!(x == end.x && c2 == end.y)) draw_segment(canvas, merge, style, x, x, c1, c2, false, true, true, false);
                end.x = std::max(end.x, x);
                end.y = c2;
                continue;
            }
        }
        // 1. P: the point handled before; a threshold series stays on the
        // first point of a run of equal raw values (but not past the last).
        if (threshold && have_p && i + 1 < n && c.value == at_p.value) continue;
        const size_t pi = have_p ? p : i;
        const qdm_cell_t P = have_p ? at_p : c;
        p = i;
        at_p = c;
        have_p = true;
        // 2.
        const int64_t t1 = qdm_time(P.time), t2 = qdm_time(c.time);
        const int64_t dt = t2 - t1;
        // 3.
        if ((t1 < pos && t2 < pos) || t1 > pos + span) continue;
        // 4.
        const bool gap = (dt > gap_limit && !threshold) || (t1 == t2 && n == 1);
        // 5.
        if ((t2 <= t1 && n > 1) || t1 < last_time || t2 < last_time) continue;
        last_time = t2;
        if (gap && t1 < pos && t2 > pos + span) continue;
        // 6.
        const bool valid1 = values.Valid(P.value), valid2 = values.Valid(c.value);
        int y1 = cached_i == pi && pi != i ? cached_y : y_of(decode(P.value) * factor);
        int y2 = y_of(decode(c.value) * factor);
        cached_i = i;
        cached_y = y2;
        // 7.
        if ((y1 < l.plot_top && y2 < l.plot_top) || (y1 > l.plot_bottom && y2 > l.plot_bottom)) continue;
        // 8, 9.
        bool draw_start = true, draw_end = true;
        const int y1_line = y1, y2_line = y2;
        int x1, x2;
        if (t1 < pos) {
            x1 = l.plot_left;
            if (gap)
                draw_start = false;
            else
                y1 = step ? y2_line
                          : y1_line + static_cast<int>(static_cast<double>(pos - t1) / static_cast<double>(dt) *
                                                       (y2_line - y1_line));
        } else {
            x1 = columns.X(t1);
        }
        if (t2 > pos + span) {
            x2 = l.plot_right;
            if (gap)
                draw_end = false;
            else if (!step)
                y2 = y1_line + static_cast<int>(static_cast<double>(pos + span - t1) / static_cast<double>(dt) *
                                                (y2_line - y1_line));
        } else {
            x2 = columns.X(t2);
        }
        // 10.
        const Segment segment{valid1, valid2, x1, x2, y1, y2};
        if (have_previous && segment == previous) continue;
        previous = segment;
        have_previous = true;
        // 11. A pixel column's run: only what widens it is drawn.
        if (valid1 && valid2 && x1 == x2) {
            const int lo = std::min(y1, y2), hi = std::max(y1, y2);
            if (run && lo >= run_lo && hi <= run_hi) continue;
            if (run) {
                run_lo = std::min(run_lo, lo);
                run_hi = std::max(run_hi, hi);
            } else {
                run = true;
                run_lo = lo;
                run_hi = hi;
                // A run begun here has no values taken the short way yet.
                hull_lo = INFINITY;
                hull_hi = -INFINITY;
            }
        } else {
            run = false;
            hull_lo = INFINITY;
            hull_hi = -INFINITY;
        }
        // 12.
        draw_start = draw_start && valid1;
        draw_end = draw_end && valid2;
        // 13. Clipped at the plot's top and bottom.
        if (!gap && draw_start && draw_end) {
            auto edge_of = [&](int y) { return y < l.plot_top ? l.plot_top : y > l.plot_bottom ? l.plot_bottom : y; };
            if (!step) {
                const int ox1 = x1, ox2 = x2, oy1 = y1, oy2 = y2;
                const int e1 = edge_of(oy1), e2 = edge_of(oy2);
                // The end slides along the line to the edge.
                auto along = [&](int x, int edge, int y) {
                    return static_cast<int>(x + int64_t{ox2 - ox1} * (edge - y) / (int64_t{oy2} - oy1));
                };
                if (e1 != oy1) {
                    if (oy2 != oy1) x1 = along(ox1, e1, oy1);
                    y1 = e1;
                }
                if (e2 != oy2) {
                    if (oy2 != oy1) x2 = along(ox2, e2, oy2);
                    y2 = e2;
                }
            } else {
                y1 = edge_of(y1);
                const int e2 = edge_of(y2);
                if (e2 != y2) {
                    if (y1 == e2) continue;
                    x2 = x1;
                    y2 = e2;
                }
            }
        }
        // 14.
        const bool start_out = y1 < l.plot_top || y1 > l.plot_bottom;
        const bool end_out = y2 < l.plot_top || y2 > l.plot_bottom;
        if (draw_end && !draw_start && end_out) continue;
        if (draw_start && !draw_end && start_out) continue;
        if (draw_start && draw_end && (x1 > l.plot_right || x2 < l.plot_left)) continue;
        // 15, 16.
        if (!(x2 == end.x && y2 == end.y))
            draw_segment(canvas, merge, style, x1, x2, y1, y2, gap, draw_start, draw_end, threshold);
        end.x = std::max(end.x, x2);
        end.y = draw_end ? y2 : y1;
    }
    return end;
}

}  // namespace

SeriesTraceEnd TraceSeries(const GraphModel &model, const GraphSeries &series, GraphCanvas &canvas,
                           TraceShortcuts shortcuts) {
    SeriesTraceEnd end;
    if (series.descriptor.type[0] == '\0') return end;
    with_raw_decoder(series.descriptor.type, [&](auto decode) {
        end = trace(model, series, canvas, shortcuts, decode);
    });
    return end;
}

TraceFrame CurrentTraceFrame(const GraphModel &m) {
    const GraphLayout &l = m.m_layout;
    TraceFrame f{m.m_scrollPos,  l.span,          l.plot_left, l.plot_width, l.plot_top, l.plot_bottom,
                 l.plot_height, int64_t{m.Options().draw_point} * 60, {}};
    for (const auto &a : m.m_seriesList.axes) f.axes.emplace_back(a->data_min, a->data_max);
    return f;
}

namespace {

// The pass of CollectTracedRecords over one series: what it keeps, as
// ranges of records to read again and the cells kept of each group.
template <class Decode>
class TracedPass {
public:
    struct Piece {
        uint32_t first = 0, count = 0;  // records kept whole
        size_t cells = 0, kept = 0;     // else the group's cells kept
    };

    TracedPass(const GraphModel &m, const GraphSeries &s, Decode decode, TracedRecords *out)
        : decode_(decode), values_(s.descriptor), out_(*out),
          columns_(m.m_scrollPos, m.m_layout.span, m.m_layout.plot_left, m.m_layout.plot_width) {
        const GraphLayout &l = m.m_layout;
        const GraphAxis &a = *s.axis;
        const double range = static_cast<double>(int64_t{a.data_max} - a.data_min);
        rows_ = {static_cast<double>(a.data_min), range, l.plot_height, l.plot_bottom};
        for (int d = GraphSeriesScaleDecimals(s.descriptor); d < a.decimals; d++) factor_ *= 10;
        pos_ = m.m_scrollPos;
        end_ = m.m_scrollPos + l.span;
        top_ = l.plot_top;
        bottom_ = l.plot_bottom;
        gap_ = int64_t{m.Options().draw_point} * 60;
        // A flat axis draws nothing; an empty plot has no columns.
        reduce_ = range >= 1 && l.span > 0 && l.plot_width > 0;
    }

    // Records [index, index + run.size()); false on a time not later than
    // the one before.
    template <class Run>
    bool AddRun(const Run &run, uint32_t index) {
        const uint32_t n = run.size();
        for (uint32_t i = 0; i < n; i++) {
            if (open_) {
                i = Skim(run, i, index);
                if (i == n) break;
            }
            if (!Add(run.time(i), run.value(i), index + i)) return false;
        }
        return true;
    }

    void Finish() {
        Close(false);
        Flush();
        if (lo_ <= hi_) {
            out_.value_lo = lo_;
            out_.value_hi = hi_;
        }
    }

    std::vector<Piece> pieces;
    std::vector<qdm_cell_t> cells;

private:
    struct Kept {
        qdm_cell_t cell;
        uint32_t index;
    };

    // From run[i] on, the plain points that stay in the open group's
    // column: the group's last point, and its extremes where they widen
    // it, in locals (the compiler keeps them in registers). Returns the
    // first point that does not stay.
    template <class Run>
    uint32_t Skim(const Run &run, uint32_t i, uint32_t index) {
        const uint32_t n = run.size();
        const int64_t last_time = std::min(columns_.High(), end_), gap = gap_;
        const QdmValues valid = values_;
        const Rows rows = rows_;
        const double factor = factor_;
        const int top = top_, bottom = bottom_;
        double lo = group_lo_, hi = group_hi_;
        int y_top = y_top_, y_bottom = y_bottom_;
        uint32_t highest = UINT32_MAX, lowest = UINT32_MAX;
        int64_t before = before_, anchor = anchor_;
        uint32_t k = i;
        for (; k < n; k++) {
            const int64_t t = qdm_time(run.time(k));
            const uint32_t raw = run.value(k);
            if (!(t > before && t - before <= gap && t <= last_time && valid.Valid(raw))) break;
            if (t - anchor > gap) {
                // The point before stays, so that no pause opens between
                // the points kept.
                chain_.push_back(k > i ? Kept{{run.time(k - 1), run.value(k - 1)}, index + k - 1} : last_);
                anchor = before;
            }
            const double v = decode_(raw);
            if (!(v >= lo && v <= hi)) {
                // Beyond the values seen (or NaN): its row, which may be
                // the group's highest or lowest.
                const int y = rows.Y(v * factor);
                if (y < top || y > bottom) break;
                if (v < lo) {
                    lo = v;
                    if (y > y_bottom) y_bottom = y, lowest = k;
                } else {
                    hi = v;
                    if (y < y_top) y_top = y, highest = k;
                }
            }
            before = t;
        }
        if (k > i) {
            auto kept = [&](uint32_t j) { return Kept{{run.time(j), run.value(j)}, index + j}; };
            if (!paired_) second_ = kept(i);
            paired_ = true;
            last_ = kept(k - 1);
            if (highest != UINT32_MAX) highest_ = kept(highest);
            if (lowest != UINT32_MAX) lowest_ = kept(lowest);
            group_lo_ = lo;
            group_hi_ = hi;
            lo_ = std::min(lo_, lo);
            hi_ = std::max(hi_, hi);
            y_top_ = y_top;
            y_bottom_ = y_bottom;
            before_ = before;
            anchor_ = anchor;
            out_.latest = std::max(out_.latest, before);
        }
        return k;
    }

    bool Add(uint32_t raw_time, uint32_t raw, uint32_t index) {
        const int64_t t = qdm_time(raw_time);
        if (have_ && t <= before_) return false;
        out_.latest = std::max(out_.latest, t);
        const bool valid = values_.Valid(raw);
        double v = 0;
        if (valid) {
            v = decode_(raw);
            if (v < lo_) lo_ = v;
            if (v > hi_) hi_ = v;
        }
        const bool inside = reduce_ && t >= pos_ && t <= end_;
        bool plain = false;
        int x = 0, y = 0;
        if (inside) {
            x = columns_.X(t);
            if (valid && v == v && have_ && t - before_ <= gap_) {
                y = rows_.Y(v * factor_);
                plain = y >= top_ && y <= bottom_;
            }
        }
        // What may stand beside a group: a plain point of another column
        // or an invalid one (each starts a new run of the trace).
        const bool bounds = inside && (plain ? !open_ || x != column_x_ : !valid);
        if (open_ && (!plain || x != column_x_)) Close(bounds);
        const Kept here{{raw_time, raw}, index};
        if (plain) {
            if (!open_) {
                open_ = true;
                column_x_ = x;
                first_ = second_ = highest_ = lowest_ = here;
                paired_ = false;
                chain_.clear();
                anchor_ = t;
                y_top_ = y_bottom_ = y;
                group_lo_ = group_hi_ = v;
                follows_bound_ = before_bounds_;
            } else {
                if (t - anchor_ > gap_) {
                    chain_.push_back(last_);
                    anchor_ = before_;
                }
                if (!paired_) second_ = here;
                paired_ = true;
                if (y < y_top_) y_top_ = y, highest_ = here;
                if (y > y_bottom_) y_bottom_ = y, lowest_ = here;
                group_lo_ = std::min(group_lo_, v);
                group_hi_ = std::max(group_hi_, v);
            }
            last_ = here;
        } else if (t < pos_) {
            // A trace walks from the point before the point before its
            // window to the first point after it.
            if (!whole_) whole_first_ = index;
            whole_ = true;
            whole_first_ = std::max(whole_first_, index > 0 ? index - 1 : 0);
            whole_end_ = index + 1;
        } else if (t <= end_ || after_++ < 2) {
            Keep(index, index + 1);
        }
        before_bounds_ = inside && (plain || !valid);
        before_ = t;
        have_ = true;
        return true;
    }

    // Records [first, end) kept whole, after those kept so far.
    void Keep(uint32_t first, uint32_t end) {
        if (whole_ && whole_end_ == first) {
            whole_end_ = end;
            return;
        }
        Flush();
        whole_ = true;
        whole_first_ = first;
        whole_end_ = end;
    }

    void Flush() {
        if (whole_) pieces.push_back({whole_first_, whole_end_ - whole_first_, 0, 0});
        whole_ = false;
    }

    // The group ends; next_bounds: the point after it may stand beside it.
    void Close(bool next_bounds) {
        if (!open_) return;
        open_ = false;
        if (!follows_bound_ || !next_bounds) {
            Keep(first_.index, last_.index + 1);
            return;
        }
        Flush();
        chain_.insert(chain_.end(), {first_, second_, highest_, lowest_, last_});
        std::sort(chain_.begin(), chain_.end(), [](const Kept &a, const Kept &b) { return a.index < b.index; });
        Piece piece{0, 0, cells.size(), 0};
        for (size_t k = 0; k < chain_.size(); k++)
            if (k == 0 || chain_[k].index != chain_[k - 1].index) cells.push_back(chain_[k].cell);
        piece.kept = cells.size() - piece.cells;
        pieces.push_back(piece);
    }

    Decode decode_;
    QdmValues values_;
    TracedRecords &out_;
    Columns columns_;
    Rows rows_{};
    double factor_ = 1;
    int64_t pos_ = 0, end_ = 0, gap_ = 0;
    int top_ = 0, bottom_ = 0;
    bool reduce_ = false;
    double lo_ = INFINITY, hi_ = -INFINITY;
    bool have_ = false;
    int64_t before_ = 0;
    // Whether a group may follow the point before.
    bool before_bounds_ = false;
    int after_ = 0;  // points kept after the window
    // Records kept whole, not yet a piece.
    bool whole_ = false;
    uint32_t whole_first_ = 0, whole_end_ = 0;
    // The open group: plain points of one column in a row, the first two
    // (its first line), the first at their highest and lowest rows and the
    // last, the range of
    // their values, and whether the point before them may stand beside them.
    bool open_ = false;
    int column_x_ = 0;
    Kept first_{}, second_{}, highest_{}, lowest_{}, last_{};
    bool paired_ = false;  // second_ is set
    int y_top_ = 0, y_bottom_ = 0;
    double group_lo_ = 0, group_hi_ = 0;
    bool follows_bound_ = false;
    // Points kept besides those five: one at least every pause's length
    // (the trace breaks a line at a longer step), and the time of the last.
    std::vector<Kept> chain_;
    int64_t anchor_ = 0;
};

}  // namespace

bool CollectTracedRecords(CLogData &log, const GraphModel &m, const GraphSeries &s, TracedRecords *out) {
    *out = TracedRecords{};
    const qdm_descriptor_t &d = s.descriptor;
    // Only a measured line's runs are columns: a threshold's dashes and a
    // step series' corners need every point.
    if (s.kind != QDM_RECORDS || s.axis == nullptr || s.style == 1 || s.axis_mode == 5 || s.axis_mode == 6 ||
        !GraphSeriesHasValues(d))
        return false;
    qdb_entry_t *entry = log.FindEntry(QDM_RECORDS, s.name.c_str());
    if (entry == nullptr) return false;
    bool rising = true;
    with_raw_decoder(d.type, [&](auto decode) {
        TracedPass<decltype(decode)> pass(m, s, decode, out);
        uint32_t index = 0;
        const int rc = qdm_scan_runs(&log, entry, 0, entry->count, [&](const auto &run) {
            if (!pass.AddRun(run, index)) {
                rising = false;
                return 1;
            }
            index += run.size();
            return 0;
        });
        if (!rising) return;
        log.Check(rc);
        pass.Finish();
        size_t total = 0;
        for (const auto &p : pass.pieces) total += p.count + p.kept;
        out->cells.resize(total);
        qdm_cell_t *at = out->cells.data();
        for (const auto &p : pass.pieces) {
            if (p.count > 0) log.Check(qdm_record_read_cells(&log, entry, p.first, p.count, at));
            std::copy_n(pass.cells.data() + p.cells, p.kept, at + p.count);
            at += p.count + p.kept;
        }
    });
    if (!rising) *out = TracedRecords{};
    return rising;
}
