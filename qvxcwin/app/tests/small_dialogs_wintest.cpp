// The small dialogs as a user sees them: about box, language choice,
// password, write set-up and the wait dialog.
#include <gtest/gtest.h>

#include <atomic>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/docview.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/CDialogAbout.h"
#include "qvxcwin/devices/framework/CDialogLoggerWriteSetup.h"
#include "qvxcwin/app/CDialogPassword.h"
#include "qvxcwin/app/CDialogProgress.h"
#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/CSiteProgress.h"
#include "qvxcwin/app/SFirstView.h"
#include "qvxcwin/app/tests/fake_sites_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/CHyperLink.h"
#include "qvxcwin/controls/CTextProgressCtrl.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

// The key goes to the dialog's own handler as a character hook event, so no keyboard focus is
// needed and the dialog has dealt with it before this returns.
void PressEscape(wxWindow *dialog) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(key);
}

}  // namespace

TEST(AboutDialog, ShowsTheVersionAndBothLinks) {
    CDialogAbout about(nullptr);
    EXPECT_EQ(wxString("O programie"), about.GetTitle());
    // The about box is never shown: its controls exist once the constructor returns, so they can
    // be looked up at once. The expected version is fixed text and has to change together with the
    // one the dialog shows.
    auto *version = dynamic_cast<wxStaticText *>(about.FindWindow(CDialogAbout::kVersion));
    ASSERT_NE(nullptr, version);
    EXPECT_EQ(wxString("Wersja 2.1.41"), version->GetLabel());
    EXPECT_EQ(wxFONTWEIGHT_BOLD, about.FindWindow(CDialogAbout::kName)->GetFont().GetWeight());
    EXPECT_EQ(wxString("https://www.qeltro.example/"), about.WebLink()->GetUrl());
    EXPECT_EQ(wxString("mailto:biuro@qeltro.example"), about.MailLink()->GetUrl());
    EXPECT_EQ(wxString("biuro@qeltro.example"), about.MailLink()->GetLabel());
    EXPECT_TRUE(IsOpenableLink(about.WebLink()->GetUrl()));
    EXPECT_TRUE(IsOpenableLink(about.MailLink()->GetUrl()));
    EXPECT_EQ(wxString("Zamknij"), about.FindWindow(wxID_OK)->GetLabel());
}

TEST(LanguageDialog, EscapeKeepsTheValueAndOkTakesTheChoice) {
    // Run blocks in its modal loop, so the steps are queued beforehand and run inside that loop.
    // Each queued block has to end the dialog, or Run would not return.
    wxTheApp->CallAfter([] {
        SFirstView *dialog = ModalDialog<SFirstView>();
        ASSERT_NE(nullptr, dialog);
        // -1 shows Polish.
        EXPECT_TRUE(dynamic_cast<wxRadioButton *>(dialog->FindWindow(1128))->GetValue());
        EXPECT_EQ(nullptr, dialog->FindWindow(wxID_CANCEL));
        // There is no Cancel button to fall back on, so Escape has to end the dialog by itself.
        // The -1 passed in comes back unchanged, although the dialog showed Polish for it.
        PressEscape(dialog);
    });
    EXPECT_EQ(-1, SFirstView::Run(nullptr, -1));

    wxTheApp->CallAfter([] {
        SFirstView *dialog = ModalDialog<SFirstView>();
        ASSERT_NE(nullptr, dialog);
        dynamic_cast<wxRadioButton *>(dialog->FindWindow(1127))->SetValue(true);
        Click(dialog, wxID_OK);
    });
    // Button 1127 stands for 1 and button 1128 for 0. This run starts from 0 and picks 1127; the
    // next starts from 1, finds 1127 already set and picks 1128.
    EXPECT_EQ(1, SFirstView::Run(nullptr, 0));

    wxTheApp->CallAfter([] {
        SFirstView *dialog = ModalDialog<SFirstView>();
        ASSERT_NE(nullptr, dialog);
        EXPECT_TRUE(dynamic_cast<wxRadioButton *>(dialog->FindWindow(1127))->GetValue());
        dynamic_cast<wxRadioButton *>(dialog->FindWindow(1128))->SetValue(true);
        Click(dialog, wxID_OK);
    });
    EXPECT_EQ(0, SFirstView::Run(nullptr, 1));
}

TEST(PasswordDialog, RefusesUntilTheRulesAreMet) {
    ScriptedPrompt prompt;
    PasswordForm form;
    // Shown without a modal loop, so the test can press buttons and check the result line by line.
    // The form is declared outside the dialog because it is asked for the password after the
    // dialog has closed.
    auto *dialog = new CDialogPassword(nullptr, form, "TQ-212", 1234);
    dialog->Show();
    PumpEvents();
    EXPECT_EQ(wxString::FromUTF8("Ustawianie hasła"), dialog->GetTitle());
    EXPECT_EQ(wxString("1234"), dynamic_cast<wxStaticText *>(dialog->FindWindow(2292))->GetLabel());
    EXPECT_EQ(wxFONTWEIGHT_BOLD, dialog->FindWindow(2291)->GetFont().GetWeight());
    auto *password = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(PasswordForm::kPassword));
    auto *repeat = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(PasswordForm::kRepeat));
    ASSERT_NE(nullptr, password);
    ASSERT_NE(nullptr, repeat);
    EXPECT_TRUE(password->HasFlag(wxTE_PASSWORD));

    // Six characters satisfy the length rule, so only the difference between the two fields can
    // cause the refusal.
    password->SetValue("abcdef");
    repeat->SetValue("abcdeg");
    Click(dialog, wxID_OK);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Hasła są różne"), prompt.Messages()[0]);
    EXPECT_TRUE(dialog->IsShown());

    repeat->SetValue("abcdef");
    // Now both fields agree, and only the length of three, below the minimum of 5, is left to
    // refuse.
    password->SetValue("abc");
    repeat->SetValue("abc");
    Click(dialog, wxID_OK);
    ASSERT_EQ(2u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Liczba znaków hasła powinna zawierać się w przedziale <5, 10>"),
              prompt.Messages()[1]);
    EXPECT_TRUE(dialog->IsShown());

    // "Brak hasła" turns the edits off and lets the dialog close.
    auto *none = dynamic_cast<wxCheckBox *>(dialog->FindWindow(PasswordForm::kNoPassword));
    none->SetValue(true);
    // SetValue on a check box sends no event, so the click's event is built by hand. ProcessEvent
    // runs the handler before it returns, which is why the edits can be checked right after.
    wxCommandEvent tick(wxEVT_CHECKBOX, PasswordForm::kNoPassword);
    tick.SetEventObject(none);
    none->GetEventHandler()->ProcessEvent(tick);
    EXPECT_FALSE(password->IsEnabled());
    EXPECT_FALSE(repeat->IsEnabled());
    Click(dialog, wxID_OK);
    // The fields still hold the "abc" refused above. The message count staying at 2 shows that the
    // rules are skipped when no password is wanted.
    EXPECT_EQ(2u, prompt.Messages().size());
    EXPECT_EQ(wxID_OK, dialog->GetReturnCode());
    // Starts non-empty, so that an empty result proves TakePassword really wrote to it.
    std::string secret = "x";
    form.TakePassword(secret);
    EXPECT_TRUE(secret.empty());
    // Destroy only schedules the deletion of a top-level window; pending events are run here,
    // while the form and the prompt still exist.
    dialog->Destroy();
    PumpEvents();
}

TEST(PasswordDialog, RunGivesTheAcceptedPassword) {
    wxTheApp->CallAfter([] {
        auto *dialog = ModalDialog<CDialogPassword>();
        ASSERT_NE(nullptr, dialog);
        dynamic_cast<wxTextCtrl *>(dialog->FindWindow(PasswordForm::kPassword))->SetValue("tajne12");
        dynamic_cast<wxTextCtrl *>(dialog->FindWindow(PasswordForm::kRepeat))->SetValue("tajne12");
        Click(dialog, wxID_OK);
    });
    std::string password;
    ASSERT_TRUE(CDialogPassword::Run(nullptr, "TQ-212", 7, password));
    EXPECT_EQ("tajne12", password);

    // Cancel must leave the caller's string alone: it still holds the password accepted by the
    // first run.
    wxTheApp->CallAfter([] { Click(ModalDialog<CDialogPassword>(), wxID_CANCEL); });
    EXPECT_FALSE(CDialogPassword::Run(nullptr, "TQ-212", 7, password));
    EXPECT_EQ("tajne12", password);
}

TEST(WriteSetupDialog, TheTicksComeBackOnOk) {
    wxTheApp->CallAfter([] {
        auto *dialog = ModalDialog<CDialogLoggerWriteSetup>();
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(wxString::FromUTF8("Zapis pamięci rejestracji do pliku"), dialog->GetTitle());
        auto *histogram = dynamic_cast<wxCheckBox *>(dialog->FindWindow(CDialogLoggerWriteSetup::kHistogram));
        // The box shows the value the caller passed in. Only this one is changed, so the other two
        // coming back true shows that they are not mixed up with it.
        EXPECT_TRUE(histogram->GetValue());
        histogram->SetValue(false);
        Click(dialog, wxID_OK);
    });
    bool alarms = true, histogram = true, history = true;
    ASSERT_TRUE(CDialogLoggerWriteSetup::Run(nullptr, alarms, histogram, history));
    EXPECT_TRUE(alarms);
    EXPECT_FALSE(histogram);
    EXPECT_TRUE(history);

    // The alarms tick is cleared before Cancel, so a dialog that wrote its boxes back regardless
    // of the button would turn alarms false.
    wxTheApp->CallAfter([] {
        auto *dialog = ModalDialog<CDialogLoggerWriteSetup>();
        dynamic_cast<wxCheckBox *>(dialog->FindWindow(CDialogLoggerWriteSetup::kAlarms))->SetValue(false);
        Click(dialog, wxID_CANCEL);
    });
    EXPECT_FALSE(CDialogLoggerWriteSetup::Run(nullptr, alarms, histogram, history));
    EXPECT_TRUE(alarms);
}

namespace {

// Gives each test a main frame set as the application's top window. CDialogProgress needs one:
// without it Run gives -1 and starts no job, as the last test shows.
class WaitDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new wxDocManager;
        frame = new CMainFrame(manager, "main", sites);
        wxTheApp->SetTopWindow(frame);
    }
    void TearDown() override {
        // The order matters: the frame's deferred deletion gets its turn first, then the
        // application drops its pointer to it, and the document manager the frame was built with
        // goes last.
        frame->Destroy();
        PumpEvents();
        wxTheApp->SetTopWindow(nullptr);
        delete manager;
    }
    FakeSites sites;
    wxDocManager *manager = nullptr;
    CMainFrame *frame = nullptr;
};

// Hands the callback's answer back through argument, then fails with a result and an error that
// the test can recognise.
int quick_job(void *argument, qvxc_progress_fn_t progress, void *dialog) {
    // The dialog's progress callback answers 0 with the base dialog.
    *static_cast<int *>(argument) = progress(dialog, 50, 0, nullptr);
    // The last error belongs to the calling thread, here the worker. The main thread sees it only
    // because the dialog carries it over into its own members.
    qvxc_set_error(0x30000008, 5, "connection refused");
    return 7;
}

// Set by the main thread while the worker polls it, hence atomic. It keeps its value between
// tests, so each test that uses waiting_job clears it before Run.
std::atomic<bool> g_release{false};

// Returns 3 only if every progress call answered 0 until the release; a single non-zero answer
// gives -5. A 3 from Run therefore also proves that the job was not told to stop.
int waiting_job(void *, qvxc_progress_fn_t progress, void *dialog) {
    while (!g_release) {
        // Cancel does not stop a job of the base dialog.
        if (progress(dialog, 10, 0, nullptr) != 0) return -5;
        std::this_thread::yield();
    }
    return 3;
}

}  // namespace

TEST_F(WaitDialogTest, AJobThatEndsAtOnceEndsTheDialogWithItsResult) {
    // Starts at -1, so the 0 expected below can only have come from the progress callback.
    int progress_answer = -1;
    CDialogProgress dialog(frame);
    dialog.SetCaption("Wyszukiwanie");
    EXPECT_EQ(7, dialog.Run(quick_job, &progress_answer, 0, true));
    EXPECT_EQ(0, progress_answer);
    // The client library's error of the worker thread stays for the caller.
    EXPECT_EQ(0x30000008, dialog.m_nErrorCode);
    EXPECT_EQ(5, dialog.m_nErrorCause);
    EXPECT_EQ(wxString("connection refused"), dialog.m_strErrorText);
    EXPECT_FALSE(dialog.IsCancelled());
}

TEST_F(WaitDialogTest, CancelMarksTheDialogAndWaitsForTheJob) {
    g_release = false;
    CDialogProgress dialog(frame);
    dialog.SetCaptionText(1800);
    wxTheApp->CallAfter([&dialog] {
        EXPECT_EQ(wxString::FromUTF8("Zbiór danych"), dynamic_cast<wxStaticText *>(dialog.FindWindow(1783))->GetLabel());
        wxWindow *cancel = dialog.FindWindow(wxID_CANCEL);
        EXPECT_TRUE(cancel->IsShown());
        Click(&dialog, wxID_CANCEL);
        EXPECT_TRUE(dialog.IsCancelled());
        EXPECT_FALSE(cancel->IsEnabled());
        // A second press, Escape and closing change nothing more.
        Click(&dialog, wxID_CANCEL);
        PressEscape(&dialog);
        dialog.Close();
        // The job still calls progress with this dialog, so the dialog has to stay modal until the
        // job ends. Only the release in the next step lets that happen.
        EXPECT_TRUE(dialog.IsModal());
        g_release = true;
    });
    EXPECT_EQ(3, dialog.Run(waiting_job, nullptr, 0, true));
    // Run gives the job's own result even after Cancel, so a caller has to ask IsCancelled to tell
    // the two cases apart.
    EXPECT_TRUE(dialog.IsCancelled());
}

TEST_F(WaitDialogTest, TheSiteProgressShowsRetriesAndStopsTheServerOnceCancelled) {
    CSiteProgress dialog(nullptr, frame);
    auto *bar = dynamic_cast<CTextProgressCtrl *>(dialog.FindWindow(1825));
    ASSERT_NE(nullptr, bar);
    // A retry: the bar red at the negated value.
    EXPECT_EQ(0, dialog.OnProgress(0, -40, 0, nullptr));
    PumpEvents();
    EXPECT_EQ(40, bar->GetPos());
    EXPECT_EQ(wxColour(255, 0, 0), bar->GetBarColor());
    // Once Cancel is pressed, the server is told to stop.
    Click(&dialog, wxID_CANCEL);
    // The non-zero answer is the difference from the base dialog, whose callback goes on answering
    // 0 after Cancel.
    EXPECT_EQ(0x20000006, dialog.OnProgress(0, 60, 0, nullptr));
}

TEST_F(WaitDialogTest, WithoutCancelTheButtonIsHidden) {
    CDialogProgress dialog(frame);
    // Starts true, so a false at the end proves that the queued block ran and found the button
    // hidden.
    bool shown = true;
    g_release = false;
    wxTheApp->CallAfter([&] {
        shown = dialog.FindWindow(wxID_CANCEL)->IsShown();
        const wxString text("12 z 40");
        dialog.ShowProgress(30, &text);
        g_release = true;
    });
    EXPECT_EQ(3, dialog.Run(waiting_job, nullptr, 0, false));
    EXPECT_FALSE(shown);
}

// Uses no fixture, since that would install a top window. Had quick_job run, it would have
// overwritten touched and Run would have given 7.
TEST(WaitDialog, WithoutTheMainWindowNothingRuns) {
    wxTheApp->SetTopWindow(nullptr);
    CDialogProgress dialog(nullptr);
    int touched = -1;
    EXPECT_EQ(-1, dialog.Run(quick_job, &touched, 0, true));
    EXPECT_EQ(-1, touched);
}
