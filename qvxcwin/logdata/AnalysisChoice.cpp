#include "qvxcwin/logdata/AnalysisChoice.h"

#include <algorithm>
#include <limits>


std::vector<std::string> RecordSeriesNames(CLogData &log) {
    std::vector<std::string> names;
    qdb_entry_t *cursor = log.GetFirstEntry();
    while (qdb_entry_t *e = log.GetNextEntry(&cursor))
        if (e->type == QDM_RECORDS) names.emplace_back(e->name);
    return names;
}

std::optional<std::pair<int64_t, int64_t>> AvailableRange(CLogData &log) {
    std::optional<std::pair<int64_t, int64_t>> range;
    qdb_entry_t *cursor = log.GetFirstEntry();
    while (qdb_entry_t *e = log.GetNextEntry(&cursor)) {
        int64_t first = 0, last = 0;
        if (e->type != QDM_RECORDS || e->count == 0) continue;
        if (qdm_first_time(&log, e, &first) != 0 || qdm_last_time(&log, e, &last) != 0) continue;
        if (!range) range.emplace(first, last);
        range->first = std::min(range->first, first);
        range->second = std::max(range->second, last);
    }
    return range;
}

void SeriesChoice::MoveToSelected(size_t row) {
    if (row >= available.size()) return;
    selected.push_back(available[row]);
    available.erase(available.begin() + static_cast<ptrdiff_t>(row));
}

void SeriesChoice::MoveToAvailable(size_t row) {
    if (row >= selected.size()) return;
    available.push_back(selected[row]);
    selected.erase(selected.begin() + static_cast<ptrdiff_t>(row));
}

void SeriesChoice::MoveAllToSelected() {
    while (!available.empty()) MoveToSelected(0);
}

bool ParseFixedPointText(const std::string &text, int decimals, char separator, int32_t *value) {
    int64_t v = 0;
    bool negative = false;
    int separators = 0, fraction = 0;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '-' && i == 0) {
            negative = true;
        } else if (c == separator) {
            separators++;
            fraction = static_cast<int>(text.size() - i - 1);
        } else if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            // Bounded as it grows: a longer number cannot come back in range.
            if (v > (int64_t(1) << 40)) return false;
        } else {
            return false;
        }
    }
    if (separators > 1) return false;
    for (int i = fraction; i < decimals; i++) v *= 10;
    for (int i = decimals; i < fraction; i++) v /= 10;
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
    *value = static_cast<int32_t>(v);
    return true;
}
