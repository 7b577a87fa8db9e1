// A notification of a flat header to its parent: the header code (HDN_) and
// record; the parent's answer goes into the result.
#pragma once

#include <wx/event.h>

#include "qvxcwin/controls/CFlatHeaderCtrlTypes.h"

class CFlatHeaderCtrlEvent : public wxCommandEvent {
public:
    CFlatHeaderCtrlEvent(wxEventType type = wxEVT_NULL, int id = 0, FlatHeaderNotify* notify = nullptr)
        : wxCommandEvent(type, id), m_notify(notify) {}

    int GetCode() const { return m_notify ? m_notify->code : 0; }
    FlatHeaderNotify* GetNotify() const { return m_notify; }
    long GetResult() const { return m_result; }
    void SetResult(long result) { m_result = result; }
    wxEvent* Clone() const override { return new CFlatHeaderCtrlEvent(*this); }

private:
    FlatHeaderNotify* m_notify;
    long m_result = 0;
};

wxDECLARE_EVENT(qvxEVT_FLATHEADER_NOTIFY, CFlatHeaderCtrlEvent);

#define EVT_FLATHEADER_NOTIFY(id, fn)                                                                 \
    wx__DECLARE_EVT1(qvxEVT_FLATHEADER_NOTIFY, id,                                                    \
                     wxEVENT_HANDLER_CAST(void (wxEvtHandler::*)(CFlatHeaderCtrlEvent&), fn))
