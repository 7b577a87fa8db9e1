/*
 * Turns times, durations, numbers, sizes and addresses into text for display, and a typed date
 * back into year, month and day. Results go either to a wxString or, as CP1250 bytes, to a TextBuf
 * of limited size. Calendar texts of a time value pass through fields_of, which refuses what
 * cannot be shown, and then mostly follow the DateFormat option: 0 and 1 give the user locale's
 * short and long form, other values the fixed numeric form. The options are asked for at each
 * call, while the locale is made once and shared.
 */
#include "qvxcwin/controls/TextFormat.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <wx/strconv.h>

#include "common/cstr.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The attribute lets the compiler check each call's arguments against its format. It stands on a
// declaration of its own because GCC does not accept it in this place on a definition.
std::string printf_text(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_text(const char *format, ...) {
    char text[k_text_buf_size];
    va_list args;
    va_start(args, format);
    cstr_vformat(text, sizeof text, format, args);
    va_end(args);
    return text;
}

void put(TextBuf &buf, const std::string &text) { cstr_copy(buf, text.c_str(), k_text_buf_size); }

// The magnitude of a duration; a minus sign goes before it.
std::string duration_text(int64_t s, bool trim) {
    // s must not be negative; FormatDuration adds the sign. 90061 gives "1 d 1 h 01 min 01 s":
    // only minutes and seconds after a larger unit are padded. With trim, 3600 gives "1 h 00 min",
    // while 10 stays "10 s" because its text lacks the blank and two zeros the test looks for.
    std::string text;
    if (s < 60)
        text = printf_text("%lld s", static_cast<long long>(s));
    else if (s < 3600)
        text = printf_text("%lld min %02lld s", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    else if (s < 86400)
        text = printf_text("%lld h %02lld min %02lld s", static_cast<long long>(s / 3600),
                           static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    else
        text = printf_text("%lld d %lld h %02lld min %02lld s", static_cast<long long>(s / 86400),
                           static_cast<long long>(s / 3600 % 24), static_cast<long long>(s / 60 % 60),
                           static_cast<long long>(s % 60));
    // Every such text has "min" before the seconds, so the cut stops at its
    // "n".
    if (trim && text.size() >= 5 && text.compare(text.size() - 5, 5, " 00 s") == 0)
        text.erase(text.find_last_not_of(" 0s") + 1);
    return text;
}

// Calendar fields of a time; false when it cannot be converted.
bool fields_of(int64_t time, bool local, struct tm *out) {
    if (time < 0) return false;
    const time_t t = static_cast<time_t>(time);
    // The _r calls fill the caller's structure rather than the one shared by the whole process.
    if ((local ? localtime_r(&t, out) : gmtime_r(&t, out)) == nullptr) return false;
    // A later year would need more than the four digits the fixed forms give it.
    return out->tm_year + 1900 <= 9999;
}

enum class Form { DateTime, Date, DateTimeMinutes };

std::string fixed_text(const struct tm &f, Form form) {
    const int year = f.tm_year + 1900, month = f.tm_mon + 1;
    switch (form) {
        case Form::Date: return printf_text("%04d.%02d.%02d", year, month, f.tm_mday);
        case Form::DateTimeMinutes:
            return printf_text("%04d.%02d.%02d %02d:%02d", year, month, f.tm_mday, f.tm_hour, f.tm_min);
        case Form::DateTime: break;
    }
    return printf_text("%04d.%02d.%02d %02d:%02d:%02d", year, month, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
}

// The user's date and time conventions (from LC_ALL, LC_TIME, LANG), read
// once, apart from the process locale that the toolkit may switch.
locale_t user_locale() {
    // The empty name takes the settings from the environment. newlocale fails when the named
    // locale is not installed, and "C" stands in. The object is kept for the life of the process,
    // so callers must not free it.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        return l != nullptr ? l : newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return loc;
}

// The locale's time form, with the composite conversions written out so
// that the seconds can be taken away.
std::string time_format(locale_t loc, bool seconds) {
    std::string in = nl_langinfo_l(T_FMT, loc), out;
    if (in.empty()) in = "%H:%M:%S";
    for (size_t i = 0; i < in.size(); i++) {
        // Plain characters are copied, and so is a lone % at the very end, which has no conversion
        // letter to read.
        if (in[i] != '%' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const char c = in[++i];
        if (c == 'T') {
            out += "%H:%M:%S";
        } else if (c == 'r') {
            const char *ampm = nl_langinfo_l(T_FMT_AMPM, loc);
            // Locales with a 24-hour clock often leave the AM/PM form empty, so the POSIX form is
            // used.
            out += *ampm != 0 ? ampm : "%I:%M:%S %p";
        } else if (c == 'R') {
            out += "%H:%M";
        } else {
            // Other conversions keep their % and letter together, so that "%%" is not taken for
            // the start of a new one.
            out += '%';
            out += c;
        }
    }
    if (!seconds) {
        const size_t at = out.find("%S");
        if (at != std::string::npos) {
            // The character before %S goes with it only when it is a separator and not the letter
            // of the conversion in front: "%H:%M:%S" becomes "%H:%M", and "%H%M%S" also becomes
            // "%H%M" with its M kept.
            const bool separated = at > 0 && out[at - 1] != '%' && (at < 2 || out[at - 2] != '%');
            out.erase(separated ? at - 1 : at, separated ? 3 : 2);
        }
    }
    return out;
}

wxString locale_text(const char *bytes, locale_t loc) {
    const char *codeset = nl_langinfo_l(CODESET, loc);
    if (strcmp(codeset, "UTF-8") == 0) return wxString::FromUTF8(bytes);
    wxString text(bytes, wxCSConv(codeset));
    // wxString is empty when the bytes do not convert from the codeset; they are then tried as
    // UTF-8.
    return text.empty() ? wxString::FromUTF8(bytes) : text;
}

std::string strftime_text(const char *format, const struct tm &f, locale_t loc) {
    char text[k_text_buf_size];
    // strftime_l returns 0 when the text does not fit and leaves the buffer undefined, so the
    // string is built from the count and not from a terminator.
    const size_t n = strftime_l(text, sizeof text, format, &f, loc);
    return std::string(text, n);
}

// The locale form: date (short or long), then for the forms with a time a
// blank and the time; the blank only when the date was written.
wxString locale_date_time(const struct tm &f, Form form, int date_format) {
    const locale_t loc = user_locale();
    // POSIX has no long date of its own: day, month name and year.
    std::string text = strftime_text(date_format == 1 ? "%-d %B %Y" : "%x", f, loc);
    if (form != Form::Date) {
        if (!text.empty()) text += ' ';
        text += strftime_text(time_format(loc, form == Form::DateTime).c_str(), f, loc);
    }
    return locale_text(text.c_str(), loc);
}

wxString date_time(int64_t time, bool local, Form form) {
    struct tm f;
    // Only the full form fails with a mask of its own shape; the two shorter ones give a single
    // question mark.
    if (!fields_of(time, local, &f)) return wxString(form == Form::DateTime ? "????.??.?? ??:??:??" : "?");
    const int date_format = GetFormatOptions().DateFormat();
    if (date_format != 0 && date_format != 1) return wxString(fixed_text(f, form));
    // The string forms are built in a work area of 80 characters.
    return locale_date_time(f, form, date_format).Left(79);
}

// The CP1250 counterpart of date_time: the time is always taken as local, and each form fails with
// "?".
void date_time_buf(TextBuf &buf, int64_t time, Form form) {
    struct tm f;
    if (!fields_of(time, true, &f)) {
        put(buf, "?");
        return;
    }
    const int date_format = GetFormatOptions().DateFormat();
    std::string text;
    // A locale text that CP1250 cannot hold is given in the fixed form
    // rather than with characters dropped.
    if ((date_format != 0 && date_format != 1) || !ToCp1250(locale_date_time(f, form, date_format), text, nullptr))
        text = fixed_text(f, form);
    put(buf, text);
}

}  // namespace

void FormatDuration(wxString &out, int32_t seconds, bool trim) {
    // Widened first, because the lowest int32_t has no positive counterpart in 32 bits. -90 is
    // then formatted as 90 and gives "-1 min 30 s".
    const int64_t s = seconds;
    out = wxString(s < 0 ? "-" + duration_text(-s, trim) : duration_text(s, trim));
}

void FormatDurationMinutes(wxString &out, int32_t minutes) {
    const int64_t m = minutes < 0 ? -static_cast<int64_t>(minutes) : minutes;
    // Minutes after the hours are not padded here, unlike in FormatDuration: 125 gives "2 h 5
    // min".
    std::string text = m < 60 ? printf_text("%lld min", static_cast<long long>(m))
                              : printf_text("%lld h %lld min", static_cast<long long>(m / 60),
                                            static_cast<long long>(m % 60));
    out = wxString(minutes < 0 ? "-" + text : text);
}

void FormatDateTime(wxString &out, int64_t time, bool local) { out = date_time(time, local, Form::DateTime); }

void FormatDate(wxString &out, int64_t time, bool local) { out = date_time(time, local, Form::Date); }

void FormatDateTimeMinutes(wxString &out, int64_t time) { out = date_time(time, true, Form::DateTimeMinutes); }

// The fixed form is tried first under each setting, the locale's form only when the option selects
// one. The three results are written only on success, so a refusal leaves the caller's values
// alone.
bool ParseDate(const wxString &text, int *year, int *month, int *day) {
    wxString trimmed(text);
    trimmed.Trim(true).Trim(false);
    int y = 0, m = 0, d = 0;
    bool parsed = false;
    const std::string fixed(trimmed.utf8_str());
    int used = 0;
    // %n stores how many characters were read; comparing it with the size refuses text after the
    // day, such as "2024.05.07 x".
    if (std::sscanf(fixed.c_str(), "%4d.%2d.%2d%n", &y, &m, &d, &used) == 3 && used == static_cast<int>(fixed.size()))
        parsed = true;
    const int date_format = GetFormatOptions().DateFormat();
    if (!parsed && (date_format == 0 || date_format == 1)) {
        const locale_t loc = user_locale();
        const char *codeset = nl_langinfo_l(CODESET, loc);
        const std::string bytes(strcmp(codeset, "UTF-8") == 0 ? std::string(trimmed.utf8_str())
                                                               : std::string(trimmed.mb_str(wxCSConv(codeset))));
        // Zeroed because strptime_l sets only the fields its format names.
        struct tm f {};
        // The formats match those locale_date_time writes, so a date shown by the program can be
        // typed back; "%d" also reads a day without a leading zero.
        const char *end = strptime_l(bytes.c_str(), date_format == 1 ? "%d %B %Y" : "%x", &f, loc);
        while (end != nullptr && *end == ' ') end++;
        if (!bytes.empty() && end != nullptr && *end == 0) {
            y = f.tm_year + 1900, m = f.tm_mon + 1, d = f.tm_mday;
            parsed = true;
        }
    }
    if (!parsed || y < 1970 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The leap day is added to the table's 28: 29 February passes in 2024 but not in 2100, which
    // 100 divides and 400 does not.
    if (d > days[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
    *year = y, *month = m, *day = d;
    return true;
}

void FormatTimeStampCompact(wxString &out, int64_t time) {
    struct tm f;
    if (!fields_of(time, true, &f)) {
        out = "??????????????";
        return;
    }
    // Every part is padded, which keeps the width fixed: 7:08:09 on 5 March 2024 gives
    // "20240305070809".
    out = wxString(printf_text("%04d%02d%02d%02d%02d%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour,
                               f.tm_min, f.tm_sec));
}

void FormatUnknown(wxString &out) { out = "?"; }

int FormatText(TextBuf &buf, const char *format, ...) {
    va_list args;
    va_start(args, format);
    const int n = cstr_vformat(buf, k_text_buf_size, format, args);
    va_end(args);
    return n;
}

int FormatResString(TextBuf &buf, unsigned id, ...) {
    std::string format;
    // The format is turned into CP1250 because the buffer holds bytes of that code page; arguments
    // for %s have to be in it too.
    ToCp1250(LoadString(id), format, nullptr);
    va_list args;
    va_start(args, id);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format is known only at run time, so the compiler cannot check the call: callers must
    // pass arguments that agree with the string's conversions in number, type and order.
    const int n = cstr_vformat(buf, k_text_buf_size, format.c_str(), args);
#pragma GCC diagnostic pop
    va_end(args);
    return n;
}

int FormatFixedPoint(TextBuf &buf, int32_t value, unsigned decimals, const char *unit, unsigned flags) {
    const int n = cstr_format_fixed(buf, k_text_buf_size, value, decimals, unit, flags);
    // Without decimals there is no mark to look for, and the scan below would stop at whatever
    // follows the digits.
    if (decimals == 0 || decimals > 9) return n;
    // The common library's mark follows the blanks, sign and whole part;
    // a window shows the options' separator in its place.
    char *mark = buf;
    while (*mark == ' ' || *mark == '+' || *mark == '-') mark++;
    while (*mark >= '0' && *mark <= '9') mark++;
    // One character replaces one, so the length in n stays right. Anything other than the
    // library's mark at this place is left alone.
    if (*mark == cstr_decimal_separator()) *mark = GetFormatOptions().DecimalSeparator();
    return n;
}

wxString FormatFixedPoint(int32_t value, unsigned decimals, const char *unit, unsigned flags) {
    TextBuf buf;
    FormatFixedPoint(buf, value, decimals, unit, flags);
    return FromCp1250(buf);
}

wxString FormatShortNumber(double value) {
    // As "%g" writes it, whatever locale the toolkit put in force.
    char text[64];
    // to_chars ignores the locale and writes no terminator, so end marks the length. Six
    // significant digits turn 1234567 into "1.23457e+06"; on an error the text is empty.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    std::string out(text, ec == std::errc() ? end : text);
    const char separator = GetFormatOptions().DecimalSeparator();
    for (char &c : out)
        if (c == '.') c = separator;
    return wxString(out);
}

void FormatByteSize(TextBuf &buf, uint32_t size, bool detailed) {
    if (size < 1024) {
        put(buf, printf_text("%u B", size));
        return;
    }
    const char *unit = size < (1u << 20) ? "KiB" : size < (1u << 30) ? "MiB" : "GiB";
    uint64_t n = size, u = 1024;
    // This divisor serves twice: it is the bytes in a MiB and, once n is counted in KiB, the KiB
    // in a GiB.
    if (size >= (1u << 20)) u = 1048576;
    // Gigabytes from whole kilobytes, so that n and u stay within range.
    if (size >= (1u << 30)) n = size / 1024 + (size % 1024 >= 512 ? 1 : 0);
    // Tenths are rounded to nearest: 1536 leaves 512 of 1024, and (5120 + 512) / 1024 = 5 gives
    // 1.5 KiB.
    uint64_t whole = n / u, tenths = ((n % u) * 10 + u / 2) / u;
    // Rounding can reach a full unit: 2047 gives 1 and ten tenths, which is carried to 2.0.
    if (tenths == 10) {
        tenths = 0;
        whole++;
    }
    const char c = GetFormatOptions().DecimalSeparator();
    const auto w = static_cast<unsigned>(whole), t = static_cast<unsigned>(tenths);
    put(buf, detailed ? printf_text("%u B (%u%c%u %s)", size, w, c, t, unit) : printf_text("%u%c%u %s", w, c, t, unit));
}

void FormatIPv4Address(TextBuf &buf, const uint8_t (&a)[4], bool dash) {
    // An address of all zeros counts as none set, and dash chooses between "-" and an empty text.
    if ((a[0] | a[1] | a[2] | a[3]) == 0) {
        put(buf, dash ? "-" : "");
        return;
    }
    put(buf, printf_text("%u.%u.%u.%u", a[0], a[1], a[2], a[3]));
}

void FormatIPv6Address(TextBuf &buf, const uint8_t (&a)[16], unsigned prefix, bool dash) {
    unsigned group[8];
    bool zero = true;
    for (int k = 0; k < 8; k++) {
        // The high byte comes first: 20 and 01 make group 2001.
        group[k] = a[2 * k] * 256u + a[2 * k + 1];
        zero = zero && group[k] == 0;
    }
    // No prefix is written for an address of all zeros, whatever prefix holds.
    if (zero) {
        put(buf, dash ? "-" : "");
        return;
    }
    // z is the index of the first zero group, or 8 when there is none.
    int z = 0;
    while (z < 8 && group[z] != 0) z++;
    std::string text;
    auto write = [&](int from, int to) {
        // Colons go only between the groups of one call, so that "::" can join the two parts
        // without a third colon.
        for (int k = from; k < to; k++) text += (k > from ? ":" : "") + printf_text("%x", group[k]);
    };
    write(0, z);
    if (z <= 6) {
        // Only the first run of zero groups is compressed.
        int end = z;
        while (end < 8 && group[end] == 0) end++;
        // For 2001:db8:0:0:0:0:0:1, z is 2 and end is 7, which gives "2001:db8::1". A single zero
        // group before the last is shortened too.
        text += "::";
        write(end, 8);
    } else if (z == 7) {
        // A zero in the last group alone is written out rather than shortened.
        text += ":0";
    }
    // A prefix above 128 means that none is to be shown; 0 is a real one and gives "/0".
    if (prefix <= 128) text += printf_text("/%u", prefix);
    put(buf, text);
}

void FormatMacAddress(TextBuf &buf, const uint8_t (&a)[6]) {
    put(buf, printf_text("%02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3], a[4], a[5]));
}

void FormatGuid(TextBuf &buf, const uint8_t (&g)[16]) {
    // The bytes appear in stored order, with no swapping in the first three groups.
    put(buf, printf_text("%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", g[0], g[1], g[2],
                         g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]));
}

void FormatDateTimeBuf(TextBuf &buf, int64_t time) { date_time_buf(buf, time, Form::DateTime); }

void FormatDateBuf(TextBuf &buf, int64_t time) { date_time_buf(buf, time, Form::Date); }

void FormatDateTimeMinutesBuf(TextBuf &buf, int64_t time) { date_time_buf(buf, time, Form::DateTimeMinutes); }

// Takes fields already broken down. False means that CP1250 cannot hold the locale's text; there
// is no fall back to the fixed form here, so the caller needs one of its own.
bool FormatDateHalf(const struct tm &f, std::string *out) {
    const int date_format = GetFormatOptions().DateFormat();
    if (date_format != 0 && date_format != 1) {
        *out = printf_text("%04d.%02d.%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday);
        return true;
    }
    const locale_t loc = user_locale();
    const std::string text = strftime_text(date_format == 1 ? "%-d %B %Y" : "%x", f, loc);
    return ToCp1250(locale_text(text.c_str(), loc), *out, nullptr);
}

// Gives the time under the same option and with the same meaning of false as FormatDateHalf, so
// the two halves can be joined.
bool FormatTimeHalf(const struct tm &f, std::string *out) {
    const int date_format = GetFormatOptions().DateFormat();
    if (date_format != 0 && date_format != 1) {
        *out = printf_text("%02d:%02d:%02d", f.tm_hour, f.tm_min, f.tm_sec);
        return true;
    }
    const locale_t loc = user_locale();
    const std::string text = strftime_text(time_format(loc, true).c_str(), f, loc);
    return ToCp1250(locale_text(text.c_str(), loc), *out, nullptr);
}

wxString FormatCalendarDate(int year, int month, int day) {
    struct tm f {};
    f.tm_year = year - 1900;
    f.tm_mon = month - 1;
    f.tm_mday = day;
    f.tm_isdst = -1;
    // timegm normalises the fields: a date that does not exist changes.
    struct tm check = f;
    // 30 February 2023 comes back as 2 March, so the comparison fails and the numbers are shown as
    // given. The result -1 can only mean failure, since midnight is a whole number of days from
    // 1970.
    const bool real = year >= 1 && year <= 9999 && timegm(&check) != -1 && check.tm_year == f.tm_year &&
                      check.tm_mon == f.tm_mon && check.tm_mday == f.tm_mday;
    std::string text;
    // check is passed rather than f because timegm has also filled in the weekday, which a
    // locale's date may show.
    if (real && FormatDateHalf(check, &text)) return FromCp1250(text.c_str());
    return wxString(printf_text("%04d-%02d-%02d", year, month, day));
}

void FormatTimeOfDay(TextBuf &buf, int64_t time) {
    struct tm f;
    if (!fields_of(time, true, &f)) {
        put(buf, "?");
        return;
    }
    // The fixed form is used whatever the DateFormat option says.
    put(buf, printf_text("%02d:%02d:%02d", f.tm_hour, f.tm_min, f.tm_sec));
}

wxString FormatWithName(const wxString &format, const wxString &name) {
    // The format needs exactly one conversion, for a string, since name is its only argument.
    if (!name.empty()) return wxString::Format(format, name);
    wxString text = format;
    // Without a name the placeholder goes together with its brackets or dash: "Log (%s)" becomes
    // "Log". The bare "%s" must stay last, since it matches inside each of the others and would
    // leave their punctuation behind.
    for (const char *with : {" (%s)", "(%s) ", " - %s", "%s - ", "%s"})
        if (text.Replace(with, wxString(), false) != 0) break;
    return text;
}
