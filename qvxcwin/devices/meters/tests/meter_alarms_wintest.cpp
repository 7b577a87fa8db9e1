// The TQ-246's alarm thresholds dialog as a user sees it: its caption, the
// rows of channels not measured empty and greyed, "Alarmowanie aktywne"
// greying every row, a refusal that keeps the dialog open, and OK.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <cstring>

#include "common/records/tq246_records.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/meters/MeterAlarms.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

wxTextCtrl *Edit(wxWindow *dialog, int id) {
    auto *edit = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(id));
    EXPECT_NE(nullptr, edit) << id;
    return edit;
}

}  // namespace

TEST(MeterAlarmsDialog, Tq246RowsRefusalAndOk) {
    TestFormatOptions options(',');
    tq246_alarms_t alarms{};
    alarms.active = 1;
    alarms.upper[0] = 3000;
    alarms.lower[3] = alarms.upper[3] = 10000;  // pressure within its range
    std::vector<uint8_t> record(sizeof alarms);
    memcpy(record.data(), &alarms, sizeof alarms);
    std::vector<bool> present(TQ246_CHANNELS, true);
    present[2] = false;  // T3
    MeterAlarmsForm form(k_tq246_alarm_table, record, present);
    CDialogMeterAlarms dialog(nullptr, MeterAlarmsTitle(k_tq246_alarm_table, "miernik", 0), form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString::FromUTF8("miernik - Ustawienia progów alarmowych"), dialog.GetTitle());
    EXPECT_EQ(wxString("30,0"), Edit(&dialog, 2623)->GetValue());
    EXPECT_TRUE(Edit(&dialog, 2623)->IsEnabled());
    EXPECT_FALSE(Edit(&dialog, 2629)->IsEnabled());
    EXPECT_TRUE(Edit(&dialog, 2629)->GetValue().empty());
    EXPECT_EQ(wxString::FromUTF8("Temperatura 1 - alarm górny"), Edit(&dialog, 2623)->GetName());

    // Alarming off greys every row; on again gives back the measured ones.
    auto *active = dynamic_cast<wxCheckBox *>(dialog.FindWindow(MeterAlarmsForm::k_active));
    ASSERT_NE(nullptr, active);
    EXPECT_TRUE(active->GetValue());
    for (bool on : {false, true}) {
        active->SetValue(on);
        wxCommandEvent click(wxEVT_CHECKBOX, MeterAlarmsForm::k_active);
        click.SetEventObject(active);
        click.SetInt(on ? 1 : 0);
        active->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(on, Edit(&dialog, 2622)->IsEnabled());
        EXPECT_FALSE(Edit(&dialog, 2630)->IsEnabled());
    }

    ScriptedPrompt prompt;
    Edit(&dialog, 2623)->ChangeValue("85,1");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    // The refusal names the row and column of the edit.
    EXPECT_EQ(wxString::FromUTF8("Temperatura 1 - alarm górny:\nWpisz poprawną wartość alarmu z przedziału <-40, 85>"),
              prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());
    Edit(&dialog, 2623)->ChangeValue("0,3");
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    tq246_alarms_t out{};
    memcpy(&out, form.Record().data(), sizeof out);
    EXPECT_EQ(30, out.upper[0]);
}
