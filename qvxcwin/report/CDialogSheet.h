// "Raport PDF": the report-sheet dialog over SheetDialogModel, with the
// sheet editor in its middle.
#pragma once

#include <functional>

#include <wx/dialog.h>

#include "qvxcwin/report/SheetDialogModel.h"

class CDialogSiteSheetConfig;
class CLogData;
class wxChoice;

class CDialogSheet : public wxDialog {
public:
    enum { kSheets = 2910, kSave = 2911, kDelete = 2912, kCreatePdf = 2913 };

    // The data set must outlive the dialog.
    CDialogSheet(wxWindow *parent, CLogData &log);

    // Asks for the name to save under; true on OK. Tests replace it.
    std::function<bool(wxString &)> ask_name;

    SheetDialogModel &model() { return m_model; }
    CDialogSiteSheetConfig *editor() { return m_editor; }
    // Called for every change of the working sheet.
    void OnSheetModified();

private:
    void ShowSelection();

    SheetDialogModel m_model;
    CDialogSiteSheetConfig *m_editor = nullptr;
    wxChoice *m_sheets = nullptr;
};
