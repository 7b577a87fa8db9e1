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
#include <wx/stattext.h>
// After the base class it derives from.
#include <wx/generic/msgdlgg.h>

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/Catalogue.h"
#include "qvxcwin/testing/GtkInput.h"
#include "qvxcwin/testing/LabelFit.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

struct Seen {
    wxString title;
    std::vector<wxString> buttons;  // in the order of ids asked for
    std::vector<wxString> shown;    // what the toolkit draws on them
    bool icon = false;
};

// Shows text in a box of the style through the product's prompt, lets
// `read` look at the box while it is up, then answers it with `answer`.
int ShowAndRead(const wxString &text, long style, int answer,
                const std::function<void(wxGenericMessageDialog &)> &read) {
    SetPrompt(nullptr);
    std::function<void()> look = [&] {
        for (wxWindow *w : wxTopLevelWindows) {
            auto *box = dynamic_cast<wxGenericMessageDialog *>(w);
            if (box == nullptr || !box->IsModal()) continue;
            read(*box);
            wxCommandEvent click(wxEVT_BUTTON, answer);
            click.SetEventObject(box->FindWindow(answer));
            box->GetEventHandler()->ProcessEvent(click);
            return;
        }
        wxTheApp->CallAfter(look);
    };
    wxTheApp->CallAfter(look);
    return GetPrompt().Message(text, style, nullptr);
}

// The box's title and the labels of the buttons ids, in that order.
int ShowAndAnswer(long style, const std::vector<int> &ids, int answer, Seen &seen) {
    return ShowAndRead("Czy na pewno?", style, answer, [&](wxGenericMessageDialog &box) {
        seen.title = box.GetTitle();
        for (wxWindow *child : box.GetChildren()) seen.icon |= dynamic_cast<wxStaticBitmap *>(child) != nullptr;
        for (int id : ids) {
            auto *button = dynamic_cast<wxButton *>(box.FindWindow(id));
            seen.buttons.push_back(button != nullptr ? button->GetLabelText() : wxString("?"));
            seen.shown.push_back(ShownGtkText(button));
        }
    });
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

// A long message (the one after a change of language) keeps off the box's
// right edge as far as it keeps off the icon, and is whole.
TEST(MessageBox, ALongMessageKeepsOffTheEdge) {
    InstallLanguage(0, "/nonexistent");
    SetPrompt(nullptr);
    std::vector<std::string> cut;
    wxRect icon, text;
    int right = 0;
    EXPECT_EQ(wxID_OK, ShowAndRead(LoadString(5216), wxOK | wxICON_INFORMATION, wxID_OK, [&](wxGenericMessageDialog &box) {
        right = box.ClientToScreen(wxPoint(0, 0)).x + box.GetClientSize().x;
        for (wxWindow *child : box.GetChildren()) {
            const wxRect at(child->GetScreenPosition(), child->GetSize());
            if (dynamic_cast<wxStaticBitmap *>(child) != nullptr) icon = at;
            if (dynamic_cast<wxStaticText *>(child) != nullptr) text = at;
        }
        cut = CutLabels(&box);
    }));
    EXPECT_EQ(std::vector<std::string>{}, cut);
    ASSERT_FALSE(icon.IsEmpty());
    ASSERT_FALSE(text.IsEmpty());
    const int gap = text.x - icon.GetRight() - 1;
    EXPECT_GE(right - text.GetRight() - 1, gap) << "the text's margin on the right, its gap from the icon";
    RemoveLanguage();
}

// A question of one long line (the Kapsel's battery saving) is broken
// between words: the box fits a 1024 x 768 screen and loses no word.
TEST(MessageBox, ALongLineIsBrokenToFitTheScreen) {
    InstallLanguage(0, "/nonexistent");
    SetPrompt(nullptr);
    wxSize size;
    wxString shown;
    const wxString question = LoadString(1781);
    EXPECT_EQ(wxID_NO, ShowAndRead(question, wxYES_NO | wxICON_WARNING, wxID_NO, [&](wxGenericMessageDialog &box) {
        size = box.GetSize();
        for (wxWindow *child : box.GetChildren())
            if (auto *label = dynamic_cast<wxStaticText *>(child)) shown += label->GetLabel();
    }));
    EXPECT_LE(size.x, 1024);
    EXPECT_LE(size.y, 768);
    wxString words = shown, expected = question;
    // The same words in the same order, whatever the line breaks.
    for (wxString *t : {&words, &expected})
        for (const char *blank : {"\r", "\n", " "}) t->Replace(blank, wxString());
    EXPECT_EQ(expected, words);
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
