#include "qvxcwin/logdata/LogDataExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/err.h"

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

// The folder's entry of a renamed file reaches the disk too.
void sync_folder(const std::string &path) {
    std::string folder = FolderOf(path);
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// A new file beside the target, with the mode that the target would get:
// that of the file it replaces, else what the umask leaves.
int make_temp_beside(const std::string &path, std::string *temp) {
    struct stat replaced;
    const bool replaces = stat(path.c_str(), &replaced) == 0;
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string name = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return err_from_errno(errno);
        }
        int rc = 0;
        if (replaces && fchmod(fd, replaced.st_mode & 07777) != 0) rc = err_from_errno(errno);
        close(fd);
        if (rc != 0) {
            unlink(name.c_str());
            return rc;
        }
        *temp = name;
        return 0;
    }
    return ERR_ALREADY_EXISTS;
}

}  // namespace

SaveResult SaveLogFile(const std::string &path, LogDataPrompt &prompt, const std::function<void(CLogData &)> &fill,
                       LogDataMessage *failure) {
    std::string temp;
    if (int rc = make_temp_beside(path, &temp); rc != 0) {
        if (failure != nullptr) *failure = message_of(rc, path);
        return SaveResult::kFailed;
    }
    try {
        CLogData log;
        if (!log.CreateWithDialog(temp.c_str(), prompt)) {
            unlink(temp.c_str());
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
        unlink(temp.c_str());
        if (failure != nullptr) *failure = message_of(e.m_code, path);
        return SaveResult::kFailed;
    } catch (const std::bad_alloc &) {
        unlink(temp.c_str());
        if (failure != nullptr) *failure = message_of(ERR_NOT_ENOUGH_MEMORY, path);
        return SaveResult::kFailed;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        int code = err_from_errno(errno);
        unlink(temp.c_str());
        if (failure != nullptr) *failure = message_of(code, path);
        return SaveResult::kFailed;
    }
    sync_folder(path);
    return SaveResult::kSaved;
}
