/*
 * Asks the user for the values of an emergency read-out and turns them into a Tq217RestoreValues.
 * The interval and record numbers are text fields of the form, while the end of logging sits in
 * two pickers that the dialog merges into one moment. The dialog's Commit hands that moment to the
 * form before the base class goes on, because the form's Commit builds the values from it. The
 * caller gets them after OK.
 */
#include "qvxcwin/devices/loggers/Tq217LogRestore.h"

#include <wx/timectrl.h>

#include "common/time_calendar.h"
#include "qvxcwin/controls/CDatePicker.h"
#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

using F = Tq217RestoreForm;

// A whole decimal number, or 0 when the text is none.
long number_of(wxString text) {
    long value = 0;
    // Text with anything but a number in it, such as "12a", counts as 0 instead of the digits read
    // so far.
    return text.Trim(true).Trim(false).ToLong(&value) ? value : 0;
}

// The user counts records from 1; empty or 0 means all.
int32_t record_of(const wxString &text) {
    // "5" becomes 4, while "", "0", "abc" and "-3" become -1.
    const long n = number_of(text);
    return n > 0 ? static_cast<int32_t>(n - 1) : -1;
}

constexpr FieldItem k_layout[] = {
    {.kind = FieldItem::kGrid, .columns = 3, .vgap = 6},
    {.kind = FieldItem::kLabel, .text = N_("Koniec rejestracji:")},
    {.kind = FieldItem::kControl, .id = F::kEndDate},
    {.kind = FieldItem::kControl, .id = F::kEndTime},
    {.kind = FieldItem::kText, .id = F::kInterval, .text = N_("Interwał rejestracji:"), .unit = "min", .width = 80},
    {.kind = FieldItem::kText, .id = F::kFirst, .text = N_("Numer rekordu od:"), .unit = "", .width = 80},
    {.kind = FieldItem::kText, .id = F::kLast, .text = N_("Numer rekordu do:"), .unit = "", .width = 80},
    {.kind = FieldItem::kEnd},
    {.kind = FieldItem::kLabel,
     .text = N_("Pusty numer rekordu lub 0 oznacza:\nod: wszystko od pocz\xC4\x85tku\ndo:wszystko do "
                "ko\xC5\x84" "ca\nNumer rekordu od mo\xC5\xBC" "e by\xC4\x87 wi\xC4\x99ksz"
                "y ni\xC5\xBC numer rekordu do.")},
};

}  // namespace

// The end starts as the present moment, so Commit has a valid one even if SetEnd was not called.
Tq217RestoreForm::Tq217RestoreForm() : m_end(wxDateTime::Now()) {
    SetText(kInterval, "10");
    SetText(kFirst, "");
    SetText(kLast, "");
}

std::optional<FormError> Tq217RestoreForm::Commit() {
    const long interval = number_of(Text(kInterval));
    // Empty or unreadable text arrives here as 0 and is refused with the same message as a number
    // out of range.
    if (interval < 1 || interval > 255) {
        FormError error = MakeFormError(kTq217IntervalRefused, kInterval, wxICON_WARNING);
        error.args = {"1", "255"};
        return error;
    }
    Tq217RestoreValues v;
    v.interval = static_cast<uint32_t>(interval);
    // The two numbers are not compared, since the dialog's note allows the first to be greater
    // than the last.
    v.first = record_of(Text(kFirst));
    v.last = record_of(Text(kLast));
    const wxDateTime::Tm t = m_end.GetTm();
    // wxDateTime numbers months from 0, so March arrives as 2 and is passed as 3.
    const int64_t end = time_make_local(t.year, static_cast<int>(t.mon) + 1, t.mday, t.hour, t.min, 0);
    // The field is unsigned: without this test an end of -1 would turn into 4294967295.
    v.end_time = end > 0 ? static_cast<uint32_t>(end) : 0;
    // Assigned after the check, so a refused interval leaves the earlier values alone.
    m_values = v;
    return std::nullopt;
}

CDialogTQ217LogRestore::CDialogTQ217LogRestore(wxWindow *parent, const wxString &device_name, Tq217RestoreForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, Tr("Awaryjny odczyt danych")), form), m_form(form) {
    m_date = new CDatePicker(this, F::kEndDate, wxDateTime::Now());
    m_date->SetName(Tr("Koniec rejestracji"));
    m_time = new wxTimePickerCtrl(this, F::kEndTime, wxDateTime::Now());
    m_time->SetName(Tr("Koniec rejestracji - godzina"));
    BuildFieldDialog(*this, {.items = k_layout, .initial = F::kInterval},
                     {.controls = {{F::kEndDate, m_date}, {F::kEndTime, m_time}}});
}

std::optional<FormError> CDialogTQ217LogRestore::Commit() {
    const wxDateTime day = m_date->GetValue();
    const wxDateTime time = m_time->GetValue();
    // An invalid date falls back to today, and an invalid time leaves the hour and minute that the
    // day value already has.
    wxDateTime end = day.IsValid() ? day : wxDateTime::Now();
    if (time.IsValid()) end.SetHour(time.GetHour()).SetMinute(time.GetMinute());
    end.SetSecond(0);
    m_form.SetEnd(end);
    return CFormDialog::Commit();
}

// On anything but OK the caller's values stay untouched.
bool Tq217RunLogRestoreDialog(const wxString &device_name, Tq217RestoreValues &values) {
    Tq217RestoreForm form;
    CDialogTQ217LogRestore dialog(nullptr, device_name, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    values = form.m_values;
    return true;
}
