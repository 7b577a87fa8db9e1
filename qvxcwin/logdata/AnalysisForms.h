// What the calculation, report, histogram settings and time-range dialogs
// decide, without windows: their start state from the caller's values and
// the check of an OK press. The dialogs are thin over these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qvxcwin/logdata/CLogData.h"

// Why OK was refused: the string-table number shown (with what fills its
// "%s"), and the control that takes the focus (0: none).
struct FormRefusal {
    int message;
    int control;
    std::vector<std::string> args = {};
};

// The names of the data set's record series, in directory order.
std::vector<std::string> RecordSeriesNames(CLogData &log);
// The first and last record time over every record series; nullopt when
// there is no record.
std::optional<std::pair<int64_t, int64_t>> AvailableRange(CLogData &log);

// The "available" and "selected" lists of the series dialogs.
struct SeriesChoice {
    std::vector<std::string> available;
    std::vector<std::string> selected;

    void MoveToSelected(size_t row);
    void MoveToAvailable(size_t row);
    void MoveAllToSelected();
};

// A fixed-point number typed at so many decimals: digits with an optional
// leading '-' and at most one decimal separator; empty is 0; extra
// fraction digits are cut toward zero. False (and *value unchanged) for
// anything else or a value beyond 32 bits.
bool ParseFixedPointText(const std::string &text, int decimals, char separator, int32_t *value);

// The time range of the pickers and the preset in force.
struct TimeRangeChoice {
    int preset = 0;
    int64_t from = 0;
    int64_t to = 0;
};

// "Obliczenia": series, quantities and the period of derived series.
class CalcForm {
public:
    enum Control { kPeriodCombo = 2371 };
    // The five periods in combo order: "1 godzina" ... "miesiąc".
    static const int kPeriodTexts[5];

    // The caller's values: the data set, the quantities that start checked
    // and whether every series starts selected.
    void Init(CLogData &log, bool select_all, int amplitude, int minimum, int maximum, int average);
    // A profile's period (-1 none) and quantities (missing: 1).
    void LoadQuantities(int period, int amplitude, int minimum, int maximum, int average);
    // nullopt: accepted, the choice appended to names and set in the
    // members; else nothing handed back.
    std::optional<FormRefusal> Accept(std::vector<std::string> *names);

    SeriesChoice series;
    TimeRangeChoice range;
    int period = 3;  // "doba"
    bool amplitude = true, minimum = true, maximum = true, average = true;
    // Out, after Accept.
    int m_period = -1;
    int m_calcAmplitude = 0, m_calcMinimum = 0, m_calcMaximum = 0, m_calcAverage = 0;
    int64_t m_from = 0, m_to = 0;
};

// "Konfiguracja raportu": series and the time range of a report table.
class ReportForm {
public:
    void Init(CLogData &log, bool select_all);
    std::optional<FormRefusal> Accept(std::vector<std::string> *names);

    SeriesChoice series;
    TimeRangeChoice range;
    int64_t m_from = 0, m_to = 0;
};

// "Ustawienia histogramu": the bins of one series and its time range.
class HistogramSettingsForm {
public:
    enum Control { kLower = 1629, kUpper = 1630, kStep = 1631 };

    // The three values as the fields show them; the preset -1 becomes
    // "wszystko" when the requested range is the available one, else
    // "od ... do ...".
    void Init(CLogData *log, int32_t lower, int32_t upper, int32_t step, int decimals, char separator, int preset,
              int64_t from, int64_t to);
    // Parses the fields in order (each parsed one is kept), checks the
    // order and the count of bins; a step below 1 becomes 1.
    std::optional<FormRefusal> Accept();

    std::string lower_text, upper_text, step_text;
    TimeRangeChoice range;
    int64_t available_from = 0, available_to = 0;
    int decimals = 0;
    char separator = ',';
    int32_t m_lower = 0, m_upper = 0, m_step = 1;
    int64_t m_from = 0, m_to = 0;
};

// "Odczyt danych" / "Zapis danych": a time range only.
class RangeForm {
public:
    // Writing starts at "wszystko", reading at "ostatnia doba".
    void Init(bool write, int64_t from, int64_t to);
    // String 222 or 221.
    int CaptionText() const { return m_write ? 222 : 221; }
    void Accept();

    TimeRangeChoice range;
    bool m_write = false;
    int m_preset = 0;
    int64_t m_from = 0, m_to = 0;
};
