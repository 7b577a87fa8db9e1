/*
 * Builds one document template per row of a table and decides which document and view classes each
 * one creates. The row's string resource supplies the names and the file filter. Creation looks
 * first at the factories set through SetViewFactories, then at those in the row, and ends with
 * placeholders, so a window can be opened for a row without a view of its own. Templates made from
 * a row enter themselves in a list that FindDocTemplate searches by view name, and leave it when
 * destroyed.
 */
#include "qvxcwin/app/DocTemplates.h"


#include <wx/app.h>
#include <wx/docmdi.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

#include <map>
#include <string>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/devices/framework/CViewDevicePlaceholder.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/ProgramStrings.h"

namespace {

wxDocument *MakeDeviceDocument() { return new CDocDevice; }

// Views of later parts of the program are placeholders until they are
// there: their factories stay nullptr. A device row's view is a window of
// its model's registration row (devices/framework/DeviceFactory.h), which
// gives the window; the model registration test checks both ways.
const std::vector<DocTemplateRow> k_rows = {
    {135, "CDocLogData", "CViewLogData", true, nullptr, nullptr},
    {136, "CDocLogData", "CViewLogDataReport", false, nullptr, nullptr},
    {138, "CDocLogData", "CViewLogDataGraph", false, nullptr, nullptr},
    {225, "CDocLogData", "CViewLogDataHistogram", false, nullptr, nullptr},
    {136, "CDocLogData", "CViewLogDataAlarms", false, nullptr, nullptr},
    {136, "CDocLogData", "CViewLogDataSoftAlarms", false, nullptr, nullptr},
    {607, "CDocDevice", "CViewTQ205DataPP", true, MakeDeviceDocument, nullptr},
    {148, "CDocDevice", "CViewTQ211Data", true, MakeDeviceDocument, nullptr},
    {201, "CDocDevice", "CViewTQ212Data", true, MakeDeviceDocument, nullptr},
    {201, "CDocDevice", "CViewTQ212DataPP", true, MakeDeviceDocument, nullptr},
    {208, "CDocDevice", "CViewTQ217Data", true, MakeDeviceDocument, nullptr},
    {374, "CDocDevice", "CViewTQ226DataPP", true, MakeDeviceDocument, nullptr},
    {659, "CDocDevice", "CViewTQ237DataPP", true, MakeDeviceDocument, nullptr},
    {149, "CDocDevice", "CViewKapselDS1921Data", true, MakeDeviceDocument, nullptr},
    {149, "CDocDevice", "CViewKapselDS1922Data", true, MakeDeviceDocument, nullptr},
    {149, "CDocDevice", "CViewKapselDS1923Data", true, MakeDeviceDocument, nullptr},
    {150, "CDocDevice", "CViewTQ421AData", true, MakeDeviceDocument, nullptr},
    {508, "CDocDevice", "CViewTQ423DataPP", true, MakeDeviceDocument, nullptr},
    {276, "CDocDevice", "CViewTQ224Data", true, MakeDeviceDocument, nullptr},
    {319, "CDocDevice", "CViewTQ224Service", true, MakeDeviceDocument, nullptr},
    {289, "CDocDevice", "CViewTQ414Data", true, MakeDeviceDocument, nullptr},
    {329, "CDocDevice", "CViewTQ231Data", true, MakeDeviceDocument, nullptr},
    {281, "CDocDevice", "CViewTQ241Data", true, MakeDeviceDocument, nullptr},
    {294, "CDocDevice", "CViewTQ246Data", true, MakeDeviceDocument, nullptr},
    {330, "CDocDevice", "CViewTQ251Data", true, MakeDeviceDocument, nullptr},
    {344, "CDocDevice", "CViewTQ251v2Data", true, MakeDeviceDocument, nullptr},
};

// Either pointer may be null; creation then falls back to the row's own factory for that half.
struct Factories {
    DocumentFactory make_document;
    ViewFactory make_view;
};

// Built at the first call, so it is ready even for a caller that runs during static
// initialisation.
std::map<std::string, Factories> &factories() {
    static std::map<std::string, Factories> map;
    return map;
}

// The list does not own its templates: the public constructor adds a pointer and the destructor
// removes it, so no dead template is found.
std::vector<CDocTemplate *> &living_templates() {
    static std::vector<CDocTemplate *> list;
    return list;
}

}  // namespace

const std::vector<DocTemplateRow> &DocTemplateRows() { return k_rows; }

// Replaces both factories of the view, so a nullptr also drops one set earlier. The map is read at
// each creation, so the call works for templates that already exist.
void SetViewFactories(const char *view, DocumentFactory make_document, ViewFactory make_view) {
    factories()[view] = {make_document, make_view};
}

// The view name is the key, since the string ids repeat: 136 stands in three rows. The result is
// nullptr when no living template has that view.
CDocTemplate *FindDocTemplate(const char *view) {
    for (CDocTemplate *t : living_templates())
        if (std::string(t->row().view) == view) return t;
    return nullptr;
}

TemplateStrings ParseTemplateString(const wxString &text) {
    // Empty fields are kept, because a field's meaning depends on its position. The resize then
    // gives exactly seven: a shorter text is padded with empty strings, and further fields are
    // dropped.
    wxArrayString f = wxStringTokenize(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    f.resize(7);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
}

namespace {

wxString wildcard_of(const TemplateStrings &s) {
    if (s.filter_ext.empty()) return wxString();
    // Drops the leading dot: ".abc" becomes "*.abc;*.ABC". Both spellings are listed for file
    // systems that tell upper from lower case.
    wxString ext = s.filter_ext.Mid(1);
    return "*." + ext + ";*." + ext.Upper();
}

}  // namespace

// Delegates so that the string is loaded and parsed once, although the base constructor needs
// several of its fields.
CDocTemplate::CDocTemplate(wxDocManager *manager, const DocTemplateRow &row)
    : CDocTemplate(manager, row, ParseTemplateString(LoadString(row.id))) {
    living_templates().push_back(this);
}

CDocTemplate::~CDocTemplate() { std::erase(living_templates(), this); }

// The class infos are nullptr because DoCreateDocument and DoCreateView below do the creating. A
// row without a file extension is invisible, so it is not offered in the file dialogs.
CDocTemplate::CDocTemplate(wxDocManager *manager, const DocTemplateRow &row, const TemplateStrings &s)
    : wxDocTemplate(manager, s.filter_name, wildcard_of(s), wxString(), s.filter_ext.Mid(1), s.doc_name,
                    row.view, nullptr, nullptr,
                    s.filter_ext.empty() ? wxTEMPLATE_INVISIBLE : wxTEMPLATE_VISIBLE),
      m_row(row) {}

wxDocument *CDocTemplate::DoCreateDocument() {
    auto it = factories().find(m_row.view);
    // An entry that was set for the view only has a null make_document, and the row's factory is
    // used: a device row still gets its CDocDevice.
    if (it != factories().end() && it->second.make_document != nullptr) return it->second.make_document();
    return m_row.make_document != nullptr ? m_row.make_document() : new CPlaceholderDocument;
}

wxView *CDocTemplate::DoCreateView() {
    auto it = factories().find(m_row.view);
    if (it != factories().end() && it->second.make_view != nullptr) return it->second.make_view();
    if (m_row.make_view != nullptr) return m_row.make_view();
    // A device model without its own view yet gets the framework's device
    // window.
    if (std::string(m_row.document) == "CDocDevice") return new CViewDevicePlaceholder(m_row);
    return new CPlaceholderView(&m_row);
}

// Registered templates belong to the manager, which deletes them. The others are handed over in
// unregistered, and the caller has to delete them. The returned list holds both kinds in table
// order and owns none.
std::vector<CDocTemplate *> CreateDocTemplates(wxDocManager *manager,
                                               std::vector<CDocTemplate *> &unregistered) {
    std::vector<CDocTemplate *> all;
    for (const DocTemplateRow &row : k_rows) {
        auto *t = new CDocTemplate(manager, row);
        if (!row.registered) {
            // The wxDocTemplate constructor has already added the template to the manager, so an
            // unregistered one has to be taken out again.
            manager->DisassociateTemplate(t);
            unregistered.push_back(t);
        }
        all.push_back(t);
    }
    return all;
}

wxString CPlaceholderView::Text(const DocTemplateRow &row) {
    return wxString::Format(LoadString(k_string_placeholder),
                            ParseTemplateString(LoadString(row.id)).doc_name, row.document, row.view);
}

bool CPlaceholderView::OnCreate(wxDocument *doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) return false;
    auto *parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxDocMDIParentFrame);
    auto *t = dynamic_cast<CDocTemplate *>(doc->GetDocumentTemplate());
    // A row given to the constructor comes first; otherwise the row of the document's template is
    // used. The cast gives nullptr for a template of another class.
    const DocTemplateRow *row = m_row != nullptr ? m_row : t != nullptr ? &t->row() : nullptr;
    // Checked before any window is made, so a failure leaves no frame behind.
    if (parent == nullptr || row == nullptr) return false;
    auto *frame = new CChildFrame(doc, this, parent, wxString(row->view));
    auto *panel = new wxPanel(frame);
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(panel, wxID_ANY, Text(*row)), 0, wxALL, 20);
    panel->SetSizer(sizer);
    frame->RecalcLayout();
    SetFrame(frame);
    frame->Show();
    return true;
}

bool CPlaceholderView::OnClose(bool delete_window) {
    wxDocument *doc = GetDocument();
    // The count includes this view. While the document has others, only this one closes; the base
    // method would close the whole document.
    if (doc != nullptr && doc->GetViews().GetCount() > 1) return true;
    return wxView::OnClose(delete_window);
}
