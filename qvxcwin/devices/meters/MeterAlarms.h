// The alarm thresholds of the meters: rows over the model's alarm record,
// a record form over it and the dialog. The TQ-246 and TQ-251v2 have one
// row per channel of their threshold arrays; the TQ-231, TQ-241 and
// TQ-251 a fixed set of rows over named fields, some of which a variant
// lacks. A row the meter lacks, or every row while alarming is off, keeps
// its thresholds as they came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/RecordForm.h"

class CDeviceMeter;

// A channel's row: its caption, edits, the decimals of the stored value
// and of what the edit shows, the accepted range (stored units) and the
// decimals of that range in the refusal; a typed text may have as many
// decimals as the edit shows (typed: another number of them).
struct MeterAlarmRow {
    int channel;
    const char *caption;  // UTF-8
    int lower, upper;     // control numbers of the edits
    int decimals, shown;
    int64_t min, max;
    int message_decimals;
    ExtraDecimals extra = ExtraDecimals::kRefuse;
    // A fixed row: its thresholds' own offsets and width (none: the
    // table's arrays at the channel).
    std::optional<RecordWidth> width{};
    size_t lower_at = 0, upper_at = 0;
    int typed = -1;
};

// A model's alarm record as the form sees it: offsets of the active flag
// and of the threshold arrays, their width, the refusal message.
struct MeterAlarmTable {
    std::span<const MeterAlarmRow> rows;
    size_t record_size, active, lower, upper;
    RecordWidth width;
    unsigned message;
    // The caption: this string with the meter's serial number (0: the
    // device's name and "Ustawienia progów alarmowych").
    unsigned title = 0;
};
extern const MeterAlarmTable k_tq231_alarm_table;     // temperatures shown in tenths
extern const MeterAlarmTable k_tq231_hr_alarm_table;  // in hundredths
extern const MeterAlarmTable k_tq241_alarm_table;
extern const MeterAlarmTable k_tq251_alarm_table;
extern const MeterAlarmTable k_tq246_alarm_table;
extern const MeterAlarmTable k_tq251v2_alarm_table;

class MeterAlarmsForm : public RecordForm {
public:
    static constexpr int k_active = 2331;  // "Alarmowanie aktywne"
    static constexpr size_t k_max_rows = 16;

    // present: by channel (a fixed row: by row), whether the meter has it.
    MeterAlarmsForm(const MeterAlarmTable &table, std::vector<uint8_t> record, std::vector<bool> present);

    const MeterAlarmTable &Table() const { return m_table; }
    bool Present(size_t row) const;
    // Whether a row's edits take a value: alarming on and the channel measured.
    bool RowEnabled(size_t row) const;
    // The record into the edits; the rows of channels not measured empty.
    void Show();

private:
    const MeterAlarmTable &m_table;
    std::vector<bool> m_present;
};

// The dialog's caption for a meter's name and serial number.
wxString MeterAlarmsTitle(const MeterAlarmTable &table, const wxString &device_name, int serial);

class CDialogMeterAlarms : public CFormDialog {
public:
    CDialogMeterAlarms(wxWindow *parent, const wxString &title, MeterAlarmsForm &form);

private:
    void ApplyEnabling();
    MeterAlarmsForm &m_form;
};

// "Alarmy": request 3 reads the thresholds, the dialog edits them with the
// site held, request 4 writes them.
bool Tq231Alarms(CDeviceMeter &device);
bool Tq241Alarms(CDeviceMeter &device);
bool Tq251Alarms(CDeviceMeter &device);
bool Tq246Alarms(CDeviceMeter &device);
bool Tq251v2Alarms(CDeviceMeter &device);
