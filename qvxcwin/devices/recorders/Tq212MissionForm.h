// The TQ-212's mission dialog ("Ustawienia") as a form: the description,
// the start key, overwriting, the interval, the start and end of the
// registration on the shared mission timing, the thresholds and latching;
// the mode rules between them and OK's checks in their order, every number
// read strictly. CDialogTQ212Settings only moves values in and out.
#pragma once

#include <cstdint>
#include <optional>

#include "common/records/tq212_records.h"
#include "qvxcwin/controls/FormModel.h"
#include "qvxcwin/devices/common/MissionTiming.h"

class CConfigTree;

class Tq212MissionForm : public FormModel, public MissionTiming {
public:
    enum Field : int {
        kDescription = 2295,
        kDescriptionLeft = 2297,
        kStartByKey = 2425,
        kOverwrite = 2426,
        kLatched = 2427,
        kInterval = 1364,
        kStartMode = 2552,  // radios 2552, 2553, 2554
        kStartDelay = 2558,
        kStopMode = 2555,  // radios 2555, 2556, 2557
        kDuration = 2563,
        kTempMin = 1820,
        kTempMax = 1821,
        kHumMin = 1822,
        kHumMax = 1823,
    };
    static const MissionTimingFields k_timing;

    explicit Tq212MissionForm(int64_t computer_now);

    // Filled before the window opens, read after OK.
    bool m_humidityPresent = false;
    bool m_alarmLatched = true;
    bool m_overwrite = false;
    bool m_startByKey = false;
    wxString m_description;
    int m_interval = 0;
    uint32_t m_startDelay = 0;   // minutes
    int64_t m_startAt = 0;       // seconds since 1970; 0: none
    uint32_t m_stopRecords = 0;  // 0: none
    int64_t m_stopAt = 0;
    // The pickers' moments are the timing's m_startTime and m_stopTime.
    wxString m_captionSuffix;
    int m_tempMin = 0, m_tempMax = 0, m_humMin = 0, m_humMax = 0;  // tenths
    int m_descriptionMax = 0;
    bool m_latchEnabled = true;
    bool m_stopModesEnabled = true;

    // The remembered settings (section "TQ-212") over the members, and back
    // after OK (the humidity thresholds only with the channel).
    void LoadRemembered(const CConfigTree &config);
    void StoreRemembered(CConfigTree &config) const;

    wxString Caption() const;
    // The members into the fields and the pickers' moments.
    void ToFields();
    // A click on a mode or on the start key.
    void OnModeChanged();
    // "Ilość znaków możliwych do wpisania: %u", or "Brak miejsca ..." (then
    // the text is greyed).
    wxString DescriptionLeft() const;
    bool DescriptionLeftEnabled() const { return m_descriptionMax != 0; }

    // OK: the fields into the members in the order of the checks, on the
    // device's clock; the first refusal (the dialog stays open), or nothing.
    std::optional<FormError> Apply(int64_t device_clock);
    // After OK: the settings block the mission's request sends.
    tq212_settings_t Settings() const;

    // "%s%u%c%u ": a threshold in tenths as its edit shows it.
    static wxString ThresholdText(int tenths);
    // A typed threshold in tenths, half away from zero, within min..max;
    // nothing for a text that is no number or lies outside.
    static std::optional<int> ReadThreshold(const wxString &text, int min, int max);
    // The records a duration of minutes takes at an interval.
    static int64_t RecordsFor(int64_t minutes, int interval);
};
