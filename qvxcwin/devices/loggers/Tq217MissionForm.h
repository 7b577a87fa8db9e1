// The TQ-217's mission start: a form over its 40-byte settings record
// (thresholds, interval, memory-full behaviour, start key, resolution) on
// the shared mission timing, with the mission description beside it; the
// remembered choices of section "TQ-217"; and its dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/records/tq217_records.h"
#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/RecordForm.h"
#include "qvxcwin/devices/common/MissionTiming.h"

class CConfigTree;

// What the device gives the dialog.
struct Tq217MissionSetup {
    int32_t variant = 0;
    bool high_resolution = false;  // the device can log hundredths of a degree
    unsigned serial = 0;
    int64_t clock_offset = 0;      // the computer's lead over the device's clock, s
    int description_capacity = 0;  // characters left beside the name
};

// The table of the record's fields, made for the device's variant before
// the form over it.
struct Tq217MissionFieldTable {
    std::vector<RecordField> m_table;
};

class Tq217MissionForm : private Tq217MissionFieldTable, public RecordForm, public MissionTiming {
public:
    enum Field : int {
        kDescription = 1543,
        kDescriptionLeft = 1563,
        kStartKey = 1490,   // radios 1490 without, 1491 by the key
        kStartMode = 1492,  // radios 1492, 1493, 1504
        kStartDelay = 1494,
        kStopMode = 1506,  // radios 1506, 1507, 1508
        kDuration = 1509,  // minutes
        kInterval = 1495,
        kRollover = 1496,        // radios 1496 stop logging, 1497 overwrite
        kHighResolution = 1505,  // radios 1505 0,1 °C, 1512 0,01 °C
        kTempLow = 1498,
        kTempHigh = 1499,
        kHumLow = 1500,
        kHumHigh = 1501,
    };
    static const MissionTimingFields k_timing;

    Tq217MissionForm(const Tq217MissionSetup &setup, int64_t computer_now);

    // The remembered choices over the record (thresholds not remembered
    // are the device's current ones), then into the fields.
    void LoadRemembered(const CConfigTree &config, const tq217_status_block_t &current);
    // What a confirmed mission leaves for the next one.
    void StoreRemembered(CConfigTree &config) const;
    // The record and the modes into the fields (the start delay in minutes,
    // the mission's length in minutes of its samples).
    void ToFields();

    wxString Caption() const;
    bool HasHumidity() const { return m_setup.variant == 1 || m_setup.variant == 2; }
    const Tq217MissionSetup &Setup() const { return m_setup; }
    // A click on the start key or a mode.
    void OnModeChanged();
    // "Ilość znaków możliwych do wpisania: %u", or "Brak miejsca ..." (then
    // the text is greyed); the edit's limit, 0 for none (a line break
    // costs one character, "\r\n" too).
    wxString DescriptionLeft() const;
    bool DescriptionLeftEnabled() const { return m_setup.description_capacity > 0; }
    int DescriptionLimit() const;

    // OK: the record's fields in order (thresholds, interval), the start
    // and end on the device's clock, the description; the first refusal
    // keeps the dialog open.
    std::optional<FormError> Commit() override;

    tq217_settings_t Settings() const;
    // The description as the device keeps it (CP1250, no carriage returns).
    std::string m_description;

private:
    Tq217MissionSetup m_setup;
};

class CDialogTQ217Settings : public CFormDialog {
public:
    // Controls beside the form's fields.
    enum Control : int {
        kStartDelayLabel = 1502,
        kStartDelayUnit = 1503,
        kStartDate = 1549,
        kStartTime = 1550,
        kDurationLabel = 1510,
        kDurationUnit = 1511,
        kStopDate = 1552,
        kStopTime = 1553,
        kResolutionLabel = 2487,
        kWithoutKeyRadio = 1490,
        kByKeyRadio = 1491,
        kStopWhenFullRadio = 1496,
        kOverwriteRadio = 1497,
        kTenthsRadio = 1505,
        kHundredthsRadio = 1512,
        kHumidityLabel = 1695,
        kHumidityUnit = 1694,
    };
    CDialogTQ217Settings(wxWindow *parent, Tq217MissionForm &form);

    MissionTimingBox &Timing() { return *m_timing; }

protected:
    std::optional<FormError> Commit() override;

private:
    void ModeChanged();
    void ShowState();

    Tq217MissionForm &m_form;
    std::unique_ptr<MissionTimingBox> m_timing;
};

// Runs the dialog over the form; true on OK.
bool Tq217RunMissionDialog(Tq217MissionForm &form);
