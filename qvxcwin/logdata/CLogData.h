// CLogData: a log (a ".qdm" file or a log in memory) as the desktop program
// reads and writes it. Each method makes one log-data call and throws
// CLogDataException with the code when it fails.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/qdb/qdb.h"
#include "qvxcwin/logdata/LogDataOptions.h"
#include "qvxcwin/logdata/qdm.h"

class CLogDataException : public std::exception {
public:
    CLogDataException(int32_t code, std::string file_name);
    const char *what() const noexcept override;
    // What the user is shown: 1591 (wrong password), 1592 (not a log-data
    // file), 1593 (damaged) with the file name, else 1315 with the file
    // name followed by the code's own text.
    LogDataMessage GetMessage() const;

    int32_t m_code;
    std::string m_fileName;
};

// One histogram: its header and bins.
class CLogDataHistogram {
public:
    CLogDataHistogram();
    explicit CLogDataHistogram(size_t count);
    virtual ~CLogDataHistogram() = default;
    void SetSize(size_t count);

    qdm_histogram_header_t m_header;
    std::vector<qdm_bin_t> m_bins;
};

class CLogData : public qdb_t {
public:
    static constexpr size_t kCaptions = 16;

    CLogData();
    virtual ~CLogData();
    CLogData(const CLogData &) = delete;
    CLogData &operator=(const CLogData &) = delete;

    // Opens a file (flags 1 read-only, 14 new) or, with a NULL path, a log
    // in memory. A wrong or missing password asks the prompt once, unless
    // the params carried one.
    void Open(const char *path, uint32_t flags, const qdb_params_t *params, LogDataPrompt *prompt = nullptr);
    void OpenNoFile();
    // A new file with the check, cipher and password the prompt gives;
    // false when it is cancelled (nothing is created).
    bool CreateWithDialog(const char *path, LogDataPrompt &prompt);
    void Close();
    bool IsOpen() const { return m_open; }

    qdb_entry_t *FindEntry(uint32_t type, const char *name);
    qdb_entry_t *GetFirstEntry();
    qdb_entry_t *GetNextEntry(qdb_entry_t **position);

    void WriteText(const char *name, const char *format, ...) __attribute__((format(printf, 3, 4)));
    void ReadText(const qdb_entry_t *entry, std::string *key, std::string *value);
    void AppendRecord(qdb_entry_t **cache, const char *name, const char *descriptor, const qdm_cell_t &cell);
    void CopyRecords(CLogData &source, const qdb_entry_t *entry, int64_t from, int64_t to);
    // Every record of an entry, in stored order.
    void ReadRecords(const qdb_entry_t *entry, std::vector<qdm_cell_t> *cells);
    // The same a chunk at a time, for passes over long series.
    void ReadRecordChunks(const qdb_entry_t *entry, const std::function<void(const qdm_cell_t *, size_t)> &fn);
    void AppendElement(qdb_entry_t **cache, const char *name, const qdm_alarm_t &alarm, bool soft);
    void CopyElements(CLogData &source, const qdb_entry_t *entry, int64_t from, int64_t to);
    void ReadElement(const qdb_entry_t *entry, uint32_t index, qdm_alarm_t *alarm);
    void WriteElement(qdb_entry_t *entry, uint32_t index, const qdm_alarm_t &alarm);
    void ReadHistogramHeader(const qdb_entry_t *entry, qdm_histogram_header_t *header);
    void ReadHistogram(const qdb_entry_t *entry, CLogDataHistogram *histogram);
    void WriteHistogram(const char *name, const CLogDataHistogram &histogram);

    // Titles and default captions from the header texts of a single
    // device's log; a merged data set gets empty titles and a title per
    // device instead.
    void ReadHeader(const LogDataOptions &options);
    // What names the source of these entries: a single device's log's short
    // title; in a merged data set the titles of the devices the entries
    // belong to, in device order, one after another.
    std::string SourceTitle(const std::vector<std::string> &entry_names) const;
    // One display line of a header text: the key's keyword becomes its
    // heading and the value its display form. False when the line is hidden.
    static bool FormatHeaderLine(std::string *key, std::string *value, const LogDataOptions &options);
    // The range of time-range preset 0..13 at the given present; 0, or the
    // calendar's failure (87 for an invalid time).
    int GetPresetRange(int preset, int64_t from, int64_t to, int64_t *from_out, int64_t *to_out, int64_t now);

    // The application's data set: an empty log in memory named by string
    // 1800, captions set by its producer.
    static std::unique_ptr<CLogData> CreateGlobal(const LogDataOptions &options);
    // Merges a file (argument is its path) or a log in memory (argument is
    // the Argument() of a CLogDataNoFile) into the data set, creating the set
    // first when there is none. Entries of another device than those already
    // there get the next free device number ("2/t"). A file is opened
    // read-only and closed again; a log in memory is closed. Nothing of a
    // source that cannot be read whole is merged. Gives the message to show
    // when it fails; *added (when given) tells whether the data set got
    // anything it did not hold already.
    static std::optional<LogDataMessage> ImportIntoGlobal(std::unique_ptr<CLogData> &global, const char *argument,
                                                          LogDataPrompt *prompt, const LogDataOptions &options,
                                                          bool *added = nullptr);

    // Throws the code with this log's name unless it is 0.
    void Check(int rc) const;

    bool m_open = false;
    std::string m_name;
    bool m_captionsFromProducer = false;
    std::array<std::string, kCaptions> m_captions;
    std::string m_fullTitle;
    std::string m_shortTitle;
    bool m_merged = false;
    std::map<int, std::string> m_deviceTitles;
};

class CLogDataNoFile;

// Where the document opening takes a path, a read-out hands over the
// address of this record: a 0 byte (an empty path), then the log itself.
struct CLogDataNoFileHeader {
    uint8_t m_zero = 0;
    CLogDataNoFile *m_self = nullptr;
};

// A log in memory: every device read-out builds one and hands it over.
class CLogDataNoFile : public CLogData, public CLogDataNoFileHeader {
public:
    CLogDataNoFile();
    const char *Argument() const { return reinterpret_cast<const char *>(static_cast<const CLogDataNoFileHeader *>(this)); }
    // The log an argument names, NULL when the argument is a path.
    static CLogDataNoFile *FromArgument(const char *argument);
};

// Holds a log's lock (the handle lock and, for a file, its region lock).
class CLogDataLock {
public:
    explicit CLogDataLock(CLogData *log);
    ~CLogDataLock();
    CLogDataLock(const CLogDataLock &) = delete;
    CLogDataLock &operator=(const CLogDataLock &) = delete;
    void Lock();
    void Unlock();

private:
    CLogData *m_log;
    bool m_locked = false;
};

// Splits an entry name "n/base" into its device number n (digits only; 1
// when there are none or n is below 1) and the base name.
void SplitDeviceName(std::string_view name, int *device, std::string_view *base);
