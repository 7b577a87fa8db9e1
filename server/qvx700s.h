// The six exports of the server library and the records they exchange.
// The desktop program loads the library at run time and reaches these
// through dll_symbol; nothing else of the library is visible.
#pragma once
#include <cstdint>
#include "common/bbuf.h"

#define QVXS_EXPORT extern "C" __attribute__((visibility("default")))

// Progress of a request: 0..100 percent, a negative value announces a retry,
// 1001 the request became active on its line, 1002 its protocol call ended,
// 1005 a text with a percentage. An answer of 995 cancels the request.
typedef int (*qvxs_progress_fn)(void *context, int32_t value, uint32_t length, const void *data);

struct qvxs_version_t {
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint32_t beta;  // 0 for a release
    uint32_t year;
    uint32_t month;
    uint32_t day;
};

// Rights bits of a caller (low byte of qvxs_request_t::rights).
enum : uint32_t {
    QVXS_RIGHT_READ = 1,
    QVXS_RIGHT_WRITE = 2,
    QVXS_RIGHT_SERVICE = 4,
    QVXS_RIGHT_ADMIN = 8,
    QVXS_RIGHTS_ALL = 255,
};

struct qvxs_request_t {
    uint32_t command;      // 128..142
    uint32_t device;       // 1-based position in the site configuration
    uint32_t argument;     // for 132 the model's request code
    bbuf_t *input;
    bbuf_t *answer;        // filled by the library; released with qvxs_free
    qvxs_progress_fn progress;
    void *progress_context;
    void *progress_record; // device scan (139) and port list (140) only
    uint32_t rights;
};

constexpr uint32_t qvxs_version_pack(const qvxs_version_t &v) {
    return (v.major << 22) + (v.minor << 12) + v.build;
}

// The minor number has ten bits between build and major: a twelve-bit mask
// would take in the low bits of the major number.
inline void qvxs_version_unpack(uint32_t packed, qvxs_version_t *v) {
    v->major = packed >> 22;
    v->minor = (packed >> 12) & 0x3FF;
    v->build = packed & 0xFFF;
}

QVXS_EXPORT int qvxs_open(const char *config_dir, const char *data_dir, const char *base_dir);
QVXS_EXPORT int qvxs_close();
QVXS_EXPORT int qvxs_call(qvxs_request_t *request);
QVXS_EXPORT int qvxs_free(bbuf_t *answer);
QVXS_EXPORT int qvxs_get_error(int *code, int *inner, const char **text);
QVXS_EXPORT const qvxs_version_t *qvxs_version();

// Function types for dll_symbol.
typedef int (*qvxs_open_fn)(const char *, const char *, const char *);
typedef int (*qvxs_close_fn)();
typedef int (*qvxs_call_fn)(qvxs_request_t *);
typedef int (*qvxs_free_fn)(bbuf_t *);
typedef int (*qvxs_get_error_fn)(int *, int *, const char **);
typedef const qvxs_version_t *(*qvxs_version_fn)();
