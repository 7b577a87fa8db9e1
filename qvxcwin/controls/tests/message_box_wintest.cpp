// The program's message boxes as a user meets them: captioned with the
// program's name and with buttons in the program's language, whatever the
// process locale says.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
// After the base class it derives from.
#include <wx/generic/msgdlgg.h>

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

struct Seen {
    wxString title;
    std::vector<wxString> buttons;  // in the order of ids asked for
    bool icon = false;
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
            for (wxWindow *child : box->GetChildren()) seen.icon |= dynamic_cast<wxStaticBitmap *>(child) != nullptr;
            for (int id : ids) {
                auto *button = dynamic_cast<wxButton *>(box->FindWindow(id));
                seen.buttons.push_back(button != nullptr ? button->GetLabelText() : wxString("?"));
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
    }
    RemoveLanguage();
}

// Refusals come with every icon flag the program uses, wxICON_NONE among
// them (a plain box); each shows with its icon or none, and the toolkit
// does not assert (which fails the test).
TEST(MessageBox, EveryIconFlagShowsItsBoxWithoutAnAssertion) {
    const struct {
        long icon;
        bool shown;
    } cases[] = {
        {wxICON_NONE, false},      {0, false},
        {wxICON_WARNING, true},    {wxICON_ERROR, true},
        {wxICON_QUESTION, true},   {wxICON_INFORMATION, true},
        {wxICON_NONE | wxICON_WARNING, false},
        {wxICON_ERROR | wxICON_WARNING, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.icon);
        Seen seen;
        EXPECT_EQ(wxID_OK, ShowAndAnswer(wxOK | c.icon, {wxID_OK}, wxID_OK, seen));
        EXPECT_EQ(c.shown, seen.icon);
    }
}
