#include "qvxcwin/app/CApp.h"

#include <clocale>
#include <cstdio>

#include <wx/docview.h>
#include <wx/fileconf.h>

#include "common/err.h"
#include "common/file.h"
#include "common/log.h"
#include "common/sys.h"
#include "qvxcwin/app/AppGraphEnvironment.h"
#include "qvxcwin/app/AppReportEnvironment.h"
#include "qvxcwin/app/CDialogAbout.h"
#include "qvxcwin/app/CDialogOptions.h"
#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/app/DamagedSettings.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/app/SFirstView.h"
#include "qvxcwin/app/SingleInstance.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/UserFolders.h"
#include "qvxcwin/app/Version.h"
#include "qvxcwin/app/ViewEvents.h"
#include "qvxcwin/controls/CSplashScreen.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/app/ClientKeyChecks.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/res/ProgramStrings.h"

namespace {

// The program's static objects, in the order of construction: the site
// list, then the client options (the application object is made by main).
CSiteList g_site_list;
ClientConfig g_client_config;
ClientKeyChecks g_key_checks(g_client_config);
AppReportEnvironment g_report_environment;

int g_startup_exit = 1;

constexpr int k_recent_files = 10;
constexpr int k_hand_over_wait_ms = 3000;

}  // namespace

CApp *GetApp() { return dynamic_cast<CApp *>(wxApp::GetInstance()); }

LogDataOpener *ProgramLogDataOpener() {
    const CApp *app = GetApp();
    return app != nullptr ? app->GetLogDataOpener() : nullptr;
}

wxWindow *MainWindow() {
    const CApp *app = GetApp();
    return app != nullptr ? app->GetMainFrame() : nullptr;
}

ClientConfig &GetClientConfig() { return g_client_config; }

namespace {
CSiteList *g_sites_in_force = nullptr;
}  // namespace

CSiteList &GetSiteList() { return g_sites_in_force != nullptr ? *g_sites_in_force : g_site_list; }

void SetSiteList(CSiteList *sites) { g_sites_in_force = sites; }

CommandLine ParseCommandLine(int argc, const char *const *argv) {
    CommandLine line;
    bool options = true;
    for (int i = 1; i < argc; i++) {
        const wxString arg = wxString(argv[i], wxConvFile);
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && arg.length() > 1 && arg[0] == '-') {
            line.ok = false;
            line.error = wxString::Format(LoadString(k_string_unknown_option), arg);
            return line;
        }
        if (!line.file.empty()) {
            line.ok = false;
            line.error = LoadString(k_string_one_file);
            return line;
        }
        line.file = arg;
    }
    return line;
}

bool IsDataFilePath(const wxString &path) {
    const wxString upper = path.Upper();
    if (upper.length() <= 4) return upper == ".QDM";
    return upper.EndsWith(".QDM");
}

CApp::CApp() {
    SetFormatOptions(&g_client_config);
    SetKeyCheckPatterns(&g_key_checks);
    SetReportEnvironment(&g_report_environment);
    Bind(wxEVT_MENU, &CApp::OnFileOpen, this, MenuId(kCmdFileOpen));
    Bind(wxEVT_MENU, &CApp::OnOptions, this, MenuId(kCmdOptions));
    Bind(wxEVT_MENU, &CApp::OnRemoteHelp, this, MenuId(kCmdRemoteHelp));
    Bind(wxEVT_MENU, &CApp::OnDeviceConfiguration, this, MenuId(kCmdDeviceConfiguration));
    Bind(wxEVT_MENU, &CApp::OnAppExit, this, MenuId(kCmdAppExit));
    Bind(wxEVT_MENU, &CApp::OnAppAbout, this, MenuId(kCmdAbout));
    Bind(wxEVT_MENU, &CApp::OnLanguage, this, MenuId(kCmdLanguage));
    Bind(wxEVT_MENU, &CApp::OnHelp, this, MenuId(kCmdHelp));
}

void CApp::OnAssertFailure(const wxChar *file, int line, const wxChar *func, const wxChar *cond,
                           const wxChar *msg) {
    const auto utf8 = [](const wxChar *text) { return wxString(text != nullptr ? text : wxT("")).utf8_string(); };
    const std::string where = utf8(file), function = utf8(func), condition = utf8(cond), message = utf8(msg);
    static constexpr char k_format[] = "toolkit assertion \"%s\" failed in %s (%s:%d): %s";
    if (log_get_default() != nullptr)
        log_print(nullptr, LOG_LEVEL_ERROR, "logger", k_format, condition.c_str(), function.c_str(), where.c_str(),
                  line, message.c_str());
    else
        log_write_once(LOG_KIND_STDERR, LOG_LEVEL_ERROR, 0, 0, nullptr, k_format, condition.c_str(),
                       function.c_str(), where.c_str(), line, message.c_str());
}

CApp::~CApp() {
    SetFormatOptions(nullptr);
    SetKeyCheckPatterns(nullptr);
    SetReportEnvironment(nullptr);
    // The frames are gone by now; the registered templates go with the
    // manager.
    for (CDocTemplate *t : m_unregistered) delete t;
    delete m_doc_manager;
}

int CApp::StartupExitStatus() { return g_startup_exit; }

bool CApp::OnInit() {
    if (!Start()) {
        Cleanup();
        return false;
    }
    return true;
}

bool CApp::Start() {
    g_startup_exit = 1;
    std::vector<std::string> args_storage;
    std::vector<const char *> args;
    for (int i = 0; i < argc; i++) args_storage.push_back(std::string(argv[i].mb_str(wxConvFile)));
    for (const std::string &a : args_storage) args.push_back(a.c_str());
    const CommandLine line = ParseCommandLine(static_cast<int>(args.size()), args.data());
    if (!line.ok) {
        fprintf(stderr, "logger: %s\nusage: logger [FILE.qdm]\n", line.error.utf8_str().data());
        g_startup_exit = 2;
        return false;
    }
    const std::string file = std::string(line.file.mb_str(wxConvFile));

    m_program_folder = wxString(ProgramFolder().c_str(), wxConvFile);
    int rc = UserConfigFolder(m_user_folder);
    if (rc != 0) {
        ShowErrorMessage(static_cast<uint32_t>(rc), 5089);
        return false;
    }

    // A program of this user runs already: it takes the file (or just comes
    // to the front) and this one ends.
    std::string runtime;
    int guard_rc = RuntimeFolder(runtime, m_user_folder);
    if (guard_rc == 0) {
        m_instance = std::make_unique<InstanceGuard>(runtime, InstanceObjectName(CurrentUserName()));
        if (HandOver(m_instance->socket_path(), file) == 0) {
            g_startup_exit = 0;
            return false;
        }
    }

    // Saves of the settings killed midway (by this user's earlier runs)
    // left their temporary files here; nothing else removes them.
    file_atomic_sweep(m_user_folder.c_str());

    CSplashScreen::Enable(true);
    // Dates follow the user's locale; numbers never follow the process's.
    // GTK's own dialogs (file chooser, printing) speak the desktop's
    // language; the program's texts and the toolkit's buttons are set apart.
    setlocale(LC_MESSAGES, "");
    setlocale(LC_TIME, "");
    setlocale(LC_NUMERIC, "C");

    // A damaged profile that cannot be moved aside is not read (it could
    // take all memory) and not overwritten: the settings live in memory.
    // The toolkit replaces the file it is given: a link's target is given,
    // so that the link stays.
    std::string profile = m_user_folder + "/logger.conf";
    if (std::string target; file_resolve_link(profile.c_str(), &target) == 0) profile = target;
    m_profile = PrepareProfile(profile)
                    ? new wxFileConfig("logger", "QELTRO", wxString(profile.c_str(), wxConvFile), wxString(),
                                       wxCONFIG_USE_LOCAL_FILE)
                    : new wxFileConfig("logger", "QELTRO", wxString(), wxString(), 0);
    wxConfigBase::Set(m_profile);
    m_doc_manager = new wxDocManager;
    // The main window shows the history in its menu once it exists.
    m_profile->SetPath("/Recent File List");
    m_doc_manager->FileHistoryLoad(*m_profile);
    m_profile->SetPath("/");

    CreateDocTemplates(m_doc_manager, m_unregistered);

    // -1: not chosen yet. The choice is asked for and kept; a dialog closed
    // without one keeps -1, so that the next start asks again.
    m_language = m_profile->ReadLong("/language/language", -1);
    if (m_language < 0) {
        m_language = SFirstView::Run(nullptr, m_language);
        m_profile->Write("/language/language", m_language);
        m_profile->Flush();
    }
    m_help_file = m_program_folder + (m_language == 1 ? "/doc/logger_en.chm" : "/doc/logger_pl.chm");
    // Every text from here on is in the chosen language; without its
    // catalogue the built-in Polish texts stay. A damaged catalogue is
    // named to the user, who would otherwise not know why.
    const LanguageSetUp texts = InstallLanguage(m_language, m_program_folder);
    if (const wxString refused = LanguageSetUpMessage(texts); !refused.empty())
        MessageBox(refused, wxOK | wxICON_WARNING);
    else if (m_language == 1 && !texts.program)
        fprintf(stderr, "logger: %s/lang/en/%s.mo cannot be read: the texts stay Polish\n",
                m_program_folder.utf8_str().data(), k_text_domain);

    if (m_instance) {
        rc = m_instance->Acquire();
        if (rc == ERR_ALREADY_EXISTS) {
            if (HandOverWhileStarting(m_instance->socket_path(), file)) {
                g_startup_exit = 0;
                return false;
            }
            MessageBox(LoadString(412), wxOK | wxICON_WARNING);
            return false;
        }
        guard_rc = rc;
        if (rc == 0) {
            rc = m_instance->Listen([](const std::string &path) {
                wxString text(path.c_str(), wxConvFile);
                if (wxTheApp != nullptr)
                    wxTheApp->CallAfter([text] {
                        if (CApp *app = GetApp()) app->ReceiveHandOver(text);
                    });
            });
        }
        if (rc != 0) fprintf(stderr, "logger: second starts cannot hand their files over (error %d)\n", rc);
    }
    // Without the guard a second start would run beside this one on the
    // same settings and ports: the user is to know.
    if (guard_rc != 0) {
        m_instance.reset();
        const wxString text = Tr(
            "Nie można sprawdzić, czy program nie jest już uruchomiony. Drugie uruchomienie programu "
            "będzie działać obok tego, na tych samych ustawieniach i portach.");
        MessageBox(ErrorMessageText(static_cast<uint32_t>(guard_rc), &text), wxOK | wxICON_WARNING);
    }

    m_main_frame = new CMainFrame(m_doc_manager, FormatMainTitle(), GetSiteList());
    m_main_frame->SetHelpFile(m_help_file);
    SetTopWindow(m_main_frame);
    m_main_frame->ShowAtStart();
    // Over the shown frame: without a window manager the last window shown
    // is the top one. A file named at start is shown first (below): the
    // splash's picture and fonts take longer to make than the file takes to
    // open.
    if (line.file.empty()) CSplashScreen::ShowSplash(m_main_frame);
    m_main_frame->Update();

    if (GetClientConfig().Load(m_user_folder) != 0) return false;
    InstallGraphEnvironment();

    g_site_list.SetFolder(m_user_folder);
    if (line.file.empty()) {
        if (!StartSites()) return false;
        if (!GetSiteList().NeedsNoDeviceConfiguration()) {
            GetSiteList().RunDeviceConfiguration();
            RefreshAll();
        }
        return true;
    }
    // A file named at start needs neither the splash nor the sites: its
    // data is on screen before either is made.
    OpenIfDataFile(line.file);
    CallAfter([] {
        CApp *app = GetApp();
        if (app == nullptr || app->m_main_frame == nullptr) return;
        CSplashScreen::ShowSplash(app->m_main_frame);
        if (!app->StartSites()) {
            app->m_sites_failed = true;
            app->m_main_frame->Close(true);
        }
    });
    return true;
}

bool CApp::StartSites() {
    if (!GetSiteList().Start()) return false;
    RefreshAll();
    m_started = true;
    for (const wxString &path : m_pending_hand_overs) m_main_frame->OnHandOver(path);
    m_pending_hand_overs.clear();
    return true;
}

bool CApp::HandOverWhileStarting(const std::string &socket, const std::string &file) {
    // Two starts at once: the other one won the lock and is about to listen.
    const int64_t end = GetClock().MonotonicMs() + k_hand_over_wait_ms;
    do {
        if (HandOver(socket, file) == 0) return true;
        GetClock().Sleep(100);
    } while (GetClock().MonotonicMs() < end);
    return false;
}

void CApp::Cleanup() {
    GetSiteList().Shutdown();
    if (m_instance) m_instance->Release();
}

int CApp::OnRun() {
    const int rc = wxApp::OnRun();
    return m_sites_failed ? 1 : rc;
}

int CApp::OnExit() {
    // The main window is gone by now; the sites' disconnect must not reach it.
    m_main_frame = nullptr;
    GetSiteList().Shutdown();
    if (m_started) GetClientConfig().Save();
    if (m_profile != nullptr && m_doc_manager != nullptr) {
        m_profile->SetPath("/Recent File List");
        m_doc_manager->FileHistorySave(*m_profile);
        m_profile->SetPath("/");
        m_profile->Flush();
    }
    if (m_instance) m_instance->Release();
    return wxApp::OnExit();
}

int CApp::FilterEvent(wxEvent &event) {
    if (CSplashScreen::FilterAppMessage(event)) return Event_Processed;
    return Event_Skip;
}

void CApp::ReceiveHandOver(const wxString &path) {
    if (!m_started || m_main_frame == nullptr) {
        m_pending_hand_overs.push_back(path);
        return;
    }
    m_main_frame->OnHandOver(path);
}

wxDocument *CApp::OpenDocumentFile(const LogDataSource &source) {
    wxDocument *doc = m_opener != nullptr ? m_opener->Open(source) : nullptr;
    // A file opened joins "Ostatnio używane".
    if (doc != nullptr && source.memory == nullptr && !source.path.empty() && m_doc_manager != nullptr) m_doc_manager->AddFileToHistory(source.path);
    return doc;
}

wxDocument *CApp::OpenIfDataFile(const wxString &path) {
    if (!IsDataFilePath(path)) return nullptr;
    return OpenDocumentFile(LogDataSource{path});
}

bool CApp::CloseLogDataDocuments() {
    return m_opener == nullptr || m_opener->CloseDocuments();
}

void CApp::ShowOptions(int start_page) {
    if (RunOptionsDialog(m_main_frame, GetClientConfig(), start_page)) RefreshAllViews();
}

void CApp::RefreshAll() {
    RefreshAllViews();
    if (m_main_frame != nullptr) m_main_frame->RefreshDeviceMenu();
}

void CApp::RefreshAllViews() {
    if (m_doc_manager == nullptr) return;
    for (wxList::compatibility_iterator t = m_doc_manager->GetTemplates().GetFirst(); t; t = t->GetNext()) {
        auto *doc_template = static_cast<wxDocTemplate *>(t->GetData());
        for (wxList::compatibility_iterator d = m_doc_manager->GetDocuments().GetFirst(); d; d = d->GetNext()) {
            auto *doc = static_cast<wxDocument *>(d->GetData());
            if (doc->GetDocumentTemplate() != doc_template) continue;
            for (wxList::compatibility_iterator v = doc->GetViews().GetFirst(); v; v = v->GetNext()) {
                auto *view = static_cast<wxView *>(v->GetData());
                wxQueueEvent(view, new wxCommandEvent(EVT_VIEW_REFRESH));
                wxQueueEvent(view, new wxCommandEvent(EVT_VIEW_DATA_CHANGED));
            }
        }
    }
}

void CApp::OnFileOpen(wxCommandEvent &) {
    ClientConfig &config = GetClientConfig();
    FileRequest request;
    request.filter = LoadString(1596);
    request.default_extension = "qdm";
    request.must_exist = true;
    // The folder used last, by this dialog or the program's save dialogs.
    if (const char *folder = cfg_get(config.tree(), "options", "last_dir")) request.folder = wxString(folder, wxConvFile);
    wxString path;
    if (!GetPrompt().OpenFile(request, m_main_frame, path)) return;
    cfg_set(config.tree(), "options", "last_dir", FolderOf(std::string(path.mb_str(wxConvFile))).c_str());
    config.Save();
    OpenDocumentFile(LogDataSource{path});
}

void CApp::OnOptions(wxCommandEvent &) { ShowOptions(0); }

void CApp::OnAppAbout(wxCommandEvent &) {
    CDialogAbout about(m_main_frame);
    about.ShowModal();
}

// The choice takes effect at the next start.
void CApp::OnLanguage(wxCommandEvent &) {
    const long language = SFirstView::Run(m_main_frame, m_profile->ReadLong("/language/language", -1));
    MessageBox(LoadString(5216), wxOK | wxICON_INFORMATION, m_main_frame);
    m_profile->Write("/language/language", language);
    m_profile->Flush();
}

void CApp::OnHelp(wxCommandEvent &) {
    if (m_main_frame != nullptr) m_main_frame->WinHelp(0, 11);
}

void CApp::OnDeviceCommand(int command) { GetSiteList().OnDeviceCommand(command); }

void CApp::OnUpdateDeviceCommand(wxUpdateUIEvent &event) { GetSiteList().OnUpdateDeviceCommand(event); }

// The remote-help program ships in the program folder; it is started from
// there by its argument vector, without a shell and as the user.
void CApp::OnRemoteHelp(wxCommandEvent &) {
    const std::string folder(m_program_folder.mb_str(wxConvFile));
    const std::string program = folder + "/teamviewer";
    int result = 0;
    sys_run_elevated(program.c_str(), nullptr, folder.c_str(), &result);
    if (result != 0) ShowErrorMessage(static_cast<uint32_t>(result), 504);
}

void CApp::OnDeviceConfiguration(wxCommandEvent &) {
    GetSiteList().RunDeviceConfiguration();
    RefreshAll();
}

void CApp::OnAppExit(wxCommandEvent &) {
    if (m_main_frame != nullptr) m_main_frame->Close();
}
