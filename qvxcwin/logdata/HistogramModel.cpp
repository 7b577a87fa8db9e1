/*
 * Turns a record series into seconds spent per value bin, or takes a stored histogram as it is,
 * and lays the result out as texts, lines and bars. Load resets the model, checks the request,
 * fills m_histogram and then asks for the statistics; a request it cannot serve leaves a message
 * in m_refusal instead. Draw is const and works from what Load left plus the public switches, so a
 * switch can change between two Draws without a new Load. Bin bounds and values are fixed-point
 * integers throughout, and decimals appear when an axis text is formatted.
 */
#include "qvxcwin/logdata/HistogramModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "qvxcwin/logdata/GraphModel.h"

namespace {

// The longest value, -9223372036854775808, takes 20 characters and the terminator, so 24 bytes
// hold any input.
std::string number(int64_t v) {
    char buf[24];
    snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    return buf;
}

// Matches these two spellings alone: a name with "ALARM" does not count as an alarm and keeps its
// statistics.
bool contains_alarm(const std::string &name) {
    return name.find("alarm") != std::string::npos || name.find("Alarm") != std::string::npos;
}

// Cuts the text at 19 characters and ends it with a zero byte. Bytes after the terminator are not
// cleared, which is why the header is zeroed before its fields are copied.
void copy_field(char (&dst)[QDM_FIELD_SIZE], const char *src) {
    std::snprintf(dst, sizeof dst, "%.19s", src);
}

// The smallest t x 10^k (t 1, 2, 5; k 0..8) above x; 0 when none is.
int64_t round_step_above(int64_t x) {
    // The comparison is strict, so 20 gives 50 and 0 gives 1. The largest step is 500000000; from
    // that value on the result is 0 and callers keep the step they had.
    for (int64_t p = 1, k = 0; k <= 8; k++, p *= 10)
        for (int64_t t : {1, 2, 5})
            if (t * p > x) return t * p;
    return 0;
}

std::string bracketed(const char *text) {
    std::string s(1, '[');
    s.append(text);
    s.push_back(']');
    return s;
}

// Counts a minus sign as a digit too, since it takes room in the text.
int digits_of(int64_t v) { return static_cast<int>(number(v).size()); }

}  // namespace

// The step is tested first because the next test divides by it. The division drops a remainder, as
// the binning does: 0 to 100005 by 10 counts as 10000 bins and passes.
std::optional<LogDataMessage> CheckHistogramBins(int64_t lower, int64_t upper, int64_t step) {
    if (step < 1 || lower >= upper) return LogDataMessage{kHistogramBadBins, {}, 0, false};
    if ((upper - lower) / step > kHistogramMaxBins)
        return LogDataMessage{kHistogramTooManyBins, {number(kHistogramMaxBins)}, 0, false};
    return std::nullopt;
}

// Reads the entry twice: the first pass finds the shortest interval g, the second adds each
// record's time to its bin. Needs a step of at least 1 and a bounded bin count, so
// CheckHistogramBins has to come first.
void BinSeriesHistogram(CLogData &log, const qdb_entry_t *entry, const qdm_descriptor_t &descriptor,
                        const HistogramRequest &request, CLogDataHistogram *out) {
    qdm_histogram_header_t &h = out->m_header;
    std::memset(&h, 0, sizeof h);
    // A negative bound is kept as its 32-bit pattern; Draw casts it back to a signed value.
    h.minimum = static_cast<uint32_t>(request.lower);
    h.maximum = static_cast<uint32_t>(request.upper);
    copy_field(h.amount_unit, "sek");
    copy_field(h.type, descriptor.type);
    copy_field(h.unit, descriptor.unit);
    copy_field(h.mask, descriptor.mask);
    h.invalid = descriptor.invalid;
    h.flags = descriptor.flags;
    h.start = static_cast<uint32_t>(request.from);
    h.stop = static_cast<uint32_t>(request.to);

    const int64_t lower = request.lower;
    const int64_t width = request.step;
    // Whole bins only: 0 to 25 by 10 makes the bins 0 and 10, and values from 20 to 24 are left
    // out further down.
    const int64_t count = (int64_t{request.upper} - lower) / width;
    out->m_bins.clear();
    for (int64_t i = 0; i < count; i++)
        out->m_bins.push_back({static_cast<int32_t>(lower + i * width), static_cast<int32_t>(width), 0});
    // The bins exist by now, so a series that cannot be binned still yields a complete row of bins
    // with amount 0.
    if (entry == nullptr || entry->count == 0 || descriptor.type[0] == 't' || qdm_value_size(descriptor.type) > 4)
        return;

    auto in_range = [&](int64_t t) { return t >= request.from && t <= request.to; };
    // The shortest interval between records within the range. 0 stands for
    // "none yet", so that a series recorded every second keeps 1 s.
    int64_t g = 0;
    // The first record in range is measured against itself, giving d = 0, so a gap reaching in
    // from before the range cannot become the shortest interval.
    bool first = true;
    int64_t previous = 0;
    int64_t last = 0;
    log.ReadRecordChunks(entry, [&](const qdm_cell_t *cells, size_t n) {
        for (size_t i = 0; i < n; i++) {
            const int64_t t = qdm_time(cells[i].time);
            last = t;
            if (!in_range(t)) continue;
            if (first) {
                previous = t;
                first = false;
            }
            const int64_t d = t - previous;
            // An invalid record offers no interval of its own, yet it still moves previous, so the
            // next valid record is measured from it.
            if (qdm_value_is_valid(cells[i].value, &descriptor) && d > 0 && (g == 0 || d < g)) g = d;
            previous = t;
        }
    });
    // No usable interval, as with a single record: each record then counts for 1 s where its own
    // distance does not apply.
    if (g == 0) g = 1;

    // The record before the first is the entry's last.
    previous = last;
    // Starting from the last time makes the first record's distance zero or negative when times
    // rise, and such a distance is replaced by g.
    log.ReadRecordChunks(entry, [&](const qdm_cell_t *cells, size_t n) {
        for (size_t i = 0; i < n; i++) {
            const int64_t t = qdm_time(cells[i].time);
            // Taken before the filters, so a record that is invalid or out of range still ends the
            // interval before it. Otherwise the next valid record would be credited with that time
            // as well.
            const int64_t d = t - previous;
            previous = t;
            int64_t v = 0;
            if (!in_range(t) || !qdm_value_is_valid(cells[i].value, &descriptor) ||
                !qdm_value_to_int(cells[i].value, descriptor.type, &v))
                continue;
            // Must precede the division, which rounds towards zero: with lower 0 and width 10, a
            // value of -3 would land in bin 0.
            if (v < lower || v >= request.upper) continue;
            const int64_t b = (v - lower) / width;
            if (b >= count) continue;
            uint32_t &amount = out->m_bins[static_cast<size_t>(b)].amount;
            // With g = 10, a distance of 19 adds 19, while 20 or more counts as a break and adds
            // 10.
            const int64_t add = d < 1 || d >= 2 * g ? g : d;
            // The sum is formed in 64 bits and held at the 32-bit maximum, so a very full bin does
            // not wrap to a small amount.
            amount = static_cast<uint32_t>(std::min<int64_t>(UINT32_MAX, amount + add));
        }
    });
}

HistogramMeasure::~HistogramMeasure() = default;

// The options are kept by reference: they must outlive the model, and a change to them shows in
// the next Draw.
HistogramModel::HistogramModel(const LogDataOptions &options) : m_options(options) {}

// Every early return leaves a state Draw can show: a refusal, or a histogram without amounts,
// which becomes a message. The drawing switches keep their values from one load to the next.
void HistogramModel::Load(CLogData *log, const HistogramRequest &request) {
    m_request = request;
    m_entryName = request.entry;
    m_kind = request.kind;
    m_decimals = request.decimals;
    m_refusal.reset();
    m_histogram = CLogDataHistogram();
    m_mktEnabled = m_statsEnabled = false;
    m_caption = FillText(m_options.Text(1143), {m_entryName});
    m_logTitle = log != nullptr ? log->SourceTitle({m_entryName}) : std::string();
    // Set before anything can end the load, so that StatusText has a range even when no bins are
    // made.
    m_histogram.m_header.start = static_cast<uint32_t>(request.from);
    m_histogram.m_header.stop = static_cast<uint32_t>(request.to);

    const qdb_entry_t *entry =
        log != nullptr ? log->FindEntry(static_cast<uint32_t>(m_kind), m_entryName.c_str()) : nullptr;
    m_entryFound = entry != nullptr;
    if (m_kind == QDM_HISTOGRAM) {
        if (entry == nullptr) return;
        // Tested before the read, so an oversized count in the entry does not lead to a matching
        // allocation.
        if (entry->count > kHistogramMaxBins) {
            m_refusal = LogDataMessage{kHistogramBadBins, {}, 0, false};
            return;
        }
        log->ReadHistogram(entry, &m_histogram);
        return;
    }
    if (m_kind != QDM_RECORDS) return;
    // Has to stand before the binning, which divides by the step and creates one element per bin.
    if (auto bad = CheckHistogramBins(request.lower, request.upper, request.step)) {
        m_refusal = bad;
        return;
    }
    qdm_descriptor_t descriptor{};
    if (entry != nullptr) log->Check(qdm_descriptor_parse(&descriptor, entry->text));
    BinSeriesHistogram(*log, entry, descriptor, request, &m_histogram);
    ComputeFlagsAndStatistics(log);
}

// The bins stay as Load made them; only the flags and the statistics are renewed, over the range
// of the last request.
void HistogramModel::RecomputeStatistics(CLogData *log) {
    if (m_kind == QDM_RECORDS && !m_refusal) ComputeFlagsAndStatistics(log);
}

// Decides from unit and name which statistics apply, then lets the computation withdraw them. If
// the entry has gone, the flags keep their old values, so Draw tests m_entryFound along with
// m_statsEnabled.
void HistogramModel::ComputeFlagsAndStatistics(CLogData *log) {
    const qdb_entry_t *entry = log != nullptr ? log->FindEntry(QDM_RECORDS, m_entryName.c_str()) : nullptr;
    m_entryFound = entry != nullptr;
    if (entry == nullptr) return;
    const std::string unit = m_histogram.m_header.unit;
    // The literal is split because a hex escape takes in every hex digit that follows, and C is
    // one. The rfind at position 0 tests for a name that begins with DP.
    m_mktEnabled = (unit == "C" || unit == "\xb0" "C") && m_entryName.rfind("DP", 0) != 0 && !contains_alarm(m_entryName);
    m_statsEnabled = !contains_alarm(m_entryName);
    if (!m_mktEnabled && !m_statsEnabled) return;
    qdm_descriptor_t descriptor{};
    log->Check(qdm_descriptor_parse(&descriptor, entry->text));
    m_statsEnabled = ComputeSeriesStatistics(*log, entry, descriptor, m_request.from, m_request.to, &m_stats,
                                             m_mktEnabled, m_options);
    // The second statistic is shown as part of the first, so it cannot stay on alone.
    if (!m_statsEnabled) m_mktEnabled = false;
}

// Works in tenths of a percent: 1 of 8 gives 125, written as 12, the separator and 5.
std::string HistogramModel::FormatAmount(int64_t amount, int64_t total) const {
    if (!m_percent) return number(amount);
    const int64_t n = MulDiv(amount, 1000, total);
    return number(n / 10) + m_options.decimal_separator + number(n % 10);
}

std::string HistogramModel::StatusText() const {
    return FillText(m_options.Text(1141), {m_options.DateTime(qdm_time(m_histogram.m_header.start)),
                                           m_options.DateTime(qdm_time(m_histogram.m_header.stop))});
}

// Fixes the axis ranges first, then the title, the plot's edges, the text steps, and last the axes
// and bars. The order matters, as each part takes its room from what the earlier ones left.
HistogramPicture HistogramModel::Draw(const HistogramMeasure &measure, int width, int height) const {
    HistogramPicture pic;
    const HistRect client{0, height, width, 0};
    // Adds to the picture built so far, so a message issued after the title block leaves the title
    // standing.
    auto message = [&](int id, const std::vector<std::string> &args, HistRect rect) {
        std::string text = m_options.Text(id);
        if (!args.empty()) text = FillText(text, {args[0]});
        pic.texts.push_back({rect, text, kHistCenter | kHistWordBreak});
        pic.message_only = true;
        return pic;
    };
    if (m_refusal) return message(m_refusal->id, m_refusal->args, client);

    const qdm_histogram_header_t &header = m_histogram.m_header;
    auto [px, py] = measure.Pixel();
    auto [cw, ch] = measure.Size("8");
    auto [mw, mh] = measure.Size(header.mask);
    const int uw = measure.Size(bracketed(header.unit)).first;
    // A surface that measures nothing would otherwise collapse the margins and the size tests
    // below.
    cw = std::max(cw, 1);
    ch = std::max(ch, 1);

    // The bins that count.
    int64_t most = 0, total = 0, narrowest = INT64_MAX;
    std::optional<int64_t> first_lower;
    int64_t largest_end = INT64_MIN;
    for (const qdm_bin_t &b : m_histogram.m_bins) {
        if (b.width <= 0) continue;
        most = std::max<int64_t>(most, b.amount);
        narrowest = std::min<int64_t>(narrowest, b.width);
        total += b.amount;
        if (b.amount == 0) continue;
        // The first filled bin in stored order, not the lowest one; a filled bin lying lower is
        // cut off at the axis.
        if (!first_lower) first_lower = b.lower;
        largest_end = std::max(largest_end, int64_t{b.lower} + b.width);
    }
    if (narrowest == INT64_MAX) narrowest = 1;

    int64_t x_min = static_cast<int32_t>(header.minimum);
    int64_t x_max = static_cast<int32_t>(header.maximum);
    // Fits the axis to the filled bins: with 0-10 empty and 10-20 and 20-30 filled it runs from 10
    // to 30.
    if (!m_xUnlimited && first_lower) {
        x_min = *first_lower;
        if (largest_end != x_min) x_max = largest_end;
    }
    // In percent mode this is in tenths of a percent: a largest bin of 30 out of 40 gives 750.
    int64_t y_top = 0;
    if (!m_yUnlimited)
        y_top = m_percent && most > 0 ? MulDiv(most, 1000, total) : most;
    else
        y_top = m_percent ? 1000 : total;
    // Also keeps y_top positive for the divisions that follow.
    if (y_top <= 0) return message(1140, {}, client);
    // A histogram whose values span nothing cannot be scaled.
    if (x_max <= x_min) return message(kHistogramBadBins, {}, client);

    // Title block.
    int r = height + ch / 2;
    if (m_showInfo) {
        std::string title = m_logTitle.empty() ? std::string() : m_logTitle + "\n";
        title += FillText(m_options.Text(1057), {m_options.DateTime(qdm_time(header.start)),
                                                 m_options.DateTime(qdm_time(header.stop))});
        while (!title.empty() && (title.back() == '\n' || title.back() == ' ')) title.pop_back();
        auto [tw, th] = measure.Size(title);
        const int top = height - ch / 2;
        const HistRect block{0, top, std::min(width, tw + 3 * cw), top - th};
        pic.texts.push_back({{block.left + cw, block.top, block.right, block.bottom}, title,
                             kHistExpandTabs | kHistEndEllipsis});
        pic.lines.push_back({0, block.bottom - ch / 2, width, block.bottom - ch / 2});
        r = block.bottom;
    }

    // Plot.
    const int xl = px + cw * (digits_of(y_top + 100) + 1);
    // Leaves room at the right for the unit and for half of a value text centred on the axis end.
    const int xr = width - 2 * cw - uw - mw / 2;
    const int yb = 2 * ch;
    // The 3.5 text heights above the plot hold the amount unit, the caption over it and one height
    // of space.
    const int yt = r - 7 * ch / 2;
    if (xr <= xl || yt <= yb) {
        HistRect plot{std::min(xl, xr), std::max(yt, yb), std::max(xl, xr), std::min(yt, yb)};
        if (plot.right - plot.left < cw || plot.top - plot.bottom < ch) plot = client;
        return message(1142, {}, plot);
    }

    // Steps of the texts.
    int64_t x_step = x_max - x_min;
    const int64_t xn = (xr - xl) / std::max(mw, 1) + 1;
    if (xn > 2) {
        // A range of 1000 with room for 12 texts gives 83, rounded up to a step of 100. A result
        // of 0 keeps the whole range as the step.
        if (int64_t s = round_step_above((x_max - x_min) / xn)) x_step = s;
        // Texts closer together than the narrowest bin would mark no further bin edges.
        x_step = std::max(x_step, narrowest);
    }
    int64_t y_step = y_top;
    const int64_t yn = (yt - yb) / std::max(mh, 1) + 1;
    if (yn >= 3)
        if (int64_t s = round_step_above(y_top / yn)) y_step = s;

    // Caption.
    std::string caption = m_caption;
    if (m_statsEnabled && m_entryFound) {
        std::string stats = FormatSeriesStatistics(header.type, header.unit, m_stats, m_mktEnabled, m_options);
        if (!stats.empty()) caption += " (" + stats + ")";
    }
    pic.texts.push_back({{xl, yt + 5 * ch / 2, xr, yt + 3 * ch / 2}, caption, kHistSingleLine | kHistVCenter});

    // Y axis.
    for (int64_t v = 0;; v += y_step) {
        const int y = yb + static_cast<int>(MulDiv(yt - yb, v, y_top));
        if (y > yt) break;
        pic.lines.push_back({xl - cw, y, xl, y});
        pic.texts.push_back({{0, y + ch / 2, xl - cw, y - ch / 2}, number(m_percent ? v / 10 : v),
                             kHistRight | kHistVCenter | kHistSingleLine});
        if (y_step <= 0) break;
    }
    pic.lines.push_back({xl, yb, xl, yt});
    pic.texts.push_back({{0, yt + 3 * ch / 2, xl, yt + ch / 2},
                         bracketed(m_percent ? "%" : header.amount_unit),
                         kHistCenter | kHistSingleLine | kHistVCenter});

    // X axis: a text at every multiple of the step. A value is clipped to
    // the axis before it is placed: a damaged file's bins may lie anywhere
    // in 32 bits, and their span times the plot's width needs more than 64
    // bits.
    auto x_at = [&](int64_t v) {
        const __int128 offset = std::clamp(v, x_min, x_max) - x_min;
        return static_cast<int>(xl + offset * (xr - xl) / (x_max - x_min));
    };
    // Finds the first multiple at or above x_min, for negative values too: -25 with step 10 gives
    // -30, which the next line moves to -20.
    int64_t v = x_min - ((x_min % x_step) + x_step) % x_step;
    if (v < x_min) v += x_step;
    for (; v <= x_max; v += x_step) {
        const int x = x_at(v);
        pic.lines.push_back({x, yb, x, yb - ch / 2});
        pic.texts.push_back({{x - 4 * cw, yb - 3 * ch / 4, x + 4 * cw, yb - 7 * ch / 4},
                             FormatFixedDecimals(static_cast<int32_t>(v), m_decimals, m_options.decimal_separator),
                             kHistCenter | kHistSingleLine | kHistVCenter});
    }
    pic.lines.push_back({xl, yb, xr, yb});
    const int ul = xr + mw / 2 + cw;
    pic.texts.push_back({{ul, yb - 3 * ch / 4, ul + uw + cw, yb - 7 * ch / 4}, bracketed(header.unit),
                         kHistCenter | kHistSingleLine | kHistVCenter});

    // Bars.
    const int64_t d = m_yUnlimited ? total : m_percent ? MulDiv(y_top, total, 1000) : y_top;
    if (d <= 0) return pic;
    for (const qdm_bin_t &b : m_histogram.m_bins) {
        // Added in 64 bits, since lower plus width may pass the 32-bit range.
        const int64_t end = int64_t{b.lower} + b.width;
        // Bins off the axis (out of order in a damaged file, or outside
        // the header's range) are not drawn.
        if (b.amount == 0 || b.width <= 0 || end <= x_min || b.lower >= x_max) continue;
        const int x1 = x_at(b.lower);
        const int x2 = x_at(end);
        const int y = yb + static_cast<int>(MulDiv(yt - yb, b.amount, d));
        // The edges move out by half a pixel, so bars of adjoining bins meet without a gap.
        pic.bars.push_back({x1 - px / 2, y + py / 2, x2 + px / 2, yb - py / 2});
        // A bar too narrow for the text goes without it, unless it holds the whole total and so
        // has no filled neighbour to collide with.
        if (m_barText && (x2 - x1 >= 3 * ch / 4 || b.amount == total)) {
            // Read downwards inside the bar from just under its top where
            // it fits, else above the bar, ending just over its top: never
            // across the top edge, never below the axis.
            std::string amount = FormatAmount(b.amount, total);
            const int length = measure.Size(amount).first;
            // With cw 100 and a text of 500, a bar 900 high starts it 50 below the top; a bar 300
            // high starts it 550 above the top, so it ends 50 over the bar.
            const int start = y - yb >= length + cw ? y - cw / 2 : y + cw / 2 + length;
            pic.rotated.push_back({x1 + (x2 - x1) / 2, start, std::move(amount)});
        }
    }
    return pic;
}
