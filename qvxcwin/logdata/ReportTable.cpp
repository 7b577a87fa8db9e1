/*
 * Merges record series by time into rows without keeping the rows. Each series has a cursor
 * holding its current record; FetchAll loads the records that are due, and NextRow takes the
 * earliest time, fills the cells and marks the cursors it used for the next fetch. Build runs this
 * merge once to count rows and save checkpoints. Row and ForEachRowCells later restore a
 * checkpoint and repeat the merge from there. They all share the same cursors and cell buffers,
 * and records are read only inside a Session, which holds the lock and supplies the entries.
 */
#include "qvxcwin/logdata/ReportTable.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>

namespace {

// Cannot be mistaken for a record: an index lies below a uint32_t limit, so it is at most
// UINT32_MAX - 1.
constexpr uint32_t kExhausted = UINT32_MAX;
// Records read ahead per series.
constexpr uint32_t kChunkCells = 1024;
// Blocks of made rows kept for a scrolling list.
constexpr size_t kKeptBlocks = 8;
// What a cell shows of a text at most (the print and export limit).
constexpr size_t kCellMax = 255;
// A slot of a value's text: its length and at most 15 bytes (an 8- or
// 16-bit value with up to 9 decimals takes 12).
constexpr size_t kValueSlot = 16;
// Rows from which a run keeps the texts of its values.
constexpr size_t kValueTextRows = 4096;

std::string number_text(size_t n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

}  // namespace

ReportRows::~ReportRows() = default;

// The views point into the strings that ForEachRow passes, so they end with the call to fn.
void ReportRows::ForEachRowCells(const ReportCellsFn &fn) {
    std::vector<std::string_view> views;
    ForEachRow([&](const std::vector<std::string> &cells) {
        views.assign(cells.begin(), cells.end());
        fn(views);
    });
}

ReportTimeText::ReportTimeText(const LogDataOptions &options) : m_options(options) {}

ReportTimeText::~ReportTimeText() = default;

std::string_view ReportTimeText::NewView(int64_t time) {
    const DateTimeForm *form = m_options.date_time_form;
    if (form == nullptr && m_options.date_time_text != nullptr) {
        // Kept in a member because the returned view must outlive this function.
        m_own = m_options.date_time_text(time);
        return m_own;
    }
    // The null test matters on the first call, when m_form is null and may equal a null form
    // although no texts exist yet.
    if (m_texts == nullptr || m_form != form) {
        m_texts = std::make_unique<DateTimeTexts>(form);
        m_form = form;
    }
    return m_texts->Text(time);
}

// Holds the data set's lock while rows are made and finds the series'
// entries afresh under it. A lock that cannot be taken or given back is
// reported and the work goes on, as the table always did.
class ReportTable::Session {
public:
    explicit Session(ReportTable &table) : m_table(table) {
        // After a failed lock m_locked stays false, so the destructor does not unlock what was
        // never locked.
        int rc = qdb_lock(&table.m_log);
        if (rc != 0)
            table.m_messages.push_back({5091, {}, rc, true});
        else
            m_locked = true;
        Attach();
    }
    // A series that is gone (or shorter) shows no more than it has now.
    void Attach() {
        // A limit is only ever lowered here. Records added since Build stay out, which keeps the
        // row count and the checkpoints in step with the data.
        for (CLogDataSeriesCursor &c : m_table.m_cursors) {
            c.entry = m_table.m_log.FindEntry(QDM_RECORDS, c.name.c_str());
            if (c.entry == nullptr)
                c.limit = 0;
            else if (c.entry->count < c.limit)
                c.limit = c.entry->count;
            // Cells read under an earlier lock are not used again.
            c.chunk.clear();
        }
    }
    ~Session() {
        for (CLogDataSeriesCursor &c : m_table.m_cursors) c.entry = nullptr;
        if (!m_locked) return;
        int rc = qdb_unlock(&m_table.m_log);
        if (rc != 0) m_table.m_messages.push_back({5091, {}, rc, true});
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

private:
    ReportTable &m_table;
    bool m_locked = false;
};

namespace {

// The record at index (below the cursor's limit) into the cursor's current
// record.
void read_record(CLogData &log, CLogDataSeriesCursor &c, uint32_t index) {
    if (!c.text_valued) {
        // The test against chunk_first comes before the subtraction, which would wrap for a
        // smaller index.
        if (c.chunk.empty() || index < c.chunk_first || index - c.chunk_first >= c.chunk.size()) {
            // At least 1, since index is below limit: with a limit of 2500, index 2048 reads the
            // last 452 records.
            uint32_t n = std::min(kChunkCells, c.limit - index);
            c.chunk.resize(n);
            c.chunk_first = index;
            log.Check(qdm_record_read_cells(&log, c.entry, index, n, c.chunk.data()));
        }
        c.current = c.chunk[index - c.chunk_first];
        return;
    }
    // Text series are read one record at a time, and the text ends at the first NUL, the buffer's
    // end or kCellMax bytes.
    log.Check(qdm_record_read(&log, c.entry, index, &c.current, c.text_buffer.data()));
    const char *text = c.text_buffer.data();
    size_t n = 0;
    while (n < c.text_buffer.size() && n < kCellMax && text[n] != '\0') n++;
    c.current_text.assign(text, n);
}

}  // namespace

ReportTable::ReportTable(CLogData &log, const LogDataOptions &options)
    : m_log(log), m_options(options), m_time(options) {}

ReportTable::~ReportTable() = default;

void ReportTable::OpenCursors() {
    m_cursors.clear();
    m_cursors.reserve(m_request.series.size());
    // Each name gets a cursor and a column, even one that cannot be read, so cursor i always
    // belongs to the column i places after the leading ones.
    for (const std::string &name : m_request.series) {
        CLogDataSeriesCursor c;
        c.name = name;
        ReportColumn column;
        const qdb_entry_t *entry = m_log.FindEntry(QDM_RECORDS, name.c_str());
        if (entry != nullptr) m_log.Check(qdm_descriptor_parse(&c.descriptor, entry->text));
        int width = entry != nullptr ? qdm_value_size(c.descriptor.type) : -1;
        if (entry == nullptr || width < 0) {
            // Not a record series it can read: an empty column.
            column.missing = true;
            // FetchAll passes over this cursor and NextRow leaves its cells empty.
            c.exhausted = true;
            c.fetch = false;
        } else {
            c.limit = entry->count;
            // Only values of one or two bytes whose type starts with neither 't' nor 'f' get a
            // mask. Their raw value can then index a table of 256 or 65536 texts.
            c.text_valued = c.descriptor.type[0] == 't';
            if (!c.text_valued && (width == 1 || width == 2) && c.descriptor.type[0] != 'f')
                c.value_mask = width == 1 ? 0xFFu : 0xFFFFu;
            if (c.text_valued) c.text_buffer.resize(static_cast<size_t>(width));
            column.heading = c.descriptor.unit[0] != '\0' ? name + " [" + c.descriptor.unit + "]" : name;
            column.sample = c.descriptor.mask;
        }
        m_cursors.push_back(std::move(c));
        m_columns.push_back(std::move(column));
    }
}

namespace {

// Moves the cursor to its next record within [from, to]; false when it has
// none (it is exhausted then).
inline bool advance(CLogData &log, CLogDataSeriesCursor &c, int64_t from, int64_t to) {
    while (c.next < c.limit) {
        // Most records come from the chunk read ahead.
        const uint32_t at = c.next - c.chunk_first;
        // One comparison covers both ends of the chunk: for next 10 and chunk_first 1024 the
        // unsigned difference wraps to 4294966282, far past 1024 cells, and read_record loads the
        // right chunk.
        if (!c.text_valued && at < c.chunk.size())
            c.current = c.chunk[at];
        else
            read_record(log, c, c.next);
        c.next++;
        const int64_t t = qdm_time(c.current.time);
        // Relies on times ascending within a series: the first record after to ends it, while
        // records before from are just skipped.
        if (t > to) {
            c.next = c.limit;
            break;
        }
        if (t >= from) return true;
    }
    c.exhausted = true;
    return false;
}

}  // namespace

bool ReportTable::FetchAll(Session &) {
    // Locals: the compiler cannot tell that the cursors' writes leave the
    // table's members alone, and would load them again for each record.
    const int64_t from = m_request.from, to = m_request.to;
    // Only cursors marked by the last row move on; the others keep their record until its time
    // comes. In Build the first call loads every readable series, as fetch starts out true. The
    // result is false once no cursor has a record, which ends the merge.
    bool active = false;
    for (CLogDataSeriesCursor *c = m_cursors.data(), *end = c + m_cursors.size(); c != end; c++) {
        if (c->fetch && !c->exhausted) {
            c->fetch = false;
            advance(m_log, *c, from, to);
        }
        active = active || !c->exhausted;
    }
    return active;
}

inline std::string_view ReportTable::CellOf(size_t i) {
    CLogDataSeriesCursor &c = m_cursors[i];
    if (c.value_texts != nullptr) {
        // The invalid marker's slot holds "-".
        uint8_t *slot = c.value_texts.get() + (c.current.value & c.value_mask) * kValueSlot;
        if (slot[0] == 0) {
            char text[QDM_VALUE_TEXT_MAX] = {'-'};
            const size_t n = qdm_value_is_valid(c.current.value, &c.descriptor)
                                 ? qdm_format_value_to(text, &c.current, c.descriptor.type, m_options.decimal_separator)
                                 : 1;
            // Capped at 15 bytes so that text and length fit the slot. The length is stored plus
            // one, so "12.5" is kept as 5 and four bytes, and 0 still means not made.
            const size_t kept = std::min(n, kValueSlot - 1);
            std::memcpy(slot + 1, text, kept);
            slot[0] = static_cast<uint8_t>(kept + 1);
        }
        return std::string_view(reinterpret_cast<const char *>(slot + 1), slot[0] - 1u);
    }
    if (!qdm_value_is_valid(c.current.value, &c.descriptor)) return "-";
    if (c.text_valued) return c.current_text;
    // Each series formats into its own piece of m_cellText, so the views of one row do not
    // overwrite each other.
    char *text = m_cellText.data() + i * QDM_VALUE_TEXT_MAX;
    return std::string_view(text,
                            qdm_format_value_to(text, &c.current, c.descriptor.type, m_options.decimal_separator));
}

inline void ReportTable::LeadCells(size_t row, int64_t time) {
    // Both buffers get their full size before any view of the row is taken, because a later
    // reallocation would leave views dangling. The piece after those of the series holds the row
    // number.
    m_cells.resize(m_columns.size());
    m_cellText.resize((m_cursors.size() + 1) * QDM_VALUE_TEXT_MAX);
    if (m_request.row_numbers) {
        char *text = m_cellText.data() + m_cursors.size() * QDM_VALUE_TEXT_MAX;
        auto r = std::to_chars(text, text + QDM_VALUE_TEXT_MAX, row + 1);
        m_cells[0] = std::string_view(text, static_cast<size_t>(r.ptr - text));
    }
    m_cells[m_request.row_numbers ? 1 : 0] = m_time.View(time);
}

void ReportTable::NextRow(size_t row, bool make) {
    CLogDataSeriesCursor *const cursors = m_cursors.data();
    const size_t count = m_cursors.size();
    // The row's time is the earliest among the current records. With A at 10 and 20 and B at 20,
    // the first row shows A alone and the second shows both. Two records of one series with the
    // same time give two rows, as a row takes one record per series.
    int64_t t = INT64_MAX;
    for (size_t i = 0; i < count; i++)
        if (!cursors[i].exhausted) t = std::min(t, qdm_time(cursors[i].current.time));
    if (make) LeadCells(row, t);
    const size_t lead = m_request.row_numbers ? 2 : 1;
    for (size_t i = 0; i < count; i++) {
        const bool here = !cursors[i].exhausted && qdm_time(cursors[i].current.time) == t;
        // Only marked here: moving the cursor now would overwrite the record and text that the
        // row's views may point to.
        if (here) cursors[i].fetch = true;
        if (make) m_cells[lead + i] = here ? CellOf(i) : std::string_view();
    }
}

void ReportTable::SaveCheckpoint() {
    // next already stands one past the current record. This must run after FetchAll and before
    // NextRow, while the current records are those of the coming row.
    for (const CLogDataSeriesCursor &c : m_cursors) m_checkpoints.push_back(c.exhausted ? kExhausted : c.next - 1);
}

void ReportTable::RestoreCheckpoint(size_t index) {
    const uint32_t *at = m_checkpoints.data() + index * m_cursors.size();
    for (size_t i = 0; i < m_cursors.size(); i++) {
        CLogDataSeriesCursor &c = m_cursors[i];
        c.fetch = false;
        // A series that has become shorter than its checkpoint counts as ended.
        c.exhausted = at[i] == kExhausted || at[i] >= c.limit;
        // The saved record becomes current again and next follows it, so NextRow can run at once
        // without a FetchAll.
        c.next = c.exhausted ? c.limit : at[i] + 1;
        if (!c.exhausted) read_record(m_log, c, at[i]);
    }
}

void ReportTable::Build(const ReportTableRequest &request) {
    m_request = request;
    m_columns.clear();
    m_checkpoints.clear();
    m_blocks.clear();
    m_rows = 0;
    if (m_request.row_numbers) m_columns.push_back({"Nr", "", false});
    m_columns.push_back({m_options.Text(5079), m_time.Text(0), false});
    m_cursors.clear();
    Session session(*this);
    OpenCursors();
    // The session began with no cursors to attach, so the entries are found here, under the same
    // lock.
    session.Attach();
    while (FetchAll(session)) {
        // 200 rows give checkpoints at rows 0, 64, 128 and 192.
        if (m_rows % kCheckpointRows == 0) SaveCheckpoint();
        NextRow(m_rows, false);
        m_rows++;
    }
    m_checkpoints.shrink_to_fit();
    if (m_request.row_numbers) m_columns[0].sample = number_text(std::max<size_t>(m_rows, 1));
}

const ReportTable::Block &ReportTable::BlockOf(size_t block) {
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
        if (it->first != block * kCheckpointRows) continue;
        // Splicing moves the list node without copying it, so references to its rows stay valid.
        m_blocks.splice(m_blocks.begin(), m_blocks, it);
        return m_blocks.front();
    }
    Block made{block * kCheckpointRows, {}};
    // The last block may be short: with 200 rows, block 3 holds rows 192 to 199.
    const size_t end = std::min(m_rows, made.first + kCheckpointRows);
    made.rows.reserve(end - made.first);
    {
        Session session(*this);
        RestoreCheckpoint(block);
        for (size_t r = made.first; r < end; r++) {
            NextRow(r, true);
            // Copied into strings, because the next row reuses the buffers behind the views.
            made.rows.emplace_back(m_cells.begin(), m_cells.end());
            FetchAll(session);
        }
    }
    // Drops the block unused for longest, so at most 8 blocks of 64 rows remain.
    if (m_blocks.size() >= kKeptBlocks) m_blocks.pop_back();
    m_blocks.push_front(std::move(made));
    return m_blocks.front();
}

// The reference lasts until its block is dropped, which takes a new Build or at least eight other
// blocks asked for in between. A row past the end gives an empty one.
const std::vector<std::string> &ReportTable::Row(size_t row) {
    static const std::vector<std::string> none;
    if (row >= m_rows) return none;
    const Block &b = BlockOf(row / kCheckpointRows);
    return b.rows[row - b.first];
}

void ReportTable::ForEachRowCells(const std::vector<size_t> *rows, const ReportCellsFn &fn) {
    if (m_rows == 0 || (rows != nullptr && rows->empty())) return;
    // The lock is held for the whole run, calls to fn included. fn must not ask this table for
    // other rows, as that could move the cursors under the run.
    Session session(*this);
    // A long run makes the text of each raw value of a narrow series once.
    struct ValueTexts {
        explicit ValueTexts(std::vector<CLogDataSeriesCursor> &cursors, bool keep) : cursors(cursors) {
            // Short runs skip the table, as does a series whose calloc fails: CellOf then formats
            // each cell.
            if (!keep) return;
            for (CLogDataSeriesCursor &c : cursors)
                if (c.value_mask != 0)
                    c.value_texts.reset(static_cast<uint8_t *>(std::calloc(size_t{c.value_mask} + 1, kValueSlot)));
        }
        // Frees the tables even when fn or a read throws.
        ~ValueTexts() {
            for (CLogDataSeriesCursor &c : cursors) c.value_texts.reset();
        }
        std::vector<CLogDataSeriesCursor> &cursors;
    } value_texts(m_cursors, (rows != nullptr ? rows->size() : m_rows) >= kValueTextRows);
    size_t ready = SIZE_MAX;  // the row the cursors stand before
    auto make = [&](size_t target) {
        if (target >= m_rows) return;
        // Steps on within the same checkpoint and jumps otherwise: from row 10, row 50 is reached
        // by skipping 40 rows, but row 200 by restoring row 192 and skipping 8. The starting
        // SIZE_MAX forces a restore for the first row, and a repeated row restores too.
        if (ready > target || target / kCheckpointRows > ready / kCheckpointRows) {
            RestoreCheckpoint(target / kCheckpointRows);
            ready = target / kCheckpointRows * kCheckpointRows;
        }
        for (; ready < target; ready++) {
            // Skipped rows must still be merged to move the cursors, but no texts are made for
            // them.
            NextRow(ready, false);
            FetchAll(session);
        }
        NextRow(target, true);
        // The cells stay valid while fn reads them: the next fetch comes
        // after it.
        fn(m_cells);
        FetchAll(session);
        ready = target + 1;
    };
    if (rows == nullptr) {
        for (size_t r = 0; r < m_rows; r++) make(r);
    } else {
        for (size_t r : *rows) make(r);
    }
}

void ReportTable::ForEachRow(const std::vector<size_t> *rows, const ReportRowFn &fn) {
    std::vector<std::string> cells;
    ForEachRowCells(rows, [&](std::span<const std::string_view> views) {
        cells.resize(views.size());
        // The strings are reused from row to row, so fn must copy what it wants to keep.
        for (size_t i = 0; i < views.size(); i++) cells[i].assign(views[i]);
        fn(cells);
    });
}

std::vector<std::string> ReportTable::Headings() const {
    std::vector<std::string> out;
    out.reserve(m_columns.size());
    for (const ReportColumn &c : m_columns) out.push_back(c.heading);
    return out;
}

std::vector<LogDataMessage> ReportTable::TakeMessages() {
    std::vector<LogDataMessage> out;
    // Swapping leaves the table's list empty, so a message is handed out once.
    out.swap(m_messages);
    return out;
}

size_t ReportTable::MemoryUse() const {
    size_t n = m_checkpoints.capacity() * sizeof(uint32_t) + m_cursors.capacity() * sizeof(CLogDataSeriesCursor);
    for (const CLogDataSeriesCursor &c : m_cursors)
        n += c.chunk.capacity() * sizeof(qdm_cell_t) + c.text_buffer.capacity() + c.current_text.capacity();
    for (const Block &b : m_blocks)
        for (const auto &row : b.rows) {
            n += row.capacity() * sizeof(std::string);
            // A capacity up to 15 is taken as text inside the string object, which sizeof has
            // already counted.
            for (const std::string &s : row) n += s.capacity() > 15 ? s.capacity() : 0;
        }
    return n;
}
