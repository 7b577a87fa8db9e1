#include "common/cstr.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::atomic<char> g_separator{'.'};

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Reads a run of decimal digits as unsigned 32-bit (wrapping, as the
// comparison always did).
uint32_t read_number(const unsigned char *&p) {
    uint32_t n = 0;
    while (is_digit(*p)) n = n * 10u + (*p++ - '0');
    return n;
}

bool has_prefix(const char *text, const char *const *prefixes) {
    if (*text == '\0') return false;
    for (; *prefixes != nullptr; ++prefixes) {
        if (strncmp(text, *prefixes, strlen(*prefixes)) == 0) return true;
    }
    return false;
}
}  // namespace

int cstr_vformat(char *buf, size_t size, const char *format, va_list args) {
    if (buf == nullptr || size == 0 || format == nullptr) return -1;
    int n = vsnprintf(buf, size, format, args);
    if (n < 0) {
        buf[0] = '\0';
        return -1;
    }
    if (static_cast<size_t>(n) >= size) {
        buf[size - 1] = '\0';
        return -1;
    }
    return n;
}

int cstr_format(char *buf, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = cstr_vformat(buf, size, format, args);
    va_end(args);
    return n;
}

int cstr_vaformat(char **out, const char *format, va_list args) {
    *out = nullptr;
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return -1;
    char *p = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
    if (p == nullptr) return -1;
    vsnprintf(p, static_cast<size_t>(n) + 1, format, args);
    *out = p;
    return n;
}

int cstr_aformat(char **out, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = cstr_vaformat(out, format, args);
    va_end(args);
    return n;
}

size_t cstr_copy(char *dst, const char *src, size_t size) {
    size_t len = strlen(src);
    if (size == 0) return len;
    size_t n = len < size - 1 ? len : size - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
    return len;
}

size_t cstr_append(char *dst, const char *src, size_t size) {
    size_t cur = strnlen(dst, size);
    size_t len = strlen(src);
    if (cur >= size) return cur + len;  // not terminated within size: nothing fits
    size_t room = size - 1 - cur;
    size_t n = len < room ? len : room;
    memcpy(dst + cur, src, n);
    dst[cur + n] = '\0';
    return cur + len;
}

int cstr_trim_right(char *text, size_t length) {
    if (length == 0) return 0;
    size_t n = length;
    while (n > 0 && text[n - 1] == ' ') --n;
    text[n] = '\0';
    return 0;
}

char *cstr_replace(const char *text, const char *pattern, const char *replacement) {
    size_t plen = strlen(pattern);
    if (plen == 0) return nullptr;
    std::string out;
    try {
        for (const char *p = text;;) {
            const char *hit = strstr(p, pattern);
            if (hit == nullptr) {
                out.append(p);
                break;
            }
            out.append(p, hit);
            out.append(replacement);
            p = hit + plen;
        }
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    char *result = static_cast<char *>(malloc(out.size() + 1));
    if (result != nullptr) memcpy(result, out.c_str(), out.size() + 1);
    return result;
}

size_t cstr_polish_to_ascii(const char *src, char *dst, size_t size) {
    if (size == 0) return 0;
    size_t n = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(src); *p && n + 2 <= size; ++p) {
        unsigned char c = *p;
        char out = static_cast<char>(c);
        if (c >= 0x80) {
            switch (c) {
            case 0x8C: out = 'S'; break;
            case 0x8F: case 0xAF: out = 'Z'; break;
            case 0x9C: out = 's'; break;
            case 0x9F: case 0xBF: out = 'z'; break;
            case 0xA3: out = 'L'; break;
            case 0xA5: out = 'A'; break;
            case 0xB0: out = '\''; break;
            case 0xB3: out = 'l'; break;
            case 0xB9: out = 'a'; break;
            case 0xC6: out = 'C'; break;
            case 0xCA: out = 'E'; break;
            case 0xD1: out = 'N'; break;
            case 0xD3: out = 'O'; break;
            case 0xE6: out = 'c'; break;
            case 0xEA: out = 'e'; break;
            case 0xF1: out = 'n'; break;
            case 0xF3: out = 'o'; break;
            default: out = '?'; break;
            }
        }
        dst[n++] = out;
    }
    dst[n] = '\0';
    return n;
}

void cstr_set_decimal_separator(char separator) { g_separator.store(separator, std::memory_order_relaxed); }
char cstr_decimal_separator() { return g_separator.load(std::memory_order_relaxed); }

int cstr_format_fixed(char *buf, size_t size, int32_t value, unsigned decimals, const char *unit,
                      unsigned flags) {
    if (decimals >= 10) return cstr_format(buf, size, "!");
    const char *sign = "";
    if (value < 0) sign = "-";
    else if (flags & CSTR_FIXED_SIGN) sign = value > 0 ? "+" : " ";
    const char *lead = (flags & CSTR_FIXED_LEAD_BLANK) ? " " : "";
    const char *trail = (flags & CSTR_FIXED_TRAIL_BLANK) ? " " : "";
    if (unit == nullptr) unit = "";
    const char *gap = (*unit != '\0' && !(flags & CSTR_FIXED_NO_UNIT_BLANK)) ? " " : "";
    // Magnitude in 32 bits unsigned, so INT32_MIN is exact.
    uint32_t mag = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    if (decimals == 0) return cstr_format(buf, size, "%s%s%u%s%s%s", lead, sign, mag, gap, unit, trail);
    uint32_t scale = 1;
    for (unsigned i = 0; i < decimals; ++i) scale *= 10u;
    return cstr_format(buf, size, "%s%s%u%c%0*u%s%s%s", lead, sign, mag / scale, cstr_decimal_separator(),
                       static_cast<int>(decimals), mag % scale, gap, unit, trail);
}

int cstr_compare_natural(const char *a, const char *b, const char *const *prefixes) {
    if (prefixes != nullptr) {
        bool ma = has_prefix(a, prefixes), mb = has_prefix(b, prefixes);
        if (ma && !mb) return 1;
        if (mb && !ma) return -1;
    }
    const unsigned char *pa = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(b);
    while (*pb) {
        if (!*pa) return -1;
        if (is_digit(*pa) && is_digit(*pb)) {
            uint32_t na = read_number(pa), nb = read_number(pb);
            if (na != nb) return na > nb ? 1 : -1;
            continue;
        }
        unsigned char ca = fold(*pa), cb = fold(*pb);
        if (ca != cb) return static_cast<signed char>(ca) - static_cast<signed char>(cb);
        ++pa;
        ++pb;
    }
    if (*pa) return 1;
    int r = strcmp(a, b);
    return (r > 0) - (r < 0);
}
