/*
 * Turns the values a caller hands in into what the analysis dialogs show, checks the input on OK,
 * and turns it back into result members. Init (followed by Start for the two forms with series
 * lists) sets the starting state, and the handlers then change the lists, the preset and the
 * range. The constructors register the checks with AddStep, and Take relies on those having
 * passed. Times are in seconds, and a preset is always resolved through ApplyTimeRangePreset, each
 * form family passing its own rule and ranges.
 */
#include "qvxcwin/logview/AnalysisForms.h"

#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/graph/GraphEnvironment.h"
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

// The check keeps a reference to the lists and reads them when it runs, so it sees the selection
// at that moment. The lists must outlive it; the forms pass their own member.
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

// Names already in the vector stay; a caller that wants just this selection passes an empty one.
void AppendSelected(const SeriesListPair &series, std::vector<std::string> *names) {
    for (const SeriesListRow &row : series.selected) names->push_back(row.text);
}

int64_t Now() { return GetClock().WallMs() / 1000; }


}  // namespace

// --- series, range and profiles of the calculation and report ---------------------

void SeriesRangeForm::Start(int64_t from, int64_t to) {
    available = {from, to};
    requested = {};
    range.preset = kPresetAll;
    ApplyTimeRange();
    profiles.Fill();
    profiles.Detach();
}

void SeriesRangeForm::ApplyTimeRange() {
    // Zero means an end was not given, and each end falls back separately. With requested {0, 500}
    // and available {100, 900}, wanted becomes {100, 500}.
    const TimeRange wanted{requested.from != 0 ? requested.from : available.from,
                           requested.to != 0 ? requested.to : available.to};
    const TimeRange r = ApplyTimeRangePreset(range.preset, PresetRule::Requested, available, wanted, Now());
    range.from = r.from;
    range.to = r.to;
    // A request counts for one call. The next preset change starts from the available range again,
    // not from a loaded profile's ends.
    requested = {};
}

void SeriesRangeForm::OnTimeRangeChange(int preset) {
    range.preset = preset;
    ApplyTimeRange();
    profiles.Detach();
}

void SeriesRangeForm::OnAddSeries() {
    // Moving a row shifts the ones behind it, so the first selected row is looked up afresh each
    // time instead of collecting indexes beforehand. The loop ends when the lookup gives a
    // negative row.
    for (int row; (row = SeriesListPair::FirstSelected(series.available)) >= 0;)
        series.MoveToSelected(static_cast<size_t>(row));
    profiles.Detach();
}

void SeriesRangeForm::OnRemoveSeries() {
    for (int row; (row = SeriesListPair::FirstSelected(series.selected)) >= 0;)
        series.MoveToAvailable(static_cast<size_t>(row));
    profiles.Detach();
}

void SeriesRangeForm::LoadProfile(int index) {
    const bool chosen = index >= 0 && index < static_cast<int>(profiles.names.size());
    // The selected rows go back first, because the profile's series are searched for in the
    // available list below. An index outside the names leaves the lists alone.
    if (chosen)
        while (!series.selected.empty()) series.MoveToAvailable(0);
    std::optional<AnalysisProfile> p = profiles.Select(index);
    if (!p) return;
    // A value the profile lacks keeps the present setting. The ends go into requested before
    // ApplyTimeRange, which uses and clears them; calling OnTimeRangeChange here instead would
    // detach the profile being loaded.
    if (p->timespan) range.preset = *p->timespan;
    if (p->from) requested.from = *p->from;
    if (p->to) requested.to = *p->to;
    ApplyTimeRange();
    LoadExtra(*p);
    for (const ProfileSeries &s : p->series) {
        // A series the log does not have is skipped without a message, so a profile made on
        // another log selects just the names found here.
        const int row = SeriesListPair::Find(series.available, s.name);
        if (row >= 0) series.MoveToSelected(static_cast<size_t>(row));
    }
}

void SeriesRangeForm::SaveProfile() {
    AnalysisProfile p;
    p.timespan = range.preset;
    // Ends are stored just for presets where the user sets them. For the others the profile
    // carries the preset alone, and loading it works the range out anew from the current time and
    // log.
    if (range.preset == kPresetFromTo || range.preset == kPresetFromOnly) p.from = range.from;
    if (range.preset == kPresetFromTo || range.preset == kPresetToOnly) p.to = range.to;
    SaveExtra(p);
    for (const SeriesListRow &r : series.selected) p.series.push_back({r.text, 0});
    profiles.Save(std::move(p), ask_profile_name, Now());
}

void SeriesRangeForm::DeleteProfile() {
    // When nothing was deleted the form stays as it is. Otherwise series and range return to their
    // start state, while a calculation's period and quantities keep their values.
    if (!profiles.Delete()) return;
    while (!series.selected.empty()) series.MoveToAvailable(0);
    range.preset = kPresetAll;
    ApplyTimeRange();
}

// --- calculation ----------------------------------------------------------------

const int CalcForm::kPeriodTexts[5] = {223, 224, 226, 227, 229};

CalcForm::CalcForm() : SeriesRangeForm(ProfileKind::Calc) {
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

// A period outside 0 to 4 becomes -1, which the constructor's second step refuses: a profile with
// period 7 loads, but OK then reports kNoPeriod. The four quantities are plain ints in the order
// amplitude, minimum, maximum, average, unlike the Field enum, so a swapped argument compiles
// unnoticed.
void CalcForm::LoadQuantities(int period, int amplitude, int minimum, int maximum, int average) {
    SetValue(kPeriod, period >= 0 && period < 5 ? period : -1);
    SetValue(kAmplitude, amplitude != 0);
    SetValue(kMinimum, minimum != 0);
    SetValue(kMaximum, maximum != 0);
    SetValue(kAverage, average != 0);
}

void CalcForm::LoadExtra(const AnalysisProfile &p) {
    LoadQuantities(p.time_range, p.calc_ampl, p.calc_min, p.calc_max, p.calc_av);
}

void CalcForm::SaveExtra(AnalysisProfile &p) {
    // No check runs before saving, so -1 can be stored; loading it gives "no period" again.
    p.time_range = static_cast<int32_t>(Value(kPeriod));
    p.calc_ampl = Value(kAmplitude) != 0;
    p.calc_min = Value(kMinimum) != 0;
    p.calc_max = Value(kMaximum) != 0;
    p.calc_av = Value(kAverage) != 0;
    // Saving takes the boxes into the members.
    m_calcAmplitude = p.calc_ampl;
    m_calcMinimum = p.calc_min;
    m_calcMaximum = p.calc_max;
    m_calcAverage = p.calc_av;
}

void CalcForm::Take(std::vector<std::string> *names) {
    AppendSelected(series, names);
    // Just the low 32 bits survive, read as unsigned: -1 becomes 4294967295, and 4294967296
    // becomes 0.
    m_from = Low32(range.from);
    m_to = Low32(range.to);
    m_period = static_cast<int>(Value(kPeriod));
    m_calcAmplitude = Value(kAmplitude) != 0;
    m_calcMinimum = Value(kMinimum) != 0;
    m_calcMaximum = Value(kMaximum) != 0;
    m_calcAverage = Value(kAverage) != 0;
}

// --- report -----------------------------------------------------------------------

ReportForm::ReportForm() : SeriesRangeForm(ProfileKind::Report) { AddStep(-1, SeriesChosen(series)); }

void ReportForm::Init(CLogData &log, bool select_all) { ::Init(series, log, select_all); }

void ReportForm::Take(std::vector<std::string> *names) {
    AppendSelected(series, names);
    m_from = Low32(range.from);
    m_to = Low32(range.to);
}

// --- histogram settings -------------------------------------------------------------

HistogramSettingsForm::HistogramSettingsForm() {
    // One step per field lets the error name the field that does not parse. The lambdas hold this,
    // so they stay bound to the object constructed here.
    for (int field : {kLower, kUpper, kStep})
        AddStep(-1, [this, field](const FormModel &) -> std::optional<FormError> {
            int32_t v = 0;
            if (!Parse(field, &v)) return Error(kBadNumber, field);
            return std::nullopt;
        });
    // The results of Parse are ignored because the three steps before this one cover unreadable
    // text. Equal limits are refused too: 100 to 100 leaves no room for a bin.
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
            // The message arguments are Cp1250 bytes and need converting before they can be shown
            // as wxString.
            for (const std::string &a : message->args) args.push_back(FromCp1250(a));
            return Error(static_cast<unsigned>(message->id), kStep, args);
        }
        return std::nullopt;
    });
}

// Reads with the decimals and separator that Init stored, the same pair it used to write the
// fields, so Init must come first.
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
    // Without a log, or with one that gives no range, the available ends keep their previous
    // values, initially 0.
    if (log != nullptr)
        if (auto available = AvailableRange(*log)) {
            available_from = available->first;
            available_to = available->second;
        }
    // For a log spanning 100 to 900, a request of 100 to 900 gives kPresetAll and 200 to 900 gives
    // kPresetFromTo. This has to follow the lookup of the available range.
    if (preset == -1) preset = from == available_from && to == available_to ? kPresetAll : kPresetFromTo;
    OnTimeRangeChange(preset, now);
}

void HistogramSettingsForm::OnTimeRangeChange(int preset, int64_t now) {
    range.preset = preset;
    // The requested range is read from m_from and m_to, which hold the caller's values until Take.
    // Switching presets back and forth therefore does not lose them.
    const TimeRange r = ApplyTimeRangePreset(preset, PresetRule::Mixed, {available_from, available_to}, {m_from, m_to}, now);
    range.from = r.from;
    range.to = r.to;
}

void HistogramSettingsForm::Take() {
    Parse(kLower, &m_lower);
    Parse(kUpper, &m_upper);
    Parse(kStep, &m_step);
    // The bin check also counts with a step of at least 1, so an entered 0 is judged and stored as
    // the same value.
    if (m_step <= 0) m_step = 1;
    m_from = Low32(range.from);
    m_to = Low32(range.to);
}

// --- time range ---------------------------------------------------------------------

void RangeForm::Init(bool write, int64_t from, int64_t to, int64_t now) {
    m_write = write;
    m_from = from;
    m_to = to;
    OnTimeRangeChange(write ? kPresetAll : kPresetLastDay, now);
}

void RangeForm::OnTimeRangeChange(int preset, int64_t now) {
    range.preset = preset;
    // The caller's range serves as both available and requested. Take overwrites it with the
    // choice, so a reused form needs Init again before its presets refer to the full range.
    const TimeRange r = ApplyTimeRangePreset(preset, PresetRule::Available, {m_from, m_to}, {m_from, m_to}, now);
    range.from = r.from;
    range.to = r.to;
}

void RangeForm::Take() {
    m_from = Low32(range.from);
    m_to = Low32(range.to);
    m_preset = range.preset;
}
