// The program's one number module: numbers typed by users, read from the
// configuration and written to files, independent of the process locale
// (GTK may switch LC_NUMERIC).
//
// Every value that goes to a device or into a file is read strictly: blanks
// around the number, an optional sign, digits with at most one decimal mark
// and nothing else. The lenient readers that take the leading number of a
// text ("12abc" is 12) are for texts the program itself stored, where an
// old or hand-edited value must still give a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class wxString;

// A whole number with optional blanks around it and an optional sign;
// false for anything else (nothing is read from a partial text).
bool ParseWhole(std::string_view text, long &out);
bool ParseWhole(const wxString &text, long &out);
// A decimal number; '.' or ',' is the decimal mark. False for anything
// else, so that "83,1" is 83.1 and never silently 83.
bool ParseDecimal(std::string_view text, double &out);
bool ParseDecimal(const wxString &text, double &out);

// What a fixed-point reading does with more decimals than the field holds.
enum class ExtraDecimals { kRefuse, kRound, kTruncate };

struct ScaledFormat {
    int decimals = 0;  // 0..9
    ExtraDecimals extra = ExtraDecimals::kRefuse;
    bool plus = false;  // a leading '+' is taken
};

// A number scaled by 10^decimals ("12,5" with 1 decimal is 125): blanks
// around it, an optional sign, digits with at most one '.' or ',' and at
// least one digit. Rounding is half away from zero. Nothing for anything
// else, nor for a number of more than 17 digits.
std::optional<int64_t> ParseScaled(std::string_view text, const ScaledFormat &format);
std::optional<int64_t> ParseScaled(const wxString &text, const ScaledFormat &format);

// The leading whole number of a text (blanks before it allowed), 0 when
// there is none; numbers beyond 64 bits saturate.
int64_t LeadingWhole(std::string_view text);
int64_t LeadingWhole(const wxString &text);
// The leading decimal number, ',' read as '.', an exponent as C's atof
// reads it; 0 when there is none.
double LeadingDecimal(std::string_view text);
double LeadingDecimal(const wxString &text);

// Fixed-point text with a point as the decimal mark ("%.*f").
std::string FormatFixed(double value, int decimals);
