// The base of the "Zaawansowane" pages of the device windows: the device's
// settings and state as a tree of parameter rows in a two-column table,
// with a filter field under it that the page reads once a second. A model
// page builds its rows once (BuildTree, through FillTree) and refreshes
// their values on every UpdatePage.
#pragma once

#include <cstdint>

#include <wx/timer.h>

#include "qvxcwin/app/CDataReportCtrl.h"
#include "qvxcwin/controls/CPropertyPage.h"

class wxImageList;
class wxStaticText;
class wxTextCtrl;
class CDeviceGeneric;

class CDialogTreePP : public CPropertyPage {
public:
    enum Control { kTable = 1700, kFilterCaption = 2886, kFilterEdit = 2887 };
    static constexpr int k_filter_timer = 1025;
    static constexpr int k_filter_ms = 1000;

    CDialogTreePP();
    ~CDialogTreePP() override;

    // The filter line, the table, the red colour, the row images and the
    // filter timer (when the page's window is made).
    bool OnInitDialog() override;
    // Enter does not close the sheet.
    void OnOK() override {}

    // Every refresh, under the device lock; nothing in the base.
    virtual void UpdatePage(bool communicating);
    // Builds the rows from the data FillTree was given; nothing in the
    // base.
    virtual void BuildTree(const void *data);

    // Builds the rows once (under the device lock), then applies the
    // filter afresh.
    void FillTree(const void *data);
    // Deletes every row; the next FillTree builds them again.
    void ClearTree();
    // printf-style value of at most 255 characters.
    void SetValueF(ReportTreeNode *row, const char *format, ...);
    // A scaled integer with its decimals, the options' separator and the
    // unit.
    void SetValueFixed(ReportTreeNode *row, int value, int decimals, const char *unit);
    // "%d %s", or "%d" without a unit.
    void SetValueInt(ReportTreeNode *row, int value, const char *unit);
    // Local date and time of seconds since 1970.
    void SetValueDateTime(ReportTreeNode *row, int64_t time);
    // False when the row has no item.
    bool SetRowImage(ReportTreeNode *row, int image);
    // Shows only the rows that match the filter field, when its text
    // changed or force is set; true when it applied it.
    bool ApplyFilter(bool force);
    // The table over the page less the filter line; the value column
    // takes the free width, never narrower than it was made.
    void LayoutControls();

    void SetDevice(CDeviceGeneric *device) { m_pDevice = device; }
    CDeviceGeneric *GetDevice() const { return m_pDevice; }
    CDataReportCtrl *GetTable() const { return m_table; }
    wxTextCtrl *GetFilterEdit() const { return m_filterEdit; }
    const wxString &GetLastFilter() const { return m_table->GetLastFilter(); }
    bool IsBuilt() const { return m_built; }
    int GetRedColour() const { return m_red; }
    wxTimer &GetFilterTimer() { return m_timer; }

protected:
    CDeviceGeneric *m_pDevice = nullptr;
    CDataReportCtrl *m_table = nullptr;
    wxTextCtrl *m_filterEdit = nullptr;
    wxStaticText *m_filterCaption = nullptr;
    wxTimer m_timer;
    // The communicating flag of the model page's previous UpdatePage.
    bool m_lastCommunicating = false;
    wxRect m_captionRect, m_editRect;
    int m_gap = 5;
    int m_red = -1;
    wxString m_on, m_off, m_onFeminine, m_offFeminine;
    bool m_built = false;
    wxImageList *m_images = nullptr;

private:
    void CreateReport();
    void OnTimer(wxTimerEvent &event);
};
