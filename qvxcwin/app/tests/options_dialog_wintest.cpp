/*
 * Drives the options dialog through its controls and checks which values reach the configuration.
 * Values travel from the ClientConfig into an OptionsForm, from there into the dialog's fields,
 * back into the form on an accepted OK, and into the configuration only when the test calls Store.
 * Refused input shows up as a message recorded by the scripted prompt, and the dialog or page
 * stays where it was.
 */
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/CDialogOptions.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/CColorSelectButton.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

// A fixed separator, so that expected texts such as "83.144621" do not depend on the machine's
// regional settings.
char point() { return '.'; }

class OptionsDialogTest : public ::testing::Test {
protected:
    // The separator source is installed before the options are read, so that everything after it
    // works with the point.
    void SetUp() override {
        ClientConfig::SetSystemSeparatorSource(point);
        config.ReadOptions();
    }
    void TearDown() override {
        if (dialog != nullptr) dialog->Destroy();
        PumpEvents();
        ClientConfig::SetSystemSeparatorSource(nullptr);
    }
    // The form is loaded first because the dialog takes its values from it. A test that needs
    // another configuration changes it before this call. The dialog is shown without a modal loop,
    // so the test keeps control.
    void Open(int page) {
        form.Load(config);
        dialog = new CDialogOptions(nullptr, form, page);
        dialog->Show();
        PumpEvents();
    }
    // Gives nullptr for a field that is not a text box.
    wxTextCtrl *Text(int field) { return dynamic_cast<wxTextCtrl *>(dialog->Field(field)); }
    void ClickOK() {
        // A failed ASSERT leaves only this helper, not the test that called it.
        wxWindow *ok = dialog->FindWindow(wxID_OK);
        ASSERT_NE(nullptr, ok);
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(ok);
        ok->GetEventHandler()->ProcessEvent(click);
        PumpEvents();
    }

    ScriptedPrompt prompt;
    ClientConfig config;
    OptionsForm form;
    CDialogOptions *dialog = nullptr;
};

}  // namespace

TEST_F(OptionsDialogTest, LineWidthZeroIsRefusedAndTheOtherValuesStay) {
    Open(kPageGraph);
    EXPECT_EQ(wxString("Opcje"), dialog->GetTitle());
    EXPECT_EQ(wxString("2"), Text(kLineWidth)->GetValue());
    // A valid change made next to the bad one: it must survive the refusal on screen and still
    // stay out of the configuration, where the margin remains 50.
    Text(kMargin)->SetValue("75");
    Text(kLineWidth)->SetValue("0");
    ClickOK();
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę z "
                                 "zakresu 1 do 20"),
              prompt.Messages()[0]);
    // The dialog stays with what the user typed; nothing is stored.
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_NE(wxID_OK, dialog->GetReturnCode());
    EXPECT_EQ(wxString("75"), Text(kMargin)->GetValue());
    EXPECT_EQ(wxString("0"), Text(kLineWidth)->GetValue());
    EXPECT_EQ(50, config.m_autoRangeMargin);

    Text(kLineWidth)->SetValue("5");
    ClickOK();
    // Still one message in total, so the second OK, with 5 inside 1 to 20, raised no complaint.
    EXPECT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxID_OK, dialog->GetReturnCode());
    EXPECT_FALSE(dialog->IsShown());
    // Accepting the dialog fills the form only; this step writes to the configuration.
    form.Store(config);
    EXPECT_EQ(75, config.m_autoRangeMargin);
    EXPECT_EQ(5, config.m_lineWidth);
}

TEST_F(OptionsDialogTest, LeavingAPageRunsItsChecks) {
    Open(kPageOther);
    wxBookCtrlBase *book = dialog->GetBookCtrl();
    EXPECT_EQ(kPageOther, book->GetSelection());
    EXPECT_EQ(wxString("83.144621"), Text(kActivation)->GetValue());
    // Just under the lower limit of 42.
    Text(kActivation)->SetValue("41");
    // SetSelection sends the page-changing event, which a check can veto; ChangeSelection would
    // send none and skip the checks.
    book->SetSelection(kPageGraph);
    PumpEvents();
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Energia aktywacji poza dopuszczalnym zakresem <42; 125> kJ mol-1"), prompt.Messages()[0]);
    EXPECT_TRUE(prompt.shown()[0].style & wxICON_ERROR);
    EXPECT_EQ(kPageOther, book->GetSelection());

    // A comma is accepted although the separator is a point: "83,1" is stored as 83.1.
    Text(kActivation)->SetValue("83,1");
    // The limit itself is refused, since the range (0; 100) leaves out its ends.
    Text(kGasConstant)->SetValue("100");
    book->SetSelection(kPageGraph);
    PumpEvents();
    ASSERT_EQ(2u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Stała gazowa poza dopuszczalnym zakresem (0; 100)"), prompt.Messages()[1]);
    Text(kGasConstant)->SetValue("8,5");
    book->SetSelection(kPageGraph);
    PumpEvents();
    EXPECT_EQ(kPageGraph, book->GetSelection());
    ClickOK();
    form.Store(config);
    EXPECT_DOUBLE_EQ(83.1, config.m_mktActivationEnergy);
    EXPECT_DOUBLE_EQ(8.5, config.m_mktGasConstant);
}

TEST_F(OptionsDialogTest, ColourChoosersOnlyForChosenColours) {
    Open(kPageGraph);
    auto *bk = dynamic_cast<CColorSelectButton *>(dialog->Field(kBkColor));
    ASSERT_NE(nullptr, bk);
    EXPECT_FALSE(bk->IsEnabled());
    auto *chosen = dynamic_cast<wxRadioButton *>(dialog->FindWindow(1108));
    ASSERT_NE(nullptr, chosen);
    chosen->SetValue(true);
    // SetValue changes the radio button without sending an event, so the click is sent by hand for
    // the dialog to enable the chooser.
    wxCommandEvent click(wxEVT_RADIOBUTTON, 1108);
    click.SetEventObject(chosen);
    chosen->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(bk->IsEnabled());
    // The answer must be queued before Choose asks for a colour.
    prompt.AnswerColour(0x00FF00);
    bk->Choose();
    ClickOK();
    form.Store(config);
    EXPECT_EQ(0x00FF00, config.m_bkColor);
    // The other colour was not touched and must come through the round trip unchanged.
    EXPECT_EQ(0xFFFFFF, config.m_fgColor);
}

TEST_F(OptionsDialogTest, SeparatorOfAnotherCharacterShowsNoRadio) {
    // Set before Open, so the form is loaded with a character that none of the three radio buttons
    // stands for.
    config.SetDecimalSeparator(';');
    Open(kPageFormats);
    for (int id : {1120, 1121, 1122}) {
        auto *radio = dynamic_cast<wxRadioButton *>(dialog->FindWindow(id));
        ASSERT_NE(nullptr, radio);
        EXPECT_FALSE(radio->GetValue()) << id;
    }
    ClickOK();
    form.Store(config);
    // With no button chosen, OK must keep the old character and not fall back to one of the three.
    EXPECT_EQ(';', config.GetDecimalSeparator());
}
