// "Tworzenie raportu": the sheet editor, a notebook of seven pages over
// SheetEditorModel, embedded in the report-sheet dialog. A page loads when
// it is shown and stores when it is left; a page that refuses keeps the
// focus with its message.
#pragma once

#include <functional>
#include <vector>

#include <wx/notebook.h>

#include "qvxcwin/report/SheetEditorModel.h"

class CLogData;

class CDialogSiteSheetConfig : public wxNotebook {
public:
    enum {
        kSummary = 1700,
        kPreset = 1051,
        kFromDate = 1050,
        kFromTime = 1053,
        kToDate = 1052,
        kToTime = 1054,
        kTitle = 3669,
        kHeaderNotes = 2425,
        kFooterNotes = 2758,
        kVarsList = 2399,
        kVarsEdit = 1703,
        kStatistics = 3675,
        kDb = 2638,
        kGraphsList = 2909,
        kGraphAdd = 1702,
        kGraphEdit = 11703,  // 1703 on its own page; unique here
        kGraphDelete = 1769,
        kAlarmsEnable = 1722,
        kAlarmsList = 1723,
        kLogoEnable = 3676,
        kLogoFile = 3678,
        kLogoRefresh = 2341,
    };

    // modified: called for every change of the working sheet.
    CDialogSiteSheetConfig(wxWindow *parent, CLogData &log, cfg_tree_t *tree, std::function<void()> modified);

    // Runs the series chooser over a choice; true on OK. Tests replace it.
    std::function<bool(std::vector<SeriesChoice> &)> run_chooser;

    // Stores every page; false (after the page's message, with the page
    // shown) at the first refusal.
    bool ValidateAll();
    void ReloadPages();
    SheetEditorModel &model() { return m_model; }

    class Page;

private:
    bool StoreCurrent();

    SheetEditorModel m_model;
    std::vector<Page *> m_pages;
};
