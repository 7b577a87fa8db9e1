/*
 * Holds one working tree with a report sheet and carries sheets between it and the client
 * configuration. The tree starts with the default sheet, Select replaces its content with a saved
 * sheet, Save copies it back under a name, and CreatePdf has the report written from it. Saved
 * sheets are matched by the CP1250 bytes of their "name" key, not by their section names.
 * m_selection is an index into m_names or -1, so the two have to change together.
 */
#include "qvxcwin/report/SheetDialogModel.h"

#include <string>

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/logdata/LocalCalendar.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/report/CSheetPdf.h"
#include "qvxcwin/report/ReportEnvironment.h"
#include "qvxcwin/report/ReportSheet.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The result holds pointers into the tree, not copies of the sheets.
std::vector<cfg_node_t *> SavedSheets(cfg_tree_t *config) {
    std::vector<cfg_node_t *> out;
    cfg_iter_t it;
    cfg_node_t *sheets = cfg_node_find(config, nullptr, "sheet");
    if (sheets == nullptr || !cfg_node_section_first(config, sheets, &it)) return out;
    while (cfg_node_t *n = cfg_section_next_node(config, &it)) out.push_back(n);
    return out;
}

}  // namespace

SheetDialogModel::SheetDialogModel(CLogData &log) : m_log(log) {
    cfg_init(&m_tree);
    BuildDefaultSheet(0, m_log, &m_tree);
}

SheetDialogModel::~SheetDialogModel() { cfg_free(&m_tree); }

void SheetDialogModel::FillNames() {
    m_names.clear();
    for (cfg_node_t *n : SavedSheets(GetReportEnvironment().ConfigTree()))
        if (const char *name = cfg_node_get(n, "name")) m_names.push_back(FromCp1250(name));
    ClearSelection();
}

void SheetDialogModel::ClearSelection() {
    // The name is fetched while the index still stands. With nothing selected, the name remembered
    // earlier stays.
    if (m_selection >= 0) m_remembered = m_names[static_cast<size_t>(m_selection)];
    m_selection = -1;
}

bool SheetDialogModel::Select(int item) {
    // An index outside the list means no selection; the working tree is then left as it is.
    m_selection = item >= 0 && static_cast<size_t>(item) < m_names.size() ? item : -1;
    if (m_selection < 0) return false;
    std::string name;
    ToCp1250(m_names[static_cast<size_t>(m_selection)], name, nullptr);
    // Emptied first because GetSheetNode takes the first sheet of the tree: an old one left in
    // place could be edited instead of the loaded one.
    cfg_clear(&m_tree);
    for (cfg_node_t *n : SavedSheets(GetReportEnvironment().ConfigTree())) {
        const char *v = cfg_node_get(n, "name");
        if (v != nullptr && name == v) {
            cfg_node_copy_to(&m_tree, n);
            break;
        }
    }
    return true;
}

void SheetDialogModel::Delete() {
    if (m_selection < 0) return;
    const wxString name = m_names[static_cast<size_t>(m_selection)];
    if (MessageBox(wxString::Format(LoadString(5093), name), wxYES_NO | wxICON_QUESTION) != wxID_YES) return;
    ReportEnvironment &env = GetReportEnvironment();
    std::string bytes;
    ToCp1250(name, bytes, nullptr);
    const std::string path = FindSavedSheet(env.ConfigTree(), bytes);
    if (path.empty()) return;
    cfg_section_delete(env.ConfigTree(), path.c_str());
    env.SaveConfig();
    m_names.erase(m_names.begin() + m_selection);
    // Reset before ClearSelection, which would otherwise use the old index on the shortened list:
    // with A, B, C and B deleted, index 1 is now C, and C would be remembered.
    m_selection = -1;
    ClearSelection();
}

bool SheetDialogModel::Save(const std::function<bool()> &validate, const std::function<bool(wxString &)> &ask_name) {
    // Validation stores the editor's pages into the working tree, so it has to come before the
    // sheet is copied.
    if (!validate()) return false;
    // Proposes the selected sheet's name, or the last remembered one once an edit has cleared the
    // selection.
    wxString name = m_selection >= 0 ? m_names[static_cast<size_t>(m_selection)] : m_remembered;
    if (!ask_name(name)) return false;
    std::string bytes;
    wxString error;
    if (!ToCp1250(name, bytes, &error)) {
        MessageBox(error, wxOK | wxICON_ERROR);
        return false;
    }
    ReportEnvironment &env = GetReportEnvironment();
    cfg_tree_t *config = env.ConfigTree();
    const std::string existing = FindSavedSheet(config, bytes);
    if (!existing.empty()) {
        if (MessageBox(wxString::Format(LoadString(5094), name), wxYES_NO | wxICON_QUESTION) != wxID_YES) return false;
        cfg_section_delete(config, existing.c_str());
    }
    cfg_node_t *sheet = GetSheetNode(&m_tree);
    if (sheet == nullptr) return false;
    cfg_node_set(sheet, "name", bytes.c_str());
    // A sheet loaded from the configuration and saved under another name
    // becomes a new section: the loaded one stays as it was.
    cfg_node_t *sheets = SheetSubsection(config, nullptr, "sheet");
    if (sheets == nullptr) return false;
    // Section names decide here, not sheet names. A sheet loaded from section X and saved under a
    // new name finds X taken and gets a fresh section; saved under its old name, it finds X free,
    // since the old sheet was deleted above.
    if (cfg_node_find(config, sheets, cfg_node_name(sheet)) != nullptr) {
        cfg_node_t *copy = cfg_section_add_unique(config, sheets);
        if (copy == nullptr || CopySectionInto(config, copy, sheet) != 0) return false;
    } else if (cfg_node_copy_to(config, sheet) != 0) {
        return false;
    }
    env.SaveConfig();
    if (existing.empty()) {
        m_names.push_back(name);
        m_selection = static_cast<int>(m_names.size()) - 1;
    } else {
        // The first item that begins with the name, letter case ignored.
        m_selection = -1;
        for (size_t i = 0; i < m_names.size() && m_selection < 0; i++)
            if (m_names[i].Lower().StartsWith(name.Lower())) m_selection = static_cast<int>(i);
    }
    return true;
}

wxString SheetDialogModel::DefaultPdfName(int64_t now) {
    LocalCalendar calendar;
    struct tm tm {};
    calendar.Fields(now, &tm);
    // tm_year counts from 1900 and tm_mon from 0: 5 March 2025, 14:07:09 has 125 and 2 there and
    // gives LOGGER_25_03_05_14_07_09.pdf.
    return wxString::Format("LOGGER_%02d_%02d_%02d_%02d_%02d_%02d.pdf", tm.tm_year + 1900 - 2000, tm.tm_mon + 1,
                            tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

bool SheetDialogModel::CreatePdf(const std::function<bool()> &validate, int64_t now) {
    if (!validate()) return false;
    FileRequest request;
    request.name = DefaultPdfName(now);
    request.filter = LoadString(439);
    request.default_extension = "pdf";
    request.must_exist = false;
    ReportEnvironment &env = GetReportEnvironment();
    // The folder used last by the program's file dialogs.
    if (const char *folder = cfg_get(env.ConfigTree(), "options", "last_dir")) request.folder = wxString(folder, wxConvFile);
    wxString path;
    if (!GetPrompt().SaveFile(request, nullptr, path)) return false;
    // Stored as soon as a file is picked, so the folder is remembered even when writing the report
    // fails.
    cfg_set(env.ConfigTree(), "options", "last_dir", FolderOf(std::string(path.mb_str(wxConvFile))).c_str());
    env.SaveConfig();
    // The writer replaces the file only once the new one is complete.
    CSheetPdf writer;
    writer.m_data = &m_log;
    const std::string file(path.utf8_str());
    const int rc = writer.Write(&m_tree, file.c_str());
    if (rc != 0) {
        env.ShowError(static_cast<uint32_t>(rc), path);
        return false;
    }
    return env.OpenFile(file);
}
