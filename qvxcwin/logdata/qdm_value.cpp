// Channel descriptors, value cells and the texts of values and times.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>

#include "common/err.h"
#include "common/sys.h"
#include "qvxcwin/logdata/qdm.h"

namespace {

// Decimal conversion with the C library's atoi rules (leading blanks, a
// sign, digits, 0 when there are none), saturating instead of overflowing.
int64_t atoi_rule(std::string_view s) {
    // Skips a blank or any of the codes from tab to carriage return, so " 6" and "6" give the same
    // number.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) i++;
    bool negative = false;
    // At most one sign is taken, so "--5" stops at the second minus and gives 0.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) {
        v = v * 10 + (s[i] - '0');
        // Capping after each digit keeps v * 10 + 9 far inside 64 bits however long the digit run
        // is. The cap is the largest 32-bit unsigned number, so a full-range stored time still
        // passes unchanged.
        if (v > INT64_C(0xFFFFFFFF)) v = INT64_C(0xFFFFFFFF);
    }
    return negative ? -v : v;
}

// Clamps instead of wrapping: 4294967295 from atoi_rule becomes 2147483647, not -1.
int32_t to_int32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A text field of at most QDM_FIELD_SIZE - 1 characters.
int copy_field(char *dst, std::string_view field) {
    // Checked before anything is written: 19 characters fit with their NUL, 20 are refused and dst
    // keeps what it had.
    if (field.size() >= QDM_FIELD_SIZE) return ERR_INVALID_DATA;
    std::memcpy(dst, field.data(), field.size());
    dst[field.size()] = '\0';
    return 0;
}

// The -1 for a non-digit is what qdm_hex_parse tests before it decodes, so its arithmetic sees
// only 0 to 15.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bits of the value in the width of a type letter: 1, 2 or 4 bytes.
uint32_t value_mask(const char *type) {
    // Sizes other than 1 and 2, including the -1 of an unknown letter, fall to the full 32-bit
    // mask.
    switch (qdm_value_size(type)) {
    case 1:
        return 0xFFu;
    case 2:
        return 0xFFFFu;
    default:
        return 0xFFFFFFFFu;
    }
}

// The fields both a descriptor and a histogram header begin with: type
// field, unit and mask.
void append_head(std::string *s, const char *type, const char *unit, const char *mask) {
    // strnlen bounds the read to the array, so a field filled to its last byte without a NUL does
    // not run into the next member.
    s->append(type, strnlen(type, QDM_FIELD_SIZE)).push_back('|');
    s->append(unit, strnlen(unit, QDM_FIELD_SIZE)).push_back('|');
    s->append(mask, strnlen(mask, QDM_FIELD_SIZE)).push_back('|');
}

// The three raw values in hex at the type's width, each empty unless its
// flag is set; "min|max|invalid".
void append_limits(std::string *s, int32_t flags, uint32_t minimum, uint32_t maximum, uint32_t invalid, int width) {
    // A text channel can be wider than the 32-bit raw values, so at most four bytes are written.
    // The bars are written even for empty fields, because the parser finds fields by position:
    // flags 4 with marker 7fff gives "||7fff".
    int hex = width > 4 ? 4 : width;
    if (flags & QDM_HAS_MIN) *s += qdm_hex_format(minimum, hex);
    s->push_back('|');
    if (flags & QDM_HAS_MAX) *s += qdm_hex_format(maximum, hex);
    s->push_back('|');
    if (flags & QDM_HAS_INVALID) *s += qdm_hex_format(invalid, hex);
}

// Parses "type|unit|mask" into the three text fields (13 for a field too
// long for them).
int parse_head(std::string_view s, size_t *cursor, char *type, char *unit, char *mask) {
    // The three calls share the cursor and must stay in this order. The first field that is too
    // long stops the parse, leaving the later arrays untouched.
    int rc = copy_field(type, qdm_split_field(s, cursor));
    if (rc == 0) rc = copy_field(unit, qdm_split_field(s, cursor));
    if (rc == 0) rc = copy_field(mask, qdm_split_field(s, cursor));
    return rc;
}

// Pads on the left with zeros, 7 at width 2 giving "07"; a longer number is written whole.
void append_time_field(std::string *out, int value, int width) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    for (int n = static_cast<int>(r.ptr - buf); n < width; n++) out->push_back('0');
    out->append(buf, r.ptr);
}

}  // namespace

std::string_view qdm_split_field(std::string_view text, size_t *cursor) {
    // Clamping keeps substr in range once the text is used up. Further calls then return empty
    // fields, so a descriptor that ends early reads as zeros for the rest instead of failing.
    size_t at = *cursor < text.size() ? *cursor : text.size();
    size_t bar = text.find('|', at);
    if (bar == std::string_view::npos) {
        *cursor = text.size();
        return text.substr(at);
    }
    *cursor = bar + 1;
    return text.substr(at, bar - at);
}

// An empty field succeeds and leaves *out untouched, so callers must preset it; both parsers here
// clear their struct first. For "f830" the loop takes 30 as byte 0 and f8 as byte 1, giving
// 0xf830, which is -2000 in an x channel.
int qdm_hex_parse(std::string_view text, uint32_t *out) {
    if (text.size() > 8) return ERR_INVALID_DATA;
    // All characters are checked before decoding, so an odd leading digit must be valid hex even
    // though its value is dropped: "1ff" gives 0xff.
    for (char c : text) {
        if (hex_digit(c) < 0) return ERR_INVALID_DATA;
    }
    if (text.empty()) return 0;
    uint32_t value = 0;
    int shift = 0;
    // Pairs from the end, least significant byte first; an odd leading
    // digit has no pair and is left out.
    for (size_t end = text.size(); end >= 2; end -= 2, shift += 8) {
        uint32_t byte = static_cast<uint32_t>(hex_digit(text[end - 2]) * 16 + hex_digit(text[end - 1]));
        value |= byte << shift;
    }
    *out = value;
    return 0;
}

std::string qdm_hex_format(uint32_t value, int n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = n - 1; i >= 0; i--) {
        // Shifting a 32-bit value by 32 or more is undefined, so bytes past the fourth are written
        // as "00".
        uint32_t byte = i < 4 ? (value >> (8 * i)) & 0xFF : 0;
        s.push_back(digits[byte >> 4]);
        s.push_back(digits[byte & 15]);
    }
    return s;
}

// Gives the value bytes per record, or -1 for a type it does not know. For t the digits after the
// letter are the length, so "t16" is 16 bytes, while "t" and "t0" are refused.
int qdm_value_size(const char *type) {
    if (type == nullptr) return -1;
    switch (type[0]) {
    case 'b':
    case 'c':
        return 1;
    case 'w':
    case 'x':
        return 2;
    case 'u':
    case 's':
    case 'f':
    case 'T':
        return 4;
    case 't': {
        const char *p = type + 1;
        if (*p < '0' || *p > '9') return -1;
        int n = 0;
        for (; *p >= '0' && *p <= '9'; p++) {
            n = n * 10 + (*p - '0');
            // Tested after each digit, so a long digit run is refused before n can overflow.
            if (n > 0xFFFF) return -1;
        }
        return n > 0 ? n : -1;
    }
    default:
        return -1;
    }
}

int qdm_type_decimals(const char *type) {
    // The tests run from left to right so that a short type is never read past its NUL: type[2] is
    // looked at only when type[1] is not the end. "x3.1" gives 1, "x3" gives 0.
    if (type == nullptr || type[0] == '\0' || type[1] == '\0' || type[2] != '.') return 0;
    int d = type[3] - '0';
    return d > 0 && d <= 9 ? d : 0;
}

// Clearing the struct first gives absent limits the value 0. "x3.1|°C|888.8|6|4|f830|157c|7fff|7"
// gives limits -2000 and 5500, shown as -200.0 and 550.0, marker 0x7fff, flags 7 and scale 10. The
// type letter is not checked here, and after an error the struct may be partly filled.
int qdm_descriptor_parse(qdm_descriptor_t *d, const char *text) {
    if (d == nullptr || text == nullptr) return ERR_INVALID_PARAMETER;
    std::memset(d, 0, sizeof *d);
    std::string_view s(text);
    size_t cursor = 0;
    int rc = parse_head(s, &cursor, d->type, d->unit, d->mask);
    // The decimals are one digit after the "."; anything else there would
    // make a scale nothing can hold.
    if (rc == 0 && d->type[0] != '\0' && d->type[1] != '\0' && d->type[2] == '.' &&
        d->type[3] != '\0' && (d->type[3] < '0' || d->type[3] > '9')) {
        rc = ERR_INVALID_DATA;
    }
    if (rc != 0) return rc;
    d->quantity = static_cast<uint32_t>(to_int32(atoi_rule(qdm_split_field(s, &cursor))));
    d->axis_mode = static_cast<uint32_t>(to_int32(atoi_rule(qdm_split_field(s, &cursor))));
    rc = qdm_hex_parse(qdm_split_field(s, &cursor), &d->minimum);
    if (rc == 0) rc = qdm_hex_parse(qdm_split_field(s, &cursor), &d->maximum);
    if (rc == 0) rc = qdm_hex_parse(qdm_split_field(s, &cursor), &d->invalid);
    if (rc != 0) return rc;
    // Ten-field descriptors carry one more hex field here: its leading
    // decimal digits are taken as the flags, the rest is ignored.
    d->flags = to_int32(atoi_rule(qdm_split_field(s, &cursor)));
    d->scale = 1;
    // Nine decimals at most make 1000000000, which still fits the 32-bit scale.
    for (int i = qdm_type_decimals(d->type); i > 0; i--) d->scale *= 10;
    return 0;
}

// On any error *text keeps its old content, but *width is already set once the pointers pass, to
// -1 for an unknown type. A limit whose flag is clear is written empty, so it reads back as 0.
int qdm_descriptor_format(std::string *text, int *width, const qdm_descriptor_t *d) {
    if (text == nullptr || d == nullptr) return ERR_INVALID_PARAMETER;
    int w = qdm_value_size(d->type);
    if (width != nullptr) *width = w;
    if (w < 0) return ERR_INVALID_PARAMETER;
    std::string s;
    s.reserve(QDM_NAME_MAX);
    append_head(&s, d->type, d->unit, d->mask);
    s += std::to_string(d->quantity) + '|' + std::to_string(d->axis_mode) + '|';
    append_limits(&s, d->flags, d->minimum, d->maximum, d->invalid, w);
    s += '|' + std::to_string(d->flags);
    // The descriptor is the entry's text: it must fit there whole.
    if (s.size() > QDM_NAME_MAX) return ERR_INVALID_PARAMETER;
    *text = std::move(s);
    return 0;
}

bool qdm_value_is_valid(uint32_t value, const qdm_descriptor_t *d) {
    if (!(d->flags & QDM_HAS_INVALID)) return true;
    uint32_t mask = value_mask(d->type);
    // Compares bits, not numbers, so a NaN marker in an f channel matches itself. Both sides are
    // masked, so stray bits above the value's width cannot hide a match.
    return (value & mask) != (d->invalid & mask);
}

// The casts in each case reinterpret the low bytes, so 0xf830 is 63536 for w and -2000 for x. T
// and t have no integer: the result is false and *out is untouched.
bool qdm_value_to_int(uint32_t value, const char *type, int64_t *out) {
    switch (type != nullptr ? type[0] : '\0') {
    case 'b':
        *out = static_cast<uint8_t>(value);
        return true;
    case 'c':
        *out = static_cast<int8_t>(value);
        return true;
    case 'w':
        *out = static_cast<uint16_t>(value);
        return true;
    case 'x':
        *out = static_cast<int16_t>(value);
        return true;
    case 'u':
        *out = value;
        return true;
    case 's':
        *out = static_cast<int32_t>(value);
        return true;
    case 'f': {
        // Truncated toward zero; outside the integers (NaN, huge) it is 0 or
        // the nearest bound, never undefined.
        float f = qdm_bits_float(value);
        // NaN must be caught first, since it fails both comparisons and would reach the cast. The
        // bound 9.2e18 lies just under 2^63, so what is cast fits in 64 bits.
        if (std::isnan(f)) {
            *out = 0;
        } else if (f >= 9.2e18f) {
            *out = INT64_MAX;
        } else if (f <= -9.2e18f) {
            *out = INT64_MIN;
        } else {
            *out = static_cast<int64_t>(f);
        }
        return true;
    }
    default:
        return false;
    }
}

bool qdm_value_to_double(uint32_t value, const char *type, double *out, bool raw) {
    // A float already holds its real value, so neither raw nor the type's decimals affect it.
    if (type != nullptr && type[0] == 'f') {
        *out = qdm_bits_float(value);
        return true;
    }
    int64_t v = 0;
    if (!qdm_value_to_int(value, type, &v)) return false;
    double x = static_cast<double>(v);
    if (!raw) {
        // With type "x3.1" a stored -2000 becomes -200.0; with raw set it stays -2000.
        for (int i = qdm_type_decimals(type); i > 0; i--) x /= 10;
    }
    *out = x;
    return true;
}

// Keeps the low bytes and zeroes those above the width, as a cell requires: -2000 for x gives
// 0xf830. There is no range check, so 70000 for w becomes 4464.
bool qdm_value_from_int64(int64_t value, const char *type, uint32_t *out) {
    switch (type != nullptr ? type[0] : '\0') {
    case 'b':
    case 'c':
        *out = static_cast<uint32_t>(value) & 0xFFu;
        return true;
    case 'w':
    case 'x':
        *out = static_cast<uint32_t>(value) & 0xFFFFu;
        return true;
    case 'u':
    case 's':
    case 'T':
        *out = static_cast<uint32_t>(value);
        return true;
    case 'f':
        *out = qdm_float_bits(static_cast<float>(value));
        return true;
    default:
        return false;
    }
}

size_t qdm_format_value_to(char *out, const qdm_cell_t *cell, const char *type, char separator) {
    auto copy = [out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        return text.size();
    };
    if (type == nullptr) return copy("?");
    const char letter = type[0];
    // A T channel shows the record's own time; the cell's value is not used.
    if (letter == 'T') return copy(qdm_format_time(qdm_time(cell->time)));
    if (letter == 'f') {
        // The longest float takes 44 characters: a sign, 39 digits, the point and 3 decimals. That
        // fits in QDM_VALUE_TEXT_MAX, so lowering the constant could turn large values into "?".
        auto r = std::to_chars(out, out + QDM_VALUE_TEXT_MAX, static_cast<double>(qdm_bits_float(cell->value)),
                               std::chars_format::fixed, 3);
        if (r.ec != std::errc()) return copy("?");
        const auto n = static_cast<size_t>(r.ptr - out);
        // Infinity and NaN are written as words without a point, so memchr may find nothing to
        // replace.
        if (char *dot = static_cast<char *>(std::memchr(out, '.', n))) *dot = separator;
        return n;
    }
    int64_t v = 0;
    if (!qdm_value_to_int(cell->value, type, &v)) return copy("?");
    size_t n = 0;
    // Negating in unsigned arithmetic cannot overflow, even for the lowest 64-bit value.
    const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (v < 0) out[n++] = '-';
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
    const auto len = static_cast<size_t>(r.ptr - digits);
    const size_t d = type[1] != '\0' && type[2] == '.' ? static_cast<size_t>(qdm_type_decimals(type)) : 0;
    if (d == 0) {
        std::memcpy(out + n, digits, len);
        return n + len;
    }
    // Filled from the right: d digits, the separator, then the rest, with
    // zeros where the digits run out ("0,05").
    const size_t body = len <= d ? d + 2 : len + 1;
    // Counts the digits not yet placed. 1234 with one decimal has a body of 5 and gives "123,4"; 5
    // with two has a body of 4, two of them padding zeros.
    size_t from = len;
    for (size_t pos = 0; pos < body; pos++) {
        char &c = out[n + body - 1 - pos];
        if (pos == d)
            c = separator;
        else
            c = from > 0 ? digits[--from] : '0';
    }
    return n + body;
}

std::string qdm_format_value(const qdm_cell_t *cell, const char *type, char separator) {
    char text[QDM_VALUE_TEXT_MAX];
    // The length must be passed on, because the buffer has no NUL.
    return std::string(text, qdm_format_value_to(text, cell, type, separator));
}

std::string qdm_format_time(int64_t time) {
    struct tm tm;
    // The order matters: tm is read only after the conversion has succeeded. The year limit keeps
    // the text at 19 characters.
    if (time < 0 || time_localtime(&tm, &time) != 0 || tm.tm_year + 1900 > 9999) {
        return "????.??.?? ??:??:??";
    }
    std::string s;
    s.reserve(19);
    append_time_field(&s, tm.tm_year + 1900, 4);
    s.push_back('.');
    append_time_field(&s, tm.tm_mon + 1, 2);
    s.push_back('.');
    append_time_field(&s, tm.tm_mday, 2);
    s.push_back(' ');
    append_time_field(&s, tm.tm_hour, 2);
    s.push_back(':');
    append_time_field(&s, tm.tm_min, 2);
    s.push_back(':');
    append_time_field(&s, tm.tm_sec, 2);
    return s;
}

// The field order must match qdm_histogram_header_parse, which reads by position: type, unit,
// mask, three limits, amount unit, start, stop, flags.
int qdm_histogram_header_format(std::string *text, int *width, const qdm_histogram_header_t *h) {
    if (text == nullptr || h == nullptr) return ERR_INVALID_PARAMETER;
    int w = qdm_value_size(h->type);
    if (width != nullptr) *width = w;
    if (w < 0) return ERR_INVALID_PARAMETER;
    std::string s;
    append_head(&s, h->type, h->unit, h->mask);
    append_limits(&s, h->flags, h->minimum, h->maximum, h->invalid, w);
    s.push_back('|');
    s.append(h->amount_unit, strnlen(h->amount_unit, QDM_FIELD_SIZE)).push_back('|');
    s += std::to_string(h->start) + '|' + std::to_string(h->stop) + '|' + std::to_string(h->flags);
    // The header is held to the length of an entry's text and refused rather than cut, since a cut
    // would lose the last fields.
    if (s.size() > QDM_NAME_MAX) return ERR_INVALID_PARAMETER;
    *text = std::move(s);
    return 0;
}

int qdm_histogram_header_parse(qdm_histogram_header_t *h, const char *text) {
    if (h == nullptr || text == nullptr) return ERR_INVALID_PARAMETER;
    std::memset(h, 0, sizeof *h);
    std::string_view s(text);
    size_t cursor = 0;
    int rc = parse_head(s, &cursor, h->type, h->unit, h->mask);
    if (rc == 0) rc = qdm_hex_parse(qdm_split_field(s, &cursor), &h->minimum);
    if (rc == 0) rc = qdm_hex_parse(qdm_split_field(s, &cursor), &h->maximum);
    if (rc == 0) rc = qdm_hex_parse(qdm_split_field(s, &cursor), &h->invalid);
    if (rc == 0) rc = copy_field(h->amount_unit, qdm_split_field(s, &cursor));
    if (rc != 0) return rc;
    // Not clamped to the signed range, unlike the flags: 4294967295 and "-1" both store
    // 0xFFFFFFFF, which qdm_time reads as -1.
    h->start = static_cast<uint32_t>(atoi_rule(qdm_split_field(s, &cursor)));
    h->stop = static_cast<uint32_t>(atoi_rule(qdm_split_field(s, &cursor)));
    h->flags = to_int32(atoi_rule(qdm_split_field(s, &cursor)));
    return 0;
}
