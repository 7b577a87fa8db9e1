// The mission dialog as a user sees it: rows by channel kind, the
// acceleration rows that vanish with one value, the controls a mode
// enables, and OK that stays open on a refused field.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/CTimeMinutesCtrl.h"
#include "qvxcwin/devices/recorders/CDialogTQ205Settings.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/devices/recorders/tests/tq205_test_util.h"
#include "qvxcwin/devices/common/tests/dialog_test_util.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

TEST(Tq205SettingsDialog, RowsModesAndOk) {
    Tq205MissionForm form(k_tq205_model, 1767225600);
    form.m_status = ValidRecord({1, 6, 7, 8});
    form.m_serialNumber = 4711;
    form.SetByte(23, 10);
    CDialogTQ205Settings dialog(nullptr, form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("TQ-205 nr 4711 - start rejestracji"), dialog.GetTitle());
    EXPECT_EQ(wxString("Temperatura"), Control<wxStaticText>(&dialog, Tq205MissionForm::k_names[0])->GetLabel());
    EXPECT_EQ(wxString::FromUTF8("°C"), Control<wxStaticText>(&dialog, Tq205MissionForm::k_units[0])->GetLabel());
    // Acceleration rows have a high threshold only.
    EXPECT_FALSE(Control<wxTextCtrl>(&dialog, Tq205MissionForm::k_low_edits[1])->IsShown());
    EXPECT_TRUE(Control<wxTextCtrl>(&dialog, Tq205MissionForm::k_high_edits[1])->IsShown());
    EXPECT_FALSE(Control<wxTextCtrl>(&dialog, Tq205MissionForm::k_high_edits[4])->IsShown());  // no channel
    // One value instead of three axes: the Y and Z rows go.
    auto *acc = Control<wxCheckBox>(&dialog, Tq205MissionForm::kAccMax);
    ASSERT_TRUE(acc->IsShown());
    acc->SetValue(true);
    SendControlEvent(acc, wxEVT_CHECKBOX);
    EXPECT_FALSE(Control<wxStaticText>(&dialog, Tq205MissionForm::k_names[2])->IsShown());
    EXPECT_FALSE(Control<wxTextCtrl>(&dialog, Tq205MissionForm::k_high_edits[3])->IsShown());
    EXPECT_EQ(wxString("Przyspieszenie"), Control<wxStaticText>(&dialog, Tq205MissionForm::k_names[1])->GetLabel());
    // Only the group captions are bold; the start time is to the minute.
    auto *delay_label = Control<wxStaticText>(&dialog, 2946);
    EXPECT_EQ(wxFONTWEIGHT_BOLD, delay_label->GetParent()->GetFont().GetWeight());
    EXPECT_NE(wxFONTWEIGHT_BOLD, delay_label->GetFont().GetWeight());
    auto *start_time = Control<CTimeMinutesCtrl>(&dialog, CDialogTQ205Settings::kStartTime);
    EXPECT_EQ(5u, start_time->GetText()->GetValue().length());
    // The delay is typed only for a delayed start.
    EXPECT_FALSE(Control<wxTextCtrl>(&dialog, Tq205MissionForm::kStartDelay)->IsEnabled());
    auto *delayed = Control<wxRadioButton>(&dialog, 2942);
    delayed->SetValue(true);
    SendControlEvent(delayed, wxEVT_RADIOBUTTON);
    EXPECT_TRUE(Control<wxTextCtrl>(&dialog, Tq205MissionForm::kStartDelay)->IsEnabled());
    // A refused field keeps the dialog open with its message.
    ScriptedPrompt prompt;
    Control<wxTextCtrl>(&dialog, Tq205MissionForm::kStartDelay)->ChangeValue("15");
    Control<wxTextCtrl>(&dialog, Tq205MissionForm::kInterval)->ChangeValue("256");
    dialog.OnOK();
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_NE(wxNOT_FOUND, prompt.Messages()[0].Find("1-255"));
    EXPECT_TRUE(dialog.IsShown());
    Control<wxTextCtrl>(&dialog, Tq205MissionForm::kInterval)->ChangeValue("255");
    dialog.OnOK();
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ(255, form.Byte(23));
    EXPECT_EQ(15u, form.U32(28));
    EXPECT_EQ(1, form.m_startMode);
}
