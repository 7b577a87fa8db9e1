#include "qvxcwin/devices/loggers/Tq217LogRestore.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "common/time_calendar.h"
#include "qvxcwin/controls/CDatePicker.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

using F = Tq217RestoreForm;

// A whole decimal number, or 0 when the text is none.
long number_of(wxString text) {
    long value = 0;
    return text.Trim(true).Trim(false).ToLong(&value) ? value : 0;
}

// The user counts records from 1; empty or 0 means all.
int32_t record_of(const wxString &text) {
    const long n = number_of(text);
    return n > 0 ? static_cast<int32_t>(n - 1) : -1;
}

}  // namespace

Tq217RestoreForm::Tq217RestoreForm() : m_end(wxDateTime::Now()) {
    SetText(kInterval, "10");
    SetText(kFirst, "");
    SetText(kLast, "");
}

std::optional<FormError> Tq217RestoreForm::Commit() {
    const long interval = number_of(Text(kInterval));
    if (interval < 1 || interval > 255) {
        FormError error = MakeFormError(1200, kInterval, wxICON_WARNING);
        error.args = {"1", "255"};
        return error;
    }
    Tq217RestoreValues v;
    v.interval = static_cast<uint32_t>(interval);
    v.first = record_of(Text(kFirst));
    v.last = record_of(Text(kLast));
    const wxDateTime::Tm t = m_end.GetTm();
    const int64_t end = time_make_local(t.year, static_cast<int>(t.mon) + 1, t.mday, t.hour, t.min, 0);
    v.end_time = end > 0 ? static_cast<uint32_t>(end) : 0;
    m_values = v;
    return std::nullopt;
}

CDialogTQ217LogRestore::CDialogTQ217LogRestore(wxWindow *parent, const wxString &device_name, Tq217RestoreForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, Tr("Awaryjny odczyt danych")), form), m_form(form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *grid = new wxFlexGridSizer(3, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, Tr("Koniec rejestracji:")), 0, wxALIGN_CENTER_VERTICAL);
    m_date = new CDatePicker(this, F::kEndDate, wxDateTime::Now());
    m_date->SetName(Tr("Koniec rejestracji"));
    m_time = new wxTimePickerCtrl(this, F::kEndTime, wxDateTime::Now());
    m_time->SetName(Tr("Koniec rejestracji - godzina"));
    grid->Add(m_date);
    grid->Add(m_time);
    auto edit_row = [&](const char *label, int id, const char *unit) {
        grid->Add(new wxStaticText(this, wxID_ANY, Tr(label)), 0, wxALIGN_CENTER_VERTICAL);
        auto *edit = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(80, -1));
        wxString name = Tr(label);
        name.Replace(":", "");
        edit->SetName(name);
        grid->Add(edit);
        grid->Add(new wxStaticText(this, wxID_ANY, unit), 0, wxALIGN_CENTER_VERTICAL);
        binder().BindText(id, edit);
    };
    edit_row("Interwał rejestracji:", F::kInterval, "min");
    edit_row(N_("Numer rekordu od:"), F::kFirst, "");
    edit_row(N_("Numer rekordu do:"), F::kLast, "");
    column->Add(grid, 0, wxALL, 10);
    column->Add(new wxStaticText(this, wxID_ANY,
                                 Tr("Pusty numer rekordu lub 0 oznacza:\nod: wszystko od pocz\xC4\x85tku\ndo:wszystko do "
                                    "ko\xC5\x84" "ca\nNumer rekordu od mo\xC5\xBC" "e by\xC4\x87 wi\xC4\x99ksz"
                                    "y ni\xC5\xBC numer rekordu do.")),
                0, wxLEFT | wxRIGHT, 10);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    SetInitialField(F::kInterval);
}

std::optional<FormError> CDialogTQ217LogRestore::Commit() {
    const wxDateTime day = m_date->GetValue();
    const wxDateTime time = m_time->GetValue();
    wxDateTime end = day.IsValid() ? day : wxDateTime::Now();
    if (time.IsValid()) end.SetHour(time.GetHour()).SetMinute(time.GetMinute());
    end.SetSecond(0);
    m_form.SetEnd(end);
    return CFormDialog::Commit();
}

bool Tq217RunLogRestoreDialog(const wxString &device_name, Tq217RestoreValues &values) {
    Tq217RestoreForm form;
    CDialogTQ217LogRestore dialog(nullptr, device_name, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    values = form.m_values;
    return true;
}
