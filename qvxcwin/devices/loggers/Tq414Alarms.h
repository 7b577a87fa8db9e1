// The TQ-414's thresholds dialog: a record form over its seven thresholds
// (temperature alarms, humidity alarms, the dehumidifier's levels), all in
// tenths.
#pragma once

#include "common/records/tq414_records.h"
#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/RecordForm.h"

class Tq414AlarmsForm : public RecordForm {
public:
    // The edits of the seven values, in the record's order.
    enum Field : int {
        kTempLow = 2269, kTempHigh = 2270, kHumLow = 2271, kHumHigh = 2272,
        kDehumOffLevel = 2273, kDehumOnLevel = 2274, kPurgeBlockLevel = 2275,
    };
    explicit Tq414AlarmsForm(const tq414_alarms_t &alarms);
    tq414_alarms_t Alarms() const;
};

class CDialogTQ414Alarms : public CFormDialog {
public:
    CDialogTQ414Alarms(wxWindow *parent, unsigned serial, Tq414AlarmsForm &form);
};

// Runs the dialog; true on OK with the thresholds filled.
bool Tq414RunAlarmsDialog(unsigned serial, tq414_alarms_t &alarms);
