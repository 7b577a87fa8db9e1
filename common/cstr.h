// Bounded and allocating formatters and small 8-bit text helpers.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Bounded formatting, always NUL-terminated when size > 0.
// Returns the characters written, or -1 on overflow or error.
int cstr_format(char *buf, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int cstr_vformat(char *buf, size_t size, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Formats into a new malloc'ed text of the needed size (free() it).
// Returns the length, or -1 with *out NULL when out of memory.
int cstr_aformat(char **out, const char *format, ...) __attribute__((format(printf, 2, 3)));
int cstr_vaformat(char **out, const char *format, va_list args)
    __attribute__((format(printf, 2, 0)));

// Copies at most size - 1 characters; returns strlen(src).
size_t cstr_copy(char *dst, const char *src, size_t size);
// Appends what fits; returns the length the full result would have.
size_t cstr_append(char *dst, const char *src, size_t size);
// Drops trailing blanks (' ' only) of a text of the given length.
int cstr_trim_right(char *text, size_t length);
// New malloc'ed text with every occurrence of pattern replaced; NULL without
// memory or for an empty pattern.
char *cstr_replace(const char *text, const char *pattern, const char *replacement);
// Windows-1250 Polish letters to ASCII, other high bytes to '?'.
// Returns the characters written.
size_t cstr_polish_to_ascii(const char *src, char *dst, size_t size);

enum : unsigned {
    CSTR_FIXED_SIGN = 1,        // "+" for positive, blank for 0
    CSTR_FIXED_LEAD_BLANK = 2,
    CSTR_FIXED_TRAIL_BLANK = 4,
    CSTR_FIXED_NO_UNIT_BLANK = 8,
};
// A fixed-point value (1234 with 2 decimals is 12.34) with its unit.
int cstr_format_fixed(char *buf, size_t size, int32_t value, unsigned decimals,
                      const char *unit, unsigned flags);
void cstr_set_decimal_separator(char separator);
char cstr_decimal_separator();

// Natural order for sorted lists; texts beginning with one of the
// NULL-terminated prefixes sort after the others.
int cstr_compare_natural(const char *a, const char *b, const char *const *prefixes);
