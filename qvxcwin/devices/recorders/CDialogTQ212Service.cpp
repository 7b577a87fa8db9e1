/*
 * Describes the TQ-212's two service dialogs as tables of labelled edits and turns them into item
 * lists from which BuildFieldDialog makes the controls. Values travel between window and form
 * through the CFormDialog binder, keyed by the field numbers in the tables. Both dialogs treat the
 * standard values button alike: window to form, form sets its values, form to window.
 */
#include "qvxcwin/devices/recorders/CDialogTQ212Service.h"

#include <vector>

#include <wx/textctrl.h>

#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/res/Translation.h"

namespace {

using C = Tq212ConfigForm;
using S = Tq212ServiceForm;

// read_only holds a style bit and not a flag, so add_grid can or it straight into the edit's
// style; 0 leaves the edit writable.
struct Edit {
    int id;
    const char *label;  // UTF-8
    long read_only = 0;
};

constexpr Edit k_config_edits[] = {
    {C::kServiceCounter, N_("Licznik T_SERV"), wxTE_READONLY},
    {C::kClockCorrection, N_("Korekcja zegara RTC")},
    {C::kSensitivity, N_("Czułość pomiaru bateryjki")},
    {C::kBatteryMin,
     N_("Minimalna wartość napięcia bateryjki poniżej której przerywane są pomiary i zgłaszany jest błąd bateryjki")},
};

// The order here is the order on screen only. The binding goes by the value number, so moving a
// line does not change which value an edit holds.
constexpr Edit k_service_left[] = {
    {S::kValue11, N_("Numer seryjny")},
    {S::kValue8, N_("Nachylenie charakterystyki temperatury")},
    {S::kValue7, N_("Offset charakterystyki temperatury")},
    {S::kValue2, N_("Temperaturowy współczynnik kompensacji < 25°C")},
    {S::kValue1, N_("Temperaturowy współczynnik kompensacji > 25°C")},
    {S::kValue4, N_("Wartość kalibracji temp. punkt 1")},
    {S::kValue10, N_("Kod A/C kalibracji temp. punkt 1")},
    {S::kValue3, N_("Wartość kalibracji temp. punkt 2")},
    {S::kValue9, N_("Kod A/C  kalibracji temp. punkt 2")},
    {S::kValue21, N_("Nachylenie charakterystyki wilgotności")},
    {S::kValue18, N_("Offset charakterystyki wilgotności")},
};

// Eleven rows, as many as on the left, so the columns pair up. The two tables together use kValue1
// to kValue22 once each; a number listed twice would give two edits the same control number.
constexpr Edit k_service_right[] = {
    {S::kValue13, N_("Wartość kalibracji RH punkt 1")},
    {S::kValue17, N_("Częstotliwość kalibracji RH punkt 1")},
    {S::kValue12, N_("Wartość kalibracji RH punkt 2")},
    {S::kValue16, N_("Częstotliwość kalibracji RH punkt 2")},
    {S::kValue6, N_("Wartość temp., kompensacja RH punkt 1")},
    {S::kValue15, N_("Wartość RH, kompensacja RH punkt 1")},
    {S::kValue20, N_("Częstotl. RH, kompensacja RH punkt 1")},
    {S::kValue5, N_("Wartość temp., kompensacja RH punkt 2")},
    {S::kValue14, N_("Wartość RH, kompensacja RH punkt 2")},
    {S::kValue19, N_("Częstotl. RH, kompensacja RH punkt 2")},
    {S::kValue22, N_("Wartość odejmowana od zmierzonej częstotliwości w celu przeniesienia do "
                     "odpowiedniego zakresu RH")},
};

constexpr FieldItem k_end{.kind = FieldItem::kEnd};

// A grid of the edits, each after its label (long ones wrap), centred and
// named by the label. grow: its label column takes the width left.
void add_grid(std::vector<FieldItem> &items, std::span<const Edit> edits, FieldItem grid) {
    // The caller's item brings only the sides, growth and proportion; kind and gaps are set here,
    // so the grids of both dialogs look alike.
    grid.kind = FieldItem::kGrid;
    grid.gap = 10;
    grid.vgap = 6;
    items.push_back(grid);
    for (const Edit &e : edits) {
        items.push_back({.kind = FieldItem::kLabel, .text = e.label, .width = 360});
        items.push_back({.kind = FieldItem::kText, .id = e.id, .name = e.label, .width = 100,
                         .style = wxTE_CENTRE | e.read_only});
    }
    // Closes the grid opened above. The item list is flat, so nesting depends on these ends:
    // service_layout gives row, grid, end, grid, end, end.
    items.push_back(k_end);
}

std::vector<FieldItem> config_layout() {
    std::vector<FieldItem> items;
    for (const auto &[field, label] : {std::pair{C::kHumidity, N_("Pomiar wilgotności")},
                                       std::pair{C::kServiceMode, "Tryb serwisowy"}})
        items.push_back({.kind = FieldItem::kCheck, .id = field, .text = label, .sides = wxLEFT | wxRIGHT | wxTOP});
    add_grid(items, k_config_edits, {.kind = FieldItem::kGrid, .sides = wxALL});
    return items;
}

// Two columns of equal width side by side; the left one's edits stand at
// its right edge.
std::vector<FieldItem> service_layout() {
    std::vector<FieldItem> items{{.kind = FieldItem::kRow, .gap = 20}};
    add_grid(items, k_service_left, {.kind = FieldItem::kGrid, .grow = 0, .proportion = 1});
    add_grid(items, k_service_right, {.kind = FieldItem::kGrid, .proportion = 1});
    items.push_back(k_end);
    return items;
}

constexpr const char *k_standard_values = N_("Ustawienia standardowe");

}  // namespace

CDialogTQ212Config::CDialogTQ212Config(wxWindow *parent, Tq212ConfigForm &form, const wxString &device_name)
    : CFormDialog(parent, DeviceCaption(device_name, Tr("Konfiguracja")), form), m_form(form) {
    const std::vector<FieldItem> items = config_layout();
    BuildFieldDialog(*this, {.items = items, .button = k_tq212_standard_values, .button_text = k_standard_values});
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnStandardValues(); }, k_tq212_standard_values);
}

void CDialogTQ212Config::OnStandardValues() {
    // What the user typed goes into the form first; otherwise ToWindow would put older text back
    // into any field that StandardValues leaves alone.
    binder().FromWindow();
    m_form.StandardValues();
    binder().ToWindow();
}

CDialogTQ212Service::CDialogTQ212Service(wxWindow *parent, Tq212ServiceForm &form, const wxString &device_name)
    : CFormDialog(parent, DeviceCaption(device_name, Tr("Kalibracja")), form), m_form(form) {
    const std::vector<FieldItem> items = service_layout();
    BuildFieldDialog(*this, {.items = items, .button = k_tq212_standard_values, .button_text = k_standard_values});
    // Caught at the dialog by control number: wxWidgets passes a button's command event up to its
    // parent, so no pointer to the button is needed.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnStandardValues(); }, k_tq212_standard_values);
}

void CDialogTQ212Service::OnStandardValues() {
    // The same order as in CDialogTQ212Config: read the window, change the form, write the window.
    binder().FromWindow();
    m_form.StandardValues();
    binder().ToWindow();
}
