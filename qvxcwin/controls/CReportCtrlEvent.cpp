/*
 * Gives a handler typed access to the record behind a notification. Each getter asks KindOf which
 * record type the code stands for and casts only on a match, so a handler can try one without
 * testing the code first. The pointer is the sender's own record, not a copy, so what a handler
 * writes there reaches the sender.
 */
#include "qvxcwin/controls/CReportCtrlEvent.h"

wxDEFINE_EVENT(qvxEVT_REPORT_NOTIFY, CReportCtrlEvent);

namespace {

enum class Kind { Item, Column, DispInfo, Edit, CustomDraw, Preview, None };

// The casts rest on this mapping alone: a sender must pair each code with the record type given
// here.
Kind KindOf(int code) {
    switch (code) {
    case RCN_DRAWPREVIEW: return Kind::Preview;
    case RCN_COLUMNCLICK:
    case RCN_DIVIDERDBLCLK:
    case RCN_COLUMNRCLICK: return Kind::Column;
    case RCN_GETDISPINFO: return Kind::DispInfo;
    case RCN_BEGINEDIT:
    case RCN_ENDEDIT:
    case RCN_EDITBUTTON: return Kind::Edit;
    case RCN_CUSTOMDRAW: return Kind::CustomDraw;
    // The codes run downward from RCN_FIRST to RCN_LAST, so the bounds read reversed.
    default: return code <= RCN_FIRST && code >= RCN_LAST ? Kind::Item : Kind::None;
    }
}

}  // namespace

ReportNotifyRecord* CReportCtrlEvent::GetNotifyRecord() const {
    return m_record && KindOf(m_record->code) == Kind::Item ? static_cast<ReportNotifyRecord*>(m_record) : nullptr;
}

ReportColumnNotifyRecord* CReportCtrlEvent::GetColumnRecord() const {
    return m_record && KindOf(m_record->code) == Kind::Column ? static_cast<ReportColumnNotifyRecord*>(m_record)
                                                              : nullptr;
}

ReportDispInfoRecord* CReportCtrlEvent::GetDispInfoRecord() const {
    return m_record && KindOf(m_record->code) == Kind::DispInfo ? static_cast<ReportDispInfoRecord*>(m_record)
                                                                : nullptr;
}

ReportEditRecord* CReportCtrlEvent::GetEditRecord() const {
    return m_record && KindOf(m_record->code) == Kind::Edit ? static_cast<ReportEditRecord*>(m_record) : nullptr;
}

ReportCustomDrawRecord* CReportCtrlEvent::GetCustomDrawRecord() const {
    return m_record && KindOf(m_record->code) == Kind::CustomDraw
               ? static_cast<ReportCustomDrawRecord*>(m_record)
               : nullptr;
}

ReportPreviewRecord* CReportCtrlEvent::GetPreviewRecord() const {
    return m_record && KindOf(m_record->code) == Kind::Preview ? static_cast<ReportPreviewRecord*>(m_record)
                                                               : nullptr;
}
