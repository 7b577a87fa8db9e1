// The ZO-421V's dialogs as a user sees them: captions, the rows a device
// type gives, the switch radios following their boxes, the counter of the
// description, and refusals that keep the dialog open.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/devices/common/tests/dialog_test_util.h"
#include "qvxcwin/devices/loggers/Tq421aAlarms.h"
#include "qvxcwin/devices/loggers/Tq421aDialogs.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

using A = Tq421aAlarmsForm;

// How many static texts under window read text.
int CountLabels(wxWindow *window, const wxString &text) {
    // Counts only exact matches of the whole label. The window passed in is not tested itself,
    // only what lies below it.
    int n = 0;
    for (wxWindow *child : window->GetChildren()) {
        if (auto *label = dynamic_cast<wxStaticText *>(child); label != nullptr && label->GetLabel() == text) n++;
        // Descends into every child, whatever its class, so a label nested in a panel or box
        // counts as well.
        n += CountLabels(child, text);
    }
    return n;
}

}  // namespace

// The form holds the setup and the dialog edits it. One dialog goes through a refused OK and then
// an accepted one, so the later checks build on the clicks made before them.
TEST(Tq421aDialogs, AlarmThresholdsFollowTheDeviceTypes) {
    tq421a_alarms_t s{};
    s.serial = 421;
    s.type_a = 9;
    s.type_b = 16;
    // Thresholds are kept in tenths: -125 is shown as "-12.5" in the low field of A's first row.
    s.alarm_low_a[0] = -125;
    // Index 4 is the first switch row. The stored 10 is neither 0 nor 1, so the end of the test
    // can tell a kept value from one rewritten by the radios.
    s.alarm_low_a[4] = 10;
    s.alarm_flag_a[4] = 1;
    Tq421aAlarmsForm form(s);
    CDialogTQ421AAlarms dialog(nullptr, form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("TQ421A nr 421 - alarmy"), dialog.GetTitle());
    // It fits a 1024 x 768 screen.
    EXPECT_LE(dialog.GetSize().x, 1024);
    EXPECT_LE(dialog.GetSize().y, 768);
    // Type 9 has switch inputs, type 16 none: only channel A's switch
    // columns are headed.
    EXPECT_EQ(1, CountLabels(&dialog, "Ustawienia dla TQ-404 ON/OFF"));
    EXPECT_EQ(wxString("Temperatura1"), Control<wxStaticText>(&dialog, A::Ids(0, 0).caption)->GetLabel());
    EXPECT_EQ(wxString::FromUTF8("Włącznik1"), Control<wxStaticText>(&dialog, A::Ids(0, 4).caption)->GetLabel());
    EXPECT_EQ(wxString::FromUTF8("Wilgotność"), Control<wxStaticText>(&dialog, A::Ids(1, 0).caption)->GetLabel());
    EXPECT_EQ(wxString("-12.5"), Control<wxTextCtrl>(&dialog, A::Ids(0, 0).low)->GetValue());
    // Fields a row has no use for stay in the dialog, greyed, so they can still be found by id.
    // Here they are the low limit of a switch row, a third row under type 16, and a switch box on
    // channel B.
    EXPECT_FALSE(Control<wxTextCtrl>(&dialog, A::Ids(0, 4).low)->IsEnabled());
    EXPECT_FALSE(Control<wxTextCtrl>(&dialog, A::Ids(1, 2).low)->IsEnabled());
    EXPECT_FALSE(Control<wxCheckBox>(&dialog, A::Ids(1, 4).check)->IsEnabled());
    // The switch rows: their box, and radios that follow it.
    EXPECT_TRUE(Control<wxCheckBox>(&dialog, A::Ids(0, 4).check)->GetValue());
    EXPECT_EQ(wxString("Alarmowanie w torze 5"), Control<wxCheckBox>(&dialog, A::Ids(0, 4).check)->GetLabel());
    EXPECT_TRUE(Control<wxRadioButton>(&dialog, A::Ids(0, 4).open)->GetValue());
    EXPECT_TRUE(Control<wxRadioButton>(&dialog, A::Ids(0, 4).open)->IsEnabled());
    EXPECT_FALSE(Control<wxRadioButton>(&dialog, A::Ids(0, 5).open)->IsEnabled());
    // Row 5 had its flag at 0 and its radios off. Ticking the box must enable the pair; the second
    // radio of a pair has the id after the first.
    ClickCheckBox(&dialog, A::Ids(0, 5).check, true);
    EXPECT_TRUE(Control<wxRadioButton>(&dialog, A::Ids(0, 5).open + 1)->IsEnabled());
    ClickCheckBox(&dialog, A::Ids(0, 4).check, false);
    EXPECT_FALSE(Control<wxRadioButton>(&dialog, A::Ids(0, 4).open)->IsEnabled());
    // 100.1 % is refused with its message, the dialog stays.
    ScriptedPrompt prompt;
    // ChangeValue sends no text event, so OnOK has to take the value from the field itself.
    Control<wxTextCtrl>(&dialog, A::Ids(1, 0).high)->ChangeValue("100.1");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    // The handler is called directly because the dialog is shown modeless. The scripted prompt
    // collects the message that would otherwise wait for a user.
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    // Named by channel, row and side, then the message.
    EXPECT_EQ(wxString::FromUTF8("Kanał B, ") + Control<wxStaticText>(&dialog, A::Ids(1, 0).caption)->GetLabel() +
                  wxString::FromUTF8(" - alarm górny:\n") + LoadString(5241),
              prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());
    // A comma works as the decimal separator too: "95,5" is stored as 955 tenths.
    Control<wxTextCtrl>(&dialog, A::Ids(1, 0).high)->ChangeValue("95,5");
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ(955, form.Setup().alarm_high_b[0]);
    EXPECT_EQ(0, form.Setup().alarm_flag_a[4]);
    EXPECT_EQ(1, form.Setup().alarm_flag_a[5]);
    // Turning the alarm off clears the flag only; the threshold of that row goes through OK
    // unchanged.
    EXPECT_EQ(10, form.Setup().alarm_low_a[4]);
}

// The second argument of the form, 10, is the room for the description, and the counter shows what
// is left of it.
TEST(Tq421aDialogs, MissionStartCountsTheDescriptionAndRefusesTheInterval) {
    Tq421aMissionChoice choice;
    choice.interval = 300;  // remembered from elsewhere: refused on OK
    choice.rollover = true;
    Tq421aMissionForm form(choice, 10);
    CDialogTQ421AMissionStart dialog(nullptr, 421, form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("ZO-421V nr 421 - start rejestracji"), dialog.GetTitle());
    // With rollover set, the second radio of the memory pair is the one selected.
    EXPECT_TRUE(Control<wxRadioButton>(&dialog, kTq421aRadioMemory + 1)->GetValue());
    auto *description = Control<wxTextCtrl>(&dialog, Tq421aMissionForm::kDescription);
    // SetValue sends a text event, unlike ChangeValue, and the counter is updated from it: 10 - 3
    // leaves 7.
    description->SetValue("abc");
    PumpEvents();
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 7"),
              Control<wxStaticText>(&dialog, Tq421aMissionForm::kCounter)->GetLabel());
    // No more than the room.
    description->SetValue("abcdefghijkl");
    PumpEvents();
    // Twelve characters are cut to the first ten, and the counter stops at 0 instead of going
    // negative.
    EXPECT_EQ(wxString("abcdefghij"), description->GetValue());
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 0"),
              Control<wxStaticText>(&dialog, Tq421aMissionForm::kCounter)->GetLabel());
    description->SetValue("abc");
    ScriptedPrompt prompt;
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Niepoprawna wartość okresu rejestracji danych\n\nDopuszczalny zakres to 1-255 minut"),
              prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());
    // 255 is the top of the permitted range, so this also checks that the limit itself is
    // accepted.
    Control<wxTextCtrl>(&dialog, Tq421aMissionForm::kInterval)->ChangeValue("255");
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ(255, form.m_choice.interval);
    EXPECT_EQ("abc", form.m_choice.description);
    EXPECT_TRUE(form.m_choice.rollover);
}

TEST(Tq421aDialogs, SettingsMarkChangedTypes) {
    tq421a_alarms_t s{};
    s.type_a = 255;
    // 41 is not among the listed device types, so channel B's list opens with nothing selected,
    // while 255 has an entry of its own.
    s.type_b = 41;
    Tq421aSettingsForm form(s);
    CDialogTQ421ASettings dialog(nullptr, "TQ421A", form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("TQ421A - Ustawienia"), dialog.GetTitle());
    auto *a = Control<wxChoice>(&dialog, Tq421aSettingsForm::kTypeA);
    auto *b = Control<wxChoice>(&dialog, Tq421aSettingsForm::kTypeB);
    EXPECT_EQ(31u, a->GetCount());
    EXPECT_EQ(wxString::FromUTF8("Brak urządzenia"), a->GetStringSelection());
    EXPECT_EQ(wxNOT_FOUND, b->GetSelection());
    ScriptedPrompt prompt;
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(LoadString(1542), prompt.Messages()[0]);
    // Neither opening with an unlisted type nor a refused OK counts as a change of types.
    EXPECT_FALSE(form.m_typesChanged);
    // Position 21 of the list is type 40. SetSelection sends no event, so the choice event is
    // built and sent by hand below; the changed mark depends on it.
    b->SetSelection(21);
    wxCommandEvent chosen(wxEVT_CHOICE, Tq421aSettingsForm::kTypeB);
    chosen.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_TRUE(form.m_typesChanged);
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ(40, form.m_setup.type_b);
    // Channel A was not touched and must come back with the code it had.
    EXPECT_EQ(255, form.m_setup.type_a);
}
