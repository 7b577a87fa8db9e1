/*
 * Turns the directory entries of a log into rows of text, grouped in one page per entry type.
 * Rebuild walks the directory with a lock object held and hands each entry to the list's AddEntry,
 * which finds or makes the page and passes the entry on to it. Outside the text page a row is
 * found again by its entry's name and remembers the element count it was filled for, so an
 * unchanged entry is not read again. Page kinds and entry types are the same numbers, and the
 * casts between them depend on that.
 */
#include "qvxcwin/logview/LogDataPages.h"

#include <algorithm>
#include <climits>

#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

wxString time_text(int64_t time) {
    wxString text;
    FormatDateTime(text, time, true);
    return text;
}

wxString count_text(uint64_t count) { return wxString::Format("%llu", static_cast<unsigned long long>(count)); }

// The first and last record time of an entry, "-" for an empty series.
wxString record_time_text(CLogData &log, const qdb_entry_t *entry, bool last) {
    int64_t t = -1;
    // The time is asked for and the result checked for an empty series too; the count decides only
    // which text is shown.
    log.Check(last ? qdm_last_time(&log, entry, &t) : qdm_first_time(&log, entry, &t));
    return entry->count == 0 ? wxString("-") : time_text(t);
}

}  // namespace

// In the record, alarm and histogram pages one column takes what integer division leaves, so the
// widths add up to w: 403 gives records 100, 100, 100 and 103, and alarms 162, 80 and 161. The
// text page stays 20 short: 400 gives 100 and 280. The number of columns must match the cells
// AddEntry fills, since RowOf sizes new rows by it.
std::vector<PageColumn> PageColumns(int kind, int w) {
    switch (kind) {
    case kPageInfo:
        return {{1798, w / 4}, {1799, w - w / 4 - 20}};
    case kPageRecords:
        return {{5070, w / 4}, {5071, w / 4}, {5072, w / 4}, {5073, w - 3 * (w / 4)}};
    case kPageAlarms:
    case kPageSoftAlarms:
        return {{1042, w - (2 * w) / 5 - w / 5}, {1044, w / 5}, {1045, (2 * w) / 5}};
    case kPageHistograms:
        return {{1039, w / 3}, {1040, w / 3}, {1041, w - 2 * (w / 3)}};
    default:
        return {};
    }
}

unsigned PageTabText(int kind) {
    switch (kind) {
    case kPageInfo: return 1035;
    case kPageRecords: return 1036;
    case kPageAlarms: return 1038;
    case kPageHistograms: return 1037;
    case kPageSoftAlarms: return 1560;
    default: return 0;
    }
}

std::vector<std::string> SplitTextLines(const std::string &value) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < value.size(); i++) {
        const char c = value[i];
        if (c == '\n' || c == '\r' || c == '\0') {
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') i++;
            lines.push_back(std::move(line));
            // A moved-from string has no promised content, so it is emptied before the next line
            // is collected.
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    lines.push_back(std::move(line));
    return lines;
}

// Finds the row by a linear search or appends one. A new row keeps data at -1, which matches no
// element count, so even an empty series gets its cells filled the first time. The reference holds
// only until the next row is added, as the vector may move its rows.
PageRow &LogDataPageSet::RowOf(const char *name) {
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [name](const PageRow &r) { return r.key == name; });
    if (it != m_rows.end()) return *it;
    PageRow row;
    row.key = name;
    // Only the number of columns matters here, so any width will do.
    row.cells.assign(PageColumns(m_kind, 0).size(), wxString());
    row.cells[0] = FromCp1250(row.key);
    m_rows.push_back(std::move(row));
    return m_rows.back();
}

void LogDataPageSet::AddEntry(CLogData &log, const qdb_entry_t *entry, const LogDataOptions &options) {
    switch (m_kind) {
    case kPageInfo: {
        std::string key, value;
        log.ReadText(entry, &key, &value);
        // The key and value may be rewritten in place here; a refused line or an empty key gives
        // no row.
        if (!CLogData::FormatHeaderLine(&key, &value, options) || key.empty()) return;
        bool first = true;
        // A value of several lines becomes several rows with the key on the first only. These rows
        // carry no key to find them by and are appended on each call, so Clear has to come before
        // the same entry is added again.
        for (const std::string &line : SplitTextLines(value)) {
            PageRow row;
            row.cells = {first ? FromCp1250(key) : wxString(), FromCp1250(line)};
            m_rows.push_back(std::move(row));
            first = false;
        }
        return;
    }
    case kPageRecords: {
        PageRow &row = RowOf(entry->name);
        if (row.data == entry->count) return;
        row.cells[1] = count_text(entry->count);
        row.cells[2] = record_time_text(log, entry, false);
        row.cells[3] = record_time_text(log, entry, true);
        // Set after the cells: if reading a time throws, the old count stays and the next call
        // tries the row again.
        row.data = entry->count;
        return;
    }
    case kPageAlarms:
    case kPageSoftAlarms: {
        if (entry->count == 0) return;
        PageRow &row = RowOf(entry->name);
        if (row.data == entry->count) return;
        row.data = entry->count;
        row.cells[1] = count_text(entry->count);
        // Summed in 64 bits and capped below, because the duration text takes a signed 32-bit
        // number: two alarms of 1500000000 add up to 3000000000 and are shown as 2147483647.
        uint64_t total = 0;
        for (uint32_t i = 0; i < entry->count; i++) {
            qdm_alarm_t alarm;
            log.ReadElement(entry, i, &alarm);
            total += alarm.duration;
        }
        if (total == 0) {
            row.cells[2] = "-";
        } else {
            FormatDuration(row.cells[2], static_cast<int32_t>(std::min<uint64_t>(total, INT32_MAX)), false);
        }
        return;
    }
    case kPageHistograms: {
        PageRow &row = RowOf(entry->name);
        if (row.data == entry->count) return;
        qdm_histogram_header_t header;
        log.ReadHistogramHeader(entry, &header);
        row.cells[1] = time_text(header.start);
        row.cells[2] = time_text(header.stop);
        row.data = entry->count;
        return;
    }
    default:
        return;
    }
}

wxString LogDataPageSet::StatusText(CLogData &log) const {
    switch (m_kind) {
    case kPageRecords: {
        int64_t first = 0, last = 0;
        // A null entry asks for the time over the whole log instead of one series.
        log.Check(qdm_first_time(&log, nullptr, &first));
        log.Check(qdm_last_time(&log, nullptr, &last));
        return wxString::Format(LoadString(1047), static_cast<int>(qdb_entry_count_type(&log, QDM_RECORDS)),
                                static_cast<int>(qdb_entry_total_count(&log, QDM_RECORDS)), time_text(first),
                                time_text(last));
    }
    case kPageAlarms:
    case kPageSoftAlarms: {
        // The page kind serves directly as the entry type, so one branch counts either sort of
        // alarm.
        const uint32_t type = static_cast<uint32_t>(m_kind);
        return wxString::Format(LoadString(1048), static_cast<int>(qdb_entry_count_type(&log, type)),
                                static_cast<int>(qdb_entry_total_count(&log, type)));
    }
    case kPageHistograms:
        return wxString::Format(LoadString(1049), static_cast<int>(qdb_entry_count_type(&log, QDM_HISTOGRAM)));
    default:
        return wxString();
    }
}

bool LogDataPageSet::IsDoubleClickAction() const {
    return m_kind == kPageAlarms || m_kind == kPageHistograms || m_kind == kPageSoftAlarms;
}

int LogDataPageList::Rebuild(CLogData &log, const LogDataOptions &options) {
    CLogDataLock lock(&log);
    // Pages are emptied but not removed, so the tabs do not vanish while the log is read again.
    for (auto &p : m_pages) p->Clear();
    qdb_entry_t *cursor = log.GetFirstEntry();
    while (qdb_entry_t *e = log.GetNextEntry(&cursor)) AddEntry(log, e, options);
    return IndexOfKind(kPageRecords);
}

int LogDataPageList::AddEntry(CLogData &log, const qdb_entry_t *entry, const LogDataOptions &options) {
    const int kind = static_cast<int>(entry->type);
    if (kind < kPageInfo || kind > kPageSoftAlarms) return -1;
    int index = IndexOfKind(kind);
    if (index < 0) {
        auto page = std::make_unique<LogDataPageSet>(kind);
        if (kind == kPageInfo) {
            // Putting the text page in front moves the others up by one: a record page at 0 is at
            // 1 afterwards. Indexes taken before this call must be looked up again.
            m_pages.insert(m_pages.begin(), std::move(page));
            index = 0;
        } else {
            m_pages.push_back(std::move(page));
            index = static_cast<int>(m_pages.size()) - 1;
        }
    }
    m_pages[static_cast<size_t>(index)]->AddEntry(log, entry, options);
    return index;
}

int LogDataPageList::IndexOfKind(int kind) const {
    for (size_t i = 0; i < m_pages.size(); i++)
        if (m_pages[i]->kind() == kind) return static_cast<int>(i);
    return -1;
}

// An index past the last page gives 0, which no page has; CommandStateOf then enables nothing but
// info, just as for -1.
int LogDataPageList::KindAt(int index) const {
    if (index < 0) return -1;
    if (static_cast<size_t>(index) >= m_pages.size()) return 0;
    return m_pages[static_cast<size_t>(index)]->kind();
}

LogDataCommandState CommandStateOf(int kind, bool has_data_set) {
    LogDataCommandState s{};
    // The data set lives in memory: what its information shows (its size,
    // the records a user should know of) is there whenever it is.
    s.info = has_data_set;
    s.graph = kind == kPageRecords;
    s.report = kind == kPageRecords || kind == kPageAlarms || kind == kPageSoftAlarms;
    s.histogram = kind == kPageRecords || kind == kPageHistograms;
    s.sheets = kind == kPageInfo || kind == kPageRecords || kind == kPageAlarms || kind == kPageSoftAlarms;
    s.save = kind == kPageInfo || kind == kPageRecords;
    s.calc = kind == kPageRecords;
    return s;
}

// The order of the tests matters: past the first, two or more rows mean exactly one selected, so
// front() has an element. With 3 rows and none selected the answer is kAskForRow; with 5 rows and
// row 3 selected it is 3; a single row gives 0 whatever is selected.
int HistogramActionRow(size_t rows, const std::vector<int> &selected) {
    if (rows > 1 && selected.size() != 1) return kAskForRow;
    if (rows == 0) return kNoRow;
    return rows >= 2 ? selected.front() : 0;
}

wxString LogDataViewTitle(const CLogData &log) {
    if (log.m_name.empty()) return LoadString(1033);
    wxString title = LoadString(1034);
    // Replace puts the name in as plain text, so a percent sign in a file name is not taken for a
    // format.
    title.Replace("%s", NameText(log.m_name), false);
    return title;
}
