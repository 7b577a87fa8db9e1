// A folder chooser: a folder tree with a path field above it in which a
// folder can also be typed; OK refuses invalid names and offers to create
// folders that do not exist yet. Paths are absolute, with '/'.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxButton;
class wxGenericDirCtrl;
class wxStaticText;
class wxTextCtrl;

class CPathDialog {
public:
    enum { ID_TREE = 14145, ID_STATUS = 14147, ID_PATH = 14148 };
    // Longest path the field takes.
    static constexpr size_t kMaxPath = 259;

    // caption: the title bar (empty: the default); title: the text above
    // the tree; folder: selected first (empty: the current folder).
    CPathDialog(const wxString &caption, const wxString &title, const wxString &folder, wxWindow *parent);
    ~CPathDialog();
    CPathDialog(const CPathDialog &) = delete;
    CPathDialog &operator=(const CPathDialog &) = delete;

    // 1 when a folder was chosen with OK, -1 otherwise.
    int DoModal();
    const wxString &GetPathName() const { return m_path; }

    // 0 ready (exists, or created on the user's word), -1 declined,
    // 1 invalid, 2 not created; every refusal is told through the prompt.
    static int CreateFolderIfMissing(const wxString &path, wxWindow *parent = nullptr);
    // 0, 1 invalid, 2 not created (or, checking only, a root that is not
    // there).
    static int MakePath(const wxString *path, bool check_only);
    static bool IsValidFolderName(const wxString &name);
    // name appended after a '/' (none after the root); 1 when the path is
    // missing or empty.
    static int ConcatPath(wxString *path, const wxString *name);

    // The browser's window while it is up (tests drive it).
    wxDialog *GetBrowser() const { return m_browser; }
    // What the browser does on its events.
    void OnSelectionChanged();
    void OnChangeEditPath();
    void OnOK();

private:
    void Build();

    wxString m_caption, m_title, m_folder;
    wxWindow *m_parent;
    wxString m_path;
    bool m_chosen = false;
    wxDialog *m_browser = nullptr;
    wxGenericDirCtrl *m_tree = nullptr;
    wxStaticText *m_status = nullptr;
    wxTextCtrl *m_edit = nullptr;
    wxButton *m_ok = nullptr;
};
