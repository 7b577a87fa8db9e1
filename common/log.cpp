/*
 * Writes log lines to a file, standard error or syslog and can rotate the file by size. A print,
 * error or debug call takes the given log or the default one, checks its levels and calls emit,
 * which composes the line on the stack and sends it to the target under the log's lock. log_open
 * turns the levels and the rotation off, so they have to be set after it; a log that is not open
 * drops messages with result 0. log_write_once_v needs no log: it opens its target for a single
 * message.
 */
#include "common/log.h"

#include <strings.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "common/cstr.h"
#include "common/err.h"
#include "common/file.h"
#include "common/sys.h"

namespace {

constexpr size_t LINE_MAX_CHARS = 254;

// Only the pointer is kept, so a default log has to stay in memory until another one, or NULL,
// replaces it.
std::atomic<log_t *> g_default{nullptr};

// openlog(3) keeps one ident for the whole process: every report sets its
// own under this mutex.
std::mutex g_syslog_mutex;

bool is_trailing(char c) { return c == '\n' || c == '\r' || c == '.'; }

// Takes off a whole run of them: "Done.\r\n" becomes "Done", and "..." becomes empty.
void trim_trailing(char *text) {
    size_t n = strlen(text);
    while (n > 0 && is_trailing(text[n - 1])) text[--n] = '\0';
}

// "%04d.%02d.%02d %02d:%02d:%02d " of the local time now.
void format_stamp(char *buf, size_t size) {
    sys_time_t now{};
    sys_time_now(&now);
    struct tm tm {};
    // Zeroed fields print as 1900.01.00 00:00:00, so a failed conversion still gives a stamp of
    // the usual width.
    if (time_localtime(&tm, &now.sec) != 0) memset(&tm, 0, sizeof tm);
    cstr_format(buf, size, "%04d.%02d.%02d %02d:%02d:%02d ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// The code's text without trailing line ends and full stops ("" if none).
void code_text(int32_t code, char *buf, size_t size) {
    err_text(nullptr, code, buf, size);
    trim_trailing(buf);
}

// Composes a writer's line into line[LINE_MAX_CHARS + 2]: at most 254
// characters, then the line feed when newline is set.
void compose_line(char *line, bool stamp, bool newline, const char *module, int32_t code,
                  const char *format, va_list args) {
    // Room for 254 characters and the NUL. Each part is written under this limit, so a long
    // message is cut and may push out the code's suffix, but the line feed keeps its place: n is
    // at most 254 and the array has 256 bytes.
    constexpr size_t SIZE = LINE_MAX_CHARS + 1;
    line[0] = '\0';
    if (stamp) format_stamp(line, SIZE);
    if (module != nullptr && module[0] != '\0') {
        char tag[SIZE];
        cstr_format(tag, sizeof tag, "%s: ", module);
        cstr_append(line, tag, SIZE);
    }
    char message[1024];
    cstr_vformat(message, sizeof message, format, args);
    trim_trailing(message);
    cstr_append(line, message, SIZE);
    if (code != 0) {
        char text[256];
        // Holds the longest suffix: 255 characters of text and up to 29 for the brackets and both
        // numbers.
        char suffix[320];
        code_text(code, text, sizeof text);
        // Code 183 without a text gives " (error #183/0xB7)"; the cast makes -1 print as
        // #-1/0xFFFFFFFF.
        if (text[0] != '\0')
            cstr_format(suffix, sizeof suffix, " (%s [#%d/0x%X])", text, code, (unsigned)code);
        else
            cstr_format(suffix, sizeof suffix, " (error #%d/0x%X)", code, (unsigned)code);
        cstr_append(line, suffix, SIZE);
    }
    if (newline) {
        size_t n = strlen(line);
        line[n] = '\n';
        line[n + 1] = '\0';
    }
}

int32_t write_to_file(FILE *file, const char *line) {
    // Flushed for each line, so that the file's size includes it when rotate asks, and a later
    // crash of the process does not lose it.
    if (fputs(line, file) == EOF || fflush(file) != 0) return err_from_errno(errno);
    return 0;
}

int32_t write_to_stderr(const char *line) {
    if (fputs(line, stderr) == EOF || fflush(stderr) != 0) return err_from_errno(errno);
    return 0;
}

// The log file went past its limit: keep it as "<path>.old" and start anew.
int32_t rotate(log_t *log) {
    uint64_t size = 0;
    // Checked after the write, so the file may pass the limit by that line: with a limit of 1000,
    // a size of 1000 stays and 1001 rotates. If the size can't be read, the file is left as it is.
    if (file_size(log->file_name, &size) != 0 || size <= log->rotation_limit) return 0;
    fclose(log->file);
    // Cleared at once, so that if a step below fails, emit and log_close find NULL rather than a
    // closed stream.
    log->file = nullptr;
    char *old = nullptr;
    if (cstr_aformat(&old, "%s.old", log->file_name) < 0) return ERR_NOT_ENOUGH_MEMORY;
    unlink(old);
    rename(log->file_name, old);
    free(old);
    log->file = fopen(log->file_name, "we");
    if (log->file == nullptr) return err_from_errno(errno);
    return 0;
}

int32_t emit(log_t *log, int32_t level, const char *module, int32_t code, const char *format,
             va_list args) {
    // syslog stamps and separates its entries itself, so the event log gets neither the time nor a
    // line feed.
    bool eventlog = log->kind == LOG_KIND_EVENTLOG;
    char line[LINE_MAX_CHARS + 2];
    // Composed before locking, so that formatting does not hold up other threads writing to this
    // log.
    compose_line(line, !eventlog, !eventlog, module, code, format, args);

    int32_t rc = lock_enter(&log->lock);
    if (rc != 0) return rc;
    switch (log->kind) {
    case LOG_KIND_FILE:
        if (log->file != nullptr) {
            rc = write_to_file(log->file, line);
            if (log->rotation_limit != 0) {
                // Rotation runs even after a failed write, whose error then takes precedence over
                // the rotation's.
                int32_t r = rotate(log);
                if (rc == 0) rc = r;
            }
        }
        break;
    case LOG_KIND_STDERR:
    case LOG_KIND_DEBUGGER:
        rc = write_to_stderr(line);
        break;
    case LOG_KIND_EVENTLOG:
        rc = log_eventlog_report(&log->eventlog, log_event_type(level), line);
        break;
    default:
        break;
    }
    lock_leave(&log->lock);
    return rc;
}

log_t *resolve(log_t *log) { return log != nullptr ? log : g_default.load(); }

bool level_allows(const log_t *log, int32_t level) {
    return log->open && log->level != LOG_LEVEL_OFF && level != LOG_LEVEL_OFF &&
           log->level >= level;
}

// names and values are parallel arrays of n entries. Case is ignored, so "Warning" matches
// "warning" at index 3 of the level names and gives values[3]; an unknown name leaves *out
// unchanged.
int name_lookup(const char *name, const char *const *names, const int32_t *values, size_t n,
                int32_t *out) {
    if (name == nullptr || out == nullptr) return ERR_INVALID_PARAMETER;
    for (size_t i = 0; i < n; i++) {
        if (strcasecmp(name, names[i]) == 0) {
            *out = values[i];
            return 0;
        }
    }
    return ERR_INVALID_PARAMETER;
}

}  // namespace

// Overwrites the fields without releasing anything, so an open log has to go through log_close
// instead. A new log needs this call, or zeroed memory, before its first log_open, which reads the
// open field.
int log_reset(log_t *log) {
    if (log == nullptr) return ERR_INVALID_PARAMETER;
    log->open = 0;
    log->level = LOG_LEVEL_OFF;
    log->debug_level = LOG_DEBUG_OFF;
    log->kind = LOG_KIND_NONE;
    log_eventlog_zero(&log->eventlog);
    log->file_name = nullptr;
    log->file = nullptr;
    lock_zero(&log->lock);
    log->rotation_reserved = 0;
    log->rotation_limit = 0;
    return 0;
}

int log_open(log_t *log, const char *target, const char *source_name) {
    if (log == nullptr) return ERR_INVALID_PARAMETER;
    if (log->open) return ERR_CALL_NOT_IMPLEMENTED;
    log_reset(log);
    if (target == nullptr) return ERR_INVALID_PARAMETER;
    if (strcmp(target, ":stderr") == 0) {
        log->kind = LOG_KIND_STDERR;
    } else if (strcmp(target, ":syslog") == 0) {
        return ERR_INVALID_PARAMETER;
    } else if (strcmp(target, ":eventlog") == 0) {
        int rc = log_eventlog_open(&log->eventlog, source_name);
        if (rc != 0) return rc;
        log->kind = LOG_KIND_EVENTLOG;
    } else if (strcmp(target, ":win32ods") == 0) {
        log->kind = LOG_KIND_DEBUGGER;
    } else {
        // The log keeps its own copy of the path, because rotate needs it long after this call.
        log->file_name = strdup(target);
        if (log->file_name == nullptr) return ERR_NOT_ENOUGH_MEMORY;
        log->file = fopen(target, "ae");
        if (log->file == nullptr) {
            // Taken before free, which may change errno.
            int rc = err_from_errno(errno);
            free(log->file_name);
            log->file_name = nullptr;
            return rc;
        }
        log->kind = LOG_KIND_FILE;
    }
    int rc = lock_init(&log->lock);
    if (rc != 0) {
        // Undoes whichever target was opened. For the other kinds file and file_name are NULL, and
        // closing an event log that was not opened only zeroes it.
        if (log->file) fclose(log->file);
        free(log->file_name);
        log_eventlog_close(&log->eventlog);
        log_reset(log);
        return rc;
    }
    log->open = 1;
    return 0;
}

// No other thread may still be using the log, because its lock is destroyed first.
int log_close(log_t *log) {
    if (log == nullptr) return ERR_INVALID_PARAMETER;
    if (!log->open) return ERR_CALL_NOT_IMPLEMENTED;
    lock_destroy(&log->lock);
    if (log->file != nullptr) fclose(log->file);
    free(log->file_name);
    log_eventlog_close(&log->eventlog);
    log_reset(log);
    return 0;
}

int log_set_level(log_t *log, int32_t level) {
    if (log == nullptr) return ERR_INVALID_PARAMETER;
    log->level = level;
    return 0;
}

int log_set_debug_level(log_t *log, int32_t debug_level) {
    if (log == nullptr) return ERR_INVALID_PARAMETER;
    log->debug_level = debug_level;
    return 0;
}

// size_limit is in bytes and 0 turns rotation off; emit looks at it for file logs only.
int log_set_rotation(log_t *log, uint32_t reserved, uint64_t size_limit) {
    if (log == nullptr) return ERR_INVALID_PARAMETER;
    log->rotation_reserved = reserved;
    log->rotation_limit = size_limit;
    return 0;
}

int log_set_default(log_t *log) {
    g_default.store(log);
    return 0;
}

log_t *log_get_default() { return g_default.load(); }

int log_level_from_name(const char *name, int32_t *level) {
    static const char *const names[] = {"off", "fail", "error", "warning", "info", "debug"};
    static const int32_t values[] = {LOG_LEVEL_OFF,     LOG_LEVEL_FAIL, LOG_LEVEL_ERROR,
                                     LOG_LEVEL_WARNING, LOG_LEVEL_INFO, LOG_LEVEL_DEBUG};
    return name_lookup(name, names, values, 6, level);
}

int log_debug_level_from_name(const char *name, int32_t *debug_level) {
    static const char *const names[] = {"off", "info", "call", "param", "flow", "var", "data"};
    static const int32_t values[] = {LOG_DEBUG_OFF,  LOG_DEBUG_INFO, LOG_DEBUG_CALL,
                                     LOG_DEBUG_PARAM, LOG_DEBUG_FLOW, LOG_DEBUG_VAR,
                                     LOG_DEBUG_DATA};
    return name_lookup(name, names, values, 7, debug_level);
}

// With neither a log nor a default the call succeeds silently, even for a NULL format, so code may
// log before any log is set up.
int log_print_v(log_t *log, int32_t level, const char *module, const char *format, va_list args) {
    log = resolve(log);
    if (log == nullptr) return 0;
    if (format == nullptr) return ERR_INVALID_PARAMETER;
    if (!level_allows(log, level)) return 0;
    return emit(log, level, module, 0, format, args);
}

int log_print(log_t *log, int32_t level, const char *module, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int rc = log_print_v(log, level, module, format, args);
    va_end(args);
    return rc;
}

int log_error_v(log_t *log, int32_t level, int32_t, int32_t code, const char *module,
                const char *format, va_list args) {
    log = resolve(log);
    if (log == nullptr) return 0;
    if (format == nullptr) return ERR_INVALID_PARAMETER;
    if (!level_allows(log, level)) return 0;
    return emit(log, level, module, code, format, args);
}

int log_error(log_t *log, int32_t level, int32_t cause, int32_t code, const char *module,
              const char *format, ...) {
    va_list args;
    va_start(args, format);
    int rc = log_error_v(log, level, cause, code, module, format, args);
    va_end(args);
    return rc;
}

// Two settings must agree: the log's level has to be above LOG_LEVEL_INFO and its debug level at
// least debug_level.
int log_debug_v(log_t *log, int32_t debug_level, const char *module, const char *format,
                va_list args) {
    log = resolve(log);
    if (log == nullptr) return 0;
    if (format == nullptr) return ERR_INVALID_PARAMETER;
    if (!log->open || log->level <= LOG_LEVEL_INFO || log->debug_level < debug_level) return 0;
    return emit(log, LOG_LEVEL_DEBUG, module, 0, format, args);
}

int log_debug(log_t *log, int32_t debug_level, const char *module, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int rc = log_debug_v(log, debug_level, module, format, args);
    va_end(args);
    return rc;
}

int log_write_once_v(int32_t kind, int32_t level, int32_t, int32_t code, const char *target,
                     const char *format, va_list args) {
    if (format == nullptr) return ERR_INVALID_PARAMETER;
    // 255 characters of message, 319 of suffix, the line feed of the debugger branch and the NUL
    // make exactly 576.
    char message[256 + 320];
    cstr_vformat(message, 256, format, args);
    if (code != 0) {
        char text[256];
        char suffix[320];
        code_text(code, text, sizeof text);
        if (text[0] != '\0')
            cstr_format(suffix, sizeof suffix, " [%s (#%d/0x%X)]", text, code, (unsigned)code);
        else
            cstr_format(suffix, sizeof suffix, " [error #%d/0x%X]", code, (unsigned)code);
        cstr_append(message, suffix, sizeof message);
    }
    char stamp[32];
    switch (kind) {
    case LOG_KIND_FILE:
    case LOG_KIND_FILE_ALT: {
        if (target == nullptr) return ERR_INVALID_PARAMETER;
        char *path = nullptr;
        // A target with a slash is used as it stands; a bare name such as "setup" becomes
        // "setup.log" in the current directory.
        int n = strchr(target, '/') ? cstr_aformat(&path, "%s", target)
                                    : cstr_aformat(&path, "%s.log", target);
        if (n < 0) return ERR_NOT_ENOUGH_MEMORY;
        FILE *f = fopen(path, "ae");
        free(path);
        if (f == nullptr) return err_from_errno(errno);
        format_stamp(stamp, sizeof stamp);
        int rc = 0;
        if (fprintf(f, "%s%s\n", stamp, message) < 0 || fflush(f) != 0) rc = err_from_errno(errno);
        if (fclose(f) != 0 && rc == 0) rc = err_from_errno(errno);
        return rc;
    }
    case LOG_KIND_STDERR:
        format_stamp(stamp, sizeof stamp);
        if (fprintf(stderr, "%s%s\n", stamp, message) < 0 || fflush(stderr) != 0)
            return err_from_errno(errno);
        return 0;
    case LOG_KIND_SYSLOG:
        return ERR_INVALID_PARAMETER;
    case LOG_KIND_EVENTLOG: {
        // Lives for this one message; closing it makes syslog drop the ident before this stack
        // memory goes away.
        log_eventlog_t sink;
        log_eventlog_zero(&sink);
        int rc = log_eventlog_open(&sink, target);
        if (rc != 0) return rc;
        rc = log_eventlog_report(&sink, log_event_type(level), message);
        log_eventlog_close(&sink);
        return rc;
    }
    case LOG_KIND_DEBUGGER:
        cstr_append(message, "\n", sizeof message);
        return write_to_stderr(message);
    default:
        return 0;
    }
}

int log_write_once(int32_t kind, int32_t level, int32_t cause, int32_t code, const char *target,
                   const char *format, ...) {
    va_list args;
    va_start(args, format);
    int rc = log_write_once_v(kind, level, cause, code, target, format, args);
    va_end(args);
    return rc;
}

void log_eventlog_zero(log_eventlog_t *sink) { memset(sink, 0, sizeof *sink); }

// openlog keeps the pointer it is given, not the text, so the ident is copied into the sink and
// lasts as long as the sink does.
int log_eventlog_open(log_eventlog_t *sink, const char *source_name) {
    if (sink == nullptr || source_name == nullptr) return ERR_INVALID_PARAMETER;
    log_eventlog_zero(sink);
    cstr_copy(sink->ident, source_name, sizeof sink->ident);
    sink->open = 1;
    return 0;
}

int log_eventlog_report(log_eventlog_t *sink, int32_t event_type, const char *text) {
    if (sink == nullptr || text == nullptr) return ERR_INVALID_PARAMETER;
    if (!sink->open) return ERR_INVALID_HANDLE;
    int priority = LOG_INFO;
    if (event_type == LOG_EVENT_ERROR) priority = LOG_ERR;
    else if (event_type == LOG_EVENT_WARNING) priority = LOG_WARNING;
    // Covers both calls below, so that no other sink changes the ident between them. When emit
    // calls, it already holds the log's lock; taking the two in the opposite order elsewhere could
    // deadlock.
    std::lock_guard<std::mutex> guard(g_syslog_mutex);
    openlog(sink->ident, LOG_PID, LOG_USER);
    // The text is passed as an argument, so a percent sign in it is not read as a format.
    syslog(priority, "%s", text);
    return 0;
}

int log_eventlog_close(log_eventlog_t *sink) {
    if (sink == nullptr) return ERR_INVALID_PARAMETER;
    if (sink->open) {
        // closelog() also forgets the ident, which points into this sink.
        std::lock_guard<std::mutex> guard(g_syslog_mutex);
        closelog();
    }
    log_eventlog_zero(sink);
    return 0;
}

// Info, debug and unknown levels all end up as information.
int32_t log_event_type(int32_t level) {
    if (level == LOG_LEVEL_FAIL || level == LOG_LEVEL_ERROR) return LOG_EVENT_ERROR;
    if (level == LOG_LEVEL_WARNING) return LOG_EVENT_WARNING;
    return LOG_EVENT_INFORMATION;
}
