#include "qvxcwin/devices/framework/CDialogLoggerWriteSetup.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "qvxcwin/res/Translation.h"

CDialogLoggerWriteSetup::CDialogLoggerWriteSetup(wxWindow *parent, FormModel &form)
    : CFormDialog(parent, LoadString(k_string_write_memory), form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *group = new wxStaticBoxSizer(wxVERTICAL, this, LoadString(k_string_write_choice));
    const std::pair<int, unsigned> checks[] = {
        {kAlarms, k_string_alarms}, {kHistogram, k_string_histogram}, {kHistory, k_string_history}};
    for (const auto &[field, label] : checks) {
        auto *check = new wxCheckBox(group->GetStaticBox(), field, LoadString(label));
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
    if (dialog.ShowModal() != wxID_OK) return false;
    alarms = form.Value(kAlarms) != 0;
    histogram = form.Value(kHistogram) != 0;
    history = form.Value(kHistory) != 0;
    return true;
}
