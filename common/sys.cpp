/*
 * Answers questions about time, locale, host and operating system through POSIX and glibc calls,
 * keeping no state between calls. The time functions read the clocks afresh on each call, and the
 * uptime is derived from the tick count. The two text queries, system type and OS name, hand their
 * result to one shared helper that serves both of the caller's buffer conventions.
 */
#include "common/sys.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

#include "common/cstr.h"
#include "common/err.h"

int sys_sleep(uint32_t milliseconds) {
    if (milliseconds == 0) return 0;
    struct timespec ts;
    ts.tv_sec = milliseconds / 1000;
    // The remainder below one second becomes nanoseconds, so 1500 gives 1 s and 500000000 ns, and
    // tv_nsec stays under the limit nanosleep accepts.
    ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // An interrupted nanosleep writes the remaining time back into ts, so the next round sleeps
    // only the rest instead of starting over.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return 0;
}

char sys_decimal_separator() {
    // The empty name selects the locale from the environment; a separate locale object leaves the
    // process-wide locale untouched.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return '.';
    const char *radix = nl_langinfo_l(RADIXCHAR, loc);
    // The character is copied out before freelocale, since radix may point into the locale's own
    // data.
    char c = (radix != nullptr && radix[0] != '\0') ? radix[0] : '.';
    freelocale(loc);
    return c;
}

int sys_time_now(sys_time_t *out) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    out->sec = ts.tv_sec;
    // Dividing first cuts to whole milliseconds: 123456789 ns becomes 123000.
    out->usec = static_cast<int32_t>(ts.tv_nsec / 1000000L) * 1000;
    return 0;
}

// Includes time spent suspended, as the tick count always did.
uint64_t sys_tick_count64() {
    struct timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint64_t sys_uptime_seconds() { return sys_tick_count64() / 1000u; }

int32_t time_utc_offset() {
    time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    // mktime reads the UTC fields as local standard time, so the difference is the zone offset
    // without daylight saving. One hour east, 12:00 UTC is taken as 12:00 local, which is 11:00
    // UTC, giving 3600.
    utc.tm_isdst = 0;
    time_t back = mktime(&utc);
    return static_cast<int32_t>(now - back);
}

int time_localtime(struct tm *out, const int64_t *t) {
    if (*t == -1) return ERR_INVALID_PARAMETER;
    time_t tt = static_cast<time_t>(*t);
    if (localtime_r(&tt, out) == nullptr) return err_from_system();
    return 0;
}

int sys_host_name(char *buf, size_t size) {
    if (size == 0) return ERR_INVALID_PARAMETER;
    if (gethostname(buf, size) == 0) {
        // gethostname need not terminate a name that it cut short.
        buf[size - 1] = '\0';
        return 0;
    }
    struct utsname u;
    if (uname(&u) != 0) return err_from_system();
    char name[16];
    cstr_copy(name, u.nodename, sizeof name);
    cstr_copy(buf, name, size);
    return 0;
}

namespace {
int deliver_text(void *text, size_t size, const std::string &value) {
    if (size > 0) {
        cstr_copy(static_cast<char *>(text), value.c_str(), size);
        return 0;
    }
    // The caller owns this copy and must free it; on failure the caller's pointer is set to null.
    char *copy = strdup(value.c_str());
    *static_cast<char **>(text) = copy;
    return copy != nullptr ? 0 : ERR_NOT_ENOUGH_MEMORY;
}

// PRETTY_NAME of os-release, without its quotes.
std::string os_pretty_name() {
    FILE *f = fopen("/etc/os-release", "r");
    if (f == nullptr) f = fopen("/usr/lib/os-release", "r");
    if (f == nullptr) return "Linux";
    std::string name = "Linux";
    char line[512];
    while (fgets(line, sizeof line, f) != nullptr) {
        if (strncmp(line, "PRETTY_NAME=", 12) != 0) continue;
        std::string v = line + 12;
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        // An empty value keeps the default "Linux".
        if (!v.empty()) name = v;
        break;
    }
    fclose(f);
    return name;
}
}  // namespace

int sys_system_type(void *text, size_t size) { return deliver_text(text, size, "PC"); }

// The product name and, in place of a service pack, the kernel release.
int sys_os_name(void *text, size_t size) {
    std::string name = os_pretty_name();
    struct utsname u;
    std::string release = uname(&u) == 0 ? u.release : "";
    return deliver_text(text, size, name + " " + release);
}

bool sys_is_vista_or_later() { return true; }
bool sys_is_nt_platform() { return true; }
