// Numbers typed by users and written to files, independent of the process
// locale (GTK may switch LC_NUMERIC).
#pragma once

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
// Fixed-point text with a point as the decimal mark ("%.*f").
std::string FormatFixed(double value, int decimals);
