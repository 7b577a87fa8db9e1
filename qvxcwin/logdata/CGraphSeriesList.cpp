/*
 * Keeps the series of a graph together with the value axes they share. AddSeries reads a series'
 * descriptor from the data set and joins it to the axis of the same quantity and unit, or makes a
 * new one; removing the last user removes the axis. Points come later through LoadPoints, from a
 * scan of the data set or from cells the caller already has, and both ways refill a series under
 * its lock. The list owns the axes and the series hold plain pointers to them, so the two vectors
 * have to change together.
 */
#include "qvxcwin/logdata/CGraphSeriesList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "common/err.h"
#include "qvxcwin/logdata/qdm_decode.h"
#include "qvxcwin/logdata/qdm_scan.h"

namespace {

// The limits of a new axis stay within these two, whose difference, 2147483647, is the largest
// that still fits an int.
constexpr int kRangeLow = -(1 << 30);
constexpr int kRangeHigh = (1 << 30) - 1;

// Looked up by position with the quantity code, so an entry put in the middle would shift the
// names of all codes after it.
const char *const kQuantities[] = {
    " ",    "comment", "phase",  "sn",      "rain",    "rh",     "t",    "p",    "v",       "dir",
    "s",    "ts",      "out",    "co2",     "umol/sm2", "h",     "p diff", "p diff", "p diff", "p diff",
    "r",    "r",       "wm",     "ent",     "ac_temp", "ac_rh",  "g/m3", "g/kg", "m",       "r",
    "acc",  "U",       "R",      "r",       "perm",    "cond",   "rh_mat",
};

// A value at `from` decimals brought to `to` decimals (to >= from).
int64_t scale_up(int64_t v, int from, int to) {
    for (int i = from; i < to; i++) v *= 10;
    return v;
}

int clamp_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A series' validity and decoder as the rule of its points' values.
template <class Decode>
class SeriesValues : public GraphPoints::ValueRule {
public:
    SeriesValues(const qdm_descriptor_t &d, Decode decode) : m_values(d), m_decode(decode) {}
    // Reports the range of the valid values, and plain only when every value is valid and a
    // number. With no valid value lo stays at infinity and hi at minus infinity, so lo > hi marks
    // an empty range.
    void Summarize(const uint8_t *values, uint32_t n, uint32_t width, bool *plain, double *lo,
                   double *hi) const override {
        bool all = true;
        double l = INFINITY, h = -INFINITY;
        // The width comes in as a type, so the byte loop has a constant length in each of the
        // three versions called below.
        auto each = [&](auto bytes) {
            for (uint32_t i = 0; i < n; i++, values += bytes.value) {
                uint32_t v = 0;
                // The lowest byte comes first: 0x34 0x12 gives 0x1234.
                for (uint32_t b = 0; b < bytes.value; b++) v |= uint32_t{values[b]} << (8 * b);
                if (!m_values.Valid(v)) {
                    all = false;
                    continue;
                }
                const double f = m_decode(v);
                // Only NaN differs from itself. It also fails both comparisons below, so it clears
                // plain without touching the range.
                if (f != f) all = false;
                if (f < l) l = f;
                if (f > h) h = f;
            }
        };
        if (width == 1)
            each(std::integral_constant<uint32_t, 1>{});
        else if (width == 2)
            each(std::integral_constant<uint32_t, 2>{});
        else
            each(std::integral_constant<uint32_t, 4>{});
        *plain = all;
        *lo = l;
        *hi = h;
    }

private:
    QdmValues m_values;
    Decode m_decode;
};

}  // namespace

// The answer is kept together with the number of points it was found for, and worked out again
// only when that number changes. Code that alters times but not the count has to reset order_size.
// Equal neighbouring times count as in order.
bool GraphPointsInOrder(const GraphSeries &s) {
    if (s.order_size != s.points.size()) {
        bool in_order = true;
        for (size_t i = 1; in_order && i < s.points.size(); i++) in_order = s.points.Time(i - 1) <= s.points.Time(i);
        s.in_order = in_order;
        s.order_size = s.points.size();
    }
    return s.in_order;
}

const char *GraphQuantityName(uint32_t code) {
    return code < sizeof kQuantities / sizeof kQuantities[0] ? kQuantities[code] : "";
}

GraphSeries *CGraphSeriesList::AddSeries(CLogData &log, int style, const char *name, uint32_t colour) {
    // A series already in the list is returned as it is, and the style and colour passed here are
    // ignored.
    if (GraphSeries *found = FindSeries(name)) return found;
    qdb_entry_t *entry = log.FindEntry(QDM_RECORDS, name);
    if (entry == nullptr) return nullptr;
    auto s = std::make_unique<GraphSeries>();
    log.Check(qdm_descriptor_parse(&s->descriptor, entry->text));
    s->name = name;
    s->colour = colour;
    s->style = style;
    s->axis_mode = static_cast<int>(s->descriptor.axis_mode);
    // Taken before the move, which leaves s empty. The pointer stays valid while the vector grows,
    // because the series itself is on the heap.
    GraphSeries *added = s.get();
    series.push_back(std::move(s));
    // Other series stay in the list without an axis, which is why the axis pointer is tested for
    // null elsewhere.
    if (added->descriptor.quantity != 1 && GraphSeriesHasValues(added->descriptor)) AttachAxis(added);
    return added;
}

GraphSeries *CGraphSeriesList::FindSeries(const char *name) {
    for (auto &s : series) {
        if (s->name == name) return s.get();
    }
    return nullptr;
}

// An unknown name gives 0, which a known series may have as its colour too.
uint32_t CGraphSeriesList::GetSeriesColour(const char *name) {
    GraphSeries *s = FindSeries(name);
    return s != nullptr ? s->colour : 0;
}

GraphSeries *CGraphSeriesList::SetSeriesColour(const char *name, uint32_t colour) {
    GraphSeries *s = FindSeries(name);
    if (s != nullptr) s->colour = colour;
    return s;
}

void CGraphSeriesList::RemoveSeries(const char *name) {
    auto it = std::find_if(series.begin(), series.end(), [name](const auto &s) { return s->name == name; });
    if (it == series.end()) return;
    // Read before the erase, which destroys the series that holds the pointer.
    GraphAxis *axis = (*it)->axis;
    series.erase(it);
    if (axis != nullptr && --axis->use_count <= 0) {
        // The search is not checked for a miss: it relies on each axis a series points to being in
        // this list.
        axes.erase(std::find_if(axes.begin(), axes.end(), [axis](const auto &a) { return a.get() == axis; }));
    }
}

void CGraphSeriesList::RemoveAll() {
    for (auto &s : series) {
        // Waits for a holder of the lock to be done with the points. The guard ends with each
        // pass, so no mutex is held when the series that contain it are destroyed.
        std::lock_guard<std::mutex> hold(s->lock);
        s->points.Clear();
    }
    series.clear();
    axes.clear();
}

void CGraphSeriesList::CopyFrom(const CGraphSeriesList &other) {
    // Copying a list onto itself would otherwise empty the source first.
    if (&other == this) return;
    RemoveAll();
    // The use counts are copied along with the axes. They match the copied series already, so
    // AttachAxis must not be called for these.
    for (const auto &a : other.axes) axes.push_back(std::make_unique<GraphAxis>(*a));
    for (const auto &s : other.series) {
        // The points are not copied; the new series needs LoadPoints before it has any.
        auto c = std::make_unique<GraphSeries>();
        c->name = s->name;
        c->kind = s->kind;
        c->axis_mode = s->axis_mode;
        c->colour = s->colour;
        c->start_time = s->start_time;
        c->last_time = s->last_time;
        c->stat_avg = s->stat_avg;
        c->stat_min = s->stat_min;
        c->stat_max = s->stat_max;
        c->stat_mkt = s->stat_mkt;
        c->mkt_enabled = s->mkt_enabled;
        c->stats_enabled = s->stats_enabled;
        c->descriptor = s->descriptor;
        c->style = s->style;
        if (s->axis != nullptr) {
            for (auto &a : axes) {
                // Quantity and unit identify an axis, as AttachAxis never makes a second one for
                // the same pair. The pointer must be to this list's own copy, not to the other
                // list's axis.
                if (a->quantity == s->axis->quantity && a->unit == s->axis->unit) {
                    c->axis = a.get();
                    break;
                }
            }
        }
        series.push_back(std::move(c));
    }
}

namespace {

// Empties a series' points and, when the data set holds it with values,
// fills them in one pass from fill(entry, points, rule) into the compact
// form; false when it holds none. The caller holds the series' lock.
template <typename Fill>
bool RefillPoints(CLogData &log, int64_t start_time, GraphSeries &s, Fill fill) {
    // Everything is reset before the entry is looked up, so a series that is no longer in the data
    // set ends up empty and does not keep old points.
    s.points.Clear();
    s.loaded = true;
    s.start_time = start_time > 1 ? start_time : 1;
    s.last_time = 0;
    // A low above the high marks the range as empty until values are known.
    s.value_lo = 0;
    s.value_hi = -1;
    s.in_order = true;
    s.order_size = 0;
    qdb_entry_t *entry = log.FindEntry(QDM_RECORDS, s.name.c_str());
    if (entry == nullptr || !GraphSeriesHasValues(s.descriptor)) return false;
    GraphPoints &points = s.points;
    try {
        with_raw_decoder(s.descriptor.type, [&](auto decode) {
            // The rule lives only inside this lambda, so Finish has to run here, while the rule
            // still exists.
            const SeriesValues<decltype(decode)> rule(s.descriptor, decode);
            fill(*entry, points, &rule);
            points.Finish();
        });
    } catch (const std::bad_alloc &) {
        // The partly filled points are dropped before the error is reported, so no half-loaded
        // series remains.
        points.Clear();
        log.Check(ERR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        points.Clear();
        throw;
    }
    s.in_order = points.InOrder();
    s.order_size = points.size();
    return true;
}

}  // namespace

// Scans the data set for each record series in turn, holding only that series' lock. One that
// cannot be filled keeps the reset values, and the others still load.
void CGraphSeriesList::LoadPoints(CLogData &log, int64_t start_time) {
    for (auto &s : series) {
        if (s->kind != QDM_RECORDS) continue;
        std::lock_guard<std::mutex> hold(s->lock);
        // The pages find the latest time, the order and the range of the
        // valid values.
        const bool filled = RefillPoints(log, start_time, *s, [&](qdb_entry_t &entry, GraphPoints &points, auto *rule) {
            points.Reserve(entry.count, GraphPoints::WidthFor(static_cast<int>(entry.elem_size) - 4), rule);
            log.Check(qdm_scan_runs(&log, &entry, 0, entry.count, [&](const auto &run) {
                points.AppendRun(run);
                return 0;
            }));
        });
        if (!filled) continue;
        s->value_lo = s->points.ValueLow();
        s->value_hi = s->points.ValueHigh();
        s->last_time = s->points.LatestTime();
    }
}

// For a caller that already has the decoded position of the data in cells: no scan is made, and
// the value range and latest time are taken as given, so they have to belong to these cells.
void CGraphSeriesList::LoadPoints(CLogData &log, int64_t start_time, GraphSeries &s,
                                  const std::vector<qdm_cell_t> &cells, double value_lo, double value_hi,
                                  int64_t latest) {
    std::lock_guard<std::mutex> hold(s.lock);
    const bool filled = RefillPoints(log, start_time, s, [&](qdb_entry_t &entry, GraphPoints &points, auto *rule) {
        points.Reserve(cells.size(), GraphPoints::WidthFor(static_cast<int>(entry.elem_size) - 4), rule);
        // A run counts its cells in 32 bits, so a longer list is handed over in pieces: 5000000000
        // cells make runs of 4294967295 and 705032705.
        for (size_t k = 0; k < cells.size(); k += UINT32_MAX) {
            const size_t n = std::min<size_t>(cells.size() - k, UINT32_MAX);
            points.AppendRun(QdmCellRun{cells.data() + k, static_cast<uint32_t>(n)});
        }
    });
    if (!filled) return;
    s.value_lo = value_lo;
    s.value_hi = value_hi;
    s.last_time = latest;
}

void CGraphSeriesList::AttachAxis(GraphSeries *s) {
    const qdm_descriptor_t &d = s->descriptor;
    // Without a type there are no decimals or limits to work with, so the series gets no axis.
    if (d.type[0] == '\0') return;
    const int decimals = qdm_type_decimals(d.type);
    const bool is_float = d.type[0] == 'f';
    int64_t lo = 0;
    int64_t hi = 0;
    qdm_value_to_int(d.minimum, d.type, &lo);
    qdm_value_to_int(d.maximum, d.type, &hi);
    for (auto &a : axes) {
        if (a->quantity != static_cast<int>(d.quantity) || a->unit != d.unit) continue;
        s->axis = a.get();
        a->use_count++;
        if (is_float) a->is_float = 1;
        // The axis takes the finest decimals of its series, and its limits are rescaled to keep
        // their meaning: 0..1000 at one decimal becomes 0..10000 at two. Afterwards the axis has
        // at least the series' decimals, as scale_up needs.
        while (a->decimals < decimals) {
            for (int *v : {&a->data_min, &a->data_max, &a->range_min, &a->range_max}) {
                // Ten times 214748364 still fits an int. A larger value, such as the open limit
                // -1073741824, stays as it is.
                if (*v >= -214748364 && *v <= 214748364) *v *= 10;
            }
            a->decimals++;
        }
        if (std::strlen(d.mask) > a->mask.size()) a->mask = d.mask;
        // A joining series can only widen the range, and only by limits its descriptor really has.
        if ((d.flags & QDM_HAS_MIN) && scale_up(lo, decimals, a->decimals) < a->range_min) {
            a->range_min = clamp_int(scale_up(lo, decimals, a->decimals));
        }
        if ((d.flags & QDM_HAS_MAX) && scale_up(hi, decimals, a->decimals) > a->range_max) {
            a->range_max = clamp_int(scale_up(hi, decimals, a->decimals));
        }
        return;
    }
    auto a = std::make_unique<GraphAxis>();
    a->use_count = 1;
    a->quantity = static_cast<int>(d.quantity);
    a->axis_mode = s->axis_mode;
    a->quantity_name = GraphQuantityName(d.quantity);
    a->unit = d.unit;
    a->mask = d.mask;
    a->decimals = static_cast<uint8_t>(decimals);
    a->is_float = is_float ? 1 : 0;
    a->caption = a->unit.empty() ? a->quantity_name : a->quantity_name + " [" + a->unit + "]";
    int64_t range_min = (d.flags & QDM_HAS_MIN) ? lo : kRangeLow;
    int64_t range_max = (d.flags & QDM_HAS_MAX) ? hi : kRangeHigh;
    // Equal limits leave no span to draw, so both ends are opened.
    if (range_min == range_max) {
        range_min = kRangeLow;
        range_max = kRangeHigh;
    }
    a->range_min = static_cast<int>(std::clamp<int64_t>(range_min, kRangeLow, kRangeHigh));
    a->range_max = static_cast<int>(std::clamp<int64_t>(range_max, kRangeLow, kRangeHigh));
    // The address is taken before the move hands the axis over to the list.
    s->axis = a.get();
    axes.push_back(std::move(a));
}
