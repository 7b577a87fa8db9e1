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

// The OK and "Anuluj" buttons of a dialog, in the toolkit's order; OK is
// the default button (Return) and "Anuluj" answers Escape.
wxSizer *OkCancelButtons(wxWindow *dialog);

// Ends a modal dialog's loop, or hides a modeless one, with the code.
void FinishDialog(wxDialog &dialog, int code);

// The base of the program's form dialogs. OK runs the form's steps, then
// its commit, and closes only when both pass; Return presses OK and Escape
// "Anuluj"; a modal and a modeless dialog end alike. A failure shows its
// message (none for a refusal without one) and focuses its field.
class CFormDialog : public wxDialog {
public:
    CFormDialog(wxWindow *parent, const wxString &caption, FormModel &model);

    // "%s - %s": a device's name before the dialog's own caption.
    static wxString DeviceCaption(const wxString &device, const wxString &caption);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    FormBinder &binder() { return m_binder; }
    FormModel &model() { return m_binder.model(); }

    // What the OK button does.
    void OnOK(wxCommandEvent &event);
    // The control of this field takes the focus when the dialog shows.
    void SetInitialField(int field) { m_initialField = field; }

protected:
    // After the steps passed: the form's commit unless a dialog has more to
    // move (controls outside the binder) first.
    virtual std::optional<FormError> Commit();
    // Shows a failed step or commit: its message and its field's focus.
    void ReportError(const FormError &error);
    // Ends a modal or modeless dialog alike.
    void Finish(int code);

private:
    FormBinder m_binder;
    int m_initialField = 0;
};
