/*
 * Builds each text by reusing as much of the previous one as still holds. NewText splits the time
 * into local fields, takes the date from MakeDay and the time from TimeOfDay, and joins them in
 * m_text; if either fails, the whole text takes the fixed form. MakeDay must run before m_textDay
 * is compared, because it sets m_dayKey. Without a form, NewText also opens the hour window within
 * which the inline Text patches digits.
 */
#include "qvxcwin/logdata/DateTimeTexts.h"

#include <algorithm>

namespace {

constexpr size_t kTextMax = 255;
constexpr int kSecondsPerDay = 86400;
constexpr std::string_view kUnset = "????.??.?? ??:??:??";

// Fills from the last digit backwards, so 7 in two places gives 07; n must not exceed the 8 bytes
// of d.
void append_digits(std::string *out, int value, int n) {
    char d[8];
    for (int i = n - 1; i >= 0; i--) {
        d[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out->append(d, static_cast<size_t>(n));
}

void fixed_date(const struct tm &f, std::string *out) {
    out->clear();
    append_digits(out, f.tm_year + 1900, 4);
    out->push_back('.');
    append_digits(out, f.tm_mon + 1, 2);
    out->push_back('.');
    append_digits(out, f.tm_mday, 2);
}

void fixed_time(const struct tm &f, std::string *out) {
    out->clear();
    append_digits(out, f.tm_hour, 2);
    out->push_back(':');
    append_digits(out, f.tm_min, 2);
    out->push_back(':');
    append_digits(out, f.tm_sec, 2);
}

}  // namespace

DateTimeForm::~DateTimeForm() = default;

DateTimeTexts::DateTimeTexts(const DateTimeForm *form) : m_form(form) {}

DateTimeTexts::~DateTimeTexts() = default;

bool DateTimeTexts::MakeDay(const struct tm &f) {
    // 512 exceeds the days of a year, so no two days share a key: tm_year 124 with tm_yday 60
    // gives 63548. A failed date is remembered too, so the form is not asked again for the same
    // day in a row.
    const int64_t key = int64_t{f.tm_year} * 512 + f.tm_yday;
    if (key == m_dayKey) return m_dateOk;
    m_dayKey = key;
    if (m_form == nullptr) {
        fixed_date(f, &m_date);
        m_dateOk = true;
    } else {
        m_date.clear();
        m_dateOk = m_form->Date(f, &m_date);
    }
    if (m_dateOk && !m_date.empty()) m_date.push_back(' ');
    return m_dateOk;
}

const std::string *DateTimeTexts::TimeOfDay(const struct tm &f) {
    if (m_times.empty() || f.tm_gmtoff != m_offset || f.tm_isdst != m_isdst) {
        // A time form may name the zone: texts of another offset are made
        // anew.
        m_times.assign(kSecondsPerDay, std::string());
        m_timeState.assign(kSecondsPerDay, 0);
        m_offset = f.tm_gmtoff;
        m_isdst = f.tm_isdst;
    }
    const int second = f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec;
    // A leap second, 23:59:60, comes to 86400 and has no slot; the null makes NewText use the
    // fixed form.
    if (second < 0 || second >= kSecondsPerDay) return nullptr;
    const auto index = static_cast<size_t>(second);
    if (m_timeState[index] == 0) {
        bool ok = true;
        if (m_form == nullptr)
            fixed_time(f, &m_times[index]);
        else
            ok = m_form->Time(f, &m_times[index]);
        m_timeState[index] = ok ? 1 : 2;
    }
    return m_timeState[index] == 1 ? &m_times[index] : nullptr;
}

const char DateTimeTexts::kTwoDigits[121] =
    "00010203040506070809101112131415161718192021222324252627282930"
    "3132333435363738394041424344454647484950515253545556575859";

std::string_view DateTimeTexts::NewText(int64_t time) {
    if (time == m_last) return m_text;
    m_last = time;
    // An empty window (first above last) keeps Text from patching m_text while its last five
    // characters may not be minute and second.
    m_hourFirst = 1;
    m_hourLast = 0;
    struct tm f;
    if (time < 0 || !m_calendar.Fields(time, &f) || f.tm_year + 1900 > 9999) {
        m_text.assign(kUnset);
        m_textDay = -1;
        return m_text;
    }
    const std::string *time_text = MakeDay(f) ? TimeOfDay(f) : nullptr;
    if (time_text == nullptr) {
        // What the form cannot give, the fixed form does.
        std::string part;
        fixed_date(f, &m_text);
        // m_text was not built from m_date, so the next call must copy the date anew.
        m_textDay = -1;
        m_text.push_back(' ');
        fixed_time(f, &part);
        m_text += part;
        return m_text;
    }
    // Rows of one day rewrite only the time after the day's date.
    if (m_textDay == m_dayKey) {
        m_text.resize(m_date.size());
    } else {
        m_text.assign(m_date);
        m_textDay = m_dayKey;
    }
    m_text += *time_text;
    if (m_text.size() > kTextMax) {
        m_text.resize(kTextMax);
        m_textDay = -1;
    } else if (m_form == nullptr) {
        // The times of the same fields but for the minute and second: the
        // calendar's span of this hour's offset.
        const LocalCalendar::Span span = m_calendar.HourSpan();
        // At 10:25:30 this is time - 1530; clipping to the span keeps Text from patching across a
        // change of offset.
        m_hourStart = time - f.tm_min * 60 - f.tm_sec;
        m_hourFirst = std::max(span.first, m_hourStart);
        m_hourLast = std::min(span.last, m_hourStart + 3599);
    }
    return m_text;
}
