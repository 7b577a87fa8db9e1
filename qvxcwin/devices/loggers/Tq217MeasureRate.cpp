/*
 * Edits one number, the measuring period in seconds, through a form over a four-byte record. The
 * period goes into the record when the form is made and is read back from it after OK, with the
 * field table giving its place and limits.
 */
#include "qvxcwin/devices/loggers/Tq217MeasureRate.h"

#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

using F = Tq217MeasureRateForm;
// The limits are inclusive figures in seconds: 30 and 2550 are within them, 29 and 2551 are not.
constexpr RecordField k_fields[] = {
    {.field = F::kPeriod, .offset = 0, .width = RecordWidth::kU32, .min = F::k_min_s, .max = F::k_max_s,
     .message = kTq217MeasureRateRefused, .icon = wxICON_ERROR},
};

// The size has to match the 32-bit field at offset 0, which fills the whole record.
std::vector<uint8_t> bytes_of(uint32_t period) {
    std::vector<uint8_t> record(4);
    RecordSet(record, 0, RecordWidth::kU32, period);
    return record;
}

constexpr FieldItem k_layout[] = {
    {.kind = FieldItem::kText, .id = F::kPeriod, .text = N_("Odstęp czasu pomiędzy pomiarami:"), .unit = N_("sekund"),
     .name = N_("Odstęp czasu pomiędzy pomiarami"), .width = 80},
    {.kind = FieldItem::kLabel,
     .text = N_("UWAGA: powyższy parametr określa odstęp czasu pomiędzy pomiarami, których rezultatem jest "
                "aktualizacja wyników pomiarów na wyświetlaczu rejestratora. Czas ten nie ma związku z "
                "okresem rejestracji danych ustawionym w czasie trwania misji."),
     .width = 380},
};

}  // namespace

// The base class needs the finished record, so bytes_of makes it first; ToFields then puts the
// number into the edit's text.
Tq217MeasureRateForm::Tq217MeasureRateForm(uint32_t period_s) : RecordForm(bytes_of(period_s), k_fields) { ToFields(); }

// This reads the record and not the edit's text, so call it after a successful Commit to get what
// was typed.
uint32_t Tq217MeasureRateForm::Period() const {
    return static_cast<uint32_t>(RecordGet(Record(), 0, RecordWidth::kU32));
}

CDialogTQ217MeasureRate::CDialogTQ217MeasureRate(wxWindow *parent, unsigned serial, Tq217MeasureRateForm &form)
    : CFormDialog(parent, wxString::Format(LoadString(kTq217MeasureRateTitle), static_cast<int>(serial)), form) {
    BuildFieldDialog(*this, {.items = k_layout, .initial = F::kPeriod});
}

// period_s is both the value first shown and the result; Cancel leaves it as it was.
bool Tq217RunMeasureRateDialog(unsigned serial, uint32_t &period_s) {
    Tq217MeasureRateForm form(period_s);
    CDialogTQ217MeasureRate dialog(nullptr, serial, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    period_s = form.Period();
    return true;
}
