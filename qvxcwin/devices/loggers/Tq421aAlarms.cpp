/*
 * Edits the alarm thresholds of a logger with two channels of eight rows, where the device type on
 * a channel decides which rows exist, how they are scaled and what range they allow.
 * Tq421aAlarmRowsOf holds those rules, and the form's constructor, Commit and the dialog all ask
 * it, so they agree on each row. The form keeps texts and choices by control id and the dialog
 * binds its controls to the same ids. Commit parses and checks everything before it replaces the
 * stored setup, which Tq421aRunAlarmsDialog then hands back.
 */
#include "qvxcwin/devices/loggers/Tq421aAlarms.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

using R = Tq421aAlarmRow;
constexpr int32_t k_s16_min = std::numeric_limits<int16_t>::min();
constexpr int32_t k_s16_max = std::numeric_limits<int16_t>::max();
// A temperature row's thresholds in tenths of a degree: -200.0 to 550.0.
constexpr int32_t k_temperature_min = -2000;
constexpr int32_t k_temperature_max = 5500;
// A humidity row's in tenths of a percent.
constexpr int32_t k_humidity_max = 1000;

// Has to match text_of, so that an untouched text parses back to the stored number: 215 in tenths
// is shown as 21.5 and read again as 215.
int decimals(R::Form form) { return form == R::kInteger ? 0 : form == R::kTenths ? 1 : 2; }

wxString text_of(int32_t value, R::Form form) {
    switch (form) {
    case R::kInteger:
        return wxString::Format("%d", value);
    case R::kTenths:
        return FormatFixedPoint(value, 1, nullptr, 0);
    case R::kHundredths:
        return FormatFixedPoint(value, 2, nullptr, 0);
    }
    return wxString();
}

// Returns a reference into the record passed, so the same helper reads and writes. Channel 0 is A
// and any other number is B; the row is not checked and must be 0 to 7.
int16_t &low_of(tq421a_alarms_t &s, int channel, int row) {
    return (channel == 0 ? s.alarm_low_a : s.alarm_low_b)[row];
}
int16_t &high_of(tq421a_alarms_t &s, int channel, int row) {
    return (channel == 0 ? s.alarm_high_a : s.alarm_high_b)[row];
}
uint8_t &flag_of(tq421a_alarms_t &s, int channel, int row) {
    return (channel == 0 ? s.alarm_flag_a : s.alarm_flag_b)[row];
}

// The rows from which a switch type's low thresholds come from the radios.
int first_switch_row(int type) { return type == 8 ? 2 : type == 9 ? 4 : 8; }

}  // namespace

Tq421aAlarmRows Tq421aAlarmRowsOf(int type) {
    // Rows that no branch below fills stay unused, and an unknown type leaves all eight so.
    Tq421aAlarmRows r{};
    auto temperatures = [&](int count) {
        for (int i = 0; i < count; i++)
            r[static_cast<size_t>(i)] = {
                true, false, kTq421aTemperatureNumbered, i + 1, R::kTenths, k_temperature_min, k_temperature_max};
    };
    // The range has to take in the 10 and -10 that Commit stores for a contact, or its own check
    // would refuse them.
    auto switches = [&](int first, int count) {
        for (int i = 0; i < count; i++)
            r[static_cast<size_t>(first + i)] = {true, true, kTq421aSwitchNumbered, i + 1, R::kTenths, -100, 100};
    };
    auto row = [&](size_t i, unsigned caption, R::Form form, int32_t min, int32_t max) {
        // A range beyond the record's 16 bits ends where they do.
        r[i] = {true, false, caption, 0, form, std::max(min, k_s16_min), std::min(max, k_s16_max)};
    };
    // Both type ranges give one to eight temperature rows: type 3 gives 4, and type 35 gives 35 %
    // 32 + 1, also 4.
    if ((type >= 0 && type <= 7) || (type >= 32 && type <= 39)) {
        temperatures(type % 32 + 1);
    } else if (type == 8) {
        temperatures(2);
        switches(2, 2);
    } else if (type == 9) {
        temperatures(4);
        switches(4, 4);
    } else if (type == 16) {
        row(0, kTq421aHumidityText, R::kTenths, 0, k_humidity_max);
        row(1, kTq421aTemperatureText, R::kTenths, k_temperature_min, k_temperature_max);
    } else if (type == 144) {
        row(0, kTq421aHumidityText, R::kTenths, 0, k_humidity_max);
        // In hundredths the 16-bit record reaches no higher than 327.67, so this row can't have
        // the 550.0 of the rows in tenths.
        row(1, kTq421aTemperatureText, R::kHundredths, -20000, 32767);
    } else if (type == 17) {
        row(0, kTq421aTemperatureText, R::kTenths, k_temperature_min, k_temperature_max);
    } else if (type == 18) {
        row(0, kTq421aDirectionText, R::kInteger, 0, 360);
        row(1, kTq421aSpeedText, R::kTenths, 0, 1000);
    } else if (type == 19) {
        row(0, kTq421aParRadiationText, R::kInteger, 0, 10000);
    } else if (type == 20) {
        // row() cuts the upper end to 32767, so the highest threshold accepted is 3276.7.
        row(0, kTq421aRadiationWm2Text, R::kTenths, 0, 65535);
    } else if (type == 21) {
        row(0, kTq421aRadiationKlxText, R::kTenths, 0, 65535);
    } else if (type == 40) {
        row(0, kTq421aHumidityText, R::kTenths, 0, k_humidity_max);
        row(1, kTq421aTemperatureText2, R::kTenths, k_temperature_min, k_temperature_max);
        row(2, kTq421aPressureText, R::kTenths, 0, 20000);
    } else if (type == 44 || type == 45) {
        // Cut at both ends by row(), to -32768 and 32767.
        row(0, kTq421aPressureText, R::kTenths, -99999, 99999);
    } else if (type == 46 || type == 47) {
        row(0, kTq421aPressureText, R::kInteger, -9999, 9999);
    }
    return r;
}

Tq421aAlarmsForm::RowIds Tq421aAlarmsForm::Ids(int channel, int row) {
    // A zero means that the row has no such control: the first two rows have no check box and no
    // radios. The last column leaves a gap after each id because the closed radio takes the next
    // one: 2038 is open, 2039 closed, and the next row starts at 2040.
    static constexpr RowIds k_a[8] = {{2054, 2008, 2009, 0, 0},       {2055, 1992, 1993, 0, 0},
                                      {2064, 1996, 1997, 2026, 2038}, {2065, 1998, 1999, 2027, 2040},
                                      {2066, 2000, 2001, 2028, 2042}, {2067, 2002, 2003, 2029, 2044},
                                      {2068, 2004, 2005, 2030, 2046}, {2069, 2006, 2007, 2031, 2048}};
    static constexpr RowIds k_b[8] = {{2070, 2022, 2023, 0, 0},       {2071, 1994, 1995, 0, 0},
                                      {2072, 2010, 2011, 2032, 2050}, {2073, 2012, 2013, 2033, 2052},
                                      {2074, 2014, 2015, 2034, 2056}, {2075, 2016, 2017, 2035, 2058},
                                      {2076, 2018, 2019, 2036, 2060}, {2077, 2020, 2021, 2037, 2062}};
    return (channel == 0 ? k_a : k_b)[row & 7];
}

Tq421aAlarmsForm::Tq421aAlarmsForm(const tq421a_alarms_t &setup) : m_setup(setup) {
    for (int c = 0; c < 2; c++) {
        const Tq421aAlarmRows rows = Tq421aAlarmRowsOf(Type(c));
        for (int i = 0; i < 8; i++) {
            const R &row = rows[static_cast<size_t>(i)];
            const RowIds ids = Ids(c, i);
            // A switch row's edits get no text; its low threshold is shown by the radios instead.
            if (EditsEnabled(c, i)) {
                SetText(ids.low, text_of(low_of(m_setup, c, i), row.form));
                SetText(ids.high, text_of(high_of(m_setup, c, i), row.form));
            }
            if (ids.check == 0) continue;
            // A flag stored on a row without a switch input shows as off, so Commit stores it as
            // 0.
            SetValue(ids.check, row.is_switch && flag_of(m_setup, c, i) != 0);
            // No contact chosen for a row without an input.
            SetValue(ids.open, row.is_switch ? (low_of(m_setup, c, i) > 0 ? 0 : 1) : -1);
        }
    }
}

bool Tq421aAlarmsForm::EditsEnabled(int channel, int row) const {
    const R r = Tq421aAlarmRowsOf(Type(channel))[static_cast<size_t>(row & 7)];
    return r.used && !r.is_switch;
}

bool Tq421aAlarmsForm::SwitchEnabled(int channel, int row) const {
    return Tq421aAlarmRowsOf(Type(channel))[static_cast<size_t>(row & 7)].is_switch;
}

// Needs both a switch input and a ticked box. UpdateSwitchRadios applies the same condition to the
// live controls.
bool Tq421aAlarmsForm::RadiosEnabled(int channel, int row) const {
    return SwitchEnabled(channel, row) && Value(Ids(channel, row).check) != 0;
}

wxString Tq421aAlarmRowCaption(const Tq421aAlarmRow &row) {
    if (!row.used) return wxString();
    // A counter of zero marks a caption without a number, which is loaded as it stands and not
    // used as a format.
    return row.counter != 0 ? wxString::Format(LoadString(row.caption), row.counter) : LoadString(row.caption);
}

std::optional<FormError> Tq421aAlarmsForm::Commit() {
    // All work is done on a copy, so a refusal leaves the form's setup as it was.
    tq421a_alarms_t s = m_setup;
    // Rows without edits keep these zeros, which pass the range check and are stored. That covers
    // both thresholds of an unused row and the high one of a switch row, unless the radios set the
    // low one.
    int32_t low[2][8] = {}, high[2][8] = {};
    for (int c = 0; c < 2; c++) {
        const Tq421aAlarmRows rows = Tq421aAlarmRowsOf(Type(c));
        // For a type without switches this is 8, which no row index reaches.
        const int switches_from = first_switch_row(Type(c));
        for (int i = 0; i < 8; i++) {
            const R &row = rows[static_cast<size_t>(i)];
            const RowIds ids = Ids(c, i);
            if (EditsEnabled(c, i)) {
                // Surplus decimals are dropped, not rounded: 21.57 in a row of tenths becomes 215.
                const ScaledFormat format{.decimals = decimals(row.form), .extra = ExtraDecimals::kTruncate};
                for (const auto &[field, out] : {std::pair{ids.low, &low[c][i]}, std::pair{ids.high, &high[c][i]}}) {
                    const std::optional<int64_t> v = ParseScaled(Text(field), format);
                    // The limits are compared in 64 bits, before the value is narrowed.
                    if (!v || *v < k_s16_min || *v > k_s16_max) {
                        // No number, or none the record holds: out of any range.
                        *out = std::numeric_limits<int32_t>::max();
                    } else {
                        *out = static_cast<int32_t>(*v);
                    }
                }
            }
            flag_of(s, c, i) = ids.check != 0 && Value(ids.check) != 0 ? 1 : 0;
            // The test is on the row's position and not on is_switch. For type 8 it covers rows 2
            // to 7, so the unused rows 4 to 7, whose choice starts at -1, get -10 as well.
            if (i >= switches_from) low[c][i] = Value(ids.open) == 0 ? 10 : -10;
        }
    }
    // Row by row: A low, A high, B low, B high, each in its row's range.
    for (int i = 0; i < 8; i++) {
        // Checking starts only after both channels are parsed, which is what makes this order
        // possible: a bad low value in row 0 of channel B is reported before one in row 1 of
        // channel A.
        for (int c = 0; c < 2; c++) {
            const R row = Tq421aAlarmRowsOf(Type(c))[static_cast<size_t>(i)];
            // An unused row has no range of its own; this one lets through the 0 or -10 that such
            // a row can hold.
            const int32_t min = row.used ? row.min : -1000, max = row.used ? row.max : 1000;
            const RowIds ids = Ids(c, i);
            for (const auto &[field, value] : {std::pair{ids.low, low[c][i]}, std::pair{ids.high, high[c][i]}}) {
                if (value < min || value > max) {
                    // Named as the dialog shows it: the channel's page, the row, the column.
                    FormError refused{kTq421aAlarmOutOfRange, {}, field, wxICON_NONE};
                    refused.field_name = Tr(c == 0 ? "Kanał A" : "Kanał B") + ", " + Tq421aAlarmRowCaption(row) +
                                         Tr(field == ids.low ? N_(" - alarm dolny") : N_(" - alarm górny"));
                    return refused;
                }
            }
        }
    }
    for (int c = 0; c < 2; c++)
        for (int i = 0; i < 8; i++) {
            // The casts lose nothing, because each range checked above lies within 16 bits.
            low_of(s, c, i) = static_cast<int16_t>(low[c][i]);
            high_of(s, c, i) = static_cast<int16_t>(high[c][i]);
        }
    m_setup = s;
    return std::nullopt;
}

CDialogTQ421AAlarms::CDialogTQ421AAlarms(wxWindow *parent, Tq421aAlarmsForm &form)
    : CFormDialog(parent, wxString::Format(LoadString(kTq421aAlarmsTitle), static_cast<int>(form.Setup().serial)),
                  form),
      m_form(form) {
    using F = Tq421aAlarmsForm;
    // A page per channel: side by side the two were wider than a 1024
    // pixel screen.
    auto *channels = new wxNotebook(this, wxID_ANY);
    // The edits, check boxes and radios are children of the page and not of the dialog, while
    // binding goes by id for both channels alike.
    for (int c = 0; c < 2; c++) {
        auto *box = new wxPanel(channels, wxID_ANY);
        channels->AddPage(box, Tr(c == 0 ? "Kanał A" : "Kanał B"));
        // Five columns: caption, low, high, check box, radios. Each row has to add five items,
        // spacers included, or the rows after it shift.
        auto *grid = new wxFlexGridSizer(5, 4, 8);
        const Tq421aAlarmRows rows = Tq421aAlarmRowsOf(form.Type(c));
        // The switch columns are headed only where the channel's device
        // has switch inputs.
        const bool switches =
            std::any_of(rows.begin(), rows.end(), [](const Tq421aAlarmRow &row) { return row.used && row.is_switch; });
        grid->AddSpacer(1);
        for (const char *head : {"alarm dolny", "alarm górny"}) grid->Add(new wxStaticText(box, wxID_ANY, Tr(head)));
        grid->Add(new wxStaticText(box, wxID_ANY, switches ? Tr("Ustawienia dla TQ-404 ON/OFF") : wxString()));
        grid->AddSpacer(1);
        for (int i = 0; i < 8; i++) {
            const F::RowIds ids = F::Ids(c, i);
            const Tq421aAlarmRow &row = rows[static_cast<size_t>(i)];
            auto *label = new wxStaticText(box, ids.caption, Tq421aAlarmRowCaption(row));
            label->Enable(row.used);
            grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
            for (int id : {ids.low, ids.high}) {
                auto *edit = new wxTextCtrl(box, id, wxString(), wxDefaultPosition, wxSize(80, -1));
                // Unused and switch rows keep their edits, greyed, so the grid looks alike for
                // each device type.
                edit->Enable(form.EditsEnabled(c, i));
                grid->Add(edit);
                binder().BindText(id, edit);
            }
            // The first two rows have no switch controls, so two spacers fill their last columns.
            if (ids.check == 0) {
                grid->AddSpacer(1);
                grid->AddSpacer(1);
                continue;
            }
            auto *check = new wxCheckBox(box, ids.check, wxString::Format(Tr("Alarmowanie w torze %d"), i + 1));
            check->Enable(form.SwitchEnabled(c, i));
            grid->Add(check, 0, wxALIGN_CENTER_VERTICAL);
            binder().BindCheck(ids.check, check);
            check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { UpdateSwitchRadios(); });
            // wxRB_GROUP starts a new group for each row. The closed and the hidden radio must be
            // created right after this one to belong to it.
            auto *open = new wxRadioButton(box, ids.open, "Otwarty", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
            // UpdateSwitchRadios finds this radio as the open one's id plus one.
            auto *closed = new wxRadioButton(box, ids.open + 1, wxString::FromUTF8("Zamknięty"));
            // A hidden radio of the group lets a row without an input show
            // no contact.
            auto *none = new wxRadioButton(box, wxID_ANY, wxString());
            none->Hide();
            auto *pair = new wxBoxSizer(wxHORIZONTAL);
            pair->Add(open, 0, wxALL, 2);
            pair->Add(closed, 0, wxALL, 2);
            grid->Add(pair);
            // The order sets the value: open is 0, as Commit expects, and closed is 1. The hidden
            // radio stands for no choice.
            binder().BindRadios(ids.open, {open, closed}, none);
        }
        auto *page = new wxBoxSizer(wxVERTICAL);
        page->Add(grid, 0, wxALL, 10);
        box->SetSizer(page);
    }
    auto *column = new wxBoxSizer(wxVERTICAL);
    column->Add(channels, 1, wxEXPAND | wxALL, 6);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    SetInitialField(F::Ids(0, 0).low);
    // Skip lets the other handlers of the event run. CallAfter puts the update off until this
    // event is done, so it sees the check boxes with their initial values and not as they were
    // created.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        CallAfter([this] { UpdateSwitchRadios(); });
    });
}

void CDialogTQ421AAlarms::UpdateSwitchRadios() {
    for (int c = 0; c < 2; c++)
        for (int i = 2; i < 8; i++) {
            const Tq421aAlarmsForm::RowIds ids = Tq421aAlarmsForm::Ids(c, i);
            auto *check = dynamic_cast<wxCheckBox *>(FindWindow(ids.check));
            // A box is disabled where the row has no switch input, so its radios stay off whatever
            // it holds.
            const bool on = check != nullptr && check->IsEnabled() && check->GetValue();
            for (int id : {ids.open, ids.open + 1})
                if (wxWindow *radio = FindWindow(id)) radio->Enable(on);
        }
}

bool Tq421aRunAlarmsDialog(tq421a_alarms_t &setup) {
    // The dialog keeps a reference to the form, so the form is declared first and outlives it.
    Tq421aAlarmsForm form(setup);
    CDialogTQ421AAlarms dialog(nullptr, form);
    // On any other result the caller's setup stays untouched.
    if (dialog.ShowModal() != wxID_OK) return false;
    setup = form.Setup();
    return true;
}
