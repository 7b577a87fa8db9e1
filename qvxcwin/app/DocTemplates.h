// The program's 26 document templates: the six log-data views and one
// template per device view class, in the order the application creates
// them. A row's factories make its document and view; rows whose classes
// come later make a placeholder view that says which document it is.
#pragma once

#include <vector>

#include <wx/docview.h>

using DocumentFactory = wxDocument *(*)();
using ViewFactory = wxView *(*)();

struct DocTemplateRow {
    unsigned id;            // string, menu and icon resource
    const char *document;   // class names
    const char *view;
    bool registered;        // with the document manager
    DocumentFactory make_document;  // nullptr: placeholder
    ViewFactory make_view;
};

// The table, in creation order.
const std::vector<DocTemplateRow> &DocTemplateRows();

// The fields of a template string: "\ntitle\nname\nnew name\nfilter name
// \n.ext\ntype id\ntype name" (the first field, the window title, empty).
struct TemplateStrings {
    wxString window_title, doc_name, file_new_name, filter_name, filter_ext, type_id, type_name;
};
TemplateStrings ParseTemplateString(const wxString &text);

class CDocTemplate : public wxDocTemplate {
public:
    CDocTemplate(wxDocManager *manager, const DocTemplateRow &row);
    ~CDocTemplate() override;
    const DocTemplateRow &row() const { return m_row; }

protected:
    wxDocument *DoCreateDocument() override;
    wxView *DoCreateView() override;

private:
    CDocTemplate(wxDocManager *manager, const DocTemplateRow &row, const TemplateStrings &strings);

    DocTemplateRow m_row;
};

// Creates the templates in table order; registered ones belong to the
// manager, the others are returned for the caller to delete.
std::vector<CDocTemplate *> CreateDocTemplates(wxDocManager *manager,
                                               std::vector<CDocTemplate *> &unregistered);

// The classes of a view that another part of the program provides: its
// template's documents and views are made by these factories from then on.
void SetViewFactories(const char *view, DocumentFactory make_document, ViewFactory make_view);
// The living template of a view class (registered or not), or nullptr.
CDocTemplate *FindDocTemplate(const char *view);

// The document and view of a template whose classes are not part of the
// program yet.
class CPlaceholderDocument : public wxDocument {
public:
    bool OnNewDocument() override { return true; }
};

class CPlaceholderView : public wxView {
public:
    // The row of the template that makes the window; without one, that of
    // the document's template.
    explicit CPlaceholderView(const DocTemplateRow *row = nullptr) : m_row(row) {}
    bool OnCreate(wxDocument *doc, long flags) override;
    void OnDraw(wxDC *) override {}
    // A window that is not its document's last closes alone.
    bool OnClose(bool delete_window) override;
    // "Okno ... jeszcze niedostępne" with the template's view.
    static wxString Text(const DocTemplateRow &row);

private:
    const DocTemplateRow *m_row;
};
