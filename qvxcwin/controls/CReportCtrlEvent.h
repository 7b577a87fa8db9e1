// A notification of the report control to its parent: the RCN_ code and its
// record. A handler answers through SetResult; for the codes sent before an
// action a non-zero result refuses it.
#pragma once

#include <wx/event.h>

#include "qvxcwin/controls/CReportCtrlTypes.h"

class CReportCtrlEvent : public wxCommandEvent {
public:
    CReportCtrlEvent(wxEventType type = wxEVT_NULL, int id = 0, ReportNMHDR* record = nullptr)
        : wxCommandEvent(type, id), m_record(record) {}

    int GetCode() const { return m_record ? m_record->code : 0; }
    ReportNMHDR* GetRecord() const { return m_record; }
    // The record as the code carries it; null for another kind of record.
    ReportNotifyRecord* GetNotifyRecord() const;
    ReportColumnNotifyRecord* GetColumnRecord() const;
    ReportDispInfoRecord* GetDispInfoRecord() const;
    ReportEditRecord* GetEditRecord() const;
    ReportCustomDrawRecord* GetCustomDrawRecord() const;
    ReportPreviewRecord* GetPreviewRecord() const;

    long GetResult() const { return m_result; }
    void SetResult(long result) { m_result = result; }
    wxEvent* Clone() const override { return new CReportCtrlEvent(*this); }

private:
    ReportNMHDR* m_record;
    long m_result = 0;
};

wxDECLARE_EVENT(qvxEVT_REPORT_NOTIFY, CReportCtrlEvent);

#define EVT_REPORT_NOTIFY(id, fn)                                                                     \
    wx__DECLARE_EVT1(qvxEVT_REPORT_NOTIFY, id,                                                        \
                     wxEVENT_HANDLER_CAST(void (wxEvtHandler::*)(CReportCtrlEvent&), fn))
