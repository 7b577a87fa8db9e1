#include "qvxcwin/devices/loggers/Tq217MeasureRate.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

using F = Tq217MeasureRateForm;
constexpr RecordField k_fields[] = {
    {.field = F::kPeriod, .offset = 0, .width = RecordWidth::kU32, .min = F::k_min_s, .max = F::k_max_s,
     .message = 1196, .icon = wxICON_ERROR},
};

std::vector<uint8_t> bytes_of(uint32_t period) {
    std::vector<uint8_t> record(4);
    RecordSet(record, 0, RecordWidth::kU32, period);
    return record;
}

}  // namespace

Tq217MeasureRateForm::Tq217MeasureRateForm(uint32_t period_s) : RecordForm(bytes_of(period_s), k_fields) { ToFields(); }

uint32_t Tq217MeasureRateForm::Period() const {
    return static_cast<uint32_t>(RecordGet(Record(), 0, RecordWidth::kU32));
}

CDialogTQ217MeasureRate::CDialogTQ217MeasureRate(wxWindow *parent, unsigned serial, Tq217MeasureRateForm &form)
    : CFormDialog(parent, wxString::Format(LoadString(5209), static_cast<int>(serial)), form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, Tr("Odstęp czasu pomiędzy pomiarami:")), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto *edit = new wxTextCtrl(this, F::kPeriod, wxString(), wxDefaultPosition, wxSize(80, -1));
    edit->SetName(Tr("Odstęp czasu pomiędzy pomiarami"));
    row->Add(edit, 0, wxRIGHT, 8);
    row->Add(new wxStaticText(this, wxID_ANY, Tr("sekund")), 0, wxALIGN_CENTER_VERTICAL);
    binder().BindText(F::kPeriod, edit);
    column->Add(row, 0, wxALL, 10);
    auto *note = new wxStaticText(
        this, wxID_ANY,
        Tr("UWAGA: powyższy parametr określa odstęp czasu pomiędzy pomiarami, których rezultatem jest "
                           "aktualizacja wyników pomiarów na wyświetlaczu rejestratora. Czas ten nie ma związku z "
                           "okresem rejestracji danych ustawionym w czasie trwania misji."));
    note->Wrap(380);
    column->Add(note, 0, wxLEFT | wxRIGHT, 10);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    SetInitialField(F::kPeriod);
}

bool Tq217RunMeasureRateDialog(unsigned serial, uint32_t &period_s) {
    Tq217MeasureRateForm form(period_s);
    CDialogTQ217MeasureRate dialog(nullptr, serial, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    period_s = form.Period();
    return true;
}
