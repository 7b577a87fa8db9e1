#include "qvxcwin/controls/Prompt.h"

#include "qvxcwin/res/Translation.h"

#include <algorithm>

#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
// After the base class it derives from.
#include <wx/generic/msgdlgg.h>
#include <wx/print.h>
#include <wx/sizer.h>
#include <wx/stockitem.h>
#include <wx/tokenzr.h>

namespace {

// The string table's line ends are CR LF; GTK labels want LF alone. The
// box does not wrap its text, so a line longer than a sentence or two
// (the Kapsel's battery question is one line) is broken between words:
// otherwise the box is wider than the screen.
wxString display_text(const wxString &text) {
    constexpr size_t kLine = 90;
    wxString joined(text);
    joined.Replace("\r\n", "\n");
    wxString out;
    for (const wxString &line : wxStringTokenize(joined, "\n", wxTOKEN_RET_EMPTY_ALL)) {
        wxString rest = line;
        while (rest.length() > kLine) {
            size_t cut = rest.rfind(' ', kLine);
            if (cut == wxString::npos || cut == 0) cut = rest.find(' ', kLine);
            if (cut == wxString::npos) break;
            out << rest.Left(cut) << "\n";
            rest = rest.Mid(cut + 1);
        }
        out << rest << "\n";
    }
    if (!out.empty()) out.RemoveLast();
    return out;
}

// The toolkit's box keeps its text 10 pixels from the right edge, half the
// gap between icon and text, so that a long message runs into the edge:
// the text gets that gap on its right, and the box grows by it.
void widen_message_margins(wxDialog &dialog) {
    constexpr int kMargin = 20;
    wxSizer *top = dialog.GetSizer();
    wxSizerItem *body = top != nullptr && top->GetItemCount() > 0 ? top->GetItem(size_t{0}) : nullptr;
    if (body == nullptr || !body->IsSizer() || body->GetBorder() >= kMargin) return;
    const int grown = 2 * (kMargin - body->GetBorder());
    const wxSize before = dialog.GetSize();
    body->SetBorder(kMargin);
    top->SetSizeHints(&dialog);
    const wxSize fitted = dialog.GetSize();
    dialog.SetSize(wxSize(std::max(fitted.x, before.x + grown), fitted.y));
    dialog.Layout();
    dialog.Centre(wxBOTH | wxCENTER_FRAME);
}

long file_style(const FileRequest &r, bool save) {
    if (save) return wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    return wxFD_OPEN | (r.must_exist ? wxFD_FILE_MUST_EXIST : 0);
}

class WxPrompt : public Prompt {
public:
    int Message(const wxString &text, long style, wxWindow *parent) override {
        // The toolkit's own dialog rather than GTK's: GTK names its dialog
        // "Warning", "Error" ... and labels its buttons in the language of
        // the process locale, whatever language the program speaks.
        wxGenericMessageDialog dialog(parent, display_text(text), MessageCaption(), MessageBoxStyle(style));
        SetMessageButtonLabels(dialog, style);
        // The box makes its contents when it is shown.
        dialog.Bind(wxEVT_INIT_DIALOG, [&dialog](wxInitDialogEvent &event) {
            widen_message_margins(dialog);
            event.Skip();
        });
        return dialog.ShowModal();
    }
    bool OpenFile(const FileRequest &r, wxWindow *parent, wxString &path) override {
        return RunFile(r, parent, path, false);
    }
    bool SaveFile(const FileRequest &r, wxWindow *parent, wxString &path) override {
        return RunFile(r, parent, path, true);
    }
    bool ChooseFolder(const wxString &title, wxWindow *parent, wxString &path) override {
        wxDirDialog dialog(parent, title, path, wxDD_DEFAULT_STYLE);
        if (dialog.ShowModal() != wxID_OK) return false;
        path = dialog.GetPath();
        return true;
    }
    bool ChooseColour(wxWindow *parent, uint32_t &colour) override {
        wxColourData data;
        data.SetColour(wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
        wxColourDialog dialog(parent, &data);
        if (dialog.ShowModal() != wxID_OK) return false;
        wxColour c = dialog.GetColourData().GetColour();
        colour = static_cast<uint32_t>(c.Red()) | static_cast<uint32_t>(c.Green()) << 8 |
                 static_cast<uint32_t>(c.Blue()) << 16;
        return true;
    }

private:
    bool RunFile(const FileRequest &r, wxWindow *parent, wxString &path, bool save) {
        FileRequest asked = r;
        if (save && !asked.default_extension.empty() && !asked.name.empty() && !asked.name.Contains("."))
            asked.name << "." << asked.default_extension;
        int filter = 0;
        for (;;) {
            wxFileDialog dialog(parent, FileDialogCaption(asked, save), asked.folder, asked.name,
                                WildcardFromFilter(asked.filter), file_style(asked, save));
            dialog.SetFilterIndex(filter);
            if (dialog.ShowModal() != wxID_OK) return false;
            path = dialog.GetPath();
            if (!save) return true;
            const wxString full =
                SavePathWithExtension(path, asked.filter, dialog.GetFilterIndex(), asked.default_extension);
            // The dialog asked about overwriting the name it was given; an
            // extension added since names another file, which it asks
            // about once it is shown that name.
            if (full == path || !wxFileName::Exists(full)) {
                path = full;
                return true;
            }
            const wxFileName file(full);
            asked.folder = file.GetPath();
            asked.name = file.GetFullName();
            filter = dialog.GetFilterIndex();
        }
    }
};

WxPrompt g_product;
Prompt *g_prompt = &g_product;

}  // namespace

Prompt::~Prompt() = default;

bool Prompt::Print(wxWindow *parent, wxPrintout &printout) {
    // The toolkit draws only through a printout: its printer's device
    // context lives while the print job runs.
    wxPrintDialogData data;
    wxPrinter printer(&data);
    return printer.Print(parent, &printout, true);
}

Prompt &GetPrompt() { return *g_prompt; }

void SetPrompt(Prompt *prompt) { g_prompt = prompt != nullptr ? prompt : &g_product; }

wxString MessageCaption() { return "RORIZI"; }

void SetMessageButtonLabels(wxMessageDialogBase &dialog, long style) {
    const auto label = [](int id) { return wxMessageDialogBase::ButtonLabel(wxGetStockLabel(id)); };
    if (style & wxYES_NO) {
        if (style & wxCANCEL)
            dialog.SetYesNoCancelLabels(label(wxID_YES), label(wxID_NO), label(wxID_CANCEL));
        else
            dialog.SetYesNoLabels(label(wxID_YES), label(wxID_NO));
    } else if (style & wxCANCEL) {
        dialog.SetOKCancelLabels(label(wxID_OK), label(wxID_CANCEL));
    } else {
        dialog.SetOKLabel(label(wxID_OK));
    }
}

long MessageBoxStyle(long style) {
    long icon = 0;
    if (!(style & wxICON_NONE)) {
        for (long one : {wxICON_ERROR, wxICON_WARNING, wxICON_QUESTION, wxICON_INFORMATION})
            if (style & one) {
                icon = one;
                break;
            }
    }
    return (style & ~wxICON_MASK) | icon;
}

int MessageBox(const wxString &text, long style, wxWindow *parent) {
    return GetPrompt().Message(text, style, parent);
}

wxString FileDialogCaption(const FileRequest &request, bool save) {
    if (!request.title.empty()) return request.title;
    return save ? Tr("Zapisz jako") : Tr("Otwórz");
}

wxString SavePathWithExtension(const wxString &path, const wxString &filter, int filter_index,
                               const wxString &default_extension) {
    const wxFileName file(path);
    if (file.GetFullName().empty() || file.HasExt()) return path;
    wxString text = filter;
    while (text.EndsWith("|")) text.RemoveLast();
    const wxArrayString parts = wxStringTokenize(text, "|", wxTOKEN_RET_EMPTY_ALL);
    wxString extension = default_extension;
    const size_t at = 2 * static_cast<size_t>(std::max(filter_index, 0)) + 1;
    if (at < parts.size()) {
        const wxString pattern = parts[at].BeforeFirst(';');
        if (pattern.StartsWith("*.") && pattern != "*.*" && !pattern.Mid(2).Contains("*")) extension = pattern.Mid(2);
        else if (filter_index > 0) extension.clear();
    }
    return extension.empty() ? path : path + "." + extension;
}

wxString WildcardFromFilter(const wxString &filter) {
    wxString text = filter;
    while (text.EndsWith("|")) text.RemoveLast();
    wxArrayString parts = wxStringTokenize(text, "|", wxTOKEN_RET_EMPTY_ALL);
    wxString out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        wxArrayString patterns = wxStringTokenize(parts[i + 1], ";", wxTOKEN_STRTOK);
        wxString joined;
        auto add = [&joined](const wxString &p) {
            if (!joined.empty()) joined << ";";
            joined << p;
        };
        for (const wxString &p : patterns) add(p == "*.*" ? wxString("*") : p);
        for (const wxString &p : patterns)
            if (p != "*.*" && p.Upper() != p) add(p.Upper());
        if (!out.empty()) out << "|";
        out << parts[i] << "|" << joined;
    }
    return out;
}
