/*
 * Makes the decisions behind the analysis dialogs. Init turns the caller's values into editable
 * state, the series lists and texts change while the dialog is open, and Accept checks that state
 * and copies it to the m_ members for the caller to read. A refused Accept returns the message and
 * the control to focus, so the dialog can stay open and Accept can run again. The calculation and
 * report forms share SeriesChoice and TakeSeries, and accepted times are cut to 32 bits in each
 * form.
 */
#include "qvxcwin/logdata/AnalysisForms.h"

#include <limits>

#include "qvxcwin/logdata/HistogramModel.h"
#include "qvxcwin/logdata/LogDataStatistics.h"

namespace {

constexpr int kNoSeriesChosen = 5078;   // "Nie wybrano żadnych kolumn !"
constexpr int kNoPeriod = 230;          // "Proszę wybrać zakres czasu w obliczeniach"
constexpr int kBadNumber = 5117;        // "Wprowadź poprawną liczbę !"
constexpr int kMinimumAboveMaximum = 1581;
constexpr int kPresetAll = 0;
constexpr int kPresetFromTo = 1;
constexpr int kPresetLastDay = 7;

// Appends to names and does not clear it, so entries the caller already put there stay in front. A
// refusal leaves names untouched.
std::optional<FormRefusal> TakeSeries(const SeriesChoice &series, std::vector<std::string> *names) {
    if (series.selected.empty()) return FormRefusal{kNoSeriesChosen, 0};
    names->insert(names->end(), series.selected.begin(), series.selected.end());
    return std::nullopt;
}

// The pickers hold 32-bit times.
int64_t Low32(int64_t t) { return static_cast<int64_t>(static_cast<uint32_t>(t)); }

}  // namespace

std::vector<std::string> RecordSeriesNames(CLogData &log) {
    std::vector<std::string> names;
    qdb_entry_t *cursor = log.GetFirstEntry();
    while (qdb_entry_t *e = log.GetNextEntry(&cursor))
        if (e->type == QDM_RECORDS) names.emplace_back(e->name);
    return names;
}

std::optional<std::pair<int64_t, int64_t>> AvailableRange(CLogData &log) {
    std::optional<std::pair<int64_t, int64_t>> range;
    qdb_entry_t *cursor = log.GetFirstEntry();
    while (qdb_entry_t *e = log.GetNextEntry(&cursor)) {
        int64_t first = 0, last = 0;
        // A series without records has no first or last time, so it must not take part in the
        // range.
        if (e->type != QDM_RECORDS || e->count == 0) continue;
        // A series whose times cannot be read is passed over, and the range still comes from the
        // others.
        if (qdm_first_time(&log, e, &first) != 0 || qdm_last_time(&log, e, &last) != 0) continue;
        if (!range) range.emplace(first, last);
        range->first = std::min(range->first, first);
        range->second = std::max(range->second, last);
    }
    return range;
}

// The series goes to the end, so the selected list keeps the order of choosing. A row past the end
// does nothing. The copy has to come before the erase, because afterwards the same row holds the
// next series or none.
void SeriesChoice::MoveToSelected(size_t row) {
    if (row >= available.size()) return;
    selected.push_back(available[row]);
    available.erase(available.begin() + static_cast<ptrdiff_t>(row));
}

// The series goes to the end of the available list, not back to its place in the directory order.
void SeriesChoice::MoveToAvailable(size_t row) {
    if (row >= selected.size()) return;
    available.push_back(selected[row]);
    selected.erase(selected.begin() + static_cast<ptrdiff_t>(row));
}

// Taking row 0 each time keeps the order of the list, and each move shortens it by one, so the
// loop ends.
void SeriesChoice::MoveAllToSelected() {
    while (!available.empty()) MoveToSelected(0);
}

// Collects the digits as one whole number, passing over the separator, then scales by the
// difference between the typed fraction digits and the wanted decimals. At 2 decimals "12,5" gives
// 125 with one fraction digit and becomes 1250, while "1,239" gives 1239 and becomes 123.
bool ParseFixedPointText(const std::string &text, int decimals, char separator, int32_t *value) {
    int64_t v = 0;
    bool negative = false;
    int separators = 0, fraction = 0;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '-' && i == 0) {
            negative = true;
        } else if (c == separator) {
            separators++;
            // Counts the characters after the separator. A second separator would overwrite the
            // count, but such a text is refused after the loop.
            fraction = static_cast<int>(text.size() - i - 1);
        } else if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            // Bounded as it grows: a longer number cannot come back in range.
            if (v > (int64_t(1) << 40)) return false;
        } else {
            return false;
        }
    }
    if (separators > 1) return false;
    for (int i = fraction; i < decimals; i++) v *= 10;
    for (int i = decimals; i < fraction; i++) v /= 10;
    // The sign goes on before the range check, so that -2147483648 is accepted while 2147483648 is
    // not.
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// --- calculation ----------------------------------------------------------------

const int CalcForm::kPeriodTexts[5] = {223, 224, 226, 227, 229};

// Starts the lists afresh, so nothing selected earlier survives a second Init. The time range is
// not touched here and has to be set through the range member.
void CalcForm::Init(CLogData &log, bool select_all, int amplitude_, int minimum_, int maximum_, int average_) {
    series.available = RecordSeriesNames(log);
    series.selected.clear();
    period = 3;
    amplitude = amplitude_ != 0;
    minimum = minimum_ != 0;
    maximum = maximum_ != 0;
    average = average_ != 0;
    if (select_all) series.MoveAllToSelected();
}

void CalcForm::LoadQuantities(int period_, int amplitude_, int minimum_, int maximum_, int average_) {
    // An index outside the five combo entries becomes -1, which Accept refuses until a period is
    // chosen.
    period = period_ >= 0 && period_ < 5 ? period_ : -1;
    amplitude = amplitude_ != 0;
    minimum = minimum_ != 0;
    maximum = maximum_ != 0;
    average = average_ != 0;
}

// Both checks come before TakeSeries, so a refusal changes neither names nor the m_ members. The
// result of TakeSeries can be ignored because an empty selection has already returned.
std::optional<FormRefusal> CalcForm::Accept(std::vector<std::string> *names) {
    if (series.selected.empty()) return FormRefusal{kNoSeriesChosen, 0};
    if (period < 0) return FormRefusal{kNoPeriod, kPeriodCombo};
    TakeSeries(series, names);
    // Low32 keeps the low 32 bits read as unsigned: 4294967296 becomes 0 and -1 becomes
    // 4294967295.
    m_from = Low32(range.from);
    m_to = Low32(range.to);
    m_period = period;
    m_calcAmplitude = amplitude;
    m_calcMinimum = minimum;
    m_calcMaximum = maximum;
    m_calcAverage = average;
    return std::nullopt;
}

// --- report -----------------------------------------------------------------------

void ReportForm::Init(CLogData &log, bool select_all) {
    series.available = RecordSeriesNames(log);
    series.selected.clear();
    if (select_all) series.MoveAllToSelected();
}

std::optional<FormRefusal> ReportForm::Accept(std::vector<std::string> *names) {
    if (auto refused = TakeSeries(series, names)) return refused;
    m_from = Low32(range.from);
    m_to = Low32(range.to);
    return std::nullopt;
}

// --- histogram settings -------------------------------------------------------------

void HistogramSettingsForm::Init(CLogData *log, int32_t lower, int32_t upper, int32_t step, int decimals_,
                                 char separator_, int preset, int64_t from, int64_t to) {
    // The decimals and the separator are set first because the three texts below are formatted
    // with them, and Accept parses with the same pair.
    decimals = decimals_;
    separator = separator_;
    m_lower = lower;
    m_upper = upper;
    m_step = step;
    m_from = from;
    m_to = to;
    lower_text = FormatFixedDecimals(lower, decimals, separator);
    upper_text = FormatFixedDecimals(upper, decimals, separator);
    step_text = FormatFixedDecimals(step, decimals, separator);
    // Without a data set, or with one that has no record, the available range keeps its earlier
    // values, 0 and 0 on a new form.
    if (log != nullptr)
        if (auto available = AvailableRange(*log)) {
            available_from = available->first;
            available_to = available->second;
        }
    // With records from 100 to 900, a request for 100..900 selects the whole range and 100..500
    // selects from-to. Any preset other than -1 is kept as given.
    if (preset == -1) preset = from == available_from && to == available_to ? kPresetAll : kPresetFromTo;
    range.preset = preset;
    const bool all = preset == kPresetAll;
    range.from = all ? available_from : from;
    range.to = all ? available_to : to;
}

std::optional<FormRefusal> HistogramSettingsForm::Accept() {
    const std::pair<const std::string *, int32_t *> fields[] = {
        {&lower_text, &m_lower}, {&upper_text, &m_upper}, {&step_text, &m_step}};
    const int controls[] = {kLower, kUpper, kStep};
    // Each value is parsed straight into its m_ member, and the first bad text ends the loop. A
    // refused step therefore leaves the new lower and upper limits in place, with the old step.
    for (size_t i = 0; i < std::size(fields); i++)
        if (!ParseFixedPointText(*fields[i].first, decimals, separator, fields[i].second))
            return FormRefusal{kBadNumber, controls[i]};
    if (m_lower >= m_upper) return FormRefusal{kMinimumAboveMaximum, kLower};
    // Raised before the bin check, so that the count is worked out with a step of at least 1.
    if (m_step <= 0) m_step = 1;
    // More bins than a histogram holds is refused here, before any is made.
    if (auto message = CheckHistogramBins(m_lower, m_upper, m_step)) return FormRefusal{message->id, kStep, message->args};
    m_from = Low32(range.from);
    m_to = Low32(range.to);
    return std::nullopt;
}

// --- time range ---------------------------------------------------------------------

void RangeForm::Init(bool write, int64_t from, int64_t to) {
    m_write = write;
    m_from = from;
    m_to = to;
    // The preset is only a starting choice: from and to are shown as given, whichever preset is
    // set. m_preset changes in Accept alone.
    range.preset = write ? kPresetAll : kPresetLastDay;
    range.from = from;
    range.to = to;
}

void RangeForm::Accept() {
    m_from = Low32(range.from);
    m_to = Low32(range.to);
    m_preset = range.preset;
}
