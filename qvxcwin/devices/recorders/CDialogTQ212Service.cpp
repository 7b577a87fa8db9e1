#include "qvxcwin/devices/recorders/CDialogTQ212Service.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/res/Translation.h"

namespace {

struct Edit {
    int field;
    const char *label;  // UTF-8
    bool read_only = false;
};

// Labels beside their edits, two columns; long labels wrap.
wxSizer *edit_grid(wxWindow *dialog, FormBinder &binder, std::initializer_list<Edit> edits) {
    auto *grid = new wxFlexGridSizer(2, wxSize(10, 6));
    grid->AddGrowableCol(0);
    for (const Edit &e : edits) {
        auto *label = new wxStaticText(dialog, wxID_ANY, Tr(e.label));
        label->Wrap(360);
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        auto *edit = new wxTextCtrl(dialog, e.field, wxString(), wxDefaultPosition, wxSize(100, -1),
                                    wxTE_CENTRE | (e.read_only ? wxTE_READONLY : 0));
        // The accessibility bus names the edit by its label.
        edit->SetName(Tr(e.label));
        grid->Add(edit, 0);
        binder.BindText(e.field, edit);
    }
    return grid;
}

// "Ustawienia standardowe", OK and "Anuluj".
wxSizer *buttons(wxWindow *dialog, std::function<void()> standard) {
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    auto *button = new wxButton(dialog, k_tq212_standard_values, Tr("Ustawienia standardowe"));
    button->Bind(wxEVT_BUTTON, [standard](wxCommandEvent &) { standard(); });
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer();
    row->Add(OkCancelButtons(dialog), 0);
    return row;
}

}  // namespace

CDialogTQ212Config::CDialogTQ212Config(wxWindow *parent, Tq212ConfigForm &form, const wxString &device_name)
    : CFormDialog(parent, DeviceCaption(device_name, Tr("Konfiguracja")), form), m_form(form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    for (const auto &[field, label] : {std::pair{Tq212ConfigForm::kHumidity, N_("Pomiar wilgotności")},
                                       std::pair{Tq212ConfigForm::kServiceMode, "Tryb serwisowy"}}) {
        auto *check = new wxCheckBox(this, field, Tr(label));
        column->Add(check, 0, wxLEFT | wxRIGHT | wxTOP, 10);
        binder().BindCheck(field, check);
    }
    column->Add(edit_grid(this, binder(),
                          {{Tq212ConfigForm::kServiceCounter, N_("Licznik T_SERV"), true},
                           {Tq212ConfigForm::kClockCorrection, N_("Korekcja zegara RTC")},
                           {Tq212ConfigForm::kSensitivity, N_("Czułość pomiaru bateryjki")},
                           {Tq212ConfigForm::kBatteryMin,
                            N_("Minimalna wartość napięcia bateryjki poniżej której przerywane są pomiary i zgłaszany "
                               "jest błąd bateryjki")}}),
                0, wxEXPAND | wxALL, 10);
    column->Add(buttons(this, [this] { OnStandardValues(); }), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
}

void CDialogTQ212Config::OnStandardValues() {
    binder().FromWindow();
    m_form.StandardValues();
    binder().ToWindow();
}

CDialogTQ212Service::CDialogTQ212Service(wxWindow *parent, Tq212ServiceForm &form, const wxString &device_name)
    : CFormDialog(parent, DeviceCaption(device_name, Tr("Kalibracja")), form), m_form(form) {
    const int *c = Tq212ServiceForm::k_controls;
    auto *columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(edit_grid(this, binder(),
                           {{c[10], N_("Numer seryjny")},
                            {c[7], N_("Nachylenie charakterystyki temperatury")},
                            {c[6], N_("Offset charakterystyki temperatury")},
                            {c[1], N_("Temperaturowy współczynnik kompensacji < 25°C")},
                            {c[0], N_("Temperaturowy współczynnik kompensacji > 25°C")},
                            {c[3], N_("Wartość kalibracji temp. punkt 1")},
                            {c[9], N_("Kod A/C kalibracji temp. punkt 1")},
                            {c[2], N_("Wartość kalibracji temp. punkt 2")},
                            {c[8], N_("Kod A/C  kalibracji temp. punkt 2")},
                            {c[20], N_("Nachylenie charakterystyki wilgotności")},
                            {c[17], N_("Offset charakterystyki wilgotności")}}),
                 1, wxEXPAND | wxALL, 10);
    columns->Add(edit_grid(this, binder(),
                           {{c[12], N_("Wartość kalibracji RH punkt 1")},
                            {c[16], N_("Częstotliwość kalibracji RH punkt 1")},
                            {c[11], N_("Wartość kalibracji RH punkt 2")},
                            {c[15], N_("Częstotliwość kalibracji RH punkt 2")},
                            {c[5], N_("Wartość temp., kompensacja RH punkt 1")},
                            {c[14], N_("Wartość RH, kompensacja RH punkt 1")},
                            {c[19], N_("Częstotl. RH, kompensacja RH punkt 1")},
                            {c[4], N_("Wartość temp., kompensacja RH punkt 2")},
                            {c[13], N_("Wartość RH, kompensacja RH punkt 2")},
                            {c[18], N_("Częstotl. RH, kompensacja RH punkt 2")},
                            {c[21], N_("Wartość odejmowana od zmierzonej częstotliwości w celu przeniesienia do "
                                       "odpowiedniego zakresu RH")}}),
                 1, wxEXPAND | wxALL, 10);
    auto *column = new wxBoxSizer(wxVERTICAL);
    column->Add(columns, 1, wxEXPAND);
    column->Add(buttons(this, [this] { OnStandardValues(); }), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
}

void CDialogTQ212Service::OnStandardValues() {
    binder().FromWindow();
    m_form.StandardValues();
    binder().ToWindow();
}
