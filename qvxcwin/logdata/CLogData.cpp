// CLogData's wrappers of the log-data layer, its exception, lock and the
// log in memory.
#include "qvxcwin/logdata/CLogData.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "common/cstr.h"
#include "common/err.h"

// Turns the result codes of the qdb and qdm calls into exceptions: the wrappers hand each code to
// Check, which throws a CLogDataException with the code and m_name, so the lines after a Check run
// only on success. Open has to succeed before entries are used, and m_open records that for Close
// and the destructor. Stored counts are tested before memory is sized from them. CLogDataNoFile
// lets a log in memory travel as a path argument, and CLogDataLock ties a log's lock to a scope.
CLogDataException::CLogDataException(int32_t code, std::string file_name)
    : m_code(code), m_fileName(std::move(file_name)) {}

const char *CLogDataException::what() const noexcept { return "log data error"; }

LogDataMessage CLogDataException::GetMessage() const {
    LogDataMessage m;
    m.args = {m_fileName};
    switch (m_code) {
    case ERR_INVALID_PASSWORD:
        m.id = 1591;
        break;
    case ERR_BADDB:
        m.id = 1592;
        break;
    case ERR_INVALID_DATA:
        m.id = 1593;
        break;
    default:
        m.id = 1315;
        m.code = m_code;
        m.error_text = true;
        break;
    }
    return m;
}

CLogDataHistogram::CLogDataHistogram() { std::memset(&m_header, 0, sizeof m_header); }

CLogDataHistogram::CLogDataHistogram(size_t count) : CLogDataHistogram() { SetSize(count); }

// Bins already there are overwritten too, so a histogram used again starts from zeros.
void CLogDataHistogram::SetSize(size_t count) { m_bins.assign(count, qdm_bin_t{0, 0, 0}); }

CLogData::CLogData() { qdb_zero(this); }

// The result is dropped because a throwing destructor would end the program; a caller who must
// hear of a failed close calls Close first.
CLogData::~CLogData() {
    if (m_open) qdb_close(this);
}

void CLogData::Check(int rc) const {
    if (rc != 0) throw CLogDataException(rc, m_name);
}

void CLogData::Open(const char *path, uint32_t flags, const qdb_params_t *params, LogDataPrompt *prompt) {
    // Refused before m_name changes, so the exception names the log that is already open.
    if (m_open) Check(ERR_INVALID_PARAMETER);
    if (path != nullptr) m_name = path;
    // Other programs' patterns prove the passwords of their files.
    KeyCheckPatterns *memory = GetKeyCheckPatterns();
    const std::vector<KeyCheckPatterns::Pattern> known =
        memory != nullptr ? memory->Known() : std::vector<KeyCheckPatterns::Pattern>{};
    // The parameters take one pointer and a count, so the patterns are laid end to end. flat has
    // to outlive both qdb_open calls and must not grow once with_known has taken its address.
    std::vector<uint8_t> flat;
    for (const KeyCheckPatterns::Pattern &p : known) flat.insert(flat.end(), p.begin(), p.end());
    auto with_known = [&flat](qdb_params_t p) {
        p.known_key_checks = flat.data();
        // Eight bytes make one pattern: 24 bytes give a count of 3.
        p.known_key_check_count = static_cast<uint32_t>(flat.size() / 8);
        return p;
    };
    qdb_params_t first;
    if (params != nullptr) {
        first = *params;
    } else {
        qdb_params_default(&first);
        if (path == nullptr) first.pool_limit = 0;
    }
    first = with_known(first);
    int rc = qdb_open(this, path, flags, &first);
    bool had_password = params != nullptr && params->password != nullptr;
    if (rc == ERR_INVALID_PASSWORD && !had_password && prompt != nullptr) {
        std::string password;
        if (prompt->AskPassword(m_name, &password)) {
            qdb_params_t retry;
            qdb_params_default(&retry);
            retry.password = password.c_str();
            retry = with_known(retry);
            rc = qdb_open(this, path, flags, &retry);
        }
        // retry.password points into this string, so it is wiped only after the second try, yet
        // ahead of Check, whose throw would skip the wiping.
        WipeSecret(&password);
    }
    Check(rc);
    // Set only after success, so a handle that failed to open is not closed by the destructor.
    m_open = true;
    // A plain file shows its program's pattern as it is.
    if (memory != nullptr && path != nullptr && prefix.cipher_kind == 0 && !qdb_key_check_is_own(header.key_check)) {
        KeyCheckPatterns::Pattern pattern;
        std::copy(std::begin(header.key_check), std::end(header.key_check), pattern.begin());
        if (std::find(known.begin(), known.end(), pattern) == known.end()) memory->Remember(pattern);
    }
}

void CLogData::OpenNoFile() {
    // Nothing outside sees the blocks of a log in memory: large ones keep
    // the block work of a million records small.
    qdb_params_t params;
    qdb_params_default(&params);
    params.block_size = 4096;
    params.pool_chunk = 0x100000;
    params.pool_limit = 0;
    Open(nullptr, QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, &params);
}

bool CLogData::CreateWithDialog(const char *path, LogDataPrompt &prompt) {
    LogDataFileConfig config;
    bool confirmed = prompt.AskFileConfig(path != nullptr ? path : "", &config);
    if (confirmed) {
        qdb_params_t params;
        qdb_params_default(&params);
        params.check_kind = config.check_kind;
        params.cipher_kind = config.cipher_kind;
        // The pointer leads into config.password, which must stay unchanged until Open returns; an
        // empty password counts as none given.
        params.password = config.password.empty() ? nullptr : config.password.c_str();
        // A failed Open would miss the wiping at the end of the method, so the password is wiped
        // here before the error goes on.
        try {
            Open(path, QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, &params);
        } catch (...) {
            WipeSecret(&config.password);
            throw;
        }
    }
    WipeSecret(&config.password);
    return confirmed;
}

void CLogData::Close() {
    if (!m_open) return;
    // Cleared first: when qdb_close fails and Check throws, the destructor does not close the log
    // again.
    m_open = false;
    Check(qdb_close(this));
}

qdb_entry_t *CLogData::FindEntry(uint32_t type, const char *name) { return qdb_entry_find(this, type, name); }

qdb_entry_t *CLogData::GetFirstEntry() { return qdb_entry_first(this); }

qdb_entry_t *CLogData::GetNextEntry(qdb_entry_t **position) { return qdb_entry_next(this, position); }

void CLogData::WriteText(const char *name, const char *format, ...) {
    char *text = nullptr;
    va_list args;
    va_start(args, format);
    int n = cstr_vaformat(&text, format, args);
    va_end(args);
    if (n < 0) Check(ERR_NOT_ENOUGH_MEMORY);
    int rc = qdm_text_write(this, name, text);
    // Released before Check, which may throw.
    std::free(text);
    Check(rc);
}

void CLogData::ReadText(const qdb_entry_t *entry, std::string *key, std::string *value) {
    if (entry == nullptr) Check(ERR_INVALID_PARAMETER);
    Check(qdm_text_read(this, entry, value));
    *key = entry->name;
}

void CLogData::AppendRecord(qdb_entry_t **cache, const char *name, const char *descriptor, const qdm_cell_t &cell) {
    Check(qdm_record_append(this, cache, name, descriptor, &cell));
}

// This log is the destination, and an error carries its name even when reading source caused it.
void CLogData::CopyRecords(CLogData &source, const qdb_entry_t *entry, int64_t from, int64_t to) {
    Check(qdm_copy_records(this, &source, entry, from, to));
}

void CLogData::ReadRecords(const qdb_entry_t *entry, std::vector<qdm_cell_t> *cells) {
    if (entry == nullptr || entry->elem_size < 4 || entry->elem_size > 8) Check(ERR_INVALID_PARAMETER);
    // A damaged count is caught here, before it sizes the vector.
    if (!qdb_entry_elements_fit(entry)) Check(ERR_INVALID_DATA);
    try {
        cells->resize(entry->count);
    } catch (const std::bad_alloc &) {
        Check(ERR_NOT_ENOUGH_MEMORY);
    }
    Check(qdm_record_read_cells(this, entry, 0, entry->count, cells->data()));
}

// The cells lie in one stack buffer that is used again for the next chunk, so fn must copy what it
// wants to keep.
void CLogData::ReadRecordChunks(const qdb_entry_t *entry,
                                const std::function<void(const qdm_cell_t *, size_t)> &fn) {
    if (entry == nullptr) Check(ERR_INVALID_PARAMETER);
    // A chunk that stays in the processor's cache between its decoding and
    // its use; what fn throws ends the pass and is thrown on.
    struct Pass {
        const std::function<void(const qdm_cell_t *, size_t)> &fn;
        std::exception_ptr thrown;
        static int Chunk(void *context, const qdm_cell_t *cells, uint32_t n) {
            auto &self = *static_cast<Pass *>(context);
            try {
                self.fn(cells, n);
            } catch (...) {
                // The exception is parked here and a code returned instead, so that it does not
                // unwind through qdm_record_scan.
                self.thrown = std::current_exception();
                return ERR_INTERNAL;
            }
            return 0;
        }
    } pass{fn, nullptr};
    qdm_cell_t buffer[1024];
    const int rc = qdm_record_scan(this, entry, 0, entry->count, buffer, 1024, Pass::Chunk, &pass);
    // Looked at before rc, or the caller would get ERR_INTERNAL in place of what fn threw.
    if (pass.thrown) std::rethrow_exception(pass.thrown);
    Check(rc);
}

void CLogData::AppendElement(qdb_entry_t **cache, const char *name, const qdm_alarm_t &alarm, bool soft) {
    Check(qdm_append_alarm(this, cache, name, &alarm, soft));
}

void CLogData::CopyElements(CLogData &source, const qdb_entry_t *entry, int64_t from, int64_t to) {
    Check(qdm_copy_alarms(this, &source, entry, from, to));
}

void CLogData::ReadElement(const qdb_entry_t *entry, uint32_t index, qdm_alarm_t *alarm) {
    Check(qdm_read_alarm(this, entry, index, alarm));
}

void CLogData::WriteElement(qdb_entry_t *entry, uint32_t index, const qdm_alarm_t &alarm) {
    Check(qdm_write_alarm(this, entry, index, &alarm));
}

void CLogData::ReadHistogramHeader(const qdb_entry_t *entry, qdm_histogram_header_t *header) {
    if (entry == nullptr) Check(ERR_INVALID_PARAMETER);
    Check(qdm_histogram_header_parse(header, entry->text));
}

void CLogData::ReadHistogram(const qdb_entry_t *entry, CLogDataHistogram *histogram) {
    // The header is replaced before the bins are checked, so after an exception the histogram may
    // hold a new header with old or partly read bins.
    ReadHistogramHeader(entry, &histogram->m_header);
    // Without its bin size the entry's count says nothing about its data.
    if (entry->elem_size != QDM_BIN_SIZE || !qdb_entry_elements_fit(entry)) Check(ERR_INVALID_DATA);
    try {
        histogram->SetSize(entry->count);
    } catch (const std::bad_alloc &) {
        Check(ERR_NOT_ENOUGH_MEMORY);
    }
    for (uint32_t i = 0; i < entry->count; i++) Check(qdm_histogram_read_bin(this, entry, i, &histogram->m_bins[i]));
}

void CLogData::WriteHistogram(const char *name, const CLogDataHistogram &histogram) {
    qdb_entry_t *e = nullptr;
    Check(qdm_histogram_create(this, &e, name, &histogram.m_header));
    for (size_t i = 0; i < histogram.m_bins.size(); i++) {
        Check(qdm_histogram_write_bin(this, e, static_cast<uint32_t>(i), &histogram.m_bins[i]));
    }
}

// The argument is the address of the header part, not of the whole object; m_self leads back to
// the object.
CLogDataNoFile::CLogDataNoFile() { m_self = this; }

// The first byte decides: a path starts with a character, the header with its 0 byte. An argument
// starting with 0 must come from Argument() of a log that still exists, since the bytes behind it
// are read as the header.
CLogDataNoFile *CLogDataNoFile::FromArgument(const char *argument) {
    if (argument == nullptr || argument[0] != '\0') return nullptr;
    return reinterpret_cast<const CLogDataNoFileHeader *>(argument)->m_self;
}

CLogDataLock::CLogDataLock(CLogData *log) : m_log(log) { Lock(); }

CLogDataLock::~CLogDataLock() {
    if (m_locked) {
        m_locked = false;
        qdb_unlock(m_log);
    }
}

// Locks do not nest: a second Lock does nothing, and one Unlock releases it.
void CLogDataLock::Lock() {
    if (m_locked) return;
    m_log->Check(qdb_lock(m_log));
    m_locked = true;
}

void CLogDataLock::Unlock() {
    if (!m_locked) return;
    // Cleared first, so the destructor does not repeat an unlock that failed.
    m_locked = false;
    m_log->Check(qdb_unlock(m_log));
}

void SplitDeviceName(std::string_view name, int *device, std::string_view *base) {
    *device = 1;
    *base = name;
    size_t slash = name.find('/');
    // Each early return keeps device 1 and the whole name. The position of the slash is the digit
    // count, and nine digits at most (999999999) fit an int.
    if (slash == 0 || slash == std::string_view::npos || slash > 9) return;
    int n = 0;
    for (size_t i = 0; i < slash; i++) {
        if (name[i] < '0' || name[i] > '9') return;
        n = n * 10 + (name[i] - '0');
    }
    *device = n < 1 ? 1 : n;
    *base = name.substr(slash + 1);
}
