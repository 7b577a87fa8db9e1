#include "qvxcwin/logview/AnalysisForms.h"

#include "qvxcwin/logdata/FixedPointEntry.h"
#include "qvxcwin/logdata/HistogramModel.h"
#include "qvxcwin/logdata/LogDataStatistics.h"
#include "qvxcwin/logdata/TimeRangePreset.h"
#include <algorithm>

#include "qvxcwin/res/Cp1250.h"

namespace {

constexpr unsigned kNoSeriesChosen = 5078;  // "Nie wybrano żadnych kolumn !"
constexpr unsigned kNoPeriod = 230;         // "Proszę wybrać zakres czasu w obliczeniach"
constexpr unsigned kBadNumber = 5117;       // "Wprowadź poprawną liczbę !"
constexpr unsigned kMinimumAboveMaximum = 1581;

FormError Error(unsigned message, int field, std::vector<wxString> args = {}) {
    return FormError{message, std::move(args), field, wxICON_ERROR};
}

FormModel::Check SeriesChosen(const SeriesListPair &series) {
    return [&series](const FormModel &) -> std::optional<FormError> {
        if (series.selected.empty()) return Error(kNoSeriesChosen, 0);
        return std::nullopt;
    };
}

// The pickers hold 32-bit times.
int64_t Low32(int64_t t) { return static_cast<int64_t>(static_cast<uint32_t>(t)); }

void Init(SeriesListPair &series, CLogData &log, bool select_all) {
    series.available.clear();
    series.selected.clear();
    for (std::string &name : RecordSeriesNames(log)) series.available.push_back({std::move(name)});
    if (select_all)
        while (!series.available.empty()) series.MoveToSelected(0);
}

void AppendSelected(const SeriesListPair &series, std::vector<std::string> *names) {
    for (const SeriesListRow &row : series.selected) names->push_back(row.text);
}

}  // namespace

// --- calculation ----------------------------------------------------------------

const int CalcForm::kPeriodTexts[5] = {223, 224, 226, 227, 229};

CalcForm::CalcForm() {
    AddStep(-1, SeriesChosen(series));
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        if (m.Value(kPeriod) < 0) return Error(kNoPeriod, kPeriod);
        return std::nullopt;
    });
}

void CalcForm::Init(CLogData &log, bool select_all, int amplitude, int minimum, int maximum, int average) {
    ::Init(series, log, select_all);
    LoadQuantities(3, amplitude, minimum, maximum, average);
}

void CalcForm::LoadQuantities(int period, int amplitude, int minimum, int maximum, int average) {
    SetValue(kPeriod, period >= 0 && period < 5 ? period : -1);
    SetValue(kAmplitude, amplitude != 0);
    SetValue(kMinimum, minimum != 0);
    SetValue(kMaximum, maximum != 0);
    SetValue(kAverage, average != 0);
}

void CalcForm::Take(std::vector<std::string> *names) {
    AppendSelected(series, names);
    m_from = Low32(range.from);
    m_to = Low32(range.to);
    m_period = static_cast<int>(Value(kPeriod));
    m_calcAmplitude = Value(kAmplitude) != 0;
    m_calcMinimum = Value(kMinimum) != 0;
    m_calcMaximum = Value(kMaximum) != 0;
    m_calcAverage = Value(kAverage) != 0;
}

// --- report -----------------------------------------------------------------------

ReportForm::ReportForm() { AddStep(-1, SeriesChosen(series)); }

void ReportForm::Init(CLogData &log, bool select_all) { ::Init(series, log, select_all); }

void ReportForm::Take(std::vector<std::string> *names) {
    AppendSelected(series, names);
    m_from = Low32(range.from);
    m_to = Low32(range.to);
}

// --- histogram settings -------------------------------------------------------------

HistogramSettingsForm::HistogramSettingsForm() {
    for (int field : {kLower, kUpper, kStep})
        AddStep(-1, [this, field](const FormModel &) -> std::optional<FormError> {
            int32_t v = 0;
            if (!Parse(field, &v)) return Error(kBadNumber, field);
            return std::nullopt;
        });
    AddStep(-1, [this](const FormModel &) -> std::optional<FormError> {
        int32_t lower = 0, upper = 0, step = 0;
        Parse(kLower, &lower);
        Parse(kUpper, &upper);
        Parse(kStep, &step);
        if (lower >= upper) return Error(kMinimumAboveMaximum, kLower);
        // More bins than a histogram holds are refused here, before any
        // is made.
        if (auto message = CheckHistogramBins(lower, upper, std::max(step, 1))) {
            std::vector<wxString> args;
            for (const std::string &a : message->args) args.push_back(FromCp1250(a));
            return Error(static_cast<unsigned>(message->id), kStep, args);
        }
        return std::nullopt;
    });
}

bool HistogramSettingsForm::Parse(int field, int32_t *value) const {
    return ParseFixedPoint(Text(field).ToStdString(), decimals, separator, value);
}

void HistogramSettingsForm::Init(CLogData *log, int32_t lower, int32_t upper, int32_t step, int decimals_,
                                 char separator_, int preset, int64_t from, int64_t to, int64_t now) {
    decimals = decimals_;
    separator = separator_;
    m_lower = lower;
    m_upper = upper;
    m_step = step;
    m_from = from;
    m_to = to;
    SetText(kLower, FormatFixedDecimals(lower, decimals, separator));
    SetText(kUpper, FormatFixedDecimals(upper, decimals, separator));
    SetText(kStep, FormatFixedDecimals(step, decimals, separator));
    if (log != nullptr)
        if (auto available = AvailableRange(*log)) {
            available_from = available->first;
            available_to = available->second;
        }
    if (preset == -1) preset = from == available_from && to == available_to ? kPresetAll : kPresetFromTo;
    range.preset = preset;
    const TimeRange r = ApplyTimeRangePreset(preset, PresetRule::Mixed, {available_from, available_to}, {from, to}, now);
    range.from = r.from;
    range.to = r.to;
}

void HistogramSettingsForm::Take() {
    Parse(kLower, &m_lower);
    Parse(kUpper, &m_upper);
    Parse(kStep, &m_step);
    if (m_step <= 0) m_step = 1;
    m_from = Low32(range.from);
    m_to = Low32(range.to);
}

// --- time range ---------------------------------------------------------------------

void RangeForm::Init(bool write, int64_t from, int64_t to, int64_t now) {
    m_write = write;
    m_from = from;
    m_to = to;
    range.preset = write ? kPresetAll : kPresetLastDay;
    const TimeRange r = ApplyTimeRangePreset(range.preset, PresetRule::Available, {from, to}, {from, to}, now);
    range.from = r.from;
    range.to = r.to;
}

void RangeForm::Take() {
    m_from = Low32(range.from);
    m_to = Low32(range.to);
    m_preset = range.preset;
}
