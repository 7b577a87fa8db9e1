// The window side of a form: binds controls to the fields of a FormModel,
// moves values both ways, and on a failed step shows its message and puts
// the focus on its field's control.
#pragma once

#include <map>
#include <vector>

#include <wx/dialog.h>

#include "qvxcwin/controls/FormModel.h"

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;
class CColorSelectButton;

class FormBinder {
public:
    explicit FormBinder(FormModel &model) : m_model(model) {}

    void BindText(int field, wxTextCtrl *control);
    void BindCheck(int field, wxCheckBox *control);
    // The selected radio's index is the field's value. A group that may
    // show no choice (-1) needs a hidden radio of its own, since a shown
    // group always has one selected.
    void BindRadios(int field, std::vector<wxRadioButton *> radios, wxRadioButton *none = nullptr);
    void BindColour(int field, CColorSelectButton *control);
    // The selected item's index is the field's value (-1 for none).
    void BindChoice(int field, wxChoice *control);

    void ToWindow();
    void FromWindow();
    // FromWindow, then the page's steps; false (after the message) when a
    // step failed.
    bool Exchange(int page, wxWindow *parent);
    // Shows a step's failure and focuses its field.
    void Report(const FormError &error, wxWindow *parent);
    wxWindow *ControlOf(int field) const;

    FormModel &model() { return m_model; }

private:
    FormModel &m_model;
    std::map<int, wxTextCtrl *> m_texts;
    std::map<int, wxCheckBox *> m_checks;
    std::map<int, std::vector<wxRadioButton *>> m_radios;
    std::map<int, wxRadioButton *> m_none;
    std::map<int, CColorSelectButton *> m_colours;
    std::map<int, wxChoice *> m_choices;
};

// The OK and "Anuluj" buttons of a dialog, in the toolkit's order.
wxSizer *OkCancelButtons(wxWindow *dialog);

// The base of the program's single-page dialogs: OK runs the form's steps
// and closes only when they pass (also when shown without a modal loop).
class CFormDialog : public wxDialog {
public:
    CFormDialog(wxWindow *parent, const wxString &caption, FormModel &model);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    FormBinder &binder() { return m_binder; }

    // What the OK button does.
    void OnOK(wxCommandEvent &event);

protected:
    // Ends a modal or modeless dialog alike.
    void Finish(int code);

private:
    FormBinder m_binder;
};
