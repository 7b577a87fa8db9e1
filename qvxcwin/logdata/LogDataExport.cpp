#include "qvxcwin/logdata/LogDataExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/err.h"
#include "common/file.h"

void ExportLogRange(CLogData &source, CLogData &target, int64_t from, int64_t to) {
    qdb_entry_t *cursor = source.GetFirstEntry();
    while (qdb_entry_t *e = source.GetNextEntry(&cursor)) {
        switch (e->type) {
        case QDM_TEXT: {
            std::string key, value;
            source.ReadText(e, &key, &value);
            target.WriteText(key.c_str(), "%s", value.c_str());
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

std::string DefaultExportName(const std::string &date_time) { return SafeFileName("logger_" + date_time + ".qdm"); }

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
