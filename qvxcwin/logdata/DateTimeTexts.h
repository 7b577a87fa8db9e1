// Date-and-time texts of many times in a row (a table's rows, an export):
// the date is made once per local day and the time of day once per second
// of the day, so a long run costs a lookup per row instead of a calendar
// conversion, a strftime and a character-set conversion.
#pragma once

#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qvxcwin/logdata/LocalCalendar.h"

// The two halves of a date-and-time form, as CP1250 texts of local fields.
// The whole text is the date, a blank when the date is not empty, and the
// time of day.
class DateTimeForm {
public:
    virtual ~DateTimeForm();
    // False when the form cannot give the text (the fixed form stands in
    // for the whole text of that time then).
    virtual bool Date(const struct tm &fields, std::string *out) const = 0;
    // The time of day; it may depend on the zone's offset, never on the
    // date.
    virtual bool Time(const struct tm &fields, std::string *out) const = 0;
};

class DateTimeTexts {
public:
    // Without a form: "%04d.%02d.%02d %02d:%02d:%02d".
    explicit DateTimeTexts(const DateTimeForm *form = nullptr);
    ~DateTimeTexts();
    DateTimeTexts(const DateTimeTexts &) = delete;
    DateTimeTexts &operator=(const DateTimeTexts &) = delete;

    // The text of a local time, valid until the next call; at most 255
    // bytes; "????.??.?? ??:??:??" for a time before 1970 or after 9999.
    std::string_view Text(int64_t time) {
        if (time >= m_hourFirst && time <= m_hourLast) {
            // The fixed form within the hour of the last text: only the
            // minute's and the second's digits change.
            m_last = time;
            const auto in = static_cast<unsigned>(time - m_hourStart);
            const unsigned minute = in / 60;
            char *p = m_text.data() + m_text.size() - 5;
            std::memcpy(p, kTwoDigits + 2 * minute, 2);
            std::memcpy(p + 3, kTwoDigits + 2 * (in - 60 * minute), 2);
            return m_text;
        }
        return NewText(time);
    }

private:
    struct Day;
    static const char kTwoDigits[121];
    std::string_view NewText(int64_t time);
    bool MakeDay(const struct tm &f);
    const std::string *TimeOfDay(const struct tm &f);

    const DateTimeForm *m_form;
    LocalCalendar m_calendar;
    int64_t m_last = INT64_MIN;  // the time of m_text
    std::string m_text;
    int64_t m_textDay = -1;  // the day whose date m_text starts with
    // In the fixed form, the times [first, last] whose text differs from
    // m_text only in the minute and second, counted from hour_start.
    int64_t m_hourFirst = 1;
    int64_t m_hourLast = 0;
    int64_t m_hourStart = 0;
    // The current day: its key (year * 512 + day of year), its date text
    // with the blank after it, and whether its date could be made.
    int64_t m_dayKey = -1;
    std::string m_date;
    bool m_dateOk = false;
    // Times of day by second of the day, made when first met, for one
    // offset of the zone.
    long m_offset = 0;
    int m_isdst = -1;
    std::vector<std::string> m_times;
    std::vector<uint8_t> m_timeState;  // 0 not made, 1 made, 2 the form failed
};
