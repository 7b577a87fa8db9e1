// The TQ-217's dialogs as a user sees them: captions, the values they were
// given, refusals that keep them open, the mission dialog's radio rules and
// description counter, OK and Escape.
#include <gtest/gtest.h>

#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/devices/loggers/Tq217LogRestore.h"
#include "qvxcwin/devices/loggers/Tq217MeasureRate.h"
#include "qvxcwin/devices/loggers/Tq217MissionForm.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/testing/GtkInput.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

// The tests before the last build a dialog around a form object, show it without a modal loop and
// call OnOK directly. The outcome is then read from three places: the refusals gathered by
// ScriptedPrompt, the dialog's return code and the values written back to the form. A refused OK
// has to leave the dialog shown, so one test can correct the field and press OK again. The last
// test runs the mission dialog modally instead, so that a real Escape key ends it.
TEST(Tq217Dialogs, MeasuringPeriod) {
    Tq217MeasureRateForm form(120);
    CDialogTQ217MeasureRate dialog(nullptr, 2170, form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString::FromUTF8("TQ217 nr 2170 - odstęp między pomiarami"), dialog.GetTitle());
    auto *edit = dynamic_cast<wxTextCtrl *>(dialog.FindWindow(Tq217MeasureRateForm::kPeriod));
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(wxString("120"), edit->GetValue());
    EXPECT_FALSE(edit->GetName().empty());
    ScriptedPrompt prompt;
    // ChangeValue sets the text without sending wxEVT_TEXT. That is enough here, because the field
    // is read when OnOK runs. 2551 is one second past the top of the range.
    edit->ChangeValue("2551");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Niewłaściwa wartość odstępu pomiędzy pomiarami\nWprowadź wartość z zakresu 30-2550 sekund"),
              prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());
    // The refused value must not reach the form, which still holds the 120 it was built with.
    EXPECT_EQ(120u, form.Period());
    edit->ChangeValue("2550");
    dialog.OnOK(ok);
    // The prompt keeps its earlier message, so a count still at 1 means that 2550, the upper limit
    // itself, raised no second refusal.
    EXPECT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ(2550u, form.Period());
}

TEST(Tq217Dialogs, EmergencyReadOut) {
    Tq217RestoreForm form;
    CDialogTQ217LogRestore dialog(nullptr, "Piwnica", form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("Piwnica - Awaryjny odczyt danych"), dialog.GetTitle());
    auto *interval = dynamic_cast<wxTextCtrl *>(dialog.FindWindow(Tq217RestoreForm::kInterval));
    auto *first = dynamic_cast<wxTextCtrl *>(dialog.FindWindow(Tq217RestoreForm::kFirst));
    ASSERT_NE(nullptr, interval);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(wxString("10"), interval->GetValue());
    ScriptedPrompt prompt;
    interval->ChangeValue("0");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(dialog.IsShown());
    interval->ChangeValue("15");
    first->ChangeValue("5");
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ(15u, form.m_values.interval);
    // The field counts from 1 and the stored value from 0, so the 5 typed above comes back as 4.
    EXPECT_EQ(4, form.m_values.first);
    // Nothing was typed for the last two values: last stays at -1, while the end time must still
    // be filled in.
    EXPECT_EQ(-1, form.m_values.last);
    EXPECT_NE(0u, form.m_values.end_time);
}

namespace {

// Gives null both when no window has the id and when the window is not a radio button.
wxRadioButton *radio(wxWindow *dialog, int id) { return dynamic_cast<wxRadioButton *>(dialog->FindWindow(id)); }

// Selects a radio button as a click would. SetValue sends no event in wxWidgets, so the event is
// sent by hand; being a command event it also travels up to the dialog, whose rules react to it.
// The ASSERT leaves this helper but not the test that called it.
void Choose(wxWindow *dialog, int id) {
    wxRadioButton *r = radio(dialog, id);
    ASSERT_NE(nullptr, r);
    r->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, id);
    click.SetEventObject(r);
    r->GetEventHandler()->ProcessEvent(click);
}

}  // namespace

TEST(Tq217Dialogs, MissionStart) {
    // The clock takes milliseconds and the form seconds. INT64_C keeps the product, about 1.77e12,
    // from overflowing a 32-bit int.
    ManualClock clock(INT64_C(1767261600) * 1000);
    Tq217MissionForm form({.variant = 1, .high_resolution = false, .serial = 2170, .description_capacity = 20},
                          1767261600);
    CDialogTQ217Settings dialog(nullptr, form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("TQ217 nr 2170 - start rejestracji"), dialog.GetTitle());
    // A humidity logger without high resolution.
    EXPECT_TRUE(dialog.FindWindow(Tq217MissionForm::kHumLow)->IsShown());
    for (int id : {1505, 1512, 2487}) EXPECT_FALSE(dialog.FindWindow(id)->IsEnabled()) << id;
    // A disabled button can still carry the selection, so 1505 is checked for both.
    EXPECT_TRUE(radio(&dialog, 1505)->GetValue());
    for (int id : {Tq217MissionForm::kInterval, Tq217MissionForm::kTempLow, Tq217MissionForm::kDescription})
        EXPECT_FALSE(dialog.FindWindow(id)->GetName().empty()) << id;

    // The counter follows the text.
    auto *left = dynamic_cast<wxStaticText *>(dialog.FindWindow(Tq217MissionForm::kDescriptionLeft));
    ASSERT_NE(nullptr, left);
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 20"), left->GetLabel());
    auto *description = dynamic_cast<wxTextCtrl *>(dialog.FindWindow(Tq217MissionForm::kDescription));
    // SetValue, unlike ChangeValue, sends wxEVT_TEXT, and the counter needs that event to follow:
    // 20 - 3 = 17.
    description->SetValue("abc");
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 17"), left->GetLabel());

    // A set time, then the start key: the set times go and cannot be chosen.
    Choose(&dialog, 1504);
    Choose(&dialog, 1508);
    EXPECT_TRUE(dialog.FindWindow(CDialogTQ217Settings::kStartDate)->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(CDialogTQ217Settings::kStopTime)->IsEnabled());
    EXPECT_FALSE(dialog.FindWindow(Tq217MissionForm::kStartDelay)->IsEnabled());
    Choose(&dialog, 1491);
    // Choosing the start key moves both groups off the set times, to 1492 and 1506, and disables
    // the buttons and pickers just used.
    EXPECT_TRUE(radio(&dialog, 1492)->GetValue());
    EXPECT_TRUE(radio(&dialog, 1506)->GetValue());
    for (int id : {1504, 1508, int{CDialogTQ217Settings::kStartDate}, int{CDialogTQ217Settings::kStopTime}})
        EXPECT_FALSE(dialog.FindWindow(id)->IsEnabled()) << id;
    // A delay remains open to a mission started by key, and its field and label are enabled
    // together.
    Choose(&dialog, 1493);
    EXPECT_TRUE(dialog.FindWindow(Tq217MissionForm::kStartDelay)->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(CDialogTQ217Settings::kStartDelayLabel)->IsEnabled());

    // A duration under one interval keeps the dialog open.
    ScriptedPrompt prompt;
    dynamic_cast<wxTextCtrl *>(dialog.FindWindow(Tq217MissionForm::kStartDelay))->ChangeValue("3");
    dynamic_cast<wxTextCtrl *>(dialog.FindWindow(Tq217MissionForm::kInterval))->ChangeValue("10");
    Choose(&dialog, 1507);
    // 5 minutes hold no whole interval of 10. The range in the refusal follows from the interval:
    // 1 to 65535 intervals of 10 minutes are 10 to 655350 minutes.
    dynamic_cast<wxTextCtrl *>(dialog.FindWindow(Tq217MissionForm::kDuration))->ChangeValue("5");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Niepoprawna wartość czasu trwania rejestracji\n\nDopuszczalny zakres tego parametru "
                                 "to 10-655350 minut"),
              prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());
    dynamic_cast<wxTextCtrl *>(dialog.FindWindow(Tq217MissionForm::kDuration))->ChangeValue("60");
    dialog.OnOK(ok);
    EXPECT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    const tq217_settings_t s = form.Settings();
    EXPECT_EQ(1, s.start_key);
    EXPECT_EQ(3, s.start_delay);
    // The stop is counted in intervals, 60 / 10 = 6, whereas the start delay above stays in
    // minutes.
    EXPECT_EQ(6, s.stop_delay);
    EXPECT_EQ(10, s.rate_min);
    EXPECT_EQ("abc", form.m_description);
}

TEST(Tq217Dialogs, MissionStartAnswersEscapeAndSaysWhenNoDescriptionFits) {
    Tq217MissionForm form({.variant = 3, .high_resolution = true, .serial = 2170, .description_capacity = 0},
                          1767261600);
    // The checks are handed over first, since Tq217RunMissionDialog does not return until the
    // dialog has closed.
    WhenModal<CDialogTQ217Settings>([](CDialogTQ217Settings *dialog) {
        EXPECT_FALSE(dialog->FindWindow(Tq217MissionForm::kHumLow)->IsShown());
        EXPECT_TRUE(dialog->FindWindow(1512)->IsEnabled());
        auto *left = dynamic_cast<wxStaticText *>(dialog->FindWindow(Tq217MissionForm::kDescriptionLeft));
        EXPECT_EQ(wxString::FromUTF8("Brak miejsca na wpisanie informacji o misji"), left->GetLabel());
        EXPECT_FALSE(left->IsEnabled());
        wxWindow *focus = dialog->FindWindow(Tq217MissionForm::kInterval);
        focus->SetFocus();
        // The focus change has to be processed before the key is sent, or Escape might not arrive
        // at this field.
        PumpEvents();
        PressKey(focus, WXK_ESCAPE, 0);
    });
    // Escape counts as no answer, so the call reports false.
    EXPECT_FALSE(Tq217RunMissionDialog(form));
}
