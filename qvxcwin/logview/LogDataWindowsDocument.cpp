/*
 * Gives the report and histogram views their child frame, their access to the document through its
 * LogDataWindowsDocument side, and a way of closing that leaves the document open.
 */
#include "qvxcwin/logview/LogDataWindowsDocument.h"

#include <wx/app.h>
#include <wx/docmdi.h>

LogDataWindowsDocument::~LogDataWindowsDocument() = default;

wxWindow *CLogDataChildView::MakeFrame(wxDocument *doc, const wxString &title) {
    auto *parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxDocMDIParentFrame);
    // Without an MDI main frame nothing is made; ShowTitled and OnClose therefore check for a
    // missing frame.
    if (parent == nullptr) return nullptr;
    auto *frame = new wxDocMDIChildFrame(doc, this, parent, wxID_ANY, title, wxDefaultPosition, wxSize(800, 600));
    SetFrame(frame);
    return frame;
}

LogDataWindowsDocument *CLogDataChildView::Source() { return dynamic_cast<LogDataWindowsDocument *>(GetDocument()); }

CLogData *CLogDataChildView::LogData() {
    LogDataWindowsDocument *source = Source();
    return source != nullptr ? source->GetWindowsLogData() : nullptr;
}

void CLogDataChildView::ShowTitled(const wxString &title) {
    // On some platforms the toolkit's MDI child is not a top-level window, and then the label
    // carries the title.
    if (auto *frame = wxDynamicCast(GetFrame(), wxTopLevelWindow))
        frame->SetTitle(title);
    else if (GetFrame() != nullptr)
        GetFrame()->SetLabel(title);
    if (GetFrame() != nullptr) GetFrame()->Show();
}

bool CLogDataChildView::OnClose(bool delete_window) {
    // Closes alone: the document (the data set and its other windows)
    // stays, where the toolkit's view would close it.
    Activate(false);
    if (delete_window && GetFrame() != nullptr) {
        GetFrame()->Destroy();
        // The view outlives this call, so it must not keep a pointer to the destroyed frame.
        SetFrame(nullptr);
    }
    return true;
}
