// The report table: record series of a data set side by side, one row per
// time stamp, the records of all series merged by time.
//
// Rows are made on demand. Building walks the merge once to count the rows
// and keeps, every kCheckpointRows rows, where each series stood; a row is
// made again from the checkpoint before it. So the table holds a few bytes
// per series and checkpoint and the rows being shown, never a text per cell
// of every record. Only the records that a series held when the table was
// built are shown (a data set only grows at the end of its series).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/DateTimeTexts.h"

struct ReportTableRequest {
    std::vector<std::string> series;  // names of record entries, CP1250
    int64_t from = 0;                 // both ends included
    int64_t to = QDM_TIME_MAX;
    bool row_numbers = false;         // a leading "Nr" column
};

struct ReportColumn {
    std::string heading;
    // What sizes the column: the time of 0 for the time column, a series'
    // display mask, the largest row number.
    std::string sample;
    bool missing = false;  // a listed name that is no record series
};

// The cells of one row in column order; the rows a caller walks.
using ReportRowFn = std::function<void(const std::vector<std::string> &cells)>;
// The same cells as views, valid during the call (no text copied).
using ReportCellsFn = std::function<void(std::span<const std::string_view> cells)>;

// What a table gives to print, save and copy: its headings and its rows.
class ReportRows {
public:
    virtual ~ReportRows();
    virtual std::vector<std::string> Headings() const = 0;
    virtual void ForEachRow(const ReportRowFn &fn) = 0;
    // The rows as views, for long runs (files, the clipboard); by default
    // through ForEachRow.
    virtual void ForEachRowCells(const ReportCellsFn &fn);
};

// Times as the table shows them: the options' form (made a day and a
// second of the day at a time when the options give it in halves), or the
// fixed form "%04d.%02d.%02d %02d:%02d:%02d".
class ReportTimeText {
public:
    explicit ReportTimeText(const LogDataOptions &options);
    ~ReportTimeText();
    std::string Text(int64_t time) { return std::string(View(time)); }
    // Valid until the next call.
    std::string_view View(int64_t time) {
        if (m_texts != nullptr && m_options.date_time_form == m_form &&
            (m_form != nullptr || m_options.date_time_text == nullptr))
            return m_texts->Text(time);
        return NewView(time);
    }

private:
    std::string_view NewView(int64_t time);

    const LogDataOptions &m_options;
    std::unique_ptr<DateTimeTexts> m_texts;
    const DateTimeForm *m_form = nullptr;
    std::string m_own;
};

// One listed series while rows are made.
struct CLogDataSeriesCursor {
    std::string name;
    const qdb_entry_t *entry = nullptr;  // valid while the table holds the lock
    qdm_descriptor_t descriptor{};
    bool text_valued = false;
    uint32_t limit = 0;  // records when the table was built
    uint32_t next = 0;   // next record to read
    qdm_cell_t current{};
    std::string current_text;
    bool fetch = true;
    bool exhausted = false;
    // Records read ahead: cells of [chunk_first, chunk_first + chunk.size()).
    std::vector<qdm_cell_t> chunk;
    uint32_t chunk_first = 0;
    std::vector<char> text_buffer;
    // Texts of the raw values of a 8- or 16-bit series made so far, while
    // a long run of rows is written: slots of the length plus one (0: not
    // made yet) and the text. Zeroed by calloc, so that only the pages of
    // values met are ever touched.
    struct FreeBytes {
        void operator()(uint8_t *p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], FreeBytes> value_texts;
    uint32_t value_mask = 0;  // the raw values' bits; 0 for wider values
};

class ReportTable : public ReportRows {
public:
    static constexpr size_t kCheckpointRows = 64;

    ReportTable(CLogData &log, const LogDataOptions &options);
    ~ReportTable() override;
    ReportTable(const ReportTable &) = delete;
    ReportTable &operator=(const ReportTable &) = delete;

    // Columns and rows of the request. A lock failure is kept as message
    // 5091 with its code and the build goes on; a read failure throws
    // CLogDataException.
    void Build(const ReportTableRequest &request);

    size_t RowCount() const { return m_rows; }
    size_t ColumnCount() const { return m_columns.size(); }
    const std::vector<ReportColumn> &Columns() const { return m_columns; }
    bool RowNumbers() const { return m_request.row_numbers; }

    // The cells of a row (every column), made when asked for. Throws
    // CLogDataException when the data set cannot be read.
    const std::vector<std::string> &Row(size_t row);

    // The rows in order: every row, or the listed ones (ascending).
    void ForEachRow(const std::vector<size_t> *rows, const ReportRowFn &fn);
    void ForEachRowCells(const std::vector<size_t> *rows, const ReportCellsFn &fn);

    // ReportRows over every row.
    std::vector<std::string> Headings() const override;
    void ForEachRow(const ReportRowFn &fn) override { ForEachRow(nullptr, fn); }
    void ForEachRowCells(const ReportCellsFn &fn) override { ForEachRowCells(nullptr, fn); }

    // Failures that did not stop the table (lock and unlock), for the user.
    std::vector<LogDataMessage> TakeMessages();
    // Bytes the table holds beyond its own object.
    size_t MemoryUse() const;

private:
    struct Block {
        size_t first;
        std::vector<std::vector<std::string>> rows;
    };
    class Session;

    void OpenCursors();
    bool FetchAll(Session &session);
    // Makes the next row from the cursors' state; with make, its texts in
    // m_cells.
    void NextRow(size_t row, bool make);
    // The cells before the series' (number, time) of a row being made.
    void LeadCells(size_t row, int64_t time);
    // The cell of cursor i's current record.
    std::string_view CellOf(size_t i);
    void SaveCheckpoint();
    void RestoreCheckpoint(size_t index);
    const Block &BlockOf(size_t block);
    void Walk(size_t first_row, size_t end_row, const std::vector<size_t> *rows, size_t *at, const ReportRowFn &fn);

    CLogData &m_log;
    const LogDataOptions &m_options;
    ReportTimeText m_time;
    ReportTableRequest m_request;
    std::vector<ReportColumn> m_columns;
    std::vector<CLogDataSeriesCursor> m_cursors;
    size_t m_rows = 0;
    // Per checkpoint, each cursor's current record (kExhausted when none).
    std::vector<uint32_t> m_checkpoints;
    std::list<Block> m_blocks;  // most recently used first
    // The row made last: its cells, over the texts below and the cursors'.
    std::vector<std::string_view> m_cells;
    std::vector<char> m_cellText;
    std::vector<LogDataMessage> m_messages;
};
