// A device window made of one parameter table filling the view, with a
// filter field in the frame's toolbar that the view reads once a second.
#pragma once

#include <wx/timer.h>

#include "qvxcwin/devices/framework/CViewDeviceData.h"

class wxTextCtrl;
class CDataReportCtrl;

class CViewDeviceDataReport : public CViewDeviceData {
public:
    static constexpr int k_filter_timer = 1025;
    static constexpr int k_table_id = 1700;
    static constexpr int k_filter_ms = 1000;

    // The table in the list look (values yellow on black) or the tree
    // look.
    explicit CViewDeviceDataReport(bool listLook = false);
    ~CViewDeviceDataReport() override;

    CDataReportCtrl *GetTable() const { return m_table; }
    wxTextCtrl *GetFilterEdit() const { return m_filterEdit; }
    wxTimer &GetFilterTimer() { return m_timer; }
    // Applies the filter field's text when it changed (or force).
    bool ApplyFilter(bool force);
    // The table over the form less its margin.
    void LayoutTable();

protected:
    void OnInitialUpdate() override;

    bool m_listLook;
    CDataReportCtrl *m_table = nullptr;
    wxTextCtrl *m_filterEdit = nullptr;
    wxTimer m_timer;
};
