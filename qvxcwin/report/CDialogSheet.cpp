/*
 * Runs the PDF report window, where a saved sheet is picked, edited, stored, deleted or turned
 * into a PDF. The model holds the sheet names, the selection and the tree that the embedded editor
 * works on. User actions go to the model first, and ShowSelection then brings the choice box and
 * the delete button back in line with it.
 */
#include "qvxcwin/report/CDialogSheet.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/report/CDialogSiteSheetConfig.h"
#include "qvxcwin/res/Translation.h"

CDialogSheet::CDialogSheet(wxWindow *parent, CLogData &log)
    : wxDialog(parent, wxID_ANY, Tr("Raport PDF"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(log) {
    // The name is both the text first offered and the answer. Cancel and an empty name both return
    // false.
    ask_name = [this](wxString &name) {
        wxTextEntryDialog dialog(this, Tr("Nazwa schematu:"), Tr("Zapisz schemat"), name);
        if (dialog.ShowModal() != wxID_OK) return false;
        name = dialog.GetValue();
        return !name.empty();
    };
    auto *top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticText(this, wxID_ANY, Tr("Schemat:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_sheets = new wxChoice(this, kSheets, wxDefaultPosition, wxSize(260, -1));
    top->Add(m_sheets, 1, wxRIGHT, 5);
    top->Add(new wxButton(this, kSave, Tr("Zapisz schemat")), 0, wxRIGHT, 5);
    top->Add(new wxButton(this, kDelete, Tr("Usuń schemat")));

    // The callback uses the choice box and the delete button, so both are created before the
    // editor.
    m_editor = new CDialogSiteSheetConfig(this, log, m_model.tree(), [this] { OnSheetModified(); });

    auto *bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddStretchSpacer();
    bottom->Add(new wxButton(this, kCreatePdf, Tr("Utwórz plik PDF")), 0, wxRIGHT, 5);
    auto *close = new wxButton(this, wxID_CLOSE, Tr("Zamknij"));
    bottom->Add(close);
    close->SetDefault();
    // Escape acts as the close button, and as the affirmative id that button ends the dialog
    // through wxDialog's own handling, so no handler is bound for it.
    SetEscapeId(wxID_CLOSE);
    SetAffirmativeId(wxID_CLOSE);

    auto *column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND | wxALL, 5);
    column->Add(m_editor, 1, wxEXPAND | wxLEFT | wxRIGHT, 2);
    column->Add(bottom, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);

    m_model.FillNames();
    for (const wxString &name : m_model.names()) m_sheets->Append(name);
    ShowSelection();

    m_sheets->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) {
        // The pages are reloaded only when Select reports success; otherwise ShowSelection puts
        // the box back to the model's selection.
        if (m_model.Select(m_sheets->GetSelection())) m_editor->ReloadPages();
        ShowSelection();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        if (m_model.Save([this] { return m_editor->ValidateAll(); }, ask_name)) {
            m_sheets->Set(m_model.names());
            ShowSelection();
        }
    }, kSave);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        m_model.Delete();
        m_sheets->Set(m_model.names());
        ShowSelection();
    }, kDelete);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        // The clock's milliseconds are passed on as seconds.
        m_model.CreatePdf([this] { return m_editor->ValidateAll(); }, GetClock().WallMs() / 1000);
    }, kCreatePdf);
}

// An edit drops the selection, so the box stops naming a stored sheet. Setting a wxChoice from
// code sends no wxEVT_CHOICE, so this does not trigger a reload.
void CDialogSheet::OnSheetModified() {
    m_model.ClearSelection();
    ShowSelection();
}

void CDialogSheet::ShowSelection() {
    m_sheets->SetSelection(m_model.selection() >= 0 ? m_model.selection() : wxNOT_FOUND);
    FindWindow(kDelete)->Enable(m_model.CanDelete());
}
