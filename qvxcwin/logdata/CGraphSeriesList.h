// The model a graph draws: its series (one per record entry of a log) with
// their colours and points, and the value axes that series of one quantity
// and unit share.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/GraphPoints.h"

struct GraphAxis {
    int use_count = 0;
    int quantity = 0;
    int axis_mode = 0;  // 3: an automatic range starts at zero
    std::string quantity_name;
    std::string unit;
    std::string mask;     // the longest display mask of its series
    uint8_t decimals = 0; // the most decimals of its series
    uint8_t is_float = 0;
    int data_min = 0;     // shown range, in the axis's decimals
    int data_max = 0;
    int range_min = 0;    // limits from the descriptors, in the axis's decimals
    int range_max = 0;
    int auto_range = 1;
    int grid_axis = 0;
    int tick_step = 0;
    std::string caption;  // "%s [%s]", or the quantity name without a unit
    int text_width = 0;
    int text_left = 0;
    int text_right = 0;
    int tick_x = 0;
    int line_x = 0;
};

struct GraphSeries {
    std::string name;
    int kind = QDM_RECORDS;
    int axis_mode = 0;
    uint32_t colour = 0;
    GraphAxis *axis = nullptr;  // none for "comment" channels
    // The records, in stored order; guarded by `lock` with the two times.
    GraphPoints points;
    // Whether the points' times never fall, as found when there were
    // `order_size` points (SIZE_MAX: not looked at yet); a draw of points
    // in order looks up its visible range instead of walking them all.
    mutable size_t order_size = SIZE_MAX;
    mutable bool in_order = false;
    bool loaded = false;
    // The least and greatest valid value of the points, decoded (raw scaled
    // units, a float's own value), found while they load; lo > hi: none.
    double value_lo = 0;
    double value_hi = -1;
    int64_t start_time = 0;
    int64_t last_time = 0;
    // Statistics as value cells of the channel's letter (float bits for f).
    uint32_t stat_avg = 0;
    uint32_t stat_min = 0;
    uint32_t stat_max = 0;
    uint32_t stat_mkt = 0;
    int mkt_enabled = 0;
    int stats_enabled = 0;
    // What the statistics were computed over: the same log, entry, record
    // count, range and constants keep them.
    struct StatsKey {
        const void *log = nullptr;
        const void *entry = nullptr;
        uint32_t count = 0;
        int64_t from = 0;
        int64_t to = 0;
        bool with_mkt = false;
        double energy = 0;
        double gas = 0;
        qdm_cell_t first{};
        qdm_cell_t last{};
        bool operator==(const StatsKey &o) const {
            return log == o.log && entry == o.entry && count == o.count && from == o.from && to == o.to &&
                   with_mkt == o.with_mkt && energy == o.energy && gas == o.gas && first.time == o.first.time &&
                   first.value == o.first.value && last.time == o.last.time && last.value == o.last.value;
        }
    };
    StatsKey stats_key;
    bool stats_kept = false;
    bool stats_counted = false;
    qdm_descriptor_t descriptor{};
    std::mutex lock;
    int style = 0;  // 0 measured, 1 threshold
};

// Whether the series' times never fall, found once per change of its
// points (the caller holds its lock).
bool GraphPointsInOrder(const GraphSeries &series);

// The decimals a series' decoded values are counted in: its type's for the
// scaled integer letters, 0 for a float, which decodes to its own value.
inline int GraphSeriesScaleDecimals(const qdm_descriptor_t &d) {
    if (d.type[0] == 'f') return 0;
    return d.type[2] == '.' ? d.type[3] - '0' : 0;
}

// Whether a channel has values a graph can draw: a text channel (t
// letter) has none, so its series gets no axis and no points.
inline bool GraphSeriesHasValues(const qdm_descriptor_t &d) {
    const int size = qdm_value_size(d.type);
    return d.type[0] != 't' && size >= 1 && size <= 4;
}

// Key of the quantity table for a descriptor's quantity code, "" above 36.
const char *GraphQuantityName(uint32_t code);

class CGraphSeriesList {
public:
    CGraphSeriesList() = default;
    CGraphSeriesList(const CGraphSeriesList &) = delete;
    CGraphSeriesList &operator=(const CGraphSeriesList &) = delete;

    // The series of a record entry (an existing one unchanged); NULL when
    // the log has no record entry of that name.
    GraphSeries *AddSeries(CLogData &log, int style, const char *name, uint32_t colour);
    GraphSeries *FindSeries(const char *name);
    uint32_t GetSeriesColour(const char *name);
    GraphSeries *SetSeriesColour(const char *name, uint32_t colour);
    void RemoveSeries(const char *name);
    void RemoveAll();
    void CopyFrom(const CGraphSeriesList &other);
    // Loads every record of every series (whatever the start time).
    void LoadPoints(CLogData &log, int64_t start_time);
    // Loads one series from records already read (all or some of its own,
    // in rising time), with the value range and latest time of all of them.
    void LoadPoints(CLogData &log, int64_t start_time, GraphSeries &series, const std::vector<qdm_cell_t> &cells,
                    double value_lo, double value_hi, int64_t latest);
    void AttachAxis(GraphSeries *series);

    std::vector<std::unique_ptr<GraphAxis>> axes;
    std::vector<std::unique_ptr<GraphSeries>> series;
};
