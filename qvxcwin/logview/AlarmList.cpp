/*
 * Turns stored alarm records into list rows and supplies the texts around the list. FillAlarmRows
 * walks the log's directory and passes each episode of a matching series to row_of, which formats
 * the four cells. The other functions depend on nothing but their arguments and the string table.
 */
#include "qvxcwin/logview/AlarmList.h"

#include <climits>

#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

AlarmRow row_of(const qdb_entry_t *entry, const qdm_alarm_t &alarm) {
    AlarmRow row;
    row.cells[0] = FromCp1250(entry->name);
    // The text may fill its array without a closing null, so the length is bounded by the array's
    // size.
    row.cells[1] = FromCp1250(std::string(alarm.text, strnlen(alarm.text, sizeof alarm.text)));
    const int64_t start = qdm_time(alarm.start);
    wxString from;
    FormatDateTime(from, start, true);
    if (alarm.duration == 0) {
        row.cells[2] = from;
        row.cells[3] = "-";
    } else {
        wxString to;
        FormatDateTime(to, start + alarm.duration, true);
        row.cells[2] = from + " - " + to;
        // The sum above is done in 64 bits, but the formatter gets a signed 32-bit duration:
        // 3000000000 is shown as 2147483647 instead of turning negative.
        FormatDuration(row.cells[3], static_cast<int32_t>(std::min<uint32_t>(alarm.duration, INT32_MAX)), false);
    }
    return row;
}

}  // namespace

void FillAlarmRows(CLogData &log, uint32_t type, const std::optional<std::string> &selected,
                   std::vector<AlarmRow> *rows) {
    rows->clear();
    qdb_entry_t *cursor = log.GetFirstEntry();
    while (qdb_entry_t *e = log.GetNextEntry(&cursor)) {
        if (e->type != type || e->count == 0) continue;
        const bool select = selected.has_value() && *selected == e->name;
        for (uint32_t i = 0; i < e->count; i++) {
            qdm_alarm_t alarm;
            log.ReadElement(e, i, &alarm);
            rows->push_back(row_of(e, alarm));
            rows->back().selected = select;
        }
    }
}

std::vector<PageColumn> AlarmColumns(int w) {
    const int c = w / 6;
    // The text columns take up the rounding, so the widths add up to w: 800 gives 133, 201, 333
    // and 133.
    const int b = w - 2 * c;
    return {{1042, c}, {1043, b - (5 * b) / 8}, {1284, (5 * b) / 8}, {1286, c}};
}

wxString AlarmWindowTitle(const CLogData &log, bool soft) {
    if (log.m_name.empty()) return LoadString(1038);
    wxString title = LoadString(soft ? 1567 : 1281);
    // Just the first %s is replaced.
    title.Replace("%s", NameText(log.m_name), false);
    return title;
}

wxString AlarmInfoText(const CLogData &log) { return FromCp1250(log.m_fullTitle); }

wxString AlarmStatusText(size_t rows, size_t selected) {
    if (selected > 0)
        return wxString::Format(LoadString(1283), static_cast<unsigned>(rows), static_cast<unsigned>(selected));
    return wxString::Format(LoadString(1282), static_cast<unsigned>(rows));
}

wxString AlarmPrintHeader(const wxString &info) {
    wxString header(info);
    header.Replace("\t", " ");
    return header;
}
