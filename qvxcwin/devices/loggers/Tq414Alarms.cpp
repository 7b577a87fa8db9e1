#include "qvxcwin/devices/loggers/Tq414Alarms.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

using A = Tq414AlarmsForm;

// A value in tenths, truncated toward zero, checked before it is narrowed
// to the record's 16 bits; an empty edit is 0.
// A refusal names the edit as its row and column do.
constexpr RecordField tenths(int field, int index, int64_t min, int64_t max, const char *label) {
    return {.field = field, .offset = offsetof(tq414_alarms_t, a) + 2 * static_cast<size_t>(index),
            .width = RecordWidth::kS16, .decimals = 1, .extra = ExtraDecimals::kTruncate, .min = min, .max = max,
            .message = 5269, .icon = wxICON_NONE, .optional = true, .empty_value = 0, .label = label};
}
constexpr int64_t k_temperature_min = -2000, k_temperature_max = 5500;
constexpr int64_t k_humidity_min = 0, k_humidity_max = 1000;
constexpr RecordField k_fields[] = {
    tenths(A::kTempLow, 0, k_temperature_min, k_temperature_max, N_("Temperatura - alarm dolny")),
    tenths(A::kTempHigh, 1, k_temperature_min, k_temperature_max, N_("Temperatura - alarm górny")),
    tenths(A::kHumLow, 2, k_humidity_min, k_humidity_max, N_("Wilgotność - alarm dolny")),
    tenths(A::kHumHigh, 3, k_humidity_min, k_humidity_max, N_("Wilgotność - alarm górny")),
    tenths(A::kDehumOffLevel, 4, k_humidity_min, k_humidity_max, "Poziom RH wyłączania osuszacza"),
    tenths(A::kDehumOnLevel, 5, k_humidity_min, k_humidity_max, "Poziom RH włączania osuszacza"),
    tenths(A::kPurgeBlockLevel, 6, k_humidity_min, k_humidity_max, N_("Poziom RH blokada przedmuchu")),
};

}  // namespace

Tq414AlarmsForm::Tq414AlarmsForm(const tq414_alarms_t &alarms) : RecordForm(RecordBytes(alarms), k_fields) { ToFields(); }

tq414_alarms_t Tq414AlarmsForm::Alarms() const {
    tq414_alarms_t alarms{};
    memcpy(&alarms, Record().data(), std::min(sizeof alarms, Record().size()));
    return alarms;
}

CDialogTQ414Alarms::CDialogTQ414Alarms(wxWindow *parent, unsigned serial, Tq414AlarmsForm &form)
    : CFormDialog(parent, wxString::Format(LoadString(5268), static_cast<int>(serial)), form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto edit = [this](int id, const wxString &name) {
        auto *e = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(70, -1));
        // The row's caption names the edit for assistive tools.
        e->SetName(name);
        binder().BindText(id, e);
        return e;
    };
    auto *alarms = new wxFlexGridSizer(3, 4, 8);
    alarms->AddSpacer(1);
    alarms->Add(new wxStaticText(this, wxID_ANY, Tr("alarm dolny")));
    alarms->Add(new wxStaticText(this, wxID_ANY, Tr("alarm górny")));
    const struct {
        const char *caption;
        int low, high;
    } rows[] = {{N_("Temperatura"), A::kTempLow, A::kTempHigh}, {N_("Wilgotność"), A::kHumLow, A::kHumHigh}};
    for (const auto &row : rows) {
        alarms->Add(new wxStaticText(this, wxID_ANY, Tr(row.caption)), 0, wxALIGN_CENTER_VERTICAL);
        alarms->Add(edit(row.low, Tr(row.caption) + Tr(" - alarm dolny")));
        alarms->Add(edit(row.high, Tr(row.caption) + Tr(" - alarm górny")));
    }
    column->Add(alarms, 0, wxALL, 10);
    auto *levels = new wxFlexGridSizer(2, 4, 8);
    const struct {
        const char *caption;
        int id;
    } level_rows[] = {{N_("Poziom RH wyłączania osuszacza"), A::kDehumOffLevel},
                      {N_("Poziom RH włączania osuszacza"), A::kDehumOnLevel},
                      {N_("Poziom RH blokada przedmuchu"), A::kPurgeBlockLevel}};
    for (const auto &row : level_rows) {
        levels->Add(new wxStaticText(this, wxID_ANY, Tr(row.caption)), 0, wxALIGN_CENTER_VERTICAL);
        levels->Add(edit(row.id, Tr(row.caption)));
    }
    column->Add(levels, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    SetInitialField(A::kTempLow);
}

bool Tq414RunAlarmsDialog(unsigned serial, tq414_alarms_t &alarms) {
    Tq414AlarmsForm form(alarms);
    CDialogTQ414Alarms dialog(nullptr, serial, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    alarms = form.Alarms();
    return true;
}
