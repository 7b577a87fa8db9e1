// Client options for tests of the text helpers and displays: a separator
// and a date form of the test's choice, in force while the object lives.
#pragma once

#include "qvxcwin/controls/FormatOptions.h"

class TestFormatOptions : public FormatOptions {
public:
    explicit TestFormatOptions(char separator = ',', int date_format = 2)
        : separator(separator), date_format(date_format) {
        SetFormatOptions(this);
    }
    ~TestFormatOptions() override { SetFormatOptions(nullptr); }
    char DecimalSeparator() const override { return separator; }
    int DateFormat() const override { return date_format; }

    char separator;
    int date_format;
};
