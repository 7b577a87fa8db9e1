// The alarm thresholds of the TQ-246 and TQ-251v2: one row per measured
// channel of the model's alarm record, a record form over it and the
// dialog. A channel the meter does not measure, or every channel while
// alarming is off, keeps its thresholds as they came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/RecordForm.h"

class CDeviceMeter;

// A channel's row: its caption, edits, the decimals of the stored value
// and of what the edit shows, the accepted range (stored units) and the
// decimals of that range in the refusal.
struct MeterAlarmRow {
    int channel;
    const char *caption;  // UTF-8
    int lower, upper;     // control numbers of the edits
    int decimals, shown;
    int64_t min, max;
    int message_decimals;
    ExtraDecimals extra = ExtraDecimals::kRound;
};

// A model's alarm record as the form sees it: offsets of the active flag
// and of the threshold arrays, their width, the refusal message.
struct MeterAlarmTable {
    std::span<const MeterAlarmRow> rows;
    size_t record_size, active, lower, upper;
    RecordWidth width;
    unsigned message;
};
extern const MeterAlarmTable k_tq246_alarm_table;
extern const MeterAlarmTable k_tq251v2_alarm_table;

class MeterAlarmsForm : public RecordForm {
public:
    static constexpr int k_active = 2331;  // "Alarmowanie aktywne"
    static constexpr size_t k_max_rows = 16;

    // present: by channel, whether the meter measures it.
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

class CDialogMeterAlarms : public CFormDialog {
public:
    CDialogMeterAlarms(wxWindow *parent, const wxString &device_name, MeterAlarmsForm &form);

private:
    void ApplyEnabling();
    MeterAlarmsForm &m_form;
};

// The dialog's seam: runs it over the record; true with the edited record
// on OK.
using MeterAlarmsDialog = bool (*)(const MeterAlarmTable &table, const wxString &device_name,
                                   std::vector<uint8_t> &record, const std::vector<bool> &present);
void SetMeterAlarmsDialog(MeterAlarmsDialog dialog);  // null: the program's

// "Alarmy" of the TQ-246 and TQ-251v2: request 3 reads the thresholds, the
// dialog edits them with the site held, request 4 writes them.
bool Tq246Alarms(CDeviceMeter &device);
bool Tq251v2Alarms(CDeviceMeter &device);
