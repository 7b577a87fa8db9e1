/*
 * Adds two mouse reactions to the flat header, both effective only when the parent is a report
 * control.
 */
#include "qvxcwin/controls/CReportHeaderCtrl.h"

#include "qvxcwin/controls/CReportCtrl.h"
#include "qvxcwin/controls/CReportTipCtrl.h"

wxBEGIN_EVENT_TABLE(CReportHeaderCtrl, CFlatHeaderCtrl)
    EVT_MOTION(CReportHeaderCtrl::OnMouseMove)
    EVT_RIGHT_DOWN(CReportHeaderCtrl::OnRButtonDown)
wxEND_EVENT_TABLE()

void CReportHeaderCtrl::OnMouseMove(wxMouseEvent& event) {
    auto* report = dynamic_cast<CReportCtrl*>(GetParent());
    if (report != nullptr && report->GetTipsWithoutFocus() && report->GetTipCtrl() != nullptr &&
        report->GetTipCtrl()->IsShown())
        report->GetTipCtrl()->Hide();
    // Passed on so that further motion handling still takes place.
    event.Skip();
}

void CReportHeaderCtrl::OnRButtonDown(wxMouseEvent& event) {
    auto* report = dynamic_cast<CReportCtrl*>(GetParent());
    if (report == nullptr) {
        event.Skip();
        return;
    }
    FlatHeaderHitTest hit;
    hit.pt = event.GetPosition();
    GetModel().HitTest(hit);
    ReportColumnNotifyRecord record;
    // An answer of 0 lets the right click continue to further handling; any other answer consumes
    // it.
    if (report->NotifyColumn(record, RCN_COLUMNRCLICK, hit.item) == 0) event.Skip();
}
