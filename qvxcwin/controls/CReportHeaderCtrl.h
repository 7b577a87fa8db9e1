// The report control's header: a flat header over the control's own header
// model, whose notifications go straight to the control.
#pragma once

#include "qvxcwin/controls/CFlatHeaderCtrl.h"

class CReportHeaderCtrl : public CFlatHeaderCtrl {
public:
    explicit CReportHeaderCtrl(CFlatHeaderCtrlModel* model) : CFlatHeaderCtrl(model) {}
};
