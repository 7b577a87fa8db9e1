// The document behind every device window: it holds the device object
// whose window it serves and never reads or writes a file.
#pragma once

#include <wx/docview.h>

class CDeviceGeneric;

class CDocDevice : public wxDocument {
public:
    CDocDevice();

    // Opens a window of the device through one of the device templates:
    // the document takes the device in place of a file. nullptr when the
    // window cannot be made.
    static wxDocument *Open(wxDocTemplate *doc_template, CDeviceGeneric *device);

    CDeviceGeneric *m_pDevice = nullptr;

    // A new document's set-up; no file is read, and the device never
    // becomes a path or a recent file.
    bool OnOpenDocument(const wxString &filename) override;
    // Tells the site list that the device's window is gone, then closes.
    bool OnCloseDocument() override;

protected:
    // The framework closes a document once for itself and once for its
    // last view: the sites hear of it once.
    bool m_told_closed = false;

    bool DoSaveDocument(const wxString &) override { return true; }
    bool DoOpenDocument(const wxString &) override { return true; }
};
