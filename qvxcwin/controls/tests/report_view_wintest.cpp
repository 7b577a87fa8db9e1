// The report view with its information line, and the folder dialog driven
// as a user would: typed paths refused, then created on the user's word.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/CPathDialog.h"
#include "qvxcwin/controls/CReportView.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

// Gives each test a shown frame of its own, to serve as parent for the view or the dialog.
class ReportViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(500, 400));
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        // A top-level window is only queued for deletion by Destroy; pumping events lets that
        // happen before the next test.
        PumpEvents();
    }
    wxFrame *frame = nullptr;
};

// Calls the button's handlers directly, without the mouse. They have finished when this returns,
// so a test can look at the outcome on the next line.
void Press(wxWindow *button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

}  // namespace

TEST_F(ReportViewTest, TheInformationLineTakesTwentyPixelsUnderTheList) {
    CReportView view;
    ASSERT_TRUE(view.CreateWindow(frame, RCS_SINGLESELECT, wxRect(0, 0, 400, 300)));
    view.GetWindow()->SetSize(0, 0, 400, 300);
    view.OnInitialUpdate();
    ASSERT_TRUE(view.IsInitialized());
    CReportCtrl &list = view.GetReportCtrl();
    ASSERT_NE(nullptr, list.GetHandle());
    EXPECT_EQ(CReportView::kControlId, list.GetId());
    // Only the low 16 bits are compared, so window style bits above them do not matter.
    EXPECT_EQ(RCS_SINGLESELECT, list.GetStyle() & 0xFFFF);
    view.LayoutControl();
    EXPECT_EQ(wxSize(400, 300), list.GetSize());

    view.SetInfoText(wxString::FromUTF8("Brak połączenia"));
    // The band takes its 20 pixels from the list: 300 - 20 = 280.
    EXPECT_EQ(wxSize(400, 280), list.GetSize());
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // The green ground shows where OnDraw painted nothing.
    const wxImage image = RenderImage(wxSize(400, 300), [&](wxDC &dc) { view.OnDraw(&dc); }, *wxGREEN);
    // Rows 280 to 299 are the band. One point is taken near its left end and one at its right
    // edge, x = 399, to show that it spans the full width.
    EXPECT_EQ(face, PixelAt(image, 3, 290));
    EXPECT_EQ(face, PixelAt(image, 399, 281));
    EXPECT_GT(CountPixels(image, wxRect(10, 280, 200, 20), wxColour(255, 0, 0)), 10);
    // Above the band the view draws nothing.
    EXPECT_EQ(*wxGREEN, PixelAt(image, 3, 270));

    // The same text again changes nothing; no text gives the room back.
    list.SetSize(0, 0, 400, 100);
    // The list was just set to a height of 100 by hand. A new layout would make it 280, so 100
    // proves that none took place.
    view.SetInfoText(wxString::FromUTF8("Brak połączenia"));
    EXPECT_EQ(wxSize(400, 100), list.GetSize());
    view.SetInfoText(wxString());
    EXPECT_EQ(wxSize(400, 300), list.GetSize());
}

TEST_F(ReportViewTest, TheFolderDialogRefusesBadNamesAndCreatesMissingFolders) {
    TempFolder folder;
    ScriptedPrompt prompt;
    CPathDialog dialog("Katalog", "Wybierz katalog danych", folder.path(), frame);
    // Two levels are missing here, "nowy" and "dane" inside it.
    const wxString wanted = folder / "nowy/dane";
    // A failed ASSERT inside the lambda leaves only the lambda, so this flag shows that it ran to
    // its end.
    bool acted = false;
    // DoModal blocks, so the user's steps are queued first and run inside its event loop. The
    // captured locals outlive them because DoModal returns before the test ends.
    wxTheApp->CallAfter([&] {
        wxDialog *browser = dialog.GetBrowser();
        ASSERT_NE(nullptr, browser);
        EXPECT_EQ(wxString("Katalog"), browser->GetTitle());
        auto *edit = dynamic_cast<wxTextCtrl *>(browser->FindWindow(CPathDialog::ID_PATH));
        wxWindow *ok = browser->FindWindow(wxID_OK);
        ASSERT_NE(nullptr, edit);
        // The folder given is selected and shown in the field.
        EXPECT_EQ(wxString(folder.path()), edit->GetValue());
        EXPECT_TRUE(ok->IsEnabled());
        edit->SetValue(wxString());
        EXPECT_FALSE(ok->IsEnabled());
        // A bar in a name, then a path ending in '/': refused, still open.
        edit->SetValue(folder / "a|b");
        Press(ok);
        edit->SetValue(folder / "nowy/");
        Press(ok);
        EXPECT_TRUE(browser->IsModal());
        // Missing levels: one question, then every level made.
        edit->SetValue(wanted);
        // The answer must be in place before Press, which runs the OK handler, and with it the
        // question, before it returns.
        prompt.AnswerMessage(wxID_YES);
        Press(ok);
        acted = true;
    });
    EXPECT_EQ(1, dialog.DoModal());
    EXPECT_TRUE(acted);
    EXPECT_EQ(wanted, dialog.GetPathName());
    struct stat st;
    EXPECT_EQ(0, stat(wanted.fn_str(), &st));
    const std::vector<wxString> texts = prompt.Messages();
    // Two refusals and one question. A single question covers both missing levels.
    ASSERT_EQ(3u, texts.size());
    EXPECT_TRUE(texts[0].StartsWith(wxString::FromUTF8("Nazwa katalogu:"))) << texts[0];
    EXPECT_TRUE(texts[1].StartsWith(wxString::FromUTF8("Nazwa katalogu:"))) << texts[1];
    EXPECT_TRUE(texts[2].StartsWith(wxString::FromUTF8("Katalog:"))) << texts[2];
    // The inner folder goes first, since rmdir removes only empty directories.
    rmdir(wanted.fn_str());
    rmdir((folder / "nowy").c_str());
}

TEST_F(ReportViewTest, TheFolderDialogCancelledChoosesNothing) {
    CPathDialog dialog(wxString(), wxString(), wxString(), frame);
    // Queued before DoModal for the same reason as above; here the modal loop is ended from
    // within.
    wxTheApp->CallAfter([&] { dialog.GetBrowser()->EndModal(wxID_CANCEL); });
    EXPECT_EQ(-1, dialog.DoModal());
}
