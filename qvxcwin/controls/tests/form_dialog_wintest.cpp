// The form dialog base as a user drives it with the keyboard: Return
// presses OK (which commits the record, or refuses with the field's
// message and keeps the dialog), Escape presses "Anuluj"; modal and
// modeless dialogs end alike; the initial field has the focus.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <X11/keysym.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/RecordForm.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/Catalogue.h"
#include "qvxcwin/testing/GtkInput.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"
#include "qvxcwin/testing/X11Windows.h"

namespace {

enum { kName = 20, kLimit = 21 };

constexpr RecordField k_fields[] = {
    {.field = kLimit, .offset = 0, .width = RecordWidth::kS16, .decimals = 1, .min = -400, .max = 850},
};

class LimitDialog : public CFormDialog {
public:
    explicit LimitDialog(RecordForm &form)
        : CFormDialog(nullptr, CFormDialog::DeviceCaption(wxString::FromUTF8("Chłodnia"), "Progi alarmowe"), form) {
        auto *column = new wxBoxSizer(wxVERTICAL);
        name = new wxTextCtrl(this, kName, "");
        limit = new wxTextCtrl(this, kLimit, "");
        binder().BindText(kLimit, limit);
        column->Add(name, 0, wxALL, 5);
        column->Add(limit, 0, wxALL, 5);
        column->Add(OkCancelButtons(this), 0, wxALL, 5);
        SetSizerAndFit(column);
        SetInitialField(kLimit);
    }
    wxTextCtrl *name;
    wxTextCtrl *limit;
};

// Runs step on the GUI loop once ready() holds (at most 60 s: a loaded
// machine may take seconds to give a window the focus), polled by a timer so
// that the toolkit's own events keep flowing meanwhile.
void When(std::function<bool()> ready, std::function<void()> step) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto *timer = new wxTimer;
    timer->Bind(wxEVT_TIMER, [timer, ready, step, until](wxTimerEvent &) {
        const bool now = ready();
        if (!now && std::chrono::steady_clock::now() < until) return;
        if (!now) ADD_FAILURE() << "never ready";
        timer->Stop();
        // The step may run the loop itself: the timer goes only after it.
        step();
        wxTheApp->CallAfter([timer] { delete timer; });
    });
    timer->Start(10);
}

// The GUI loop until done() holds (at most 60 s).
bool RunUntil(std::function<bool()> done) {
    wxGUIEventLoop loop;
    When(done, [&loop] { loop.Exit(); });
    loop.Run();
    return done();
}

// A modal dialog that a key left open ends with wxID_ABORT after 60 s (a
// loaded machine may take seconds to deliver a key), so that the test
// fails instead of waiting for ever.
struct ModalGuard {
    explicit ModalGuard(wxDialog &dialog) {
        timer.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent &) {
            if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
        });
        timer.StartOnce(60000);
    }
    wxTimer timer;
};

// A key as the user presses it, into the dialog of the control that has
// the focus (sent to that window alone: the display may be shared).
void Press(wxWindow *over, unsigned long keysym) {
    X11Windows display;
    const wxString title = dynamic_cast<wxTopLevelWindow *>(wxGetTopLevelParent(over))->GetTitle();
    EXPECT_EQ(1, display.PressKey(title.utf8_string(), getpid(), keysym));
}

class FormDialogKeys : public ::testing::Test {
protected:
    TestFormatOptions options{','};
    ScriptedPrompt prompt;
    RecordForm form{{0x2C, 0x01}, k_fields};  // 30,0
    void SetUp() override { form.ToFields(); }
    // The polling timers go once their last step has run.
    void TearDown() override { PumpEvents(); }
};

}  // namespace

TEST_F(FormDialogKeys, ReturnCommitsAndEscapeCancelsAModalDialog) {
    LimitDialog dialog(form);
    EXPECT_EQ(wxString::FromUTF8("Chłodnia - Progi alarmowe"), dialog.GetTitle());
    When([&] { return dialog.IsModal() && wxWindow::FindFocus() == dialog.limit; },
         [&] {
             dialog.limit->ChangeValue("12,5");
             Press(dialog.limit, XK_Return);
         });
    ModalGuard guard(dialog);
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_EQ(125, RecordGet(form.Record(), 0, RecordWidth::kS16));

    // Garbage: Return shows the field's message and the dialog stays with
    // the focus on the field; Escape then leaves the record as it was.
    LimitDialog again(form);
    When([&] { return again.IsModal() && wxWindow::FindFocus() == again.limit; },
         [&] {
             again.limit->ChangeValue("12x");
             Press(again.limit, XK_Return);
             When([&] { return prompt.Messages().size() == 1; },
                  [&] {
                      EXPECT_TRUE(again.IsShown());
                      EXPECT_EQ(again.limit, wxWindow::FindFocus());
                      Press(again.limit, XK_Escape);
                  });
         });
    ModalGuard guard_again(again);
    EXPECT_EQ(wxID_CANCEL, again.ShowModal());
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].EndsWith("-40,0 do 85,0")) << prompt.Messages()[0];
    EXPECT_EQ(125, RecordGet(form.Record(), 0, RecordWidth::kS16));
}

TEST_F(FormDialogKeys, AModelessDialogEndsAlike) {
    auto *dialog = new LimitDialog(form);
    dialog->Show();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == dialog->limit; }));
    Press(dialog->limit, XK_Escape);
    EXPECT_TRUE(RunUntil([&] { return !dialog->IsShown(); }));
    EXPECT_EQ(wxID_CANCEL, dialog->GetReturnCode());
    dialog->Show();
    dialog->limit->SetFocus();
    dialog->limit->ChangeValue("-40");
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == dialog->limit; }));
    Press(dialog->limit, XK_Return);
    EXPECT_TRUE(RunUntil([&] { return !dialog->IsShown(); }));
    EXPECT_EQ(wxID_OK, dialog->GetReturnCode());
    EXPECT_EQ(-400, RecordGet(form.Record(), 0, RecordWidth::kS16));
    dialog->Destroy();
    PumpEvents();
}

// The toolkit draws "Anuluj" as its stock Cancel item: it must read in the
// program's language, not in the message locale's (C here).
TEST_F(FormDialogKeys, CancelReadsInTheProgramsLanguage) {
    struct Case {
        const char *name;
        long language;
        const char *shown;
    } cases[] = {{"Polish", 0, "Anuluj"}, {"English", 1, "Cancel"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder program;
        ASSERT_TRUE(MakeCatalogue(program.path(), "en", "msgid \"Anuluj\"\nmsgstr \"Cancel\"\n"));
        InstallLanguage(c.language, wxString::FromUTF8(program.path()));
        {
            LimitDialog dialog(form);
            EXPECT_EQ(wxString(c.shown), ShownGtkText(dialog.FindWindow(wxID_CANCEL)));
            EXPECT_EQ(wxString("OK"), ShownGtkText(dialog.FindWindow(wxID_OK)));
        }
        RemoveLanguage();
    }
}
