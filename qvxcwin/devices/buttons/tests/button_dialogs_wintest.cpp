// The button loggers' dialogs as a user sees them: the name's counters,
// the mission start's enabled controls as the radios and checks are
// clicked, OK as the default button and "Anuluj" for Escape.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/cfg_tree.h"
#include "qvxcwin/devices/buttons/ButtonMission.h"
#include "qvxcwin/devices/buttons/ButtonNameDialog.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

// Null both when the dialog has no window with this id and when that window is of another class,
// so a test asserts the result first where it wants a readable failure.
template <typename T>
T *Find(wxWindow *dialog, int id) {
    return dynamic_cast<T *>(dialog->FindWindow(id));
}

// SetValue on a radio button sends no event, so the one a real click would send is built here.
// ProcessEvent runs the handlers before it returns, and the caller can check their effect on the
// next line.
void Click(wxRadioButton *radio) {
    radio->SetValue(true);
    wxCommandEvent e(wxEVT_RADIOBUTTON, radio->GetId());
    e.SetEventObject(radio);
    radio->GetEventHandler()->ProcessEvent(e);
}

// As for the radio button, but the event also carries the new state in its int, which is where a
// handler's IsChecked() looks.
void Click(wxCheckBox *check, bool on) {
    check->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, check->GetId());
    e.SetInt(on ? 1 : 0);
    e.SetEventObject(check);
    check->GetEventHandler()->ProcessEvent(e);
}

// A failed ASSERT leaves only this helper: the calling test runs on.
void ExpectOkAndCancel(wxDialog &dialog) {
    auto *ok = dynamic_cast<wxWindow *>(dialog.GetDefaultItem());
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ(wxID_OK, ok->GetId());
    EXPECT_NE(nullptr, dialog.FindWindow(wxID_CANCEL));
}

// Each test gets an empty settings tree, so the dialogs open on the form's defaults. The prompt is
// a member and thus in place before a dialog is shown and has something to tell.
class MissionDialog : public ::testing::Test {
protected:
    void SetUp() override {
        cfg_zero(&config);
        ASSERT_EQ(0, cfg_init(&config));
    }
    void TearDown() override { cfg_free(&config); }
    // The form is on the heap and each test declares it before the dialog, so it is destroyed
    // after the dialog built on it. The room is the number of description characters that the
    // counter starts from.
    std::unique_ptr<ButtonMissionForm> Form(const ButtonModel &model, uint32_t room) {
        auto form = std::make_unique<ButtonMissionForm>(model, 1800000000);
        form->m_loggerName = "Magazyn";
        form->m_descriptionRoom = room;
        form->Load(&config, ButtonStatus{});
        return form;
    }
    cfg_tree_t config{};
    ScriptedPrompt prompt;
};

}  // namespace

TEST(ButtonNameDialog, CountsAsTheUserTypes) {
    ButtonNameForm form(k_tq211_model);
    CDialogButtonName dialog(nullptr, form, "2100000000001a ");
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("Nazwa rejestratora ZI-211"), dialog.GetTitle());
    ExpectOkAndCancel(dialog);
    auto *name = Find<wxTextCtrl>(&dialog, 1586);
    ASSERT_NE(nullptr, name);
    EXPECT_FALSE(name->GetName().empty());
    EXPECT_EQ(wxString("TQ211"), Find<wxStaticText>(&dialog, 1587)->GetLabel());
    EXPECT_EQ(wxString("32"), Find<wxStaticText>(&dialog, 1590)->GetLabel());
    // Unlike the radios and checks, a text control does send its event from SetValue, so the
    // counters follow without a hand-made one.
    name->SetValue("a");
    EXPECT_EQ(wxString("1"), Find<wxStaticText>(&dialog, 1589)->GetLabel());
    // Not simply 32 less the length: the first character takes the room from 32 to 30, and 32
    // characters leave 0.
    EXPECT_EQ(wxString("30"), Find<wxStaticText>(&dialog, 1590)->GetLabel());
    name->SetValue(wxString('n', 32));
    EXPECT_EQ(wxString("0"), Find<wxStaticText>(&dialog, 1590)->GetLabel());
}

TEST_F(MissionDialog, Tq211KeyRulesOutTheSetTimeAndTheRoomIsCounted) {
    auto form = Form(k_tq211_model, 20);
    CDialogButtonMission dialog(nullptr, *form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("TQ211 (Magazyn) - start rejestracji"), dialog.GetTitle());
    ExpectOkAndCancel(dialog);
    EXPECT_EQ(wxString::Format(LoadString(1029), 20), Find<wxStaticText>(&dialog, 1592)->GetLabel());
    // Three characters typed out of a room of 20 leave 17.
    Find<wxTextCtrl>(&dialog, 1593)->SetValue("abc");
    EXPECT_EQ(wxString::Format(LoadString(1029), 17), Find<wxStaticText>(&dialog, 1592)->GetLabel());

    // "o zadanym czasie" enables the pickers, not the delay.
    Click(Find<wxRadioButton>(&dialog, 1599));
    EXPECT_TRUE(dialog.FindWindow(1603)->IsEnabled());
    EXPECT_FALSE(dialog.FindWindow(1601)->IsEnabled());
    // The key: back to "natychmiast", the set time greyed.
    Click(Find<wxRadioButton>(&dialog, 1596));
    EXPECT_TRUE(Find<wxRadioButton>(&dialog, 1597)->GetValue());
    EXPECT_FALSE(dialog.FindWindow(1599)->IsEnabled());
    EXPECT_FALSE(dialog.FindWindow(1603)->IsEnabled());
    // The key excludes only the set time. A start after a delay still goes with it, so choosing
    // that radio opens the delay's field.
    Click(Find<wxRadioButton>(&dialog, 1598));
    EXPECT_TRUE(dialog.FindWindow(1601)->IsEnabled());
}

TEST_F(MissionDialog, NoRoomGreysTheCounter) {
    auto form = Form(k_ds1921_model, 0);
    CDialogButtonMission dialog(nullptr, *form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString("Kapsel (Magazyn) - start rejestracji"), dialog.GetTitle());
    // With a room of 0 the label is a fixed text without a number, and it is greyed.
    EXPECT_EQ(LoadString(1430), Find<wxStaticText>(&dialog, 1877)->GetLabel());
    EXPECT_FALSE(dialog.FindWindow(1877)->IsEnabled());
    EXPECT_EQ(nullptr, dialog.FindWindow(2285));  // no save-battery mode on the DS1921
}

TEST_F(MissionDialog, Ds1923SaveBatteryAlarmsAndLogging) {
    auto form = Form(k_ds1923_model, 10);
    CDialogButtonMission dialog(nullptr, *form);
    dialog.Show();
    PumpEvents();
    // Save-battery mode: low resolution and whole minutes.
    EXPECT_TRUE(Find<wxCheckBox>(&dialog, 2285)->GetValue());
    EXPECT_FALSE(dialog.FindWindow(2277)->IsEnabled());
    EXPECT_FALSE(dialog.FindWindow(1900)->IsEnabled());
    EXPECT_EQ(wxString("0"), Find<wxTextCtrl>(&dialog, 1900)->GetValue());
    // Leaving the mode gives back both resolutions and the seconds.
    Click(Find<wxCheckBox>(&dialog, 2285), false);
    EXPECT_TRUE(dialog.FindWindow(2277)->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(2278)->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(1900)->IsEnabled());
    // High resolution is ticked first so that the mode has something to clear: its check must lose
    // the tick, not just turn grey.
    Click(Find<wxCheckBox>(&dialog, 2277), true);
    Click(Find<wxCheckBox>(&dialog, 2285), true);
    EXPECT_FALSE(Find<wxCheckBox>(&dialog, 2277)->GetValue());
    // An alarm switched off greys its threshold; logging off its resolution.
    Click(Find<wxCheckBox>(&dialog, 2283), false);
    EXPECT_FALSE(dialog.FindWindow(2279)->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(2280)->IsEnabled());
    // Save-battery mode rules out the high resolutions by itself, so it has to be off for the
    // logging check to be what greys 2278.
    Click(Find<wxCheckBox>(&dialog, 2285), false);
    Click(Find<wxCheckBox>(&dialog, 2276), false);
    EXPECT_FALSE(dialog.FindWindow(2278)->IsEnabled());
    // The note on the start of a new mission, once the dialog is shown.
    PumpEvents();
    // Fatal, because the next line indexes the first message.
    ASSERT_FALSE(prompt.Messages().empty());
    EXPECT_EQ(LoadString(1784), prompt.Messages()[0]);
}
