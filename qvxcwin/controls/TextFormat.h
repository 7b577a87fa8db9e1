// The program's one formatter for durations, dates and times, byte sizes,
// network addresses and fixed-point numbers, so that every window shows
// them alike.
//
// String forms fill a wxString. Buffer forms write CP1250 text into a
// caller's buffer of 256 bytes, cut at 255 characters and always ended by
// NUL. Times are seconds since 1970-01-01 00:00 UTC; a time before 1970 or
// past the year 9999 cannot be converted and gives the form's unset text.
// Dates follow the date form of the client options (FormatOptions): the
// user locale's short or long date, or the fixed YYYY.MM.DD form; numbers
// use the options' decimal separator, never the process locale's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include <wx/string.h>

constexpr size_t k_text_buf_size = 256;
using TextBuf = char[k_text_buf_size];

// "59 s", "1 min 00 s", "1 h 00 min 00 s", "1 d 0 h 00 min 00 s"; with trim
// a text ending in " 00 s" loses its seconds. A negative duration is the
// same text after a minus sign.
void FormatDuration(wxString &out, int32_t seconds, bool trim);
// "%u min" below an hour, else "%u h %u min"; negative after a minus sign.
void FormatDurationMinutes(wxString &out, int32_t minutes);
// Date and time, in local time or UTC; "????.??.?? ??:??:??" when unset.
void FormatDateTime(wxString &out, int64_t time, bool local);
// The date alone; "?" when unset.
void FormatDate(wxString &out, int64_t time, bool local);
// Local date and time without seconds; "?" when unset.
void FormatDateTimeMinutes(wxString &out, int64_t time);
// A date typed in the form FormatDate shows (the date form of the client
// options, never the process locale's), or in the fixed YYYY.MM.DD form;
// false for anything else or a day that does not exist.
bool ParseDate(const wxString &text, int *year, int *month, int *day);
// Local "YYYYMMDDhhmmss" whatever the date form; 14 question marks when
// unset.
void FormatTimeStampCompact(wxString &out, int64_t time);
void FormatUnknown(wxString &out);

// printf into the buffer; the length, or -1 when the text was cut.
int FormatText(TextBuf &buf, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A caption's format with one "%s" for a device's name; an empty name
// takes its brackets or its " - " with it ("TQ211 - start rejestracji", not
// "TQ211 () - start rejestracji").
wxString FormatWithName(const wxString &format, const wxString &name);
// The string-table text as the format (CP1250); what FormatText returns.
int FormatResString(TextBuf &buf, unsigned id, ...);
// cstr_format_fixed into the buffer, with the options' decimal separator.
int FormatFixedPoint(TextBuf &buf, int32_t value, unsigned decimals, const char *unit, unsigned flags);
// The same as a string (the unit in CP1250).
wxString FormatFixedPoint(int32_t value, unsigned decimals, const char *unit, unsigned flags);
// A number as "%g" writes it (six significant digits), with the options'
// decimal separator.
wxString FormatShortNumber(double value);
// "1000 B"; "1,5 KiB" or, detailed, "1536 B (1,5 KiB)".
void FormatByteSize(TextBuf &buf, uint32_t size, bool detailed);
// "192.168.0.1"; 0.0.0.0 gives "-" with dash, else "".
void FormatIPv4Address(TextBuf &buf, const uint8_t (&address)[4], bool dash);
// Lower-case groups with the first run of zero groups written "::", then
// "/prefix" for a prefix of 128 or less; all zero gives "-" or "".
void FormatIPv6Address(TextBuf &buf, const uint8_t (&address)[16], unsigned prefix, bool dash);
// "00:1a:2b:3c:4d:5e".
void FormatMacAddress(TextBuf &buf, const uint8_t (&address)[6]);
// The 16 bytes in storage order, grouped 4-2-2-2-6.
void FormatGuid(TextBuf &buf, const uint8_t (&guid)[16]);
// Local date and time, date, date and time without seconds; "?" when
// unset.
void FormatDateTimeBuf(TextBuf &buf, int64_t time);
void FormatDateBuf(TextBuf &buf, int64_t time);
void FormatDateTimeMinutesBuf(TextBuf &buf, int64_t time);
// The halves of FormatDateTimeBuf's text for local fields, for callers that
// make the texts of many times (a date per day, a time per second): its
// text is the date, a blank when the date is not empty, and the time. False
// when CP1250 cannot hold a half (FormatDateTimeBuf gives the fixed form
// then).
bool FormatDateHalf(const struct tm &fields, std::string *out);
bool FormatTimeHalf(const struct tm &fields, std::string *out);
// A calendar date (a device's firmware date) in the options' date form;
// fields that name no date are shown as they are, "%04d-%02d-%02d".
wxString FormatCalendarDate(int year, int month, int day);
// Local "hh:mm:ss" whatever the date form; "?" when unset.
void FormatTimeOfDay(TextBuf &buf, int64_t time);
