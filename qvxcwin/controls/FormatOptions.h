// The client options that the text helpers and value displays read at each
// call (decimal separator, date form). The application hands in its client
// options; without them the defaults of a new installation apply.
#pragma once

class FormatOptions {
public:
    virtual ~FormatOptions();
    // One character; never 0.
    virtual char DecimalSeparator() const = 0;
    // 0 the user locale's short date, 1 its long date, any other value the
    // fixed form YYYY.MM.DD.
    virtual int DateFormat() const = 0;
};

// The options a text depends on, so that a window can tell that texts it
// made once (a graph's title and axes) are due again.
struct FormatChoice {
    char separator = 0;
    int date_format = 0;
    bool operator==(const FormatChoice &) const = default;
};

const FormatOptions &GetFormatOptions();
FormatChoice CurrentFormatChoice();
// nullptr brings the defaults back (the locale's separator, short date).
void SetFormatOptions(const FormatOptions *options);
