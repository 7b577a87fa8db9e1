/*
 * Turns errno values into the Windows-style numbers used as return codes, gives texts for them,
 * and keeps a last-error record. An errno value goes through a table to a system number, and
 * map_system then folds some of those numbers into the codes callers see. A caller can also plant
 * a system number itself with err_set_system, which err_from_system picks up in place of errno.
 * Both the planted number and the last error are thread-local, so no locking is needed and one
 * thread never sees another's.
 */
#include "common/err.h"

#include <cerrno>
#include <cstring>

#include "common/cstr.h"

namespace {

thread_local err_state_t t_last;

// err_set_system stores its number here and marks errno with a value no
// system call produces, so err_from_system can tell the two apart.
thread_local int t_system_code;
constexpr int kErrnoFromSetSystem = 0x51570000;

struct ErrnoRow {
    int errno_value;
    int code;
};

// Several errno values share one number (EPERM, EACCES and EISDIR all give 5), so the table cannot
// be read backwards. The row for 0 keeps "no error" at 0; without it the lookup would end in
// ERR_SYSTEM.
const ErrnoRow kErrnoRows[] = {
    {0, 0},
    {EPERM, 5},          {ENOENT, 2},          {ESRCH, 2},
    {EINTR, 995},        {EIO, 31},            {ENXIO, 31},
    {E2BIG, 87},         {ENOEXEC, 193},       {EBADF, 6},
    {EAGAIN, 170},       {ENOMEM, 8},          {EACCES, 5},
    {EFAULT, 87},        {EBUSY, 170},         {EEXIST, 183},
    {EXDEV, 17},         {ENODEV, 31},         {ENOTDIR, 3},
    {EISDIR, 5},         {EINVAL, 87},         {ENFILE, 4},
    {EMFILE, 4},         {ENOTTY, 1},          {ETXTBSY, 32},
    {EFBIG, 223},        {ENOSPC, 112},        {ESPIPE, 25},
    {EROFS, 19},         {EPIPE, 109},         {ERANGE, 534},
    {EDEADLK, 33},       {ENAMETOOLONG, 206},  {ENOLCK, 36},
    {ENOSYS, 120},       {ENOTEMPTY, 145},     {ELOOP, 1921},
    {EOVERFLOW, 534},    {EILSEQ, 1113},       {EOPNOTSUPP, 50},
    {ETIMEDOUT, 1460},   {ECANCELED, 995},     {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049}, {ENETUNREACH, 10051}, {ECONNABORTED, 10053},
    {ECONNRESET, 10054}, {ENOTCONN, 10057},    {ECONNREFUSED, 10061},
    {EHOSTUNREACH, 10065},
};

// Texts of the system numbers the system knows.
struct TextRow {
    int code;
    const char *text;
};

const TextRow kSystemTexts[] = {
    {1, "incorrect function"},
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "access denied"},
    {6, "invalid handle"},
    {8, "not enough memory"},
    {13, "invalid data"},
    {14, "out of memory"},
    {17, "cannot move the file to another device"},
    {18, "no more files"},
    {19, "medium is write protected"},
    {25, "seek error"},
    {31, "device does not work"},
    {32, "file is in use by another process"},
    {33, "region of the file is locked"},
    {36, "no locks available"},
    {50, "request not supported"},
    {67, "bad path or no driver for it"},
    {86, "wrong or missing password"},
    {87, "invalid parameter"},
    {109, "pipe has been ended"},
    {112, "not enough space on the disk"},
    {120, "function not available"},
    {123, "invalid file name"},
    {127, "procedure not found"},
    {145, "folder is not empty"},
    {170, "resource is busy"},
    {183, "file already exists"},
    {193, "not a valid program"},
    {206, "file name too long"},
    {223, "file too large"},
    {258, "wait timed out"},
    {534, "value out of range"},
    {995, "operation aborted"},
    {1006, "invalid file"},
    {1113, "invalid character sequence"},
    {1117, "device input/output error"},
    {1157, "library cannot be loaded"},
    {1168, "element not found"},
    {1237, "operation can be retried"},
    {1460, "time-out"},
    {1921, "too many levels of symbolic links"},
    {10048, "address already in use"},
    {10049, "address not available"},
    {10051, "network unreachable"},
    {10053, "connection aborted"},
    {10054, "connection reset by peer"},
    {10057, "not connected"},
    {10061, "connection refused"},
    {10065, "host unreachable"},
};

const char *system_text(int code) {
    for (const TextRow &row : kSystemTexts) {
        if (row.code == code) return row.text;
    }
    return nullptr;
}

// Second step of the mapping. EMFILE becomes 4 in the table and ERR_RESOURCES here; EIO becomes 31
// and then ERR_IO_DEVICE (1117). A number without a case passes unchanged, as ENOENT's 2 does.
int map_system(int code) {
    switch (code) {
    case 4: return ERR_RESOURCES;
    case 6: return ERR_INVALID_PARAMETER;
    case 14: return ERR_NOT_ENOUGH_MEMORY;
    case 31: return ERR_IO_DEVICE;
    case 123: return ERR_FILE_NOT_FOUND;
    default: return code;
    }
}

}  // namespace

int err_errno_to_system(int errno_value) {
    for (const ErrnoRow &row : kErrnoRows) {
        if (row.errno_value == errno_value) return row.code;
    }
    return ERR_SYSTEM;
}

int err_from_errno(int errno_value) {
    return map_system(err_errno_to_system(errno_value));
}

// Must run before any other call that may change errno. It alters nothing itself, so calling it
// twice in a row gives the same code.
int err_from_system() {
    int e = errno;
    // The stored number counts only while errno still holds the mark. A later system call that
    // fails overwrites errno, and its error is then the one reported.
    if (e == kErrnoFromSetSystem) return map_system(t_system_code);
    return err_from_errno(e);
}

void err_set_system(int code) {
    t_system_code = code;
    errno = kErrnoFromSetSystem;
}

// System numbers are looked up first, then the library's own codes. A code found in neither, such
// as ERR_CLOSED, gives an empty text and length 0.
size_t err_text(void *, int code, char *buf, size_t size) {
    if (buf == nullptr || size == 0) return 0;
    const char *text = system_text(code);
    if (text == nullptr) {
        switch (code) {
        case ERR_APPLICATION: text = "application error"; break;
        case ERR_RESOURCES: text = "out of system resources"; break;
        case ERR_INTERNAL: text = "internal error"; break;
        case ERR_SYSTEM: text = "system error"; break;
        case ERR_UNKNOWN: text = "unknown error"; break;
        case ERR_TAPI: text = "TAPI subsystem error"; break;
        default: text = ""; break;
        }
    }
    cstr_copy(buf, text, size);
    // Measured in buf because cstr_copy returns the length of the source, which is larger than
    // what was stored when the text was cut.
    size_t n = strlen(buf);
    while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n')) buf[--n] = '\0';
    return n;
}

void err_set_v(int code, int cause, int extra, const char *format, va_list args) {
    err_state_t &s = t_last;
    s.code = code;
    s.cause = cause;
    s.extra = extra;
    // Emptied first, so a NULL format leaves no text from the previous error. The arguments must
    // therefore not point into the text that err_get handed out on this thread.
    s.text[0] = '\0';
    if (format != nullptr) cstr_vformat(s.text, sizeof s.text, format, args);
}

void err_set(int code, int cause, int extra, const char *format, ...) {
    va_list args;
    va_start(args, format);
    err_set_v(code, cause, extra, format, args);
    va_end(args);
}

// Each out pointer may be NULL. The text is not copied: it points into this thread's record and
// changes with the thread's next err_set or err_set_v.
void err_get(int *code_out, int *cause_out, int *extra_out, const char **text_out) {
    const err_state_t &s = t_last;
    if (code_out) *code_out = s.code;
    if (cause_out) *cause_out = s.cause;
    if (extra_out) *extra_out = s.extra;
    if (text_out) *text_out = s.text;
}
