/*
 * Builds the main window from the menu and toolbar resources and connects its commands with the
 * document manager, the site list and the help viewer. Resource command numbers pass through
 * MenuId to become toolkit ids, and CommandOf turns an id back for the site list. The constructor
 * builds the menus, keys and bars before it reads the profile, as the stored bar states are
 * applied to bars that must exist by then. From there on m_normal follows the window's unmaximised
 * rectangle, which OnClose writes back. Refreshes reach the views through OnRefresh, and the
 * device menu and status pane through RefreshDeviceMenu.
 */
#include "qvxcwin/app/CMainFrame.h"

#include <wx/artprov.h>
#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/app/ViewEvents.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/res/Menus.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Toolbars.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/controls/PrintingView.h"

namespace {

// Windows' show commands, as the profile stores them.
constexpr long k_show_normal = 1;
constexpr long k_show_minimised = 2;
constexpr long k_show_maximised = 3;

// Commands whose menu captions carry their shortcut: the menu handles the
// key, so the frame's table leaves it out.
bool in_menu_caption(int command) { return command == 57601 || command == 57607; }

bool launch_help(const wxString &file, const HelpCall &) {
    // The viewer opens the file; topics and contexts are its business.
    return wxFileName::FileExists(file) && wxLaunchDefaultApplication(file);
}

CMainFrame::HelpViewer g_help_viewer = launch_help;

// Captions of the main toolbar's buttons.
unsigned button_text(int command) {
    switch (command) {
        case 57601: return 1003;
        case 32869: return 1004;
        case 57607: return 1005;
        case 57664: return 1006;
        case 32818: return 1007;
        case 32907: return 1008;
        default: return 0;
    }
}

// The framework's own commands behind the program's numbers.
int framework_id(int command) {
    switch (command) {
        case 57607: return wxID_PRINT;
        case 57609: return wxID_PREVIEW;
        case 57606: return wxID_PRINT_SETUP;
        default: return wxID_NONE;
    }
}

}  // namespace

HelpCall MapHelpCommand(unsigned command, uintptr_t data) {
    if (command == 11) return {0, 0};
    if (command == 1) return {15, data};
    return {15, 0};
}

// A command may stand in several rows, one for each of its keys: 57643 has Ctrl+Z and
// Alt+Backspace. The table is built at the first call and lives as long as the program, so the
// reference stays valid.
const std::vector<AcceleratorRow> &MainAccelerators() {
    static const std::vector<AcceleratorRow> rows = {
        {wxACCEL_CTRL, 'N', 57600},          {wxACCEL_CTRL, 'O', 57601},         {wxACCEL_CTRL, 'S', 57603},
        {wxACCEL_CTRL, 'P', 57607},          {wxACCEL_CTRL, 'Z', 57643},         {wxACCEL_ALT, WXK_BACK, 57643},
        {wxACCEL_CTRL, 'X', 57635},          {wxACCEL_SHIFT, WXK_DELETE, 57635}, {wxACCEL_CTRL, 'C', 57634},
        {wxACCEL_CTRL, WXK_INSERT, 57634},   {wxACCEL_CTRL, 'V', 57637},         {wxACCEL_SHIFT, WXK_INSERT, 57637},
        {wxACCEL_NORMAL, WXK_F6, 57680},     {wxACCEL_SHIFT, WXK_F6, 57681},     {wxACCEL_SHIFT, WXK_F1, 57669},
        {wxACCEL_NORMAL, WXK_F1, 57670},
    };
    return rows;
}

CMainFrame::CMainFrame(wxDocManager *manager, const wxString &title, CSiteList &sites)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1024, 700)), m_sites(sites) {
    BuildMenus();
    std::vector<wxAcceleratorEntry> keys;
    for (const AcceleratorRow &row : MainAccelerators())
        if (!in_menu_caption(row.command) && MenuId(row.command) > 0)
            keys.emplace_back(row.flags, row.key, MenuId(row.command));
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
    BuildToolBar();
    BuildStatusBar();

    // Get(false) creates no profile when there is none; the window then keeps its 1024 by 700
    // size, centred, with both bars shown.
    wxConfigBase *profile = wxConfigBase::Get(false);
    std::optional<WindowPlacement> placed;
    if (profile != nullptr) {
        placed = PlacementFromProfile(ReadFramePlacement(*profile), wxDisplay(0u).GetGeometry(),
                                      wxGetClientDisplayRect().GetPosition(), wxGetDisplaySize(),
                                      wxSize(wxSystemSettings::GetMetric(wxSYS_ICON_X),
                                             wxSystemSettings::GetMetric(wxSYS_ICON_Y)));
        GetToolBar()->Show(profile->ReadBool("/BarState/ToolBar", true));
        m_status->Show(profile->ReadBool("/BarState/StatusBar", true));
    }
    if (placed) {
        SetSize(placed->rect);
        // Only remembered here: ShowAtStart maximises or minimises after the window is shown, so
        // that the normal rectangle is in place underneath.
        m_start_status = placed->status;
    } else {
        CentreOnScreen();
    }
    // The first value is taken by hand, because TrackNormalRect ignores a window that is not shown
    // yet.
    m_normal = GetRect();

    DragAcceptFiles(true);
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
        TrackNormalRect();
        event.Skip();
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent &event) {
        TrackNormalRect();
        event.Skip();
    });

    // Window and bar commands.
    Bind(wxEVT_MENU, [this](wxCommandEvent &) {
        GetToolBar()->Show(!GetToolBar()->IsShown());
        // Showing or hiding a bar does not lay out the frame by itself; the size event makes the
        // client area take up or give back the room.
        SendSizeEvent();
    }, MenuId(59392));
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Check(GetToolBar()->IsShown()); }, MenuId(59392));
    Bind(wxEVT_MENU, [this](wxCommandEvent &) {
        m_status->Show(!m_status->IsShown());
        SendSizeEvent();
    }, MenuId(59393));
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Check(m_status->IsShown()); }, MenuId(59393));
    // Child windows are tabs here: cascading, tiling and arranging change
    // nothing.
    Bind(wxEVT_MENU, [this](wxCommandEvent &) { Cascade(); }, MenuId(57650));
    Bind(wxEVT_MENU, [this](wxCommandEvent &) { Tile(); }, MenuId(57651));
    Bind(wxEVT_MENU, [this](wxCommandEvent &) { ArrangeIcons(); }, MenuId(57649));
    for (int command : {57670, 57667}) Bind(wxEVT_MENU, [this](wxCommandEvent &) { WinHelp(0, 11); }, MenuId(command));
    // Commands that only a window of a later kind carries stay off until
    // one does (its own handler comes first).
    for (int command : {57616, 32869})
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent &event) { event.Enable(false); }, MenuId(command));
    for (int command : {57607, 57609, 57606}) {
        Bind(wxEVT_MENU, [this, command](wxCommandEvent &) {
            // The document manager knows these commands by the toolkit's own ids, so a new event
            // with the translated id goes to it: 57609 arrives as wxID_PREVIEW.
            wxCommandEvent forwarded(wxEVT_MENU, framework_id(command));
            GetDocumentManager()->ProcessEvent(forwarded);
        }, MenuId(command));
        // Printing needs a window that prints (windows that print in a way
        // of their own enable the command themselves).
        if (command != 57606)
            Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) {
                event.Enable(dynamic_cast<PrintingView *>(GetDocumentManager()->GetCurrentView()) != nullptr);
            }, MenuId(command));
    }
    // The device menu's commands go to the sites.
    Bind(wxEVT_MENU, [this](wxCommandEvent &event) { m_sites.OnDeviceCommand(CommandOf(event.GetId())); },
         MenuId(k_device_first), MenuId(k_device_last));
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { m_sites.OnUpdateDeviceCommand(event); },
         MenuId(k_device_first), MenuId(k_device_last));
}

void CMainFrame::BuildMenus() {
    auto *bar = new wxMenuBar;
    for (const MenuRow &top : *LoadMenuResource(128)) {
        auto *menu = new wxMenu;
        for (const MenuItemRow &item : top.items) {
            if (item.command == 0) {
                menu->AppendSeparator();
                continue;
            }
            // The two bar commands must be check items, as their update handlers call Check on
            // them.
            const bool check = item.command == 59392 || item.command == 59393;
            menu->Append(MenuId(item.command), Tr(item.caption), CommandPrompt(item.command),
                         check ? wxITEM_CHECK : wxITEM_NORMAL);
        }
        bar->Append(menu, Tr(top.caption));
    }
    SetMenuBar(bar);
    bar->Enable(MenuId(57616), false);
}

void CMainFrame::BuildToolBar() {
    wxToolBar *toolbar = CreateToolBar(wxTB_FLAT | wxTB_HORZ_TEXT | wxTB_TOP | wxTB_HORIZONTAL);
    for (const ToolbarButton &button : *LoadToolbar(128)) {
        if (button.command == 0) {
            toolbar->AddSeparator();
            continue;
        }
        // The picture comes from the toolkit's art provider under the name in the button's row; a
        // command button_text does not know gets caption 0.
        const wxBitmap image = wxArtProvider::GetBitmap(button.art, wxART_TOOLBAR);
        toolbar->AddTool(MenuId(button.command), LoadString(button_text(button.command)), image,
                         CommandToolTip(button.command), wxITEM_NORMAL);
        toolbar->SetToolLongHelp(MenuId(button.command), CommandPrompt(button.command));
    }
    toolbar->Realize();
}

void CMainFrame::BuildStatusBar() {
    m_status = new XStatusBar;
    if (!m_status->CreateStatusBar(this, {0, 1296}, kPaneStretch)) return;
    for (int i = 0; i < 2; i++) m_status->GetPane(i).SetMode(kPaneText);
    // Pane 1 is the connection pane that UpdateConnectionPane fills later; its bold font also
    // counts there when the text is measured.
    XPaneInfo &state = m_status->GetPane(1);
    state.SetTextColors(*wxRED, *wxRED);
    state.m_font.SetWeight(wxFONTWEIGHT_BOLD);
    SetStatusBar(m_status);
    m_status->Refresh(false);
}

void CMainFrame::UpdateConnectionPane() {
    if (m_status == nullptr || m_status->GetPaneCount() < 2) return;
    const wxString text = m_sites.ConnectionText();
    XPaneInfo &state = m_status->GetPane(1);
    // RefreshDeviceMenu comes here with every change of the sites; an unchanged text returns early
    // and spares the measuring and redrawing.
    if (state.m_enabledString == text) return;
    state.SetTexts(text, text);
    // The pane is as wide as its twenty blanks, or as the text when wider.
    wxClientDC dc(m_status);
    dc.SetFont(state.m_font);
    const int room = m_status->GetTextExtent(LoadString(1296)).x;
    // With blanks 80 pixels wide, a text of 130 makes the pane 130 wide and a text of 50 leaves it
    // at 80.
    m_status->SetPaneWidth(1, std::max(room, dc.GetTextExtent(text).x));
    m_status->Refresh(false);
}

void CMainFrame::ShowAtStart() {
    Show();
    // Keys reach the frame's accelerators only through a focused child:
    // without one the toolkit gives them to the menus alone.
    if (GetClientWindow() != nullptr) GetClientWindow()->SetFocus();
    if (m_start_status == k_show_maximised) Maximize();
    else if (m_start_status == k_show_minimised) Iconize();
}

void CMainFrame::OnHandOver(const wxString &path) {
    if (CApp *app = GetApp()) app->OpenIfDataFile(path);
    // Restored before it is raised, since a minimised window would otherwise stay minimised.
    Iconize(false);
    Show();
    Raise();
}

void CMainFrame::RefreshDeviceMenu() {
    m_sites.BuildDeviceMenu(GetMenuBar());
    UpdateConnectionPane();
}

void CMainFrame::OnRefresh() {
    wxDocManager *manager = GetDocumentManager();
    // The views first, as a view may close its document.
    std::vector<wxView *> views;
    // Templates form the outer loop, so views come grouped by template: with documents B1, A1, A2
    // opened in that order and template A before B, the order is A1, A2, B1.
    for (wxList::compatibility_iterator t = manager->GetTemplates().GetFirst(); t; t = t->GetNext()) {
        auto *doc_template = static_cast<wxDocTemplate *>(t->GetData());
        for (wxList::compatibility_iterator d = manager->GetDocuments().GetFirst(); d; d = d->GetNext()) {
            auto *doc = static_cast<wxDocument *>(d->GetData());
            if (doc->GetDocumentTemplate() != doc_template) continue;
            for (wxList::compatibility_iterator v = doc->GetViews().GetFirst(); v; v = v->GetNext())
                views.push_back(static_cast<wxView *>(v->GetData()));
        }
    }
    for (wxView *view : views) {
        wxCommandEvent refresh(EVT_VIEW_REFRESH);
        // ProcessEvent runs the view's handler before it returns, so the views have been refreshed
        // when OnRefresh ends.
        view->ProcessEvent(refresh);
    }
}

void CMainFrame::SetNewDeviceKind(const char *name, const char *kind) {
    m_strNoticeName = FromCp1250(name);
    // Kept as a pointer, while the name is converted into a string of its own: the kind text must
    // outlive its use through GetNoticeKind.
    m_pNoticeKind = kind;
    if (name != nullptr && kind != nullptr) wxQueueEvent(this, new wxCommandEvent(EVT_NEW_DEVICE_KIND));
}

// The parameters stand in the opposite order to MapHelpCommand's. If the viewer returns false,
// error 2 is shown with the help file's name.
void CMainFrame::WinHelp(uintptr_t data, unsigned command) {
    if (!g_help_viewer(m_help_file, MapHelpCommand(command, data))) ShowErrorText(2, &m_help_file);
}

// The viewer is shared by the whole program, not held by one frame; null brings back launch_help.
void CMainFrame::SetHelpViewer(HelpViewer viewer) { g_help_viewer = viewer != nullptr ? viewer : launch_help; }

// Called on every size and move. The rectangles of a maximised or minimised window are passed
// over, so m_normal keeps the one to return to.
void CMainFrame::TrackNormalRect() {
    if (IsShown() && !IsMaximized() && !IsIconized()) m_normal = GetRect();
}

FramePlacement CMainFrame::CurrentPlacement() const {
    FramePlacement p;
    // Minimised is tested first, so a window minimised from its maximised state is stored as
    // minimised.
    p.status = IsIconized() ? k_show_minimised : IsMaximized() ? k_show_maximised : k_show_normal;
    const wxPoint work = wxGetClientDisplayRect().GetPosition();
    // Stored relative to the work area. With a work area starting at (0, 40), a 1024 by 700 window
    // at (100, 140) gives left 100, top 100, right 1124, bottom 800.
    p.left = m_normal.x - work.x;
    p.top = m_normal.y - work.y;
    p.right = p.left + m_normal.width;
    p.bottom = p.top + m_normal.height;
    return p;
}

void CMainFrame::OnClose(wxCloseEvent &event) {
    if (wxConfigBase *profile = wxConfigBase::Get(false)) {
        WriteFramePlacement(*profile, CurrentPlacement());
        profile->Write("/BarState/ToolBar", GetToolBar()->IsShown());
        profile->Write("/BarState/StatusBar", m_status->IsShown());
        profile->Flush();
    }
    // Skipping passes the event on to the framework's own close handling. The profile is written
    // before that, while the window and its bars still exist.
    event.Skip();
}

void CMainFrame::OnDropFiles(wxDropFilesEvent &event) {
    CApp *app = GetApp();
    if (app == nullptr) return;
    // Files are opened one after another in the order of the drop, each through the application as
    // a data source of its own.
    for (int i = 0; i < event.GetNumberOfFiles(); i++) app->OpenDocumentFile(LogDataSource{event.GetFiles()[i]});
}
