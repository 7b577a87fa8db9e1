// The user-facing seams: message boxes, file, folder and colour dialogs go
// through one Prompt object, which tests replace by a scripted one so that
// no test ever waits on a modal window.
#pragma once

#include <cstdint>

#include <wx/string.h>

class wxMessageDialogBase;
class wxPrintout;
class wxWindow;

// A file dialog's request; filter is in the program's "name|pattern|...||"
// form (as in the string table).
struct FileRequest {
    wxString title;
    wxString folder;
    wxString name;
    wxString filter;
    wxString default_extension;  // without the dot
    bool must_exist = true;
};

class Prompt {
public:
    virtual ~Prompt();
    // style as for wxMessageBox: wxOK, wxYES_NO, wxCANCEL, wxICON_...
    // The result is wxID_OK, wxID_YES, wxID_NO or wxID_CANCEL.
    virtual int Message(const wxString &text, long style, wxWindow *parent) = 0;
    // True with the chosen path; false when cancelled.
    virtual bool OpenFile(const FileRequest &request, wxWindow *parent, wxString &path) = 0;
    virtual bool SaveFile(const FileRequest &request, wxWindow *parent, wxString &path) = 0;
    // path: the folder shown first, then the chosen one.
    virtual bool ChooseFolder(const wxString &title, wxWindow *parent, wxString &path) = 0;
    // colour: COLORREF (0x00BBGGRR) shown first, then the chosen one.
    virtual bool ChooseColour(wxWindow *parent, uint32_t &colour) = 0;
    // The print dialog, then the printout on the chosen printer; false when
    // cancelled or when printing failed.
    virtual bool Print(wxWindow *parent, wxPrintout &printout);
};

// The prompt in force: the product's (wx dialogs) unless a test set one.
Prompt &GetPrompt();
// nullptr brings the product's back.
void SetPrompt(Prompt *prompt);

// The caption of the program's message boxes: the program's name.
wxString MessageCaption();
// The buttons of a message box of that style labelled from the toolkit's
// catalogue of the program's language ("Tak", "Nie", "Anuluj" in Polish).
void SetMessageButtonLabels(wxMessageDialogBase &dialog, long style);
// The style a box of that style is built with: the one icon it asks for
// (error before warning, question, information), or no icon bit at all for
// wxICON_NONE; the toolkit's box asserts on wxICON_NONE and on two icons.
long MessageBoxStyle(long style);
// GetPrompt().Message with the program's defaults.
int MessageBox(const wxString &text, long style = wxOK, wxWindow *parent = nullptr);

// The file a save dialog's answer names: a name without an extension gets
// that of the filter chosen (index into the filter's pairs), or the
// default extension when that filter has none ("*.*").
wxString SavePathWithExtension(const wxString &path, const wxString &filter, int filter_index,
                               const wxString &default_extension);

// A file dialog's caption where its request names none: the system's
// "Otwórz" and "Zapisz jako".
wxString FileDialogCaption(const FileRequest &request, bool save);

// A "name|pattern|name|pattern||" filter as a wxFileDialog wildcard: the
// closing "||" dropped, "*.*" meaning every file, and, since GTK compares
// case-sensitively, each "*.ext" pattern also in upper case.
wxString WildcardFromFilter(const wxString &filter);
