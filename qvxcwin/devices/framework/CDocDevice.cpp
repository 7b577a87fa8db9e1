#include "qvxcwin/devices/framework/CDocDevice.h"

#include "qvxcwin/app/CSiteList.h"

namespace {

// The device of the document being made by Open: the document takes it
// when it is constructed, before its views exist.
CDeviceGeneric *g_opening = nullptr;

}  // namespace

CDocDevice::CDocDevice() : m_pDevice(g_opening) {}

wxDocument *CDocDevice::Open(wxDocTemplate *doc_template, CDeviceGeneric *device) {
    g_opening = device;
    wxDocument *doc = doc_template->CreateDocument(wxString(), 0);
    g_opening = nullptr;
    if (doc == nullptr) return nullptr;
    doc->SetDocumentName(doc_template->GetDocumentName());
    if (!doc->OnOpenDocument(wxString())) {
        doc->DeleteAllViews();
        return nullptr;
    }
    doc->UpdateAllViews();
    return doc;
}

bool CDocDevice::OnOpenDocument(const wxString &) { return wxDocument::OnNewDocument(); }

bool CDocDevice::OnCloseDocument() {
    if (!m_told_closed) GetSiteList().OnDeviceDocumentClosed(this);
    m_told_closed = true;
    return wxDocument::OnCloseDocument();
}
