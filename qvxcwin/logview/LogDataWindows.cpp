/*
 * Connects the log-data documents and views to the program's document manager and merges opened
 * files and read-outs into one global data set. InstallLogDataWindows registers the factories by
 * view class name, and Open later finds its template by the same name. Open reuses the existing
 * document or makes one, imports into the set, reports the outcome, then has the log-data
 * documents reload and their views update before the main view comes forward. Questions raised
 * during the import go through the prompt in force, which is the program's dialogs by default.
 */
#include "qvxcwin/logview/LogDataWindows.h"

#include <wx/app.h>
#include <wx/docview.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/app/MainWindow.h"
#include "qvxcwin/app/ViewEvents.h"
#include "qvxcwin/graph/CViewLogDataGraph.h"
#include "qvxcwin/logview/CDialogLogDataConfig.h"
#include "qvxcwin/logview/CDialogLogDataPassword.h"
#include "qvxcwin/logview/CDocLogData.h"
#include "qvxcwin/logview/CViewLogData.h"
#include "qvxcwin/logview/CViewLogDataAlarms.h"
#include "qvxcwin/logview/CViewLogDataHistogram.h"
#include "qvxcwin/logview/CViewLogDataReport.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// Falls back to the application's top window, and to no parent at all when there is no application
// object yet.
wxWindow *main_window() {
    if (wxWindow *main = MainWindow()) return main;
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

// The program's answers to the log-data code's questions.
class DialogPrompt : public LogDataPrompt {
public:
    bool AskPassword(const std::string &, std::string *password) override {
        CDialogLogDataPassword dialog(main_window());
        // The password is taken only after OK; a cancelled dialog leaves the caller's string
        // untouched.
        return dialog.ShowModal() == wxID_OK && dialog.TakePassword(password);
    }
    bool AskFileConfig(const std::string &, LogDataFileConfig *config) override {
        return RunLogDataConfigDialog(main_window(), config);
    }
};

DialogPrompt g_dialog_prompt;
// Never null, since SetLogDataPrompt turns nullptr into the dialogs, and GetLogDataPrompt
// dereferences it unchecked. A prompt set from outside is not owned and must live until it is
// replaced.
LogDataPrompt *g_prompt = &g_dialog_prompt;

wxDocument *make_document() { return new CDocLogData; }
wxView *make_view() { return new CViewLogData; }
wxView *make_alarms() { return new CViewLogDataAlarms; }
wxView *make_soft_alarms() { return new CViewLogDataSoftAlarms; }
// A view that updates itself when the data set changes.
template <typename View>
wxView *make_updated() {
    auto *view = new View;
    // The handler is bound to the view itself, so the captured pointer does not outlive the view.
    // Open sends this event to each view after an import.
    view->Bind(EVT_VIEW_DATA_CHANGED, [view](wxCommandEvent &) { view->OnUpdate(nullptr, nullptr); });
    return view;
}

wxDocManager *doc_manager() { return wxDocManager::GetDocumentManager(); }

}  // namespace

LogDataPrompt &GetLogDataPrompt() { return *g_prompt; }

void SetLogDataPrompt(LogDataPrompt *prompt) { g_prompt = prompt != nullptr ? prompt : &g_dialog_prompt; }

void InstallLogDataWindows() {
    SetViewFactories("CViewLogData", make_document, make_view);
    SetViewFactories("CViewLogDataAlarms", make_document, make_alarms);
    SetViewFactories("CViewLogDataSoftAlarms", make_document, make_soft_alarms);
    SetViewFactories("CViewLogDataGraph", make_document, make_updated<CViewLogDataGraph>);
    SetViewFactories("CViewLogDataReport", make_document, make_updated<CViewLogDataReport>);
    SetViewFactories("CViewLogDataHistogram", make_document, make_updated<CViewLogDataHistogram>);
}

wxDocument *CLogDataOpener::Open(const LogDataSource &source) {
    CDocLogData *doc = FindLogDataDocument(doc_manager());
    bool made = false;
    // A document without a global data set cannot take the merge, so a new one is made in that
    // case too.
    if (doc == nullptr || GetAppLogData() == nullptr) {
        CDocTemplate *t = FindDocTemplate("CViewLogData");
        if (t == nullptr) return nullptr;
        doc = dynamic_cast<CDocLogData *>(t->CreateDocument(LoadString(1800), wxDOC_SILENT));
        if (doc == nullptr) return nullptr;
        made = true;
    }
    // Kept in a local because argument may point into it and has to stay valid through the import.
    const std::string path(source.path.mb_str(wxConvFile));
    const char *argument = source.memory != nullptr ? source.memory->Argument() : path.c_str();
    const wxString name = source.memory != nullptr ? FromCp1250(source.memory->m_name) : source.path;
    bool added = false;
    std::optional<LogDataMessage> failure = CLogData::ImportIntoGlobal(doc->OwnedDataSet(), argument,
                                                                       &GetLogDataPrompt(), CurrentLogDataOptions(), &added);
    // Data the set holds already (a range saved from it, a file opened
    // twice) add nothing; the user is told rather than left guessing.
    if (!failure && !added && !made) {
        wxString text = source.nothing_added;
        if (text.empty()) {
            text = Tr("Plik: %s\n\nTe dane są już w zbiorze danych: nic nie dodano.");
            text.Replace("%s", name, false);
        }
        MessageBox(text, wxOK | wxICON_INFORMATION);
    }
    if (failure) {
        ShowLogDataMessage(*failure);
        // An opening that brought nothing leaves no empty window behind.
        if (made && qdb_dir_count(doc->GetLogData()) == 0) {
            // Forced, so the document goes whatever its own closing answers. Returning at once
            // matters, as doc must not be used by the loops below. If the failed import did store
            // some entries, the document stays and its windows are refreshed.
            doc_manager()->CloseDocument(doc, true);
            return nullptr;
        }
    } else if (source.memory != nullptr) {
        // A read-out exists nowhere else until it is saved.
        doc->Modify(true);
    }
    for (wxList::compatibility_iterator d = doc_manager()->GetDocuments().GetFirst(); d; d = d->GetNext()) {
        auto *each = dynamic_cast<CDocLogData *>(static_cast<wxDocument *>(d->GetData()));
        if (each == nullptr) continue;
        // Guarded one by one, so a header that cannot be read is reported and the other documents
        // still get their turn.
        GuardLogData([&] { each->ReloadHeader(); });
        for (wxList::compatibility_iterator v = each->GetViews().GetFirst(); v; v = v->GetNext()) {
            auto *view = static_cast<wxView *>(v->GetData());
            // A new event for each view, so that what one handler does to it does not reach the
            // next. ProcessEvent returns after the handlers ran, so the views are up to date
            // before one is activated.
            wxCommandEvent changed(EVT_VIEW_DATA_CHANGED);
            view->ProcessEvent(changed);
        }
    }
    for (wxList::compatibility_iterator v = doc->GetViews().GetFirst(); v; v = v->GetNext()) {
        auto *view = dynamic_cast<CViewLogData *>(static_cast<wxView *>(v->GetData()));
        // Only the main log-data views are raised; graph, report and histogram windows of the
        // document stay where they are.
        if (view == nullptr || view->Frame() == nullptr) continue;
        view->Frame()->Activate();
        view->Activate(true);
    }
    // A failure gives nullptr even when the document stays open with part of the data.
    return failure ? nullptr : doc;
}

bool CLogDataOpener::CloseDocuments() {
    // The document is looked up afresh each time, since the one just closed is gone. Closing is
    // not forced: the first refusal ends the loop and leaves that document and any others open.
    while (CDocLogData *doc = FindLogDataDocument(doc_manager()))
        if (!doc_manager()->CloseDocument(doc, false)) return false;
    return true;
}
