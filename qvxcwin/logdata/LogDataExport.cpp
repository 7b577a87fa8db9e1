#include "qvxcwin/logdata/LogDataExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/err.h"
#include "common/file.h"

namespace {

bool ends_with(const std::string &s, const char *tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The header times of a range: a device's start and stop as the range
// cuts them ("time_start" no earlier than from, "time_stop" no later than
// to); any other text, or a time that is no number, as it is.
std::string range_text(const std::string &key, const std::string &value, int64_t from, int64_t to) {
    const bool start = ends_with(key, "time_start"), stop = ends_with(key, "time_stop");
    if ((!start || from < 0) && (!stop || to < 0)) return value;
    char *end = nullptr;
    const long long time = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || end == nullptr || *end != 0) return value;
    const long long cut = start ? std::max<long long>(time, from) : std::min<long long>(time, to);
    return std::to_string(cut);
}

// Whether any element of an entry (a record or an episode) lies in the
// range, as the copies choose them by their first four bytes.
bool any_in_range(CLogData &source, const qdb_entry_t *e, int64_t from, int64_t to) {
    auto in = [&](uint32_t time) {
        const int64_t t = qdm_time(time);
        return (from == -1 || t >= from) && (to == -1 || t <= to);
    };
    bool any = false;
    if (e->type == QDM_RECORDS) {
        source.ReadRecordChunks(e, [&](const qdm_cell_t *cells, size_t n) {
            for (size_t i = 0; i < n && !any; i++) any = in(cells[i].time);
        });
        return any;
    }
    for (uint32_t i = 0; i < e->count && !any; i++) {
        qdm_alarm_t a;
        source.ReadElement(e, i, &a);
        any = in(a.start);
    }
    return any;
}

}  // namespace

void ExportLogRange(CLogData &source, CLogData &target, int64_t from, int64_t to) {
    qdb_entry_t *cursor = source.GetFirstEntry();
    while (qdb_entry_t *e = source.GetNextEntry(&cursor)) {
        // A series that the range leaves empty is left out: opened again,
        // an empty series would read as another recording of its device.
        if ((e->type == QDM_RECORDS || e->type == QDM_ALARMS || e->type == QDM_SOFT_ALARMS) && e->count > 0 &&
            (from != -1 || to != -1) && !any_in_range(source, e, from, to)) {
            continue;
        }
        switch (e->type) {
        case QDM_TEXT: {
            std::string key, value;
            source.ReadText(e, &key, &value);
            target.WriteText(key.c_str(), "%s", range_text(key, value, from, to).c_str());
            break;
        }
        case QDM_RECORDS:
            target.CopyRecords(source, e, from, to);
            break;
        case QDM_ALARMS:
        case QDM_SOFT_ALARMS:
            target.CopyElements(source, e, from, to);
            break;
        case QDM_HISTOGRAM: {
            CLogDataHistogram histogram;
            source.ReadHistogram(e, &histogram);
            target.WriteHistogram(e->name, histogram);
            break;
        }
        default:
            break;
        }
    }
}

ExportBounds ExportBoundsOf(int preset, int64_t from, int64_t to) {
    // "Everything" also keeps records stamped before 1970 (a device whose
    // clock was never set), which a range from 0 would drop.
    if (preset == 0) return {-1, -1};
    return {from, to};
}

std::string SafeFileName(std::string name) {
    for (char &c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ':' || c == '/' || c == '\\')
            c = '-';
        else if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '.' || c == '-'))
            c = '_';
    }
    return name;
}

std::string DefaultExportName(const std::string &date_time, const char *extension) {
    return SafeFileName("logger_" + date_time + extension);
}

std::string FolderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

namespace {

LogDataMessage message_of(int32_t code, const std::string &path) { return CLogDataException(code, path).GetMessage(); }

}  // namespace

SaveResult SaveLogFile(const std::string &path, LogDataPrompt &prompt, const std::function<void(CLogData &)> &fill,
                       LogDataMessage *failure) {
    auto failed = [&](int32_t code) {
        if (failure != nullptr) *failure = message_of(code, path);
        return SaveResult::kFailed;
    };
    file_atomic_t file;
    if (int rc = file_atomic_begin(&file, path.c_str(), 0); rc != 0) return failed(rc);
    // The data file writes by name: it replaces the reserved file, keeping
    // its mode, and flushes itself.
    close(file.fd);
    file.fd = -1;
    try {
        CLogData log;
        if (!log.CreateWithDialog(file.temp.c_str(), prompt)) {
            file_atomic_abort(&file);
            return SaveResult::kCancelled;
        }
        // Messages name the file the user chose.
        log.m_name = path;
        fill(log);
        // Write errors surface in the calls above; flushing catches those
        // the disk reports late.
        log.Check(qdb_flush(&log));
        log.Close();
    } catch (const CLogDataException &e) {
        file_atomic_abort(&file);
        return failed(e.m_code);
    } catch (const std::bad_alloc &) {
        file_atomic_abort(&file);
        return failed(ERR_NOT_ENOUGH_MEMORY);
    }
    if (int rc = file_atomic_commit(&file); rc != 0) return failed(rc);
    return SaveResult::kSaved;
}
