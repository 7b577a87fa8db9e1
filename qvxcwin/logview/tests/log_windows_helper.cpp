/*
 * Sets up and takes down the program's frame for window tests and gives them documents to work on.
 * The constructor makes the document manager and its templates before the frame that uses them,
 * and the destructor closes the documents before it destroys the frame and the manager. Files and
 * read-outs go through the same opener, and events are pumped after each opening so that the
 * windows have settled when a test looks at them.
 */
#include "qvxcwin/logview/tests/log_windows_helper.h"

#include <wx/app.h>
#include <wx/notebook.h>

LogWindows::LogWindows() {
    InstallLogDataWindows();
    manager = new wxDocManager;
    CreateDocTemplates(manager, unregistered);
    frame = new CMainFrame(manager, "test", sites);
    frame->SetSize(1000, 700);
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    PumpEvents();
}

LogWindows::~LogWindows() {
    // What a test leaves unsaved is let go without a question.
    if (CDocLogData *doc = Document()) doc->Modify(false);
    opener.CloseDocuments();
    manager->CloseDocuments(true);
    if (frame != nullptr) frame->Destroy();
    // Destroy() on a frame only marks it for deletion; the events have to run for it to go, and
    // this must happen before the manager it refers to is deleted.
    PumpEvents();
    wxTheApp->SetTopWindow(nullptr);
    // The manager deletes the templates registered with it; these are not, so they are deleted
    // here.
    for (CDocTemplate *t : unregistered) delete t;
    delete manager;
}

wxDocument *LogWindows::OpenFile(const std::string &path) {
    wxDocument *doc = opener.Open(LogDataSource{wxString(path.c_str(), wxConvFile)});
    PumpEvents();
    return doc;
}

wxDocument *LogWindows::OpenReadOut(const char *sn, uint32_t t0, int n) {
    CLogDataNoFile log;
    log.OpenNoFile();
    log.m_name = std::string("Odczyt ") + sn;
    AddIdentity(log, "QELTRO TQ205", sn);
    std::vector<std::pair<uint32_t, uint32_t>> records;
    // Values start at 300, while those of WriteFile() start at 200, so a test can tell the two
    // sources apart. With n = 3 they are 300, 301 and 302, at t0, t0 + 60 and t0 + 120.
    for (int i = 0; i < n; i++) records.push_back({t0 + 60 * static_cast<uint32_t>(i), 300 + static_cast<uint32_t>(i)});
    AddRecords(log, "t", kX31, records);
    // The path is empty because the data come from the log in memory. It is a local of this
    // function and is closed as soon as Open() has returned.
    wxDocument *doc = opener.Open(LogDataSource{wxString(), &log});
    log.Close();
    PumpEvents();
    return doc;
}

CDocLogData *LogWindows::Document() const { return FindLogDataDocument(manager); }

CViewLogData *LogWindows::DataView() const {
    // Without a document the list is empty, so a test gets nullptr here and no tab texts below.
    std::vector<CViewLogData *> views = Views<CViewLogData>();
    return views.empty() ? nullptr : views.front();
}

std::vector<wxString> LogWindows::TabTexts() const {
    std::vector<wxString> out;
    if (CViewLogData *view = DataView())
        for (size_t i = 0; i < view->Tabs()->GetPageCount(); i++) out.push_back(view->Tabs()->GetPageText(i));
    return out;
}

std::string LogWindows::WriteFile(const std::string &name, const char *sn, uint32_t t0, int n,
                                  const std::function<void(CLogData &)> &more, const qdb_params_t *params) {
    const std::string path = client.folder / name;
    CLogData log;
    log.Open(path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, params);
    AddIdentity(log, "QELTRO TQ205", sn);
    std::vector<std::pair<uint32_t, uint32_t>> records;
    for (int i = 0; i < n; i++) records.push_back({t0 + 60 * static_cast<uint32_t>(i), 200 + static_cast<uint32_t>(i)});
    AddRecords(log, "t", kX31, records);
    // Runs while the file is still open for writing and after the usual entries, so it can add to
    // them. The file is closed before its path is handed out, as a test will open it again.
    if (more) more(log);
    log.Close();
    return path;
}
