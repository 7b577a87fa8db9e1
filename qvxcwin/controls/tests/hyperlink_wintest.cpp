/*
 * Drives a real CHyperLink in a shown frame, with the opening of targets replaced by a recording
 * function. SetUp installs that function and resets its globals; a click reaches it only if the
 * target is of an accepted kind, and g_open_result decides whether the opening succeeds.
 * ScriptedPrompt collects the messages shown, and Ink draws the link into an image to count the
 * pixels of one colour.
 */
#include <gtest/gtest.h>

#include <vector>

#include <wx/frame.h>
#include <wx/settings.h>

#include "qvxcwin/controls/CHyperLink.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

// The opener is a free function that cannot see the fixture, so its record lives in globals, and
// SetUp must reset them to keep the tests apart.
std::vector<wxString> g_opened;
bool g_open_result = true;

// The target is noted even when failure is reported, so a test can tell a refused target from one
// that failed to open.
bool record(const wxString &target) {
    g_opened.push_back(target);
    return g_open_result;
}

class HyperLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_opened.clear();
        g_open_result = true;
        SetLinkOpener(record);
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(400, 300));
        frame->Show();
        PumpEvents();
    }
    void TearDown() override {
        SetLinkOpener(nullptr);
        // Destroying a frame is deferred, so the events are pumped afterwards to let it happen
        // within this test. The links are the frame's children and go with it.
        frame->Destroy();
        PumpEvents();
    }
    int Ink(CHyperLink *link, const wxColour &colour) {
        const wxSize size = link->GetClientSize();
        wxImage image = RenderImage(size, [&](wxDC &dc) { link->Render(dc, size); });
        return CountPixels(image, wxRect(size), colour);
    }

    ScriptedPrompt prompt;
    wxFrame *frame = nullptr;
};

// The click test sets no colours of its own, so these must equal the control's defaults.
const wxColour k_link(0, 0, 238), k_visited(85, 26, 139);

}  // namespace

TEST_F(HyperLinkTest, ClickOpensAWebLinkAndMarksItVisited) {
    auto *link = new CHyperLink(frame, wxID_ANY, "www.qeltro.example", "https://www.qeltro.example/");
    EXPECT_TRUE(link->GetFont().GetUnderlined());
    EXPECT_EQ(wxString("https://www.qeltro.example/"), link->GetToolTipText());
    EXPECT_GT(Ink(link, k_link), 10);
    link->Click();
    ASSERT_EQ(1u, g_opened.size());
    EXPECT_EQ(wxString("https://www.qeltro.example/"), g_opened[0]);
    EXPECT_TRUE(link->GetVisited());
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_EQ(0, Ink(link, k_link));
    EXPECT_GT(Ink(link, k_visited), 10);
}

TEST_F(HyperLinkTest, OtherTargetsAreRefusedWithTheOpenError) {
    auto *link = new CHyperLink(frame, wxID_ANY, wxString(), "file:///etc/passwd");
    // An empty text shows the target.
    EXPECT_EQ(wxString("file:///etc/passwd"), link->GetLabel());
    // Marked visited beforehand, so that the check below shows the refusal clearing the mark.
    link->SetVisitedState(true);
    link->Click();
    EXPECT_TRUE(g_opened.empty());
    EXPECT_FALSE(link->GetVisited());
    ASSERT_EQ(1u, prompt.shown().size());
    EXPECT_EQ(LinkOpenErrorText(31), prompt.shown()[0].text);
    EXPECT_TRUE(prompt.shown()[0].style & wxICON_EXCLAMATION);
}

TEST_F(HyperLinkTest, ATargetThatDoesNotOpenIsNotVisited) {
    // A text without a target opens its own text.
    auto *link = new CHyperLink(frame, wxID_ANY, "mailto:biuro@qeltro.example");
    EXPECT_EQ(wxString("mailto:biuro@qeltro.example"), link->GetUrl());
    // Must be set before the click, as the opener returns it during the click.
    g_open_result = false;
    link->Click();
    ASSERT_EQ(1u, g_opened.size());
    EXPECT_FALSE(link->GetVisited());
    ASSERT_EQ(1u, prompt.Messages().size());
    // The message is the same as for a refused target; only g_opened shows that the opener was
    // called.
    EXPECT_EQ(LinkOpenErrorText(31), prompt.Messages()[0]);
}

TEST_F(HyperLinkTest, HoverColourWhileTheMouseIsOver) {
    auto *link = new CHyperLink(frame, wxID_ANY, "a link with a longer text", "http://x.example/");
    const wxColour hover(0, 200, 0);
    link->SetLinkColours(k_link, k_visited, hover);
    // The events are made by hand and sent straight to the link, so the result does not depend on
    // where the real pointer is.
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(link);
    link->GetEventHandler()->ProcessEvent(enter);
    EXPECT_TRUE(link->IsOver());
    EXPECT_GT(Ink(link, hover), 5);
    EXPECT_EQ(0, Ink(link, k_link));
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(link);
    link->GetEventHandler()->ProcessEvent(leave);
    EXPECT_FALSE(link->IsOver());
    EXPECT_EQ(0, Ink(link, hover));
    // wxNullColour: the system's highlight colour.
    link->SetLinkColours(k_link, k_visited, wxNullColour);
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), link->GetHoverColour());
}

TEST_F(HyperLinkTest, SizesItselfToItsText) {
    auto *link = new CHyperLink(frame, wxID_ANY, "ab", "http://x.example/", wxPoint(200, 20), wxSize(150, 40),
                                wxALIGN_RIGHT);
    const wxSize text = link->GetTextExtent("ab");
    // The given right edge, 200 + 150 = 350, stays in place while the width shrinks to the text.
    // Without a vertical alignment the top stays at 20.
    EXPECT_EQ(wxRect(350 - text.x, 20, text.x, text.y), link->GetRect());
    link->SetAutoSizing(false);
    link->SetLabel("a much longer text");
    // With auto sizing off the longer label leaves the rectangle fitted to "ab" unchanged.
    EXPECT_EQ(wxRect(350 - text.x, 20, text.x, text.y), link->GetRect());
    link->SetUnderlined(false);
    EXPECT_FALSE(link->GetFont().GetUnderlined());
    EXPECT_TRUE(link->GetLinkCursor().IsOk());
}
