/*
 * Asks which parts of the logger memory to write to a file, with one check box per part. Run
 * copies the caller's flags into a local form, the binder links the form to the boxes, and the
 * flags are read back after OK.
 */
#include "qvxcwin/app/CDialogLoggerWriteSetup.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "qvxcwin/res/Translation.h"

CDialogLoggerWriteSetup::CDialogLoggerWriteSetup(wxWindow *parent, FormModel &form)
    : CFormDialog(parent, Tr("Zapis pamięci rejestracji do pliku"), form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *group = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Wybór elementów do zapisu"));
    const std::pair<int, const char *> checks[] = {
        {kAlarms, "Alarmy"}, {kHistogram, "Histogram"}, {kHistory, "Historia pomiarów"}};
    // The field number serves both as the control's id and as the key of its value in the form.
    for (const auto &[field, label] : checks) {
        auto *check = new wxCheckBox(group->GetStaticBox(), field, Tr(label));
        group->Add(check, 0, wxALL, 5);
        binder().BindCheck(field, check);
    }
    column->Add(group, 0, wxEXPAND | wxALL, 10);
    wxSizer *buttons = OkCancelButtons(this);
    column->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
}

bool CDialogLoggerWriteSetup::Run(wxWindow *parent, bool &alarms, bool &histogram, bool &history) {
    FormModel form;
    form.SetValue(kAlarms, alarms);
    form.SetValue(kHistogram, histogram);
    form.SetValue(kHistory, history);
    CDialogLoggerWriteSetup dialog(parent, form);
    // Leaving without OK returns before the flags are assigned, so the caller's choices stay as
    // they were.
    if (dialog.ShowModal() != wxID_OK) return false;
    alarms = form.Value(kAlarms) != 0;
    histogram = form.Value(kHistogram) != 0;
    history = form.Value(kHistory) != 0;
    return true;
}
