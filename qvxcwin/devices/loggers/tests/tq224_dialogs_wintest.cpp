// The TQ-224's value dialogs and the loggers' name dialog as a user sees
// them: captions, what follows a box, refusals that keep the dialog open,
// the counters of the name.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>

#include "qvxcwin/devices/common/tests/dialog_test_util.h"
#include "qvxcwin/devices/loggers/LoggerName.h"
#include "qvxcwin/devices/loggers/Tq224Forms.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

// Shows the real dialogs over their forms and works them through their controls: a form is filled
// from a record, the dialog displays it, and an accepted OK leaves the values in the form, where
// the test reads them back. Events are pumped after Show, so that the window has settled before
// its controls are checked. OK is played by calling OnOK directly, with a scripted prompt already
// in place to catch refusals and questions. A refused OK leaves the dialog usable, so one test can
// correct the value and go on.
TEST(Tq224Dialogs, AlarmThresholds) {
    tq224_alarms_t alarms{};
    alarms.temp_alarm[0] = 1;
    alarms.lower[0] = -125;
    Tq224AlarmsForm form(alarms);
    CDialogTQ224Alarms dialog(nullptr, 224, form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("TQ-224 nr 224 - alarmy"), dialog.GetTitle());
    const wxString lower = Control<wxTextCtrl>(&dialog, Tq224AlarmsForm::k_lower[0])->GetValue();
    EXPECT_TRUE(lower == "-12,5" || lower == "-12.5") << lower;
    // The edits follow their channel's box.
    EXPECT_TRUE(Control<wxTextCtrl>(&dialog, Tq224AlarmsForm::k_upper[0])->IsEnabled());
    EXPECT_FALSE(Control<wxTextCtrl>(&dialog, Tq224AlarmsForm::k_upper[1])->IsEnabled());
    ClickCheckBox(&dialog, Tq224AlarmsForm::k_temperature[1], true);
    EXPECT_TRUE(Control<wxTextCtrl>(&dialog, Tq224AlarmsForm::k_upper[1])->IsEnabled());
    // 550.1 is refused with its message, naming the edit; the dialog stays.
    ScriptedPrompt prompt;
    Control<wxTextCtrl>(&dialog, Tq224AlarmsForm::k_upper[2])->ChangeValue("550.1");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Temperatura 3 - alarm górny:\n") + LoadString(5255), prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());
    Control<wxTextCtrl>(&dialog, Tq224AlarmsForm::k_upper[2])->ChangeValue("550");
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ(5500, form.Alarms().upper[2]);
    EXPECT_EQ(1, form.Alarms().temp_alarm[1]);
    EXPECT_EQ(-125, form.Alarms().lower[0]);
}

// A channel can be ticked only while the one before it is. With 1 to 3 set, box 4 is enabled at
// the start; clearing 2 takes 3 and 4 with it.
TEST(Tq224Dialogs, SettingsChainRule) {
    tq224_settings_t s{};
    s.measure_period = 10;
    s.channels.temp_measured[0] = s.channels.temp_measured[1] = s.channels.temp_measured[2] = 1;
    Tq224SettingsForm form(s);
    CDialogTQ224Settings dialog(nullptr, "TQ224", form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("TQ224 - Ustawienia"), dialog.GetTitle());
    EXPECT_EQ(wxString("10"), Control<wxTextCtrl>(&dialog, Tq224SettingsForm::kPeriod)->GetValue());
    EXPECT_TRUE(Control<wxCheckBox>(&dialog, Tq224SettingsForm::k_temperature[3])->IsEnabled());
    // Clearing "Temperatura 2" clears and disables 3 and 4.
    ClickCheckBox(&dialog, Tq224SettingsForm::k_temperature[1], false);
    EXPECT_FALSE(Control<wxCheckBox>(&dialog, Tq224SettingsForm::k_temperature[2])->GetValue());
    EXPECT_FALSE(Control<wxCheckBox>(&dialog, Tq224SettingsForm::k_temperature[2])->IsEnabled());
    EXPECT_FALSE(Control<wxCheckBox>(&dialog, Tq224SettingsForm::k_temperature[3])->IsEnabled());
    // Setting it again enables "Temperatura 3" only.
    ClickCheckBox(&dialog, Tq224SettingsForm::k_temperature[1], true);
    EXPECT_TRUE(Control<wxCheckBox>(&dialog, Tq224SettingsForm::k_temperature[2])->IsEnabled());
    // Box 3 came back enabled but still cleared, and box 4 depends on its tick, not on its being
    // enabled.
    EXPECT_FALSE(Control<wxCheckBox>(&dialog, Tq224SettingsForm::k_temperature[3])->IsEnabled());
    ScriptedPrompt prompt;
    // One past the largest period, 255, which is what still fits a byte.
    Control<wxTextCtrl>(&dialog, Tq224SettingsForm::kPeriod)->ChangeValue("256");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(LoadString(1653), prompt.Messages()[0]);
    // The leading digits count and the rest is dropped, so this is accepted as 12.
    Control<wxTextCtrl>(&dialog, Tq224SettingsForm::kPeriod)->ChangeValue("12abc");
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ(12, form.m_settings.measure_period);
    EXPECT_EQ(1, form.m_settings.channels.temp_measured[1]);
    EXPECT_EQ(0, form.m_settings.channels.temp_measured[2]);
}

// Descriptions go into fixed fields: eight characters for a channel name, four for a state text,
// each with a NUL after it. Commit pads with blanks, also the text nobody touched.
TEST(Tq224Dialogs, Descriptions) {
    tq224_desc_t d{};
    snprintf(d.temp[2], 9, "%s", "Komora");
    Tq224DescForm form(d);
    CDialogTQ224Desc dialog(nullptr, "TQ224", form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("TQ224 - ustawienia nazw"), dialog.GetTitle());
    EXPECT_EQ(wxString("Komora"), Control<wxTextCtrl>(&dialog, Tq224DescForm::Temperature(2))->GetValue());
    Control<wxTextCtrl>(&dialog, Tq224DescForm::Active(0))->ChangeValue("ON");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    // Compared with memcmp over the full field, because the padding and the final NUL are part of
    // what is checked.
    EXPECT_EQ(0, memcmp(form.m_desc.active[0], "ON  \0", 5));
    EXPECT_EQ(0, memcmp(form.m_desc.temp[2], "Komora  \0", 9));
}

// The counters work in characters of the device's single-byte text, not in UTF-8 bytes: the Polish
// name takes 12 bytes in UTF-8 but counts as 9, leaving 254 - 9 = 245.
TEST(Tq224Dialogs, TheNameDialogCountsAndAsks) {
    LoggerNameForm form(k_tq224_name, "Hala", 254);
    CDialogLoggerName dialog(nullptr, form, "TQ224", 224);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("Nazwa rejestratora TQ-224"), dialog.GetTitle());
    EXPECT_EQ(wxString("4"), dialog.CountText());
    EXPECT_EQ(wxString("250"), dialog.RemainingText());
    auto *edit = Control<wxTextCtrl>(&dialog, LoggerNameForm::kName);
    // SetValue sends a text event where ChangeValue would not, and the counters follow the edit
    // through it.
    edit->SetValue(wxString::FromUTF8("Hala łódź"));
    PumpEvents();
    EXPECT_EQ(wxString("9"), dialog.CountText());
    EXPECT_EQ(wxString("245"), dialog.RemainingText());
    // No to the question keeps the dialog; Yes closes it.
    ScriptedPrompt prompt;
    prompt.AnswerMessage(wxID_NO);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::Format(LoadString(1652), wxString::FromUTF8("Hala łódź")), prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());
    // The message list still holds the first question, but the answer No is used up, so a new one
    // is queued for the second OK.
    prompt.AnswerMessage(wxID_YES);
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    // The literal is split before the d because d is a hex digit: written together, the escape
    // would run on and take it in.
    EXPECT_EQ("Hala \xB3\xF3" "d\x9F", form.Result());
    // Past the capacity the text is cut back.
    edit->SetValue(wxString(300, 'a'));
    PumpEvents();
    EXPECT_EQ(wxString("254"), dialog.CountText());
    EXPECT_EQ(254u, edit->GetValue().length());
    // An empty name is refused before any question.
    edit->SetValue("");
    PumpEvents();
    EXPECT_EQ(wxString("0"), dialog.CountText());
    dialog.OnOK(ok);
    // Only the last message is looked at, since the list still holds the earlier questions. No
    // answer is queued, as the refusal asks nothing.
    EXPECT_EQ(LoadString(1650), prompt.Messages().back());
}
