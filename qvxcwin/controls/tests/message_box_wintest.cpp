// The program's message boxes as a user meets them: captioned with the
// program's name and with buttons in the program's language, whatever the
// process locale says.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
// After the base class it derives from.
#include <wx/generic/msgdlgg.h>

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/Catalogue.h"
#include "qvxcwin/testing/GtkInput.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

struct Seen {
    wxString title;
    std::vector<wxString> buttons;  // in the order of ids asked for
    std::vector<wxString> shown;    // what the toolkit draws on them
};

// Shows a box of the style through the product's prompt, reads it while it
// is up and answers it with the button `answer`.
int ShowAndAnswer(long style, const std::vector<int> &ids, int answer, Seen &seen) {
    SetPrompt(nullptr);
    std::function<void()> look = [&] {
        for (wxWindow *w : wxTopLevelWindows) {
            auto *box = dynamic_cast<wxGenericMessageDialog *>(w);
            if (box == nullptr || !box->IsModal()) continue;
            seen.title = box->GetTitle();
            for (int id : ids) {
                auto *button = dynamic_cast<wxButton *>(box->FindWindow(id));
                seen.buttons.push_back(button != nullptr ? button->GetLabelText() : wxString("?"));
                seen.shown.push_back(ShownGtkText(button));
            }
            wxCommandEvent click(wxEVT_BUTTON, answer);
            click.SetEventObject(box->FindWindow(answer));
            box->GetEventHandler()->ProcessEvent(click);
            return;
        }
        wxTheApp->CallAfter(look);
    };
    wxTheApp->CallAfter(look);
    return GetPrompt().Message("Czy na pewno?", style, nullptr);
}

}  // namespace

TEST(MessageBox, TheProgramsCaptionAndButtonsInItsLanguage) {
    InstallLanguage(0, "/nonexistent");
    const struct {
        long style;
        std::vector<int> ids;
        int answer;
        std::vector<const char *> labels;
    } cases[] = {
        {wxYES_NO | wxICON_QUESTION, {wxID_YES, wxID_NO}, wxID_NO, {"Tak", "Nie"}},
        {wxYES_NO | wxCANCEL | wxICON_WARNING, {wxID_YES, wxID_NO, wxID_CANCEL}, wxID_YES, {"Tak", "Nie", "Anuluj"}},
        {wxOK | wxCANCEL | wxICON_ERROR, {wxID_OK, wxID_CANCEL}, wxID_CANCEL, {"OK", "Anuluj"}},
        {wxOK | wxICON_ERROR, {wxID_OK}, wxID_OK, {"OK"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        Seen seen;
        EXPECT_EQ(c.answer, ShowAndAnswer(c.style, c.ids, c.answer, seen));
        EXPECT_EQ(wxString("RORIZI"), seen.title);
        std::vector<wxString> expected;
        for (const char *label : c.labels) expected.push_back(wxString::FromUTF8(label));
        EXPECT_EQ(expected, seen.buttons);
        // The toolkit draws a label equal to its own as its stock item:
        // that one must be Polish too, whatever the message locale.
        EXPECT_EQ(expected, seen.shown);
    }
    RemoveLanguage();
}

TEST(MessageBox, EnglishChosenGivesTheToolkitsEnglishButtons) {
    TempFolder program;
    ASSERT_TRUE(MakeCatalogue(program.path(), "en", "msgid \"&Plik\"\nmsgstr \"&File\"\n"));
    ASSERT_TRUE(InstallLanguage(1, wxString::FromUTF8(program.path())).program);
    Seen seen;
    EXPECT_EQ(wxID_YES, ShowAndAnswer(wxYES_NO | wxCANCEL | wxICON_QUESTION, {wxID_YES, wxID_NO, wxID_CANCEL},
                                      wxID_YES, seen));
    const std::vector<wxString> expected{"Yes", "No", "Cancel"};
    EXPECT_EQ(expected, seen.buttons);
    EXPECT_EQ(expected, seen.shown);
    RemoveLanguage();
}
