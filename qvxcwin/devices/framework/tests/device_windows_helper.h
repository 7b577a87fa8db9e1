// Window tests of sites: the main window over a site list with the
// document templates, and the device documents that are open.
#pragma once

#include <vector>

#include <wx/app.h>
#include <wx/docview.h>

#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/testing/WindowTest.h"

// Builds the document manager, its templates and the main window over a caller's site list, and
// takes them down again. Open comes first, and Documents may be called only between Open and
// Close.
class DeviceWindows {
public:
    void Open(CSiteList &list) {
        manager = new wxDocManager;
        CreateDocTemplates(manager, unregistered);
        frame = new CMainFrame(manager, "main", list);
        wxTheApp->SetTopWindow(frame);
        frame->Show();
    }
    // The frame's destruction is deferred, so events are pumped to finish it while the manager
    // still exists. Documents are then closed by force before the manager goes. Templates in the
    // unregistered list are deleted here by hand.
    void Close() {
        if (frame == nullptr) return;
        frame->Destroy();
        frame = nullptr;
        PumpEvents();
        wxTheApp->SetTopWindow(nullptr);
        manager->CloseDocuments(true);
        delete manager;
        for (CDocTemplate *t : unregistered) delete t;
        unregistered.clear();
    }
    std::vector<CDocDevice *> Documents() const {
        std::vector<CDocDevice *> out;
        // Documents of other types are skipped.
        for (wxList::compatibility_iterator d = manager->GetDocuments().GetFirst(); d; d = d->GetNext())
            if (auto *doc = dynamic_cast<CDocDevice *>(static_cast<wxDocument *>(d->GetData()))) out.push_back(doc);
        return out;
    }

    wxDocManager *manager = nullptr;
    std::vector<CDocTemplate *> unregistered;
    CMainFrame *frame = nullptr;
};
