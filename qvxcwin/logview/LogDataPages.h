// The contents of the log-data view without its windows: one page per
// kind of directory entry present (texts, record series, alarms,
// histograms, software alarms), each a list of rows, in the order of the
// view's tabs, with the page's status text and what its action opens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "qvxcwin/logdata/CLogData.h"

enum LogDataPageKind {
    kPageInfo = 1,
    kPageRecords = 2,
    kPageAlarms = 3,
    kPageHistograms = 4,
    kPageSoftAlarms = 5,
};

struct PageColumn {
    unsigned heading;  // string
    int width;
};
// The columns of a page's list whose client area is width wide.
std::vector<PageColumn> PageColumns(int kind, int width);
// The tab's text (string number).
unsigned PageTabText(int kind);

// The lines of a text value: a line ends at LF, at CR (CR LF counts once),
// at NUL and at the end; a value that ends with a break ends with an empty
// line.
std::vector<std::string> SplitTextLines(const std::string &value);

struct PageRow {
    std::vector<wxString> cells;
    std::string key;    // the entry's name (rows of kinds 2-5)
    int64_t data = -1;  // the element count the row last showed
};

// One page: the rows of the entries of its kind.
class LogDataPageSet {
public:
    explicit LogDataPageSet(int kind) : m_kind(kind) {}

    int kind() const { return m_kind; }
    const std::vector<PageRow> &rows() const { return m_rows; }

    // Adds or refreshes the rows of one entry of the page's kind.
    void AddEntry(CLogData &log, const qdb_entry_t *entry, const LogDataOptions &options);
    void Clear() { m_rows.clear(); }
    // The status line while the page is shown.
    wxString StatusText(CLogData &log) const;
    // Whether a double click runs the page's action.
    bool IsDoubleClickAction() const;

private:
    PageRow &RowOf(const char *name);

    int m_kind;
    std::vector<PageRow> m_rows;
};

// The pages in tab order. Pages appear when the first entry of their kind
// is met and stay, empty, when their entries are gone; the text page is
// always the first tab, the others follow in the order first met.
class LogDataPageList {
public:
    // Clears every page, then adds every entry of the log in directory
    // order (entries of other types are skipped). The index of the
    // "Historia" page, or -1 when there is none. Throws CLogDataException,
    // keeping the rows added before.
    int Rebuild(CLogData &log, const LogDataOptions &options);
    // Adds one entry; its page's index.
    int AddEntry(CLogData &log, const qdb_entry_t *entry, const LogDataOptions &options);

    size_t size() const { return m_pages.size(); }
    LogDataPageSet &page(size_t index) { return *m_pages[index]; }
    const LogDataPageSet &page(size_t index) const { return *m_pages[index]; }
    // The index of the page of a kind, -1 when there is none.
    int IndexOfKind(int kind) const;
    // The kind of a page, -1 for no page (no tab selected).
    int KindAt(int index) const;

private:
    std::vector<std::unique_ptr<LogDataPageSet>> m_pages;
};

// Which commands of the view's toolbar a page kind enables (-1: no tab).
struct LogDataCommandState {
    bool info;       // there is a data set
    bool graph;      // kind 2
    bool report;     // kinds 2, 3 and 5
    bool histogram;  // kinds 2 and 4
    bool sheets;     // kinds 1, 2, 3 and 5
    bool save;       // kinds 1 and 2
    bool calc;       // kind 2
};
LogDataCommandState CommandStateOf(int kind, bool has_data_set);

// The row that the histogram action of a page opens: the selected row when
// the list has two or more rows, else row 0; kAskForRow (message 1046) when
// the list has more than one row and not exactly one is selected, kNoRow
// for an empty list.
constexpr int kAskForRow = -1;
constexpr int kNoRow = -2;
int HistogramActionRow(size_t rows, const std::vector<int> &selected);

// Window titles with and without the data set's name.
wxString LogDataViewTitle(const CLogData &log);
