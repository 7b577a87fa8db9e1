// The application object of the desktop program: start-up (hand-over to a
// running instance, document templates, single instance, main window,
// options, sites), the application's commands, the hand-over of data to
// the global log-data set, and shutdown.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/LogDataOpener.h"
#include "qvxcwin/app/MainWindow.h"

class wxDocManager;
class wxDocument;
class wxFileConfig;
class CDocTemplate;
class CMainFrame;
class InstanceGuard;

// The command line: an optional file. Options are refused.
struct CommandLine {
    bool ok = true;
    wxString error;
    wxString file;
};
CommandLine ParseCommandLine(int argc, const char *const *argv);

// True when the path's upper-case form ends in ".QDM" (the whole text is
// compared when it has 4 characters or fewer).
bool IsDataFilePath(const wxString &path);

class CApp : public wxApp {
public:
    CApp();
    ~CApp() override;

    bool OnInit() override;
    // The main loop's status, or 1 when the sites could not start after a
    // file named at start was shown.
    int OnRun() override;
    int OnExit() override;
    int FilterEvent(wxEvent &event) override;
    // A failed toolkit assertion goes to the log; no box offers to end the
    // program over it.
    void OnAssertFailure(const wxChar *file, int line, const wxChar *func, const wxChar *cond,
                         const wxChar *msg) override;

    CMainFrame *GetMainFrame() const { return m_main_frame; }
    wxDocManager *GetDocManager() const { return m_doc_manager; }
    const wxString &GetProgramFolder() const { return m_program_folder; }
    const std::string &GetUserFolder() const { return m_user_folder; }
    bool IsStarted() const { return m_started; }

    wxDocument *OpenDocumentFile(const LogDataSource &source);
    wxDocument *OpenIfDataFile(const wxString &path);
    // False when the user kept a document with unsaved data open.
    bool CloseLogDataDocuments();
    void ShowOptions(int start_page);
    void RefreshAll();
    void RefreshAllViews();

    // The device-menu commands 40000-40999 of the main window and of every
    // device window go to the site list.
    void OnDeviceCommand(int command);
    void OnUpdateDeviceCommand(wxUpdateUIEvent &event);
    const wxString &GetHelpFile() const { return m_help_file; }

    void OnFileOpen(wxCommandEvent &event);
    void OnAppAbout(wxCommandEvent &event);
    void OnLanguage(wxCommandEvent &event);
    void OnHelp(wxCommandEvent &event);
    void OnOptions(wxCommandEvent &event);
    void OnRemoteHelp(wxCommandEvent &event);
    void OnDeviceConfiguration(wxCommandEvent &event);
    void OnAppExit(wxCommandEvent &event);

    // The opener of log data; without one nothing opens.
    void SetLogDataOpener(std::unique_ptr<LogDataOpener> opener) { m_opener = std::move(opener); }
    LogDataOpener *GetLogDataOpener() const { return m_opener.get(); }

    // The exit status when start-up ended the program: 0 after a hand-over,
    // 1 after a failure.
    static int StartupExitStatus();

private:
    bool Start();
    void Cleanup();
    // A hand-over from the server thread, run on the GUI thread.
    void ReceiveHandOver(const wxString &path);
    // Connects the sites, refreshes the windows and takes the hand-overs
    // that came while starting; false when the start cannot go on.
    bool StartSites();
    bool m_sites_failed = false;
    // Another instance holds the lock: hand the file over, waiting for it
    // to listen for at most a few seconds.
    bool HandOverWhileStarting(const std::string &socket, const std::string &file);

    wxString m_program_folder;
    std::string m_user_folder;
    wxString m_help_file;
    CMainFrame *m_main_frame = nullptr;
    wxDocManager *m_doc_manager = nullptr;
    wxFileConfig *m_profile = nullptr;
    std::unique_ptr<InstanceGuard> m_instance;
    std::vector<CDocTemplate *> m_unregistered;
    std::unique_ptr<LogDataOpener> m_opener;
    std::vector<wxString> m_pending_hand_overs;
    bool m_started = false;
    long m_language = 0;
};

// The application object, or nullptr (in tests). The program's settings,
// sites and main window are reached through ClientConfig.h, CSiteList.h and
// MainWindow.h, which need none of the application.
CApp *GetApp();
