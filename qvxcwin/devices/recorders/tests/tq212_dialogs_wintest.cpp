// The TQ-212's dialogs as a user sees them: the mission settings with the
// controls a mode and the start key enable, OK that stays open on a
// refused field; the configuration's standard values by its button.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/recorders/CDialogTQ212Service.h"
#include "qvxcwin/devices/recorders/CDialogTQ212Settings.h"
#include "qvxcwin/devices/common/tests/dialog_test_util.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

using F = Tq212MissionForm;
// One fixed instant goes into both the form and the dialog's clock callback, so the results don't
// depend on when the test runs.
constexpr int64_t k_clock = 1776000000;

// Calls the handler directly, so validation has finished when this returns and the caller can
// check messages, visibility and return code at once. The dialogs are opened with Show(), not
// ShowModal(), which is why the result is read from GetReturnCode().
void PressOk(CFormDialog &dialog) {
    wxCommandEvent event(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(event);
}

// One dialog is carried through all the steps, and each step builds on the selections left by the
// one before, so their order matters.
TEST(Tq212SettingsDialog, ModesKeyAndOk) {
    // The comma passed here is the decimal separator expected in the temperature text below.
    TestFormatOptions options(',');
    F form(k_clock);
    form.m_captionSuffix = "TQ212";
    form.m_interval = 5;
    // Temperatures are held in tenths: 20 is shown as "2,0 ", and the trailing space is part of
    // the expected text.
    form.m_tempMin = 20;
    form.m_tempMax = 80;
    form.m_descriptionMax = 10;
    CDialogTQ212Settings dialog(nullptr, form, [] { return k_clock; });
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("Ustawienia - TQ212"), dialog.GetTitle());
    EXPECT_EQ(wxString("2,0 "), Control<wxTextCtrl>(&dialog, F::kTempMin)->GetValue());
    // No humidity channel: its thresholds are greyed.
    EXPECT_FALSE(Control<wxTextCtrl>(&dialog, F::kHumMin)->IsEnabled());
    EXPECT_TRUE(Control<wxTextCtrl>(&dialog, F::kTempMin)->IsEnabled());
    // Nothing has been typed into the description, so the whole limit of 10 is still left.
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 10"),
              Control<wxStaticText>(&dialog, F::kDescriptionLeft)->GetLabel());
    EXPECT_EQ(wxString::FromUTF8("ręcznie"), Control<wxRadioButton>(&dialog, 2555)->GetLabel());
    EXPECT_EQ(wxString("natychmiast"), Control<wxRadioButton>(&dialog, 2552)->GetLabel());
    // The delay is typed only for a delayed start.
    EXPECT_FALSE(Control<wxTextCtrl>(&dialog, F::kStartDelay)->IsEnabled());
    auto *delayed = Control<wxRadioButton>(&dialog, 2553);
    delayed->SetValue(true);
    // SetValue() changes the button without raising an event, so the event is sent by hand to make
    // the dialog update its enabled controls.
    SendControlEvent(delayed, wxEVT_RADIOBUTTON);
    EXPECT_TRUE(Control<wxTextCtrl>(&dialog, F::kStartDelay)->IsEnabled());
    // The start key takes the set times away.
    auto *at_time = Control<wxRadioButton>(&dialog, 2557);
    // Selecting the set end time first gives the start key something to undo; otherwise the checks
    // after it could pass without any change.
    at_time->SetValue(true);
    SendControlEvent(at_time, wxEVT_RADIOBUTTON);
    EXPECT_TRUE(Control<wxWindow>(&dialog, CDialogTQ212Settings::kStopDate)->IsEnabled());
    auto *key = Control<wxCheckBox>(&dialog, F::kStartByKey);
    key->SetValue(true);
    SendControlEvent(key, wxEVT_CHECKBOX);
    EXPECT_FALSE(Control<wxRadioButton>(&dialog, 2557)->IsEnabled());
    // The choice is cleared as well as disabled, which leaves no end mode selected. The second OK
    // below relies on that.
    EXPECT_FALSE(Control<wxRadioButton>(&dialog, 2557)->GetValue());
    EXPECT_FALSE(Control<wxRadioButton>(&dialog, 2554)->IsEnabled());
    EXPECT_FALSE(Control<wxWindow>(&dialog, CDialogTQ212Settings::kStopDate)->IsEnabled());

    // A refused field keeps the dialog open with its message.
    ScriptedPrompt prompt;
    // The limit is 65535 minutes: 45 * 1440 + 12 * 60 + 15. So 65536 is the first value refused.
    Control<wxTextCtrl>(&dialog, F::kStartDelay)->ChangeValue("65536");
    PressOk(dialog);
    // ASSERT stops the test here if no message came, because the next check indexes the list.
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Opóźnienie startu rejestracji powinno zawierać się w zakresie od 1 minuty do 45 "
                                 "dni 12 godzin 15 minut"),
              prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());
    Control<wxTextCtrl>(&dialog, F::kStartDelay)->ChangeValue("65535");
    // The delay now passes, so validation gets as far as the missing end mode. Messages
    // accumulate, hence back() for the newest one.
    PressOk(dialog);
    // No end chosen any more.
    EXPECT_EQ(wxString::FromUTF8("Nie podano czasu automatycznego końca rejestracji"), prompt.Messages().back());
    auto *manual = Control<wxRadioButton>(&dialog, 2555);
    manual->SetValue(true);
    SendControlEvent(manual, wxEVT_RADIOBUTTON);
    PressOk(dialog);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    // The accepted values are read from the caller's own form, which the dialog fills on OK.
    EXPECT_EQ(65535u, form.m_startDelay);
    EXPECT_TRUE(form.m_startByKey);
    // The untouched threshold survives the round trip through its text: 20 to "2,0 " and back to
    // 20.
    EXPECT_EQ(20, form.m_tempMin);
}

TEST(Tq212ConfigDialog, StandardValuesByTheButton) {
    // Flag 0x0001 is what makes the humidity box start ticked; the 9 is the counter shown
    // read-only.
    Tq212ConfigForm form(tq212_config_t{0x0001, 1, 2, 3}, 9);
    CDialogTQ212Config dialog(nullptr, form, "TQ212");
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("TQ212 - Konfiguracja"), dialog.GetTitle());
    EXPECT_EQ(wxString("9"), Control<wxTextCtrl>(&dialog, Tq212ConfigForm::kServiceCounter)->GetValue());
    EXPECT_FALSE(Control<wxTextCtrl>(&dialog, Tq212ConfigForm::kServiceCounter)->IsEditable());
    EXPECT_TRUE(Control<wxCheckBox>(&dialog, Tq212ConfigForm::kHumidity)->GetValue());
    SendControlEvent(Control<wxButton>(&dialog, k_tq212_standard_values), wxEVT_BUTTON);
    EXPECT_EQ(wxString("32767"), Control<wxTextCtrl>(&dialog, Tq212ConfigForm::kClockCorrection)->GetValue());
    EXPECT_EQ(wxString("270"), Control<wxTextCtrl>(&dialog, Tq212ConfigForm::kBatteryMin)->GetValue());
    EXPECT_TRUE(Control<wxCheckBox>(&dialog, Tq212ConfigForm::kServiceMode)->GetValue());
    // A number that does not read keeps the dialog open.
    ScriptedPrompt prompt;
    // The leading digits must not be taken as 12; the whole text has to be a number.
    Control<wxTextCtrl>(&dialog, Tq212ConfigForm::kSensitivity)->ChangeValue("12abc");
    PressOk(dialog);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(dialog.IsShown());
    Control<wxTextCtrl>(&dialog, Tq212ConfigForm::kSensitivity)->ChangeValue("70000");
    PressOk(dialog);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    // 70000 is accepted but kept in 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(4464, form.Config().battery_sensitivity);
    EXPECT_EQ(32767, form.Config().clock_correction);
    // The initial 0x0001 is kept and 0x0002 is added, in line with the service mode box ticked
    // after the button.
    EXPECT_EQ(0x0003, form.Config().flags);
}

TEST(Tq212ServiceDialog, ShowsTheBlockAndItsStandardValues) {
    // Zeroing the block gives the last check its known starting value.
    tq212_service_t service{};
    service.value[10] = 1021;
    Tq212ServiceForm form(service, 0);
    CDialogTQ212Service dialog(nullptr, form, "TQ212");
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("TQ212 - Kalibracja"), dialog.GetTitle());
    EXPECT_EQ(wxString("1021"), Control<wxTextCtrl>(&dialog, 2303)->GetValue());
    EXPECT_EQ(wxString("Numer seryjny"), Control<wxTextCtrl>(&dialog, 2303)->GetName());
    // The button refills the controls only; the form's block is compared afterwards to show that
    // it was not written.
    SendControlEvent(Control<wxButton>(&dialog, k_tq212_standard_values), wxEVT_BUTTON);
    EXPECT_EQ(wxString("13000"), Control<wxTextCtrl>(&dialog, 2310)->GetValue());
    // Until OK the block stays as it came.
    EXPECT_EQ(0, form.Service().value[21]);
}

}  // namespace
