// The program's frame for the log-data window tests: a document manager
// with the program's templates, the log-data windows installed, a main
// frame, and the opening of files and read-outs; with the prompts, the
// dialogs and the client options of the test.
#pragma once

#include <functional>
#include <vector>

#include <wx/docmdi.h>
#include <wx/modalhook.h>

#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/logview/CDocLogData.h"
#include "qvxcwin/logview/CViewLogData.h"
#include "qvxcwin/logview/LogDataWindows.h"
#include "qvxcwin/logview/tests/logview_test_util.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

// Answers modal dialogs without showing them.
class ModalAnswers : public wxModalDialogHook {
public:
    ModalAnswers() { Register(); }
    ~ModalAnswers() override { Unregister(); }
    int Enter(wxDialog *dialog) override {
        shown++;
        return answer ? answer(dialog) : wxID_CANCEL;
    }
    void Exit(wxDialog *) override {}

    std::function<int(wxDialog *)> answer;
    int shown = 0;
};

class LogWindows : public ::testing::Test {
protected:
    LogWindows();
    ~LogWindows() override;

    // Opens a file as the program does.
    wxDocument *OpenFile(const std::string &path);
    // Opens a read-out as a device does: a log built in memory, of device
    // sn, n records from t0 every 60 s.
    wxDocument *OpenReadOut(const char *sn, uint32_t t0, int n);
    CDocLogData *Document() const;
    CViewLogData *DataView() const;
    // The views of the document of a class.
    template <typename View>
    std::vector<View *> Views() const {
        std::vector<View *> out;
        if (CDocLogData *doc = Document())
            for (wxList::compatibility_iterator v = doc->GetViews().GetFirst(); v; v = v->GetNext())
                if (auto *view = dynamic_cast<View *>(static_cast<wxView *>(v->GetData()))) out.push_back(view);
        return out;
    }
    std::vector<wxString> TabTexts() const;

    // A log file of one device: its identity, a temperature series of n
    // records from t0 every 60 s, and what more fills.
    std::string WriteFile(const std::string &name, const char *sn, uint32_t t0, int n,
                          const std::function<void(CLogData &)> &more = {}, const qdb_params_t *params = nullptr);

    TestClientOptions client;
    ScriptedPrompt prompt;
    CSiteList sites;
    wxDocManager *manager = nullptr;
    std::vector<CDocTemplate *> unregistered;
    CMainFrame *frame = nullptr;  // nullptr once a test closed it
    CLogDataOpener opener;
};
