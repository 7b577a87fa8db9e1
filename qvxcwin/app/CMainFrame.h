// The program's main window: the multiple-document frame with the menus,
// accelerators and toolbar of resource 128 and a two-pane status bar (the
// second pane red and bold). It keeps its placement in the profile's
// "Frame" section, relays the sites' refresh to every view, routes the
// device menu's commands to the site list, shows the help, and takes
// dropped files and a second start's file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wx/accel.h>
#include <wx/docmdi.h>

#include "qvxcwin/app/FramePlacement.h"

class CSiteList;
class XStatusBar;

// The help viewer's command for a help call: the finder (11) shows the
// contents (0) without data, a context (1) the context (15) with its data,
// anything else the context 0.
struct HelpCall {
    unsigned command;
    uintptr_t data;
};
HelpCall MapHelpCommand(unsigned command, uintptr_t data);

// The accelerators of resource 128 as command numbers.
struct AcceleratorRow {
    int flags;  // wxACCEL_*
    int key;
    int command;
};
const std::vector<AcceleratorRow> &MainAccelerators();

class CMainFrame : public wxDocMDIParentFrame {
public:
    // The help viewer: false when the file cannot be shown.
    using HelpViewer = bool (*)(const wxString &file, const HelpCall &call);

    CMainFrame(wxDocManager *manager, const wxString &title, CSiteList &sites);
    ~CMainFrame() override;

    // Shows the window as the profile left it: normal, minimised or
    // maximised over the stored normal rectangle.
    void ShowAtStart();
    // A second start's file (possibly empty): opened when it names a data
    // file; the window comes to the front in every case.
    void OnHandOver(const wxString &path);
    // The site list's device menu on the current menu bar.
    void RefreshDeviceMenu();
    // The sites' refresh, to every view of every document of every
    // template, at once and in that order.
    void OnRefresh();
    // The help call through the viewer, with the application's help file.
    void WinHelp(uintptr_t data, unsigned command);
    void SetHelpFile(const wxString &file) { m_help_file = file; }
    static void SetHelpViewer(HelpViewer viewer);

    XStatusBar *GetXStatusBar() const { return m_status; }
    // The submenu of "Ostatnio używane".
    wxMenu *RecentFilesMenu() const { return m_recent; }
    // A device of the name reports the kind (a kind key, or null): both are
    // kept, and the frame posts itself EVT_NEW_DEVICE_KIND when both are
    // there. No handler is bound to it: asking at every start whether to
    // reconfigure each device would only stand in the user's way.
    void SetNewDeviceKind(const char *name, const char *kind);
    const wxString &GetNoticeName() const { return m_strNoticeName; }
    const char *GetNoticeKind() const { return m_pNoticeKind; }
    // The placement that closing now would store.
    FramePlacement CurrentPlacement() const;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void UpdateConnectionPane();
    void OnClose(wxCloseEvent &event);
    void OnDropFiles(wxDropFilesEvent &event);
    void TrackNormalRect();

    CSiteList &m_sites;
    // The last device that reported another kind, and that kind (nothing
    // acts on the announcement: see SetNewDeviceKind).
    wxString m_strNoticeName;
    const char *m_pNoticeKind = nullptr;
    XStatusBar *m_status = nullptr;
    wxMenu *m_recent = nullptr;
    wxString m_help_file;
    wxRect m_normal;
    long m_start_status = 1;
};
