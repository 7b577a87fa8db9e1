/*
 * Edits the alarm and dehumidifier levels of a TQ-414 as seven numbers with one decimal. A field
 * table maps each edit to a 16-bit slot of the record together with its range, and a layout table
 * places the same edits in the dialog. The form loads the record into its fields when constructed,
 * the dialog works on that form, and the run function copies the result back only after OK.
 */
#include "qvxcwin/devices/loggers/Tq414Alarms.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

using A = Tq414AlarmsForm;

// A value in tenths, truncated toward zero, checked before it is narrowed
// to the record's 16 bits; an empty edit is 0.
// A refusal names the edit as its row and column do.
constexpr RecordField tenths(int field, int index, int64_t min, int64_t max, const char *label) {
    // The slots are 2 bytes apart from the start of a, so index 3 lies 6 bytes in. The indices run
    // up to 6, so a must hold at least seven values.
    return {.field = field, .offset = offsetof(tq414_alarms_t, a) + 2 * static_cast<size_t>(index),
            .width = RecordWidth::kS16, .decimals = 1, .extra = ExtraDecimals::kTruncate, .min = min, .max = max,
            .message = kTq414LevelOutOfRange, .icon = wxICON_NONE, .optional = true, .empty_value = 0, .label = label};
}
// Limits are in tenths too: -200.0 to 550.0 for temperature, 0.0 to 100.0 for humidity. Both
// ranges fit a signed 16-bit slot.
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

// A threshold's edit, named for assistive tools as its row and column.
constexpr FieldItem edit(int id, const char *name) {
    return {.kind = FieldItem::kText, .id = id, .name = name, .width = 70};
}
constexpr FieldItem label(const char *text) { return {.kind = FieldItem::kLabel, .text = text}; }
// The ids must be those of k_fields, as they alone tie an edit to its slot.
constexpr FieldItem k_layout[] = {
    {.kind = FieldItem::kGrid, .columns = 3},
    {.kind = FieldItem::kSpace},
    label(N_("alarm dolny")),
    label(N_("alarm górny")),
    label(N_("Temperatura")),
    edit(A::kTempLow, N_("Temperatura - alarm dolny")),
    edit(A::kTempHigh, N_("Temperatura - alarm górny")),
    label(N_("Wilgotność")),
    edit(A::kHumLow, N_("Wilgotność - alarm dolny")),
    edit(A::kHumHigh, N_("Wilgotność - alarm górny")),
    {.kind = FieldItem::kEnd},
    {.kind = FieldItem::kGrid, .sides = wxLEFT | wxRIGHT | wxBOTTOM},
    label(N_("Poziom RH wyłączania osuszacza")),
    edit(A::kDehumOffLevel, N_("Poziom RH wyłączania osuszacza")),
    label(N_("Poziom RH włączania osuszacza")),
    edit(A::kDehumOnLevel, N_("Poziom RH włączania osuszacza")),
    label(N_("Poziom RH blokada przedmuchu")),
    edit(A::kPurgeBlockLevel, N_("Poziom RH blokada przedmuchu")),
    {.kind = FieldItem::kEnd},
    {.kind = FieldItem::kLine},
};

}  // namespace

// The base has to hold the bytes and the field table before ToFields can fill the fields from
// them.
Tq414AlarmsForm::Tq414AlarmsForm(const tq414_alarms_t &alarms) : RecordForm(RecordBytes(alarms), k_fields) { ToFields(); }

tq414_alarms_t Tq414AlarmsForm::Alarms() const {
    tq414_alarms_t alarms{};
    // Copies no more than the shorter of the two sizes; anything not covered stays zero.
    memcpy(&alarms, Record().data(), std::min(sizeof alarms, Record().size()));
    return alarms;
}

CDialogTQ414Alarms::CDialogTQ414Alarms(wxWindow *parent, unsigned serial, Tq414AlarmsForm &form)
    : CFormDialog(parent, wxString::Format(LoadString(kTq414AlarmsTitle), static_cast<int>(serial)), form) {
    BuildFieldDialog(*this, {.items = k_layout, .initial = A::kTempLow});
}

bool Tq414RunAlarmsDialog(unsigned serial, tq414_alarms_t &alarms) {
    // Declared before the dialog, which takes it by reference, and therefore destroyed after it.
    Tq414AlarmsForm form(alarms);
    CDialogTQ414Alarms dialog(nullptr, serial, form);
    // Any other way of closing leaves the caller's record as it was.
    if (dialog.ShowModal() != wxID_OK) return false;
    alarms = form.Alarms();
    return true;
}
