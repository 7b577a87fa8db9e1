/*
 * Lets the user pick a folder in a tree or type its path, and creates missing folders on request.
 * DoModal builds the window at its first call and uses it again later. A selection in the tree
 * fills the path field, whose text event updates m_path and the OK button. OnOK reads the field
 * again and closes the window only after CreateFolderIfMissing returned 0. The static path
 * functions need no dialog.
 */
#include "qvxcwin/controls/CPathDialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <wx/button.h>
#include <wx/dirctrl.h>
#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// stat follows symbolic links, so a link to a folder counts as one.
bool is_folder(const wxString &path) {
    struct stat st;
    return stat(path.fn_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The refusal of a MakePath code.
void tell(int code, const wxString &path, wxWindow *parent) {
    MessageBox(wxString::Format(LoadString(code == 1 ? 448 : 449), path), wxOK | wxICON_WARNING, parent);
}

}  // namespace

CPathDialog::CPathDialog(const wxString &caption, const wxString &title, const wxString &folder, wxWindow *parent)
    : m_caption(caption), m_title(title), m_folder(folder), m_parent(wxGetTopLevelParent(parent)) {}

CPathDialog::~CPathDialog() {
    // The end of ShowModal only hides the dialog, so it has to be destroyed here.
    if (m_browser != nullptr) m_browser->Destroy();
}

void CPathDialog::Build() {
    m_browser = new wxDialog(m_parent, wxID_ANY, m_caption,
                             wxDefaultPosition, wxSize(420, 480), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto *top = new wxBoxSizer(wxVERTICAL);
    if (!m_title.empty()) top->Add(new wxStaticText(m_browser, wxID_ANY, m_title), 0, wxALL, 8);
    m_edit = new wxTextCtrl(m_browser, ID_PATH, wxString());
    m_edit->SetMaxLength(kMaxPath);
    top->Add(m_edit, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    m_tree = new wxGenericDirCtrl(m_browser, ID_TREE, wxEmptyString, wxDefaultPosition, wxSize(400, 320),
                                  wxDIRCTRL_DIR_ONLY);
    top->Add(m_tree, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    // The status line of the browser is hidden, as the path field says it.
    m_status = new wxStaticText(m_browser, ID_STATUS, wxString());
    m_status->Hide();
    top->Add(m_status, 0, wxLEFT | wxRIGHT, 8);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    m_ok = new wxButton(m_browser, wxID_OK, "OK");
    buttons->Add(m_ok, 0, wxRIGHT, 5);
    buttons->Add(new wxButton(m_browser, wxID_CANCEL, Tr("Anuluj")));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    m_browser->SetSizer(top);

    m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { OnChangeEditPath(); });
    m_tree->Bind(wxEVT_DIRCTRL_SELECTIONCHANGED, [this](wxTreeEvent &) { OnSelectionChanged(); });
    // The event is not skipped, so the dialog's own OK handling does not run and a refused path
    // leaves the window open.
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnOK(); });

    wxString folder = m_folder.empty() ? wxGetCwd() : m_folder;
    m_tree->SetPath(folder);
    // Called directly, so that the field and the button are set whether or not SetPath raised an
    // event.
    OnSelectionChanged();
}

int CPathDialog::DoModal() {
    // Reset for each run, or a cancel after an earlier OK would still return 1.
    m_chosen = false;
    if (m_browser == nullptr) Build();
    m_browser->ShowModal();
    return m_chosen ? 1 : -1;
}

void CPathDialog::OnSelectionChanged() {
    wxString path = m_tree->GetPath();
    // Only a folder of the file system counts.
    if (path.empty() || path[0] != '/' || !is_folder(path)) path.clear();
    m_ok->Enable(!path.empty());
    m_status->SetLabel(path);
    // SetValue raises the text event, and through it OnChangeEditPath stores the path.
    m_edit->SetValue(path);
}

void CPathDialog::OnChangeEditPath() {
    // This follows the typing even if the user then cancels, so GetPathName counts only after
    // DoModal returned 1.
    m_path = m_edit->GetValue().Left(kMaxPath);
    m_ok->Enable(!m_path.empty());
}

void CPathDialog::OnOK() {
    m_path = m_edit->GetValue().Left(kMaxPath);
    if (CreateFolderIfMissing(m_path, m_browser) != 0) {
        m_edit->SetFocus();
        return;
    }
    m_chosen = true;
    // EndModal is valid only while the modal loop runs; otherwise just the return code is set.
    if (m_browser->IsModal())
        m_browser->EndModal(wxID_OK);
    else
        m_browser->SetReturnCode(wxID_OK);
}

int CPathDialog::CreateFolderIfMissing(const wxString &path, wxWindow *parent) {
    // The dry run comes first, so an invalid name is refused before the user is asked about
    // creating anything.
    int code = MakePath(&path, true);
    if (code != 0) {
        tell(code, path, parent);
        return code;
    }
    if (access(path.fn_str(), F_OK) == 0) return 0;
    if (MessageBox(wxString::Format(LoadString(447), path), wxYES_NO | wxICON_QUESTION, parent) != wxID_YES)
        return -1;
    code = MakePath(&path, false);
    if (code != 0) tell(code, path, parent);
    return code;
}

int CPathDialog::MakePath(const wxString *path, bool check_only) {
    if (path == nullptr || path->empty() || (*path)[0] != '/') return 1;
    // The root has no name to check; the loop would see an empty one and call it invalid.
    if (*path == "/") return check_only || is_folder(*path) ? 0 : 2;
    // Walks the path name by name. For "/a/b" the first round checks "a" and makes "/a"; then
    // start is 3, no '/' is left, and "b" makes the whole path.
    size_t start = 1;
    while (true) {
        const size_t end = path->find('/', start);
        const wxString name = path->substr(start, end == wxString::npos ? wxString::npos : end - start);
        // An empty name is two '/' in a row or a '/' at the end.
        if (!IsValidFolderName(name)) return 1;
        if (!check_only) {
            const wxString folder = path->substr(0, end);
            // Upper folders usually exist already, so EEXIST is no failure; the next test refuses
            // one that is not a folder. Folders made before a failure stay.
            if (mkdir(folder.fn_str(), 0777) != 0 && errno != EEXIST) return 2;
            if (!is_folder(folder)) return 2;
        }
        if (end == wxString::npos) return 0;
        start = end + 1;
    }
}

bool CPathDialog::IsValidFolderName(const wxString &name) {
    if (name.empty()) return false;
    // Testing both ends also refuses "." and "..", and a name like ".x"; dots inside a name are
    // allowed.
    for (wxUniChar edge : {name[0], name.Last()})
        if (edge == '\t' || edge == ' ' || edge == '.') return false;
    return name.find_first_of("\"*/:<>?\\|") == wxString::npos;
}

int CPathDialog::ConcatPath(wxString *path, const wxString *name) {
    if (path == nullptr || path->empty()) return 1;
    if (name == nullptr) return 0;
    // "/" and "a" give "/a", while "/a" and "b" give "/a/b".
    if (*path != "/") *path += '/';
    *path += *name;
    return 0;
}
