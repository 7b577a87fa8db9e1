// The TQ-217's measuring-period dialog as a user sees it: its caption, the
// period it was given, a refusal that keeps it open, and OK.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include "qvxcwin/devices/loggers/Tq217LogRestore.h"
#include "qvxcwin/devices/loggers/Tq217MeasureRate.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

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
    edit->ChangeValue("2551");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Niewłaściwa wartość odstępu pomiędzy pomiarami\nWprowadź wartość z zakresu 30-2550 sekund"),
              prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(120u, form.Period());
    edit->ChangeValue("2550");
    dialog.OnOK(ok);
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
    EXPECT_EQ(4, form.m_values.first);
    EXPECT_EQ(-1, form.m_values.last);
    EXPECT_NE(0u, form.m_values.end_time);
}
