/*
 * Walks a data set's directory twice over, once for the names of its record series and once for
 * the time span they cover together; neither function keeps anything between calls.
 */
#include "qvxcwin/logdata/AnalysisChoice.h"

#include <algorithm>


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
        // The first readable series sets both ends, and later ones only widen them: 10..20
        // followed by 5..15 gives 5..20.
        if (!range) range.emplace(first, last);
        range->first = std::min(range->first, first);
        range->second = std::max(range->second, last);
    }
    return range;
}
