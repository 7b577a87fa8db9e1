#include "qvxcwin/app/CDialogAutoConfig.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/res/Translation.h"

CDialogAutoConfig::CDialogAutoConfig(wxWindow *parent, AutoConfigForm &form)
    : CFormDialog(parent, LoadString(k_string_auto_config), form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, LoadString(k_string_connected_count)), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    auto *count = new wxTextCtrl(this, AutoConfigForm::kCount, wxString(), wxDefaultPosition, wxSize(60, -1));
    row->Add(count, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(row, 0, wxALL, 10);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    binder().BindText(AutoConfigForm::kCount, count);
}

bool CDialogAutoConfig::Run(wxWindow *parent, uint8_t &count) {
    AutoConfigForm form;
    CDialogAutoConfig dialog(parent, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    count = form.Count();
    return true;
}
