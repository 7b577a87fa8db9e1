/*
 * Asks with three check boxes what a read-out should write. The layout table gives each box the id
 * under which the form holds its value, so Run can load the caller's flags, show the dialog and
 * read the ticks back by the same ids.
 */
#include "qvxcwin/devices/framework/CDialogLoggerWriteSetup.h"

#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using D = CDialogLoggerWriteSetup;
constexpr FieldItem k_layout[] = {
    {.kind = FieldItem::kGroup, .text_id = k_string_write_choice},
    {.kind = FieldItem::kCheck, .id = D::kAlarms, .text_id = k_string_alarms},
    {.kind = FieldItem::kCheck, .id = D::kHistogram, .text_id = k_string_histogram},
    {.kind = FieldItem::kCheck, .id = D::kHistory, .text_id = k_string_history},
    {.kind = FieldItem::kEnd},
};

}  // namespace

CDialogLoggerWriteSetup::CDialogLoggerWriteSetup(wxWindow *parent, FormModel &form)
    : CFormDialog(parent, LoadString(k_string_write_memory), form) {
    BuildFieldDialog(*this, {.items = k_layout});
}
bool CDialogLoggerWriteSetup::Run(wxWindow *parent, bool &alarms, bool &histogram, bool &history) {
    FormModel form;
    form.SetValue(kAlarms, alarms);
    form.SetValue(kHistogram, histogram);
    form.SetValue(kHistory, history);
    CDialogLoggerWriteSetup dialog(parent, form);
    // Any answer but OK leaves here, before the flags are assigned, so the caller keeps the values
    // it passed in.
    if (dialog.ShowModal() != wxID_OK) return false;
    alarms = form.Value(kAlarms) != 0;
    histogram = form.Value(kHistogram) != 0;
    history = form.Value(kHistory) != 0;
    return true;
}
