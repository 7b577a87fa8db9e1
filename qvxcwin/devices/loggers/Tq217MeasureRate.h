// The TQ-217's measuring period: how often the logger measures for its
// display, whatever the interval of a mission.
#pragma once

#include <cstdint>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/RecordForm.h"

class Tq217MeasureRateForm : public RecordForm {
public:
    enum Field : int { kPeriod = 1521 };
    static constexpr uint32_t k_min_s = 30;
    static constexpr uint32_t k_max_s = 2550;
    explicit Tq217MeasureRateForm(uint32_t period_s);
    uint32_t Period() const;
};

class CDialogTQ217MeasureRate : public CFormDialog {
public:
    CDialogTQ217MeasureRate(wxWindow *parent, unsigned serial, Tq217MeasureRateForm &form);
};

// Runs the dialog; true with the period on OK.
bool Tq217RunMeasureRateDialog(unsigned serial, uint32_t &period_s);
