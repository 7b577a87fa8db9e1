// The form models of the calculation, report, histogram settings and
// time-range dialogs: their start state from the caller's values, the
// steps of an OK press, and what OK hands back. Fields are the dialogs'
// control numbers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qvxcwin/controls/FormModel.h"
#include "qvxcwin/logdata/AnalysisChoice.h"
#include "qvxcwin/graph/ProfileChoice.h"
#include "qvxcwin/logdata/SeriesListPair.h"
#include "qvxcwin/logdata/TimeRangePreset.h"

// What the calculation and report dialogs share: the pair of series lists,
// the time range by preset and pickers, and the profiles.
class SeriesRangeForm : public FormModel {
public:
    explicit SeriesRangeForm(ProfileKind kind) : profiles(kind) {}

    // After Init: the available range (the caller's from and to), preset
    // "wszystko", the profiles of the kind; the profile detached.
    void Start(int64_t from, int64_t to);
    // Presets 0 to 3 show the requested range (ends not given: the
    // available ones); the requested range is then cleared.
    void ApplyTimeRange();
    void OnTimeRangeChange(int preset);
    bool FromEnabled() const { return PresetEnablesFrom(range.preset); }
    bool ToEnabled() const { return PresetEnablesTo(range.preset); }

    void OnAddSeries();
    void OnRemoveSeries();
    void LoadProfile(int index);
    void SaveProfile();
    void DeleteProfile();

    // The profile name prompt (the window's, scripted in tests).
    std::function<bool(std::string &name)> ask_profile_name;

    SeriesListPair series;
    TimeRangeChoice range;
    TimeRange available;
    TimeRange requested;
    ProfileChoice profiles;

protected:
    // What a kind adds to its profiles.
    virtual void LoadExtra(const AnalysisProfile &) {}
    virtual void SaveExtra(AnalysisProfile &) {}
};

// "Obliczenia": series, quantities and the period of derived series.
class CalcForm : public SeriesRangeForm {
public:
    enum Field { kPeriod = 2371, kAmplitude = 2372, kAverage = 2373, kMinimum = 2374, kMaximum = 2375 };
    // The five periods in combo order: "1 godzina" ... "miesiąc".
    static const int kPeriodTexts[5];

    CalcForm();
    // The caller's values: the quantities that start checked and whether
    // every series starts selected. The period starts at "doba".
    void Init(CLogData &log, bool select_all, int amplitude, int minimum, int maximum, int average);
    // A profile's period (-1 or out of range: none) and quantities.
    void LoadQuantities(int period, int amplitude, int minimum, int maximum, int average);
    // After the steps passed: the chosen series appended to names, the
    // members set.
    void Take(std::vector<std::string> *names);

    int m_period = -1;
    int m_calcAmplitude = 0, m_calcMinimum = 0, m_calcMaximum = 0, m_calcAverage = 0;
    int64_t m_from = 0, m_to = 0;

protected:
    void LoadExtra(const AnalysisProfile &p) override;
    void SaveExtra(AnalysisProfile &p) override;
};

// "Konfiguracja raportu": series and the time range of a report table.
class ReportForm : public SeriesRangeForm {
public:
    ReportForm();
    void Init(CLogData &log, bool select_all);
    void Take(std::vector<std::string> *names);

    int64_t m_from = 0, m_to = 0;
};

// "Ustawienia histogramu": the bins of one series and its time range.
class HistogramSettingsForm : public FormModel {
public:
    enum Field { kLower = 1629, kUpper = 1630, kStep = 1631 };

    HistogramSettingsForm();
    // The three values as the fields show them; the preset -1 becomes
    // "wszystko" when the requested range is the available one, else
    // "od ... do ..."; the pickers show the preset's range at now.
    void Init(CLogData *log, int32_t lower, int32_t upper, int32_t step, int decimals, char separator, int preset,
              int64_t from, int64_t to, int64_t now);
    // A preset chosen in the combo: presets 0 to 3 from the available and
    // the requested range.
    void OnTimeRangeChange(int preset, int64_t now);
    // After the steps passed: the bins (a step below 1 becomes 1) and the
    // range.
    void Take();

    TimeRangeChoice range;
    int64_t available_from = 0, available_to = 0;
    int decimals = 0;
    char separator = ',';
    int32_t m_lower = 0, m_upper = 0, m_step = 1;
    int64_t m_from = 0, m_to = 0;

private:
    bool Parse(int field, int32_t *value) const;
};

// "Odczyt danych" / "Zapis danych": a time range only.
class RangeForm : public FormModel {
public:
    // Writing starts at "wszystko", reading at "ostatnia doba" (the pickers
    // on the day before now).
    void Init(bool write, int64_t from, int64_t to, int64_t now);
    // String 222 or 221.
    int CaptionText() const { return m_write ? 222 : 221; }
    // A preset chosen in the combo: presets 0 to 3 give the available range.
    void OnTimeRangeChange(int preset, int64_t now);
    void Take();

    TimeRangeChoice range;
    bool m_write = false;
    int m_preset = 0;
    int64_t m_from = 0, m_to = 0;
};
