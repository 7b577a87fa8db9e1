// The report control's header: a flat header over the control's own header
// model, whose notifications go straight to the control. A right click
// tells the control's parent which column it was on; moving over the header
// hides a tip shown without the focus.
#pragma once

#include "qvxcwin/controls/CFlatHeaderCtrl.h"

class CReportHeaderCtrl : public CFlatHeaderCtrl {
public:
    explicit CReportHeaderCtrl(CFlatHeaderCtrlModel* model) : CFlatHeaderCtrl(model) {}

private:
    void OnMouseMove(wxMouseEvent& event);
    void OnRButtonDown(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};
