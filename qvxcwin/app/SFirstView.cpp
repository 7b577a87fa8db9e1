/*
 * Shows a modal choice between two languages and returns its number. Run fills a LanguageForm,
 * opens the dialog over it and reads the form back only after OK.
 */
#include "qvxcwin/app/SFirstView.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include "qvxcwin/controls/CPictureCtrl.h"
#include "qvxcwin/res/Pictures.h"

SFirstView::SFirstView(wxWindow *parent, LanguageForm &form) : CFormDialog(parent, "RORIZI", form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    // The picture over the upper part, edge to edge.
    column->Add(new CPictureCtrl(this, kPictureLanguage), 0, wxALIGN_CENTER);
    // The group style starts a new radio group, so that choosing one language clears the other.
    auto *polish = new wxRadioButton(this, 1128, "Polski", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto *english = new wxRadioButton(this, 1127, "English");
    column->Add(polish, 0, wxLEFT | wxRIGHT | wxTOP, 20);
    column->Add(english, 0, wxLEFT | wxRIGHT | wxTOP, 20);
    column->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALIGN_CENTER | wxALL, 20);
    SetSizerAndFit(column);
    // The order matters: the first button stands for value 0 and the second for 1, as LanguageForm
    // expects.
    binder().BindRadios(LanguageForm::k_field, {polish, english});
    // There is no Cancel: Escape closes without a choice.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Finish(wxID_CANCEL);
        else
            event.Skip();
    });
    // The event is not skipped, so Finish alone ends the dialog.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &) { Finish(wxID_CANCEL); });
    CentreOnScreen();
}

long SFirstView::Run(wxWindow *parent, long language) {
    LanguageForm form;
    form.Load(language);
    SFirstView dialog(parent, form);
    if (dialog.ShowModal() != wxID_OK) return language;
    return form.Language();
}
