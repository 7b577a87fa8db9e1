// The ZO-421V's alarm thresholds: a table per device type of the rows a
// channel uses (caption, text form, accepted range, two-state inputs), the
// form over both channels of the setup record and its dialog.
#pragma once

#include <array>
#include <cstdint>

#include "common/records/tq421a_records.h"
#include "qvxcwin/controls/FormBinder.h"

// One of a channel's eight rows for a device type.
struct Tq421aAlarmRow {
    enum Form : uint8_t { kInteger, kTenths, kHundredths };
    bool used = false;
    bool is_switch = false;  // a two-state input: alarm on and contact
    unsigned caption = 0;    // "Temperatura%d" and "Włącznik%d" take counter
    int counter = 0;
    Form form = kTenths;
    // The accepted range, bounded to the record's signed 16 bits.
    int32_t min = -1000, max = 1000;
};
using Tq421aAlarmRows = std::array<Tq421aAlarmRow, 8>;

// The rows of a device type (an unknown type, -1 included: none used).
Tq421aAlarmRows Tq421aAlarmRowsOf(int type);
// A used row's caption ("Temperatura1"); empty for a row not used.
wxString Tq421aAlarmRowCaption(const Tq421aAlarmRow &row);

class Tq421aAlarmsForm : public FormModel {
public:
    struct RowIds {
        int caption, low, high, check, open;  // closed is open + 1; check 0: none
    };
    static RowIds Ids(int channel, int row);

    explicit Tq421aAlarmsForm(const tq421a_alarms_t &setup);
    int Type(int channel) const { return channel == 0 ? m_setup.type_a : m_setup.type_b; }
    // Whether a row's edits, check box and radios are enabled (the radios
    // follow the check box as it is).
    bool EditsEnabled(int channel, int row) const;
    bool SwitchEnabled(int channel, int row) const;
    bool RadiosEnabled(int channel, int row) const;
    // The edits read into the thresholds, the switch rows' alarm states and
    // flags; the first value out of its row's range is refused with 5241.
    std::optional<FormError> Commit() override;
    const tq421a_alarms_t &Setup() const { return m_setup; }

private:
    tq421a_alarms_t m_setup;
};

class CDialogTQ421AAlarms : public CFormDialog {
public:
    CDialogTQ421AAlarms(wxWindow *parent, Tq421aAlarmsForm &form);
    // The radios of each switch row follow its check box.
    void UpdateSwitchRadios();

private:
    Tq421aAlarmsForm &m_form;
};

// The dialog over the setup's thresholds; true on OK with them filled.
bool Tq421aRunAlarmsDialog(tq421a_alarms_t &setup);
