// Error codes and the per-thread last error.
//
// Every function returns a 32-bit code, 0 for success. Small numbers are the
// Windows system error numbers the instruments' software has always used
// (kept so that logs, peers and stored files mean the same thing); errno
// values are mapped onto them in one table (err.cpp).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

enum : int32_t {
    ERR_OK = 0,
    ERR_FILE_NOT_FOUND = 2,
    ERR_PATH_NOT_FOUND = 3,
    ERR_TOO_MANY_OPEN_FILES = 4,
    ERR_ACCESS_DENIED = 5,
    ERR_INVALID_HANDLE = 6,
    ERR_NOT_ENOUGH_MEMORY = 8,
    ERR_INVALID_DATA = 13,
    ERR_OUTOFMEMORY = 14,
    ERR_GEN_FAILURE = 31,
    ERR_SHARING_VIOLATION = 32,
    ERR_NOT_SUPPORTED = 50,
    ERR_BAD_NET_NAME = 67,
    ERR_INVALID_PASSWORD = 86,
    ERR_INVALID_PARAMETER = 87,
    ERR_DISK_FULL = 112,
    ERR_CALL_NOT_IMPLEMENTED = 120,
    ERR_INVALID_NAME = 123,
    ERR_PROC_NOT_FOUND = 127,
    ERR_BUSY = 170,
    ERR_ALREADY_EXISTS = 183,
    ERR_FILENAME_EXCED_RANGE = 206,
    ERR_FILE_TOO_LARGE = 223,
    ERR_NO_MORE_FILES = 18,
    ERR_WAIT_TIMEOUT = 258,
    ERR_STILL_ACTIVE = 259,
    ERR_OPERATION_ABORTED = 995,
    ERR_BADDB = 1006,
    ERR_IO_DEVICE = 1117,
    ERR_DLL_NOT_FOUND = 1157,
    ERR_NOT_FOUND = 1168,
    ERR_RETRY = 1237,
    ERR_TIMEOUT = 1460,

    ERR_CLOSED = 0x20000000,            // channel closed meanwhile, or cancelled
    ERR_RESOURCES = 0x20000001,         // "out of system resources"
    ERR_INTERNAL = 0x20000002,          // "internal error"
    ERR_SYSTEM = 0x20000003,            // "system error"
    ERR_UNKNOWN = 0x20000004,           // "unknown error"
    ERR_TAPI = 0x20000005,              // "TAPI subsystem error"
    ERR_USER_CANCELLED = 0x20000006,
    ERR_WRONG_DEVICE = 0x20000007,      // other maker, model or version text
    ERR_DEVICE_EXCEPTION = 0x20000008,
    ERR_FIRMWARE_VERSION = 0x2000000A,
    ERR_NO_DEVICE = 0x2000000B,
    ERR_OTHER_TYPE = 0x2000000C,
    ERR_APPLICATION = 0x30000000,       // "application error"
};

// The last error of one thread.
struct err_state_t {
    int32_t code;
    int32_t cause;
    int32_t extra;
    char text[256];
};

// Code for the calling thread's current system error (errno, or what
// err_set_system left), after the library's mapping.
int err_from_system();
// Same mapping for a given errno value.
int err_from_errno(int errno_value);
// Windows-numbered system error for an errno value, before the mapping.
int err_errno_to_system(int errno_value);

// Sets the calling thread's system error to a Windows-numbered value.
void err_set_system(int code);

// Text of a code into buf (always NUL-terminated when size > 0).
// Returns the length written.
size_t err_text(void *ignored, int code, char *buf, size_t size);

void err_set_v(int code, int cause, int extra, const char *format, va_list args)
    __attribute__((format(printf, 4, 0)));
void err_set(int code, int cause, int extra, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void err_get(int *code_out, int *cause_out, int *extra_out, const char **text_out);
