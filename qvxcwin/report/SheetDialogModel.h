// The report-sheet dialog without its window: one working sheet (the
// default sheet of the data set until a saved one is chosen), the names of
// the saved sheets in the client configuration, and the load, save, delete
// and PDF operations. Questions and file dialogs go through the prompt;
// the configuration, errors and opening the PDF through the report
// environment.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "common/cfg_tree.h"

class CLogData;

class SheetDialogModel {
public:
    explicit SheetDialogModel(CLogData &log);
    ~SheetDialogModel();
    SheetDialogModel(const SheetDialogModel &) = delete;
    SheetDialogModel &operator=(const SheetDialogModel &) = delete;

    CLogData &log() { return m_log; }
    cfg_tree_t *tree() { return &m_tree; }

    // The saved sheets' names, in the configuration's order.
    void FillNames();
    const std::vector<wxString> &names() const { return m_names; }
    int selection() const { return m_selection; }
    const wxString &remembered() const { return m_remembered; }
    bool CanDelete() const { return m_selection >= 0; }

    // The working sheet changed: no saved sheet is shown any more, and its
    // name is proposed when saving.
    void ClearSelection();
    // Loads the saved sheet of the item into the working tree; true when
    // the editor is to reload (an item was chosen).
    bool Select(int item);
    // Asks first; removes the saved sheet from the configuration.
    void Delete();
    // validate stores the editor's pages (false: a page refused and said
    // why); ask_name asks for the name (false: cancelled). True once saved.
    bool Save(const std::function<bool()> &validate, const std::function<bool(wxString &)> &ask_name);
    // "LOGGER_yy_mm_dd_hh_mm_ss.pdf" in local time.
    static wxString DefaultPdfName(int64_t now);
    // Asks for the file, writes the report and opens it once written; a
    // failed write is reported and nothing is opened. True when opened.
    bool CreatePdf(const std::function<bool()> &validate, int64_t now);

private:
    CLogData &m_log;
    cfg_tree_t m_tree;
    std::vector<wxString> m_names;
    int m_selection = -1;
    wxString m_remembered;
};
