/*
 * Turns log data and options into what a painter needs: value ranges, statistics, rectangles,
 * ticks and texts. Loading the points comes first, then axis ranges and statistics, since label
 * widths and the legend depend on them. CalcLayout places everything in m_layout, and
 * UpdateScrollBar then fits the scroll position to the new time window. BeginDraw repeats the
 * layout for the actual target and decides between plot and message; the tick and crosshair
 * methods read m_layout and m_scrollPos and so need it done before. EndDraw must close the
 * drawing, because window layouts are held off until then.
 */
#include "qvxcwin/logdata/GraphModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "common/sys.h"
#include "common/time_calendar.h"
#include "qvxcwin/logdata/GraphTrace.h"
#include "qvxcwin/logdata/LogDataStatistics.h"
#include "qvxcwin/logdata/qdm_decode.h"

namespace {

// Seconds, from 1 second to 500 days. They must stay in ascending order, as TimeTickStep takes the
// first one that is large enough.
const int64_t kTimeSteps[] = {1,     2,     3,     4,     5,      10,     20,     30,      60,      120,     180,
                              240,   300,   600,   1200,  1800,   3600,   7200,   14400,   21600,   28800,   43200,
                              86400, 172800, 259200, 345600, 432000, 864000, 1728000, 4320000, 8640000, 43200000};

int clamp32(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max()));
}

// v raised to the next multiple of step (v itself when it is one).
int64_t round_up(int64_t v, int64_t step) {
    if (step <= 0) return v;
    int64_t r = v % step;
    if (r == 0) return v;
    // The remainder has the sign of v: 7 with step 5 goes to 7 - 2 + 5 = 10, while -7 goes to -7 +
    // 2 = -5.
    return r > 0 ? v - r + step : v - r;
}

std::string trim(const std::string &s) {
    const char *blank = " \t\r\n";
    size_t a = s.find_first_not_of(blank);
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(blank);
    return s.substr(a, b - a + 1);
}

}  // namespace

// Maps the cases that replace the plot with a message to a text number; Plot has no message and
// gives 0.
unsigned GraphMessageText(GraphDrawCase c) {
    switch (c) {
    case GraphDrawCase::TooSmall:
        return 5114;
    case GraphDrawCase::Waiting:
        return 464;
    case GraphDrawCase::TooFewData:
        return 1292;
    case GraphDrawCase::ZeroSpan:
        return 1146;
    default:
        return 0;
    }
}

// Rounds to nearest, halves away from zero: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives -4. The product
// a * b has to fit 64 bits. A divisor of 0 gives -1.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return -1;
    // Moving the sign to a leaves the rounding below to depend on the product's sign alone.
    if (c < 0) {
        a = -a;
        c = -c;
    }
    int64_t p = a * b;
    return p >= 0 ? (p + c / 2) / c : (p - c / 2) / c;
}

// Finds the first step of the form 1, 2 or 5 times a power of ten above 1.5 times the range per
// row. A range of 1000 over 20 rows gives 1500 / 20 = 75 and so a step of 100. Fewer than two rows
// give 0, which ValueTicks takes as a single tick.
int ValueTickStep(int data_min, int data_max, int rows) {
    if (rows < 2) return 0;
    int64_t s0 = ((int64_t{data_max} - data_min) / 2 * 3) / rows;
    int64_t power = 1;
    for (int k = 0; k <= 8; k++, power *= 10) {
        for (int t : {1, 2, 5}) {
            if (t * power > s0) return static_cast<int>(t * power);
        }
    }
    // Even 500 000 000 was too small, so the step is the whole range, cut to 32 bits.
    return clamp32(int64_t{data_max} - data_min);
}

// A day over 10 slots is 8640 seconds per slot, so the step becomes 14400, four hours. A span too
// long for the table is its own step, and fewer than two slots give 0.
int64_t TimeTickStep(int64_t span, int slots) {
    if (slots < 2) return 0;
    for (int64_t step : kTimeSteps) {
        if (step > span / slots) return step;
    }
    return span;
}

// Puts the date and the local time on two lines. A time that cannot be converted gives an empty
// text.
std::string GraphTimeText(int64_t t, bool seconds) {
    struct tm f;
    if (time_localtime(&f, &t) != 0) return {};
    char text[48];
    if (seconds) {
        std::snprintf(text, sizeof text, "%04u.%02u.%02u\n%02u:%02u:%02u", f.tm_year + 1900u, f.tm_mon + 1u,
                      unsigned(f.tm_mday), unsigned(f.tm_hour), unsigned(f.tm_min), unsigned(f.tm_sec));
    } else {
        std::snprintf(text, sizeof text, "%04u.%02u.%02u\n%02u:%02u", f.tm_year + 1900u, f.tm_mon + 1u,
                      unsigned(f.tm_mday), unsigned(f.tm_hour), unsigned(f.tm_min));
    }
    return text;
}

GraphModel::GraphModel() {
    // Installs the default source, so m_options can be called before a real one is set.
    SetOptionsSource(nullptr);
}

void GraphModel::SetOptionsSource(std::function<GraphOptions()> source) {
    // An empty function would throw when called, so default options stand in for it.
    m_options = source ? std::move(source) : [] { return GraphOptions{}; };
    const GraphOptions o = m_options();
    // These are copies taken once. Later changes at the source reach the colour getters only while
    // m_useOptionColours is set, and the two legend switches only through another call here.
    m_fgColour = o.fg_colour;
    m_bkColour = o.bk_colour;
    m_showLegend = o.legend != 0;
    m_showMinMax = o.min_max != 0;
}

uint32_t GraphModel::GetForegroundColour() const { return m_useOptionColours ? Options().fg_colour : m_fgColour; }

uint32_t GraphModel::GetBackgroundColour() const { return m_useOptionColours ? Options().bk_colour : m_bkColour; }

// Data comes before layout because the range ends decide the width of the axis columns. The scroll
// bar is updated here as well since RecalcLayout returns early without a window or during a
// drawing.
void GraphModel::Refresh() {
    ReloadData();
    RecalcLayout();
    UpdateScrollBar();
    Invalidate();
}

void GraphModel::Invalidate() {
    // Marks the picture as outdated until BeginDraw clears the flag; crosshair moves request a
    // repaint without setting it.
    m_dirty = true;
    if (m_host != nullptr) m_host->Repaint();
}

void GraphModel::EnsureMinimumSpan() {
    for (auto &a : m_seriesList.axes) {
        int64_t limit = int64_t{a->range_max} - a->range_min;
        // A range under 1 percent of the axis limits is widened by half a percent of them on both
        // sides. With limits 0..10000, 500..510 becomes 450..560.
        if (int64_t{a->data_max} - a->data_min < limit / 100) {
            int64_t w = limit / 200;
            a->data_min = clamp32(std::max<int64_t>(a->range_min, a->data_min - w));
            a->data_max = clamp32(std::min<int64_t>(a->range_max, a->data_max + w));
        }
    }
    Invalidate();
}

void GraphModel::SetWaitingForData(bool on) {
    if (on == m_waitingForData) return;
    m_waitingForData = on;
    Invalidate();
}

void GraphModel::ReloadData() {
    // The two compute methods below rely on the caller holding m_lock and take just the series'
    // own locks. The mutex is not recursive, so they must not call back into ReloadData.
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_logData != nullptr) m_seriesList.LoadPoints(*m_logData, m_timeFrom);
    ComputeAxisRanges();
    ComputeSeriesStatistics();
}

// Loads for one picture the records its tracing needs. That choice depends on the layout, and the
// layout on the value ranges of what was loaded, so it repeats until the trace frame no longer
// changes. False means no log, a failed read or a frame that did not settle.
bool GraphModel::LoadForPicture(GraphTextMeasure &measure, const GraphRect &page) {
    if (m_logData == nullptr) return false;
    std::lock_guard<std::mutex> hold(m_lock);
    // The statistics' least and greatest value over the same range are
    // the values' range when the range holds all the records.
    for (auto &s : m_seriesList.series) {
        // Low above high marks a series without known values; ComputeAxisRanges skips it.
        s->value_lo = 0;
        s->value_hi = -1;
        if (s->kind != QDM_RECORDS || !GraphSeriesHasValues(s->descriptor)) continue;
        for (const CountedSeriesStatistics &c : m_countedStatistics) {
            if (c.name != s->name || c.from != m_timeFrom || c.to != m_timeTo || !c.counted) continue;
            // The figures are raw values, so they are decoded by the series' type before they
            // serve as a first guess of the range.
            with_raw_decoder(s->descriptor.type, [&](auto decode) {
                s->value_lo = decode(c.figures.minimum);
                s->value_hi = decode(c.figures.maximum);
            });
        }
    }
    TraceFrame loaded;
    for (int round = 0; round < 3; round++) {
        ComputeAxisRanges();
        ComputeSeriesStatistics();
        EnsureMinimumSpan();
        BuildTitle();
        CalcLayout(measure, page);
        UpdateScrollBar();
        const TraceFrame frame = CurrentTraceFrame(*this);
        // A match means the loaded records belong to exactly this layout. Round 0 has loaded
        // nothing yet and cannot match.
        if (round > 0 && frame == loaded) return true;
        // The guess was wrong: the ranges are known now, a second pass
        // loads for the final layout.
        if (round == 2) return false;
        loaded = frame;
        for (auto &s : m_seriesList.series) {
            if (s->kind != QDM_RECORDS) continue;
            TracedRecords records;
            if (!CollectTracedRecords(*m_logData, *this, *s, &records)) return false;
            // Hands over the value range found during collection along with the cells, for the
            // next round's axis ranges.
            m_seriesList.LoadPoints(*m_logData, m_timeFrom, *s, records.cells, records.value_lo, records.value_hi,
                                    records.latest);
        }
    }
    return false;
}

// Works in two passes: the first gathers the extremes of the series on each axis, the second turns
// them into a range with margin inside the axis limits. Axes with auto_range off keep what the
// user set.
void GraphModel::ComputeAxisRanges() {
    struct Seen {
        // The extremes start crossed, so an axis that receives no values can still be recognised
        // in the second pass.
        int64_t min = std::numeric_limits<int32_t>::max();
        int64_t max = std::numeric_limits<int32_t>::min();
    };
    std::vector<Seen> seen(m_seriesList.axes.size());
    auto index_of = [&](const GraphAxis *axis) {
        for (size_t i = 0; i < m_seriesList.axes.size(); i++)
            if (m_seriesList.axes[i].get() == axis) return i;
        return m_seriesList.axes.size();
    };
    for (auto &s : m_seriesList.series) {
        GraphAxis *axis = s->axis;
        if (s->kind != QDM_RECORDS || axis == nullptr || !axis->auto_range || s->descriptor.type[0] == '\0') continue;
        size_t ai = index_of(axis);
        if (ai >= seen.size()) continue;
        const int series_decimals = GraphSeriesScaleDecimals(s->descriptor);
        int64_t factor = 1;
        // Brings the series' values to the axis's decimals: a value of 215 at one decimal counts
        // as 2150 on an axis with two.
        for (int d = series_decimals; d < axis->decimals; d++) factor *= 10;
        Seen &r = seen[ai];
        std::lock_guard<std::mutex> hold(s->lock);
        // The points' least and greatest valid values (a float's own, else
        // the scaled integer), counted in the axis's decimals; the range is
        // cut to 32 bits below. Rounding keeps their order, so the ends of
        // the rounded values are the rounded ends.
        if (s->value_lo > s->value_hi) continue;
        auto counted = [&](double f) -> int64_t {
            // The clamp comes first because llround has no defined result for values outside 64
            // bits.
            return std::llround(std::clamp(f * static_cast<double>(factor), -1e15, 1e15));
        };
        r.min = std::min(r.min, counted(s->value_lo));
        const int64_t top = counted(s->value_hi);
        // One unit is added above the highest value, so even a constant series gets a range of
        // some width.
        if (top > r.max) r.max = top + 1;
    }
    const int margin = Options().auto_range_margin;
    for (size_t i = 0; i < m_seriesList.axes.size(); i++) {
        GraphAxis &a = *m_seriesList.axes[i];
        if (!a.auto_range) continue;
        int64_t lo = std::clamp<int64_t>(seen[i].min, INT32_MIN, INT32_MAX);
        int64_t hi = std::clamp<int64_t>(seen[i].max, INT32_MIN, INT32_MAX);
        if (lo == INT32_MAX && hi == INT32_MIN) {
            // No valid point: the limits, from 0 when they straddle it, and
            // at most 100 display units on top.
            lo = a.range_min;
            hi = a.range_max;
            if (a.range_min < 0 && a.range_max > 0) lo = 0;
            // With one decimal and limits of -400..8500, this gives 0..1000, shown as 0 to 100.
            const double hundred = 100.0 * std::pow(10.0, a.decimals);
            if (static_cast<double>(a.range_max) > hundred) hi = static_cast<int64_t>(hundred);
        }
        if (lo == INT32_MIN && hi == INT32_MAX) {
            lo = 0;
            hi = 1;
        }
        int64_t m;
        if (hi == lo) {
            m = MulDiv((int64_t{a.range_max} - a.range_min) / 20, margin, 100);
        } else {
            // Values 200..300 arrive as 200..301; a margin of 10 percent is 10 units and gives
            // 190..311. If the margin rounds to 0, as for 200..201, the full width serves as
            // margin instead.
            m = MulDiv(hi - lo, margin, 100);
            if (m == 0) m = hi - lo;
        }
        // Axis mode 3 starts the range at 0 whatever the data, still subject to the limits below.
        lo = a.axis_mode == 3 ? 0 : lo - m;
        hi += m;
        lo = std::max<int64_t>(lo, a.range_min);
        hi = std::min<int64_t>(hi, a.range_max);
        // Nothing is left when the values lie wholly beyond the limits, so the full limits are
        // shown.
        if (hi <= lo) {
            lo = a.range_min;
            hi = a.range_max;
        }
        a.data_min = clamp32(lo);
        a.data_max = clamp32(hi);
    }
}

void GraphModel::ComputeSeriesFlags(GraphSeries &s, const qdm_descriptor_t &d) {
    const bool alarm = s.name.find("alarm") != std::string::npos || s.name.find("Alarm") != std::string::npos;
    // The literal is split because C is a hex digit: written as one, the escape would swallow it.
    const bool celsius = std::strcmp(d.unit, "C") == 0 || std::strcmp(d.unit, "\xb0" "C") == 0;
    // rfind with position 0 tests for a prefix, so names that begin with DP are excluded.
    s.mkt_enabled = d.quantity == 6 && celsius && s.name.rfind("DP", 0) != 0 && !alarm ? 1 : 0;
    s.stats_enabled = alarm ? 0 : 1;
}

// Fills in the figures for the legend from the cheapest source that fits: those kept from last
// time, those handed in as counted, the loaded points, or the log itself. It needs m_lock held by
// the caller.
void GraphModel::ComputeSeriesStatistics() {
    if (m_logData == nullptr) return;
    const GraphOptions options = Options();
    for (auto &s : m_seriesList.series) {
        if (s->axis == nullptr) continue;
        qdb_entry_t *entry = m_logData->FindEntry(QDM_RECORDS, s->name.c_str());
        if (entry == nullptr) continue;
        qdm_descriptor_t d;
        if (qdm_descriptor_parse(&d, entry->text) != 0) continue;
        // Sets both flags afresh, so a series switched off earlier for lack of countable data is
        // tried again.
        ComputeSeriesFlags(*s, d);
        std::lock_guard<std::mutex> hold(s->lock);
        if (!s->stats_enabled && !s->mkt_enabled) continue;
        // Computed once per series, range and data; a redraw of the same
        // keeps them.
        GraphSeries::StatsKey key{m_logData,      entry, entry->count, m_timeFrom, m_timeTo, s->mkt_enabled != 0,
                                  options.data.mkt_activation_energy, options.data.mkt_gas_constant};
        // A log rewritten in place (a device's mirror) shows in its ends.
        if (entry->count > 0 &&
            (qdm_record_read_cells(m_logData, entry, 0, 1, &key.first) != 0 ||
             qdm_record_read_cells(m_logData, entry, entry->count - 1, 1, &key.last) != 0))
            s->stats_kept = false;
        bool counted = s->stats_counted;
        // The key also holds the first and last cell, so new ends trigger a recount even when the
        // number of records is unchanged. If either end cannot be read, the kept figures are not
        // used.
        if (!s->stats_kept || !(s->stats_key == key)) {
            SeriesStatistics st{s->stat_avg, s->stat_min, s->stat_max, s->stat_mkt};
            const CountedSeriesStatistics *given = nullptr;
            for (const CountedSeriesStatistics &c : m_countedStatistics) {
                // Figures that include mkt also serve a request without it, but not the reverse.
                // Range and both constants must match exactly.
                if (c.name == s->name && c.from == m_timeFrom && c.to == m_timeTo && (c.with_mkt || !key.with_mkt) &&
                    c.energy == key.energy && c.gas == key.gas)
                    given = &c;
            }
            // The points loaded from the entry are its records: no second
            // read of the log.
            if (given != nullptr) {
                counted = given->counted;
                if (counted) st = given->figures;
            } else if (s->loaded && s->points.size() == entry->count) {
                const GraphPoints &points = s->points;
                auto chunks = [&points](const std::function<void(const qdm_cell_t *, uint32_t)> &fn) {
                    // One page at a time is decoded into a stack buffer, so the points are not
                    // expanded in memory as a whole.
                    qdm_cell_t cells[GraphPoints::kPage];
                    for (size_t k = 0; k < points.Pages(); k++) fn(cells, points.DecodePage(k, cells));
                };
                // The leading :: reaches the free function, which the member of the same name
                // would otherwise hide.
                counted = ::ComputeSeriesStatistics(chunks, d, m_timeFrom, m_timeTo, &st, s->mkt_enabled != 0,
                                                    options.data);
            } else {
                counted = ::ComputeSeriesStatistics(*m_logData, entry, d, m_timeFrom, m_timeTo, &st,
                                                    s->mkt_enabled != 0, options.data);
            }
            s->stat_avg = st.mean;
            s->stat_min = st.minimum;
            s->stat_max = st.maximum;
            s->stat_mkt = st.mkt;
            s->stats_key = key;
            s->stats_kept = true;
            s->stats_counted = counted;
        }
        // A series without counted figures loses them in the legend too, since LayoutLegend tests
        // this flag.
        s->stats_enabled = counted ? 1 : 0;
        if (!counted) s->mkt_enabled = 0;
    }
}

// Places the entries from left to right and starts a new line when one does not fit. It reads the
// character size and the legend's left, top and right from m_layout, so CalcLayout must have set
// those; the bottom is not needed and follows from the returned height.
std::vector<LegendEntry> GraphModel::LayoutLegend(GraphTextMeasure &measure, int *height) const {
    const GraphLayout &l = m_layout;
    const GraphOptions options = Options();
    std::vector<LegendEntry> entries;
    int x = l.legend.left;
    int y = l.legend.top;
    unsigned n = 0;
    for (size_t i = 0; i < m_seriesList.series.size(); i++) {
        const GraphSeries &s = *m_seriesList.series[i];
        // A skipped series takes no number, so the numbering has no gaps while e.series still
        // holds the real index.
        if (s.style == 1) continue;
        LegendEntry e;
        e.series = i;
        e.number = ++n;
        e.number_text = std::to_string(n) + ":";
        e.text = s.name;
        if (m_showMinMax && s.stats_enabled) {
            SeriesStatistics st{s.stat_avg, s.stat_min, s.stat_max, s.stat_mkt};
            std::string stats = FormatSeriesStatistics(s.descriptor.type, s.axis != nullptr ? s.axis->unit.c_str() : "",
                                                       st, s.mkt_enabled != 0, options.data);
            if (!stats.empty()) e.text = s.name + " (" + stats + ")";
        }
        const int number_width = measure.Line(e.number_text).width;
        const int text_width = measure.Line(e.text).width;
        // With a character width of 8, a number of 16 and a text of 100 pixels, w is 100 + 16 + 24
        // = 140, and the next entry starts 164 pixels further on.
        const int w = text_width + number_width + 3 * l.cw;
        if (x + w > l.legend.right) {
            x = l.legend.left;
            y += l.ch;
        }
        e.number_rect = {x, y, x + number_width, y + l.ch};
        e.box = {e.number_rect.right, y + l.ch / 5, e.number_rect.right + 3 * l.cw, y + l.ch - l.ch / 5};
        const int text_left = x + number_width + 3 * l.cw + l.cw / 2;
        e.text_rect = {text_left, y, text_left + text_width, y + l.ch};
        entries.push_back(std::move(e));
        x += w + 3 * l.cw;
    }
    // Without entries this is still the height of one line.
    if (height != nullptr) *height = y + l.ch - l.legend.top;
    return entries;
}

// Works from the outside in: text sizes, title, axis columns, legend, then the plot in the
// remaining space, and last the tick steps and visible time span. The later parts use the earlier
// ones, so the order matters. The scroll position is not adjusted here, which is why callers run
// UpdateScrollBar next.
void GraphModel::CalcLayout(GraphTextMeasure &measure, const GraphRect &page) {
    GraphLayout &l = m_layout;
    const GraphOptions options = Options();
    l.page = page;
    GraphExtent eight = measure.Line("8");
    GraphExtent date = measure.Line(" 8888.88.88 ");
    l.cw = eight.width;
    l.ch = eight.height;
    l.lw = date.width;
    l.lh = date.height;
    int block_end = page.top;
    if (m_showInfo) {
        GraphExtent t = measure.Block(m_title);
        l.title = {page.left + l.cw, page.top + l.ch / 2, page.left + t.width + l.cw, page.top + t.height + l.ch / 2};
        l.underline_y = page.top + t.height + l.ch;
        block_end = l.underline_y;
    } else {
        l.title = {};
        l.underline_y = page.top;
    }
    int x = page.left + l.cw;
    int last_line_x = -1;
    for (auto &a : m_seriesList.axes) {
        // The column fits the caption, the mask and both range ends, so a changed range can shift
        // the plot's left edge.
        int w = std::max({measure.Line(a->caption).width, measure.Line(a->mask).width,
                          measure.Line(FormatFixedDecimals(a->data_min, a->decimals, options.data.decimal_separator)).width,
                          measure.Line(FormatFixedDecimals(a->data_max, a->decimals, options.data.decimal_separator)).width});
        a->text_width = w;
        a->text_left = x;
        a->text_right = x + w;
        a->tick_x = a->text_right + l.cw / 2;
        a->line_x = a->tick_x + l.cw / 2;
        x = a->line_x + l.cw / 2;
        last_line_x = a->line_x;
    }
    // The plot starts at the rightmost axis line, but leaves at least half a date label plus one
    // character at the page edge for a label centred there.
    l.plot_left = std::max(last_line_x, page.left + l.cw + l.lw / 2);
    l.legend = {page.left + l.cw, block_end + l.cw / 2, page.right - l.cw, block_end + l.cw / 2};
    if (m_showLegend) {
        int height = 0;
        LayoutLegend(measure, &height);
        l.legend.bottom = l.legend.top + height;
    }
    l.plot_right = page.right - (7 * l.cw) / 2 - l.cw;
    l.plot_top = l.legend.bottom + (3 * l.ch) / 2;
    // Leaves about two and a half text lines below the plot, where the two-line time labels have
    // room.
    l.plot_bottom = page.bottom - 2 * l.ch - l.ch / 2 + 1;
    l.plot_height = std::max(0, l.plot_bottom - l.plot_top);
    l.plot_width = std::max(0, l.plot_right - l.plot_left);
    // Counts the text lines that fit, plus one. The tick steps and the too-small test in BeginDraw
    // depend on it, so it precedes the tick_step loop.
    l.value_rows = l.ch > 0 ? l.plot_height / l.ch + 1 : 0;
    l.time_slots = l.lw > 0 ? l.plot_width / l.lw + 1 : 0;
    for (auto &a : m_seriesList.axes) a->tick_step = ValueTickStep(a->data_min, a->data_max, l.value_rows);
    l.view_from = m_timeFrom;
    l.view_to = m_timeTo;
    l.time_step = m_fixedStep;
    if (m_fixedStep == 0) {
        l.span = m_windowSpan != 0 ? m_windowSpan : l.view_to - l.view_from;
        l.time_step = TimeTickStep(l.span, l.time_slots);
    } else {
        // Gives one tick step the width of a date label: 600 seconds per step, 800 pixels and
        // labels of 80 show 6000 seconds. The span is capped at the whole range.
        l.span = std::min(MulDiv(m_fixedStep, l.plot_width, l.lw), l.view_to - l.view_from);
    }
    // A window longer than the range keeps its end at m_timeTo and reaches back before m_timeFrom.
    if (l.view_to < l.view_from + l.span) l.view_from = l.view_to - l.span;
}

void GraphModel::UpdateScrollBar() {
    const GraphLayout &l = m_layout;
    m_scrollMin = l.view_from;
    // The largest position is the one where the window ends at view_to; a window as long as the
    // view leaves no room to scroll.
    m_scrollMax = std::max(l.view_from, l.view_to - l.span);
    if (m_scrollPos < m_scrollMin) m_scrollPos = m_scrollMin;
    if (m_scrollPos + l.span > l.view_to) m_scrollPos = m_scrollMax;
    GraphScrollInfo info;
    // The host counts from 0 while the model uses times, hence the subtraction of view_from. If
    // nothing can be scrolled, info keeps its defaults.
    if (l.span != 0 && m_scrollMax != m_scrollMin) info = {0, l.view_to - l.view_from, l.span, m_scrollPos - l.view_from};
    if (m_host == nullptr || m_host->ScrollInfo() == info) return;
    // Keeps OnHScroll from answering the host while its bar is being set.
    m_scrollEnabled = false;
    m_host->SetScrollInfo(info);
    m_scrollEnabled = true;
}

void GraphModel::RecalcLayout() {
    if (m_drawing || m_host == nullptr || !m_host->HasWindow()) return;
    CalcLayout(m_host->ScreenMeasure(), m_host->ClientRect());
    UpdateScrollBar();
    // Derived from the fields themselves: 2 for a fixed tick step, 1 for a fixed window, 0 for the
    // whole range. Zoom relies on the 2 to know when to leave the fixed step.
    m_zoomState = m_fixedStep != 0 ? 2 : m_windowSpan != 0 ? 1 : 0;
    BuildTitle();
    if (m_scrollPos < m_layout.view_from || m_layout.view_to < m_scrollPos + m_layout.span) OnHScroll(kScrollBottom);
}

void GraphModel::BuildTitle() {
    const GraphOptions options = Options();
    std::string title;
    if (m_logData != nullptr) {
        std::vector<std::string> names;
        for (const auto &s : m_seriesList.series) names.push_back(s->name);
        title = m_logData->SourceTitle(names) + "\n";
    }
    title += FillText(options.data.Text(1057), {options.data.DateTime(m_timeFrom), options.data.DateTime(m_timeTo)});
    // Trimming removes the stray line break when the source title or the date text is empty.
    m_title = trim(title);
}

// Prepares one drawing for a screen or printer page and returns what to paint. The layout is
// computed for this target, so the ticks and rectangles read afterwards match its text sizes.
GraphDrawCase GraphModel::BeginDraw(GraphTextMeasure &measure, const GraphRect &page, bool printing, int printer_ppi) {
    const GraphOptions options = Options();
    m_pensChanged = false;
    if (!m_fixedLineWidth && m_lineWidthMult != options.line_width) {
        m_lineWidthMult = options.line_width;
        m_pensChanged = true;
    }
    m_drawing = true;
    // Cleared at the start, so that an Invalidate during the drawing still leads to another one.
    m_dirty = false;
    // A printer at 600 dots per inch gives 4.59, cut to a pen of 4; low resolutions stay at 1.
    m_penWidth = printing ? std::max(1, static_cast<int>(printer_ppi / 130.7705)) : 1;
    m_messageShown = false;
    if (printing != m_lastDcPrinting) {
        m_lastDcPrinting = printing;
        m_pensChanged = true;
    }
    // The title's dates follow options that may have changed since the
    // last layout.
    BuildTitle();
    CalcLayout(measure, page);
    UpdateScrollBar();
    GraphDrawCase c = GraphDrawCase::Plot;
    // The first matching case wins. Lack of space comes first, and waiting counts only as long as
    // there are no series at all.
    if (m_layout.time_slots < 2 || m_layout.value_rows < 2)
        c = GraphDrawCase::TooSmall;
    else if (m_waitingForData && m_seriesList.series.empty())
        c = GraphDrawCase::Waiting;
    else if (m_timeTo <= m_timeFrom)
        c = GraphDrawCase::TooFewData;
    else if (m_layout.span == 0)
        c = GraphDrawCase::ZeroSpan;
    if (c == GraphDrawCase::Plot) {
        // A plot can be shown, so the waiting state ends; if it was set, this requests one more
        // paint.
        SetWaitingForData(false);
    } else {
        m_messageShown = true;
    }
    return c;
}

// Needed after the message cases too: while m_drawing is set, OnSize and RecalcLayout return
// without doing anything.
void GraphModel::EndDraw() { m_drawing = false; }

// Flags the first axis when none is chosen yet, so later calls and SelectGridAxis agree on it.
// Null means there are no axes.
GraphAxis *GraphModel::GridAxis() {
    GraphAxis *first = nullptr;
    for (auto &a : m_seriesList.axes) {
        if (a->grid_axis) return a.get();
        if (first == nullptr) first = a.get();
    }
    if (first != nullptr) first->grid_axis = 1;
    return first;
}

std::vector<ValueTick> GraphModel::ValueTicks(const GraphAxis &a) const {
    const GraphLayout &l = m_layout;
    const char separator = Options().data.decimal_separator;
    std::vector<ValueTick> ticks;
    // Starts at the first multiple of the step inside the range, or at the middle value when there
    // is no room for two rows.
    int64_t v = l.value_rows < 2 ? MulDiv(int64_t{a.data_max} + a.data_min, 1, 2) : round_up(a.data_min, a.tick_step);
    const int64_t range = int64_t{a.data_max} - a.data_min;
    if (range <= 0) return ticks;
    // The bound ends the loop even if the step is tiny compared with the range.
    for (int i = 0; i < 201; i++) {
        // For a range of 130..1130 on 500 pixels, the tick at 200 lies 70 * 500 / 1000 = 35 pixels
        // above the bottom.
        int y = l.plot_bottom - static_cast<int>(static_cast<double>(v - a.data_min) * l.plot_height / range);
        if (y < l.plot_top) break;
        ticks.push_back({y, FormatFixedDecimals(clamp32(v), a.decimals, separator)});
        if (a.tick_step == 0) break;
        v += a.tick_step;
    }
    return ticks;
}

// Returns a start point from which the first time tick is a whole multiple of 8 pixels away: a
// tick 30 pixels in gives an offset of 6. A pattern with that period thus moves with the time axis
// when scrolling.
int GraphModel::GridStartX() const {
    const GraphLayout &l = m_layout;
    if (l.span == 0) return l.plot_left;
    int64_t t0 = round_up(m_scrollPos, l.time_step);
    int64_t g = MulDiv(l.plot_width, t0 - m_scrollPos, l.span);
    return l.plot_left + static_cast<int>(g % 8);
}

std::vector<TimeTick> GraphModel::TimeTicks() const {
    const GraphLayout &l = m_layout;
    std::vector<TimeTick> ticks;
    const int64_t step = l.time_step;
    if (step <= 0 || l.span <= 0) return ticks;
    // Rounds as if the time were local, then takes off the UTC offset, so daily ticks fall on
    // local midnight. That can land before the window, and the loop below moves it back in.
    int64_t t = round_up(m_scrollPos, step);
    int64_t o = time_utc_offset_at(t);
    t -= o;
    while (t < m_scrollPos) t += step;
    // Ticks fall on whole local steps. Where the offset changes, a step can
    // land before the last tick: such ticks are left out, so no time is
    // written twice.
    int64_t last = INT64_MIN;
    // Bounds the loop, with room for ticks that are left out.
    for (int guard = 0; guard < 4 * l.time_slots + 64; guard++) {
        int64_t x = l.plot_left + MulDiv(l.plot_width, t - m_scrollPos, l.span);
        if (x > l.plot_right) break;
        if (t > last) {
            ticks.push_back({static_cast<int>(x), t, GraphTimeText(t, step < 60)});
            last = t;
        }
        // Adding the old offset returns to local time, and the new one is taken off after the
        // step. When the offset grows from 3600 to 7200, two daily ticks are 82800 seconds apart
        // and both stay on midnight.
        t = t + step + o;
        if (t < 0) break;
        o = time_utc_offset_at(t);
        t -= o;
    }
    return ticks;
}

// Reverses the mapping of ValueTicks: a quarter of the way down a range of 0..1000 with one
// decimal reads 75.0. Positions outside the plot or an empty range give no text.
std::string GraphModel::CrosshairValueText(const GraphAxis &a, int y) const {
    const GraphLayout &l = m_layout;
    if (a.data_max <= a.data_min || y < l.plot_top || y > l.plot_bottom || l.plot_bottom == l.plot_top) return {};
    double v = (a.data_max - static_cast<double>(y - l.plot_top) / (l.plot_bottom - l.plot_top) *
                                 (static_cast<double>(a.data_max) - a.data_min)) /
               std::pow(10.0, a.decimals);
    char text[64];
    // is_float adds to the digits, so a float axis shows finer values than its decimals.
    std::snprintf(text, sizeof text, "%.*f", a.decimals + a.is_float, v);
    std::string s = text;
    // snprintf may follow a locale GTK switched: either mark is ours to replace.
    size_t dot = s.find_first_of(".,");
    if (dot != std::string::npos) s[dot] = Options().data.decimal_separator;
    return s;
}

// Reads the time under x by its share of the plot width. Points outside the visible window, and
// times before 0, give an empty text.
std::string GraphModel::CrosshairTimeText(int x) const {
    const GraphLayout &l = m_layout;
    if (l.plot_right == l.plot_left) return {};
    int64_t t = m_scrollPos + static_cast<int64_t>(static_cast<double>(x - l.plot_left) / (l.plot_right - l.plot_left) *
                                                    static_cast<double>(l.span));
    if (t < m_scrollPos || t > m_scrollPos + l.span || t < 0) return {};
    struct tm f;
    if (time_localtime(&f, &t) != 0) return {};
    char text[96];
    // Seconds appear under the same condition as in the tick labels, a step below one minute.
    if (l.time_step < 60) {
        std::snprintf(text, sizeof text, "   %04u.%02u.%02u   \n   %02u:%02u:%02u   ", f.tm_year + 1900u,
                      f.tm_mon + 1u, unsigned(f.tm_mday), unsigned(f.tm_hour), unsigned(f.tm_min), unsigned(f.tm_sec));
    } else {
        std::snprintf(text, sizeof text, "   %04u.%02u.%02u   \n   %02u:%02u   ", f.tm_year + 1900u, f.tm_mon + 1u,
                      unsigned(f.tm_mday), unsigned(f.tm_hour), unsigned(f.tm_min));
    }
    return text;
}
