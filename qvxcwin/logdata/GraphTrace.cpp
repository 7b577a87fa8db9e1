#include "qvxcwin/logdata/GraphTrace.h"

#include <algorithm>
#include <cmath>

#include "qvxcwin/logdata/qdm_decode.h"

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
    // Far outside the plot (and NaN) ends at a bound, so that no cast overflows.
    auto y_of = [&](double v) {
        double h = (v - data_min) * l.plot_height / S;
        if (!(h > -1e9)) h = -1e9;
        if (h > 1e9) h = 1e9;
        return l.plot_bottom - static_cast<int>(h);
    };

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
