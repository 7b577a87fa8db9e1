// Log writer: one per process carries the lines of every module to one
// target (a file, standard error, the system log or the debugger channel,
// which here is standard error too).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "common/lock.h"

// Line levels; a writer of level L writes the lines of level L and below.
enum : int32_t {
    LOG_LEVEL_OFF = -1,
    LOG_LEVEL_FAIL = 2,
    LOG_LEVEL_ERROR = 3,
    LOG_LEVEL_WARNING = 4,
    LOG_LEVEL_INFO = 6,
    LOG_LEVEL_DEBUG = 7,
};

// Debug levels, used by writers of level 7 and above.
enum : int32_t {
    LOG_DEBUG_OFF = -1,
    LOG_DEBUG_INFO = 0,
    LOG_DEBUG_CALL = 1,
    LOG_DEBUG_PARAM = 2,
    LOG_DEBUG_FLOW = 3,
    LOG_DEBUG_VAR = 4,
    LOG_DEBUG_DATA = 5,
};

// Target kinds.
enum : int32_t {
    LOG_KIND_NONE = 0,
    LOG_KIND_FILE = 1,
    LOG_KIND_STDERR = 2,
    LOG_KIND_SYSLOG = 3,    // refused
    LOG_KIND_EVENTLOG = 4,  // syslog(3)
    LOG_KIND_DEBUGGER = 5,  // standard error
    LOG_KIND_FILE_ALT = 6,  // taken as a file by log_write_once
};

// Event types of the event log.
enum : int32_t {
    LOG_EVENT_ERROR = 1,
    LOG_EVENT_WARNING = 2,
    LOG_EVENT_INFORMATION = 4,
};

// Event-log sink: entries go to syslog(3) under the source name as ident.
struct log_eventlog_t {
    uint8_t open;
    char ident[64];
};

struct log_t {
    uint8_t open;
    int32_t level;
    int32_t debug_level;
    int32_t kind;
    log_eventlog_t eventlog;
    char *file_name;
    FILE *file;
    lock_t lock;
    uint32_t rotation_reserved;
    uint64_t rotation_limit;  // bytes; 0 no rotation
};

int log_reset(log_t *log);
// target: ":stderr", ":eventlog" (source_name is the ident), ":win32ods",
// ":syslog" (87), or a file path opened for appending.
int log_open(log_t *log, const char *target, const char *source_name);
int log_close(log_t *log);
int log_set_level(log_t *log, int32_t level);
int log_set_debug_level(log_t *log, int32_t debug_level);
int log_set_rotation(log_t *log, uint32_t reserved, uint64_t size_limit);
// The writer used by calls that pass none (NULL: no default).
int log_set_default(log_t *log);
log_t *log_get_default();

// Level names ("off", "fail", "error", "warning", "info", "debug") and debug
// level names ("off", "info", "call", "param", "flow", "var", "data"),
// without regard to case; 87 for an unknown name.
int log_level_from_name(const char *name, int32_t *level);
int log_debug_level_from_name(const char *name, int32_t *debug_level);

int log_print(log_t *log, int32_t level, const char *module, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int log_print_v(log_t *log, int32_t level, const char *module, const char *format, va_list args)
    __attribute__((format(printf, 4, 0)));
// As log_print, with the text and number of code appended when it is not 0.
int log_error(log_t *log, int32_t level, int32_t cause, int32_t code, const char *module,
              const char *format, ...) __attribute__((format(printf, 6, 7)));
int log_error_v(log_t *log, int32_t level, int32_t cause, int32_t code, const char *module,
                const char *format, va_list args) __attribute__((format(printf, 6, 0)));
// Written at level 7 when the writer's level is above 6 and its debug level
// is at least debug_level.
int log_debug(log_t *log, int32_t debug_level, const char *module, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int log_debug_v(log_t *log, int32_t debug_level, const char *module, const char *format,
                va_list args) __attribute__((format(printf, 4, 0)));

// One line to a target without a writer, for failures before one exists.
// Kind 1 (and 6): target is a file path; without a '/' ".log" is appended.
// Kind 4: target is the event source name.
int log_write_once(int32_t kind, int32_t level, int32_t cause, int32_t code, const char *target,
                   const char *format, ...) __attribute__((format(printf, 6, 7)));
int log_write_once_v(int32_t kind, int32_t level, int32_t cause, int32_t code, const char *target,
                     const char *format, va_list args) __attribute__((format(printf, 6, 0)));

void log_eventlog_zero(log_eventlog_t *sink);
int log_eventlog_open(log_eventlog_t *sink, const char *source_name);
int log_eventlog_report(log_eventlog_t *sink, int32_t event_type, const char *text);
int log_eventlog_close(log_eventlog_t *sink);
// Event type for a line level.
int32_t log_event_type(int32_t level);
