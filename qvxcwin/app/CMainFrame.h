// The program's main window: the multiple-document frame whose title is the
// program's name and version, which takes dropped files and a second
// start's file.
#pragma once

#include <string>

#include <wx/docmdi.h>

class CMainFrame : public wxDocMDIParentFrame {
public:
    CMainFrame(wxDocManager *manager, const wxString &title);

    // A second start's file (possibly empty): opened when it names a data
    // file; the window comes to the front in every case.
    void OnHandOver(const wxString &path);

private:
    void BuildMenus();
    void OnDropFiles(wxDropFilesEvent &event);
};
