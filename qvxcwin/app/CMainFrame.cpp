#include "qvxcwin/app/CMainFrame.h"

#include <wx/menu.h>

#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/CommandIds.h"

namespace {

wxString u(const char *text) { return wxString::FromUTF8(text); }

}  // namespace

CMainFrame::CMainFrame(wxDocManager *manager, const wxString &title)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1024, 700)) {
    BuildMenus();
    DragAcceptFiles(true);
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
    CentreOnScreen();
}

// The application's own commands; the frame's full menus, toolbar and
// status bar build on these.
void CMainFrame::BuildMenus() {
    auto *file = new wxMenu;
    file->Append(MenuId(kCmdFileOpen), u("&Otwórz ...\tCtrl+O"));
    file->AppendSeparator();
    file->Append(MenuId(kCmdAppExit), u("&Zakończ"));
    auto *configuration = new wxMenu;
    configuration->Append(MenuId(kCmdOptions), u("&Opcje ..."));
    auto *help = new wxMenu;
    help->Append(MenuId(kCmdRemoteHelp), u("Zdalna pomoc"));
    auto *bar = new wxMenuBar;
    bar->Append(file, u("&Plik"));
    bar->Append(configuration, u("&Konfiguracja"));
    bar->Append(help, u("Pomo&c"));
    SetMenuBar(bar);
}

void CMainFrame::OnHandOver(const wxString &path) {
    if (CApp *app = GetApp()) app->OpenIfDataFile(path);
    Iconize(false);
    Show();
    Raise();
}

void CMainFrame::OnDropFiles(wxDropFilesEvent &event) {
    CApp *app = GetApp();
    if (app == nullptr) return;
    for (int i = 0; i < event.GetNumberOfFiles(); i++) app->OpenDocumentFile(LogDataSource{event.GetFiles()[i]});
}
