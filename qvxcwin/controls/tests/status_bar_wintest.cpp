/*
 * Paints a real status bar into an image and counts coloured pixels, to check how a pane's mode,
 * style, texts and colours decide what is seen. SetUp builds a bar with a stretching pane 0 and a
 * pane 1 as wide as its string, and the tests change these panes directly. Painting also moves
 * scrolling text on by a pixel, so the number of Render calls is part of each scrolling test, and
 * an extra call shifts the offsets expected after it. Other tests follow the progress bar that a
 * pane can hold, saved panes, mouse input and failed creation.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/gauge.h>

#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

const wxColour k_red(255, 0, 0), k_green(0, 160, 0), k_blue(0, 0, 255), k_white(255, 255, 255);

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(500, 200));
        bar = new XStatusBar;
        // The style applies to the first pane; the second starts with style 0.
        ASSERT_TRUE(bar->CreateStatusBar(frame, {0, 1296}, kPaneStretch));
        frame->SetStatusBar(bar);
        frame->Show();
        PumpEvents();
    }
    void TearDown() override {
        frame->Destroy();
        PumpEvents();
    }
    // Not a passive look: each call advances any scrolling pane.
    wxImage Render() {
        return RenderImage(bar->GetClientSize(), [&](wxDC &dc) { bar->Render(dc); });
    }
    // The pane's rectangle, one pixel in from each edge.
    wxRect Inner(int pane) {
        wxRect r;
        bar->GetFieldRect(pane, r);
        return r.Deflate(1);
    }
    // A pane that shows a red text on white, easy to find in the image.
    void RedOnWhite(int pane, const wxString &text) {
        XPaneInfo &p = bar->GetPane(pane);
        p.SetTexts(text, wxString());
        p.SetTextColors(k_red);
        p.SetBkColors(k_white);
        p.m_font = wxFont(wxFontInfo(12).Bold());
    }
    // Columns of the pane where the red text has ink.
    std::pair<int, int> InkColumns(const wxImage &image, int pane) {
        // Looks at strips one pixel wide from left to right. Without any red the result is {-1,
        // -1}.
        const wxRect r = Inner(pane);
        int first = -1, last = -1;
        for (int x = r.x; x <= r.GetRight(); x++)
            if (CountPixels(image, wxRect(x, r.y, 1, r.height), k_red) > 0) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }

    ScriptedPrompt prompt;
    wxFrame *frame = nullptr;
    XStatusBar *bar = nullptr;
};

}  // namespace

TEST_F(StatusBarTest, PanesOfTheIndicators) {
    ASSERT_EQ(2, bar->GetPaneCount());
    EXPECT_EQ(0, bar->GetPaneId(0));
    EXPECT_EQ(1296, bar->GetPaneId(1));
    EXPECT_EQ(kPaneStretch, bar->GetPaneStyle(0));
    // The second pane is as wide as its string, twenty blanks.
    const int width = bar->GetTextExtent(wxString(' ', 20)).x;
    EXPECT_EQ(width, bar->GetPaneWidth(1));
    // The setter returns the width it replaces, so 90 shows only in the next read.
    EXPECT_EQ(width, bar->SetPaneWidth(1, 90));
    EXPECT_EQ(90, bar->GetPaneWidth(1));
    // This too returns the old value, 0. The style is separate from the mode, which stays
    // kPaneText.
    EXPECT_EQ(0u, bar->SetPaneStyle(1, kPanePopout));
    EXPECT_EQ(kPaneText, bar->GetPane(1).m_mode);
    EXPECT_THROW(bar->GetPane(2), std::out_of_range);
    EXPECT_THROW(bar->GetPane(-1), std::out_of_range);
    EXPECT_EQ(frame, bar->GetNotifyWindow());
}

TEST_F(StatusBarTest, ATextPaneWithoutTextsShowsTheFrameworksText) {
    // Neither the pane nor the framework has a text yet, so no red may appear.
    RedOnWhite(1, wxString());
    EXPECT_EQ(0, CountPixels(Render(), Inner(1), k_red));
    bar->SetPaneText(1, "Gotowy");
    EXPECT_GT(CountPixels(Render(), Inner(1), k_red), 5);
    // The pane's own text comes first.
    bar->GetPane(1).SetTexts("Stan", wxString());
    // With the framework's text cleared, any red left can come only from the pane's own "Stan".
    bar->SetPaneText(1, wxString());
    EXPECT_GT(CountPixels(Render(), Inner(1), k_red), 5);
}

TEST_F(StatusBarTest, ADisabledPaneShowsItsDisabledLook) {
    XPaneInfo &pane = bar->GetPane(1);
    pane.SetTexts("On", "Off");
    pane.SetTextColors(k_red, k_blue);
    pane.SetBkColors(k_white, k_green);
    const wxRect r = Inner(1);
    wxImage image = Render();
    // Clear of the text and of the size grip.
    const int x = r.GetRight() - 20, y = r.GetBottom();
    EXPECT_EQ(k_white, PixelAt(image, x, y)) << PixelText(image, x, y);
    EXPECT_GT(CountPixels(image, r, k_red), 5);
    // One style bit switches the text, its colour and the background together.
    bar->SetPaneStyle(1, kPaneDisabled);
    image = Render();
    EXPECT_EQ(k_green, PixelAt(image, x, y)) << PixelText(image, x, y);
    // No red may remain, or the enabled text would still be painted beneath the disabled one.
    EXPECT_EQ(0, CountPixels(image, r, k_red));
    EXPECT_GT(CountPixels(image, r, k_blue), 5);
}

TEST_F(StatusBarTest, AScrollingTextLeavesLeftAndComesBackRight) {
    RedOnWhite(0, "Komunikat");
    XPaneInfo &pane = bar->GetPane(0);
    pane.SetMode(kPaneText | kPaneScrollX);
    // The first paint draws at offset 0 and then steps to 1, so start and end are the unscrolled
    // position.
    const auto [start, end] = InkColumns(Render(), 0);
    EXPECT_EQ(1, pane.m_scrollX);
    EXPECT_TRUE(bar->IsAnimating());
    // Each paint moves it one pixel to the left.
    const auto [next, next_end] = InkColumns(Render(), 0);
    EXPECT_EQ(2, pane.m_scrollX);
    EXPECT_EQ(start - 1, next);
    EXPECT_EQ(end - 1, next_end);
    // Past its own width it enters again from the right edge.
    wxClientDC measure(bar);
    measure.SetFont(pane.m_font);
    // Measured with the pane's own font, since the wrap depends on the width of the text as drawn.
    const int text_width = measure.GetTextExtent("Komunikat").x;
    while (pane.m_scrollX < text_width) Render();
    // The loop ends with the text fully out on the left. One more paint wraps the offset to minus
    // the pane's width, which puts the text just beyond the right edge.
    Render();
    EXPECT_EQ(-Inner(0).width, pane.m_scrollX);
    // Ten paints bring the offset to -width + 10. The next one draws the text 10 pixels inside the
    // right edge, so its first ink must lie within the last 12.
    for (int i = 0; i < 10; i++) Render();
    const int entering = InkColumns(Render(), 0).first;
    EXPECT_GT(entering, Inner(0).GetRight() - 12);
    EXPECT_LE(entering, Inner(0).GetRight());
    // Without an animated pane the timer stops at the next paint.
    pane.SetMode(kPaneText);
    Render();
    EXPECT_FALSE(bar->IsAnimating());
}

TEST_F(StatusBarTest, ARepeatedScrollingTextRestartsAfterItsBlanks) {
    RedOnWhite(0, "ab");
    XPaneInfo &pane = bar->GetPane(0);
    pane.SetMode(kPaneText | kPaneScrollX | kPaneRepeat);
    wxClientDC measure(bar);
    measure.SetFont(pane.m_font);
    // A repeated text recurs after its own width plus two blanks.
    const int period = measure.GetTextExtent("ab  ").x;
    for (int i = 0; i < period; i++) Render();
    EXPECT_EQ(period, pane.m_scrollX);
    // At offset period the picture is the same as at 0, so the step after it leads to 1 and the
    // wrap shows no jump.
    Render();
    EXPECT_EQ(1, pane.m_scrollX);
    // Copies fill the pane: ink all the way to its right part.
    const auto [first, last] = InkColumns(Render(), 0);
    // The first copy must begin within one period of the left edge and the last one reach within
    // one period of the right.
    EXPECT_LT(first, Inner(0).x + period);
    EXPECT_GT(last, Inner(0).GetRight() - period);
}

TEST_F(StatusBarTest, ProgressPanesAndSavedPanes) {
    XPaneInfo &pane = bar->GetPane(1);
    pane.SetMode(kPaneChild | kPaneSmooth);
    auto *gauge = dynamic_cast<wxGauge *>(pane.GetChild());
    ASSERT_NE(nullptr, gauge);
    EXPECT_EQ(bar, gauge->GetParent());
    Render();
    wxRect item;
    bar->GetFieldRect(1, item);
    // Over the whole item (the toolkit may keep a minimum height).
    EXPECT_TRUE(gauge->GetRect().Contains(wxPoint(item.x + item.width / 2, item.y + item.height / 2)));
    EXPECT_NEAR(item.width, gauge->GetSize().x, 2);
    // A mode of another kind gives the bar back.
    pane.SetMode(kPaneText);
    EXPECT_EQ(nullptr, pane.GetChild());

    pane.SetTexts("saved", wxString());
    bar->SavePane(1);
    pane.SetTexts("second", wxString());
    bar->SavePane(1);  // the first copy stays
    // Gives the pane a bar after it was saved, so the restore has one to remove.
    pane.SetMode(kPaneChild);
    ASSERT_NE(nullptr, pane.GetChild());
    // Brings back the first saved copy, not "second", and uses it up.
    bar->RestorePane(1);
    EXPECT_FALSE(bar->HasSavedPane(1));
    EXPECT_EQ(wxString("saved"), bar->GetPane(1).m_enabledString);
    EXPECT_EQ(nullptr, bar->GetPane(1).GetChild());
    // A restored pane must still be able to make its bar.
    bar->GetPane(1).SetMode(kPaneChild);
    EXPECT_NE(nullptr, bar->GetPane(1).GetChild());
    // Defaults again: a text pane without texts or bar.
    bar->GetPane(1).SetDefaults();
    EXPECT_EQ(nullptr, bar->GetPane(1).GetChild());
    EXPECT_EQ(kPaneText, bar->GetPane(1).m_mode);
}

TEST_F(StatusBarTest, NumbersAndCopies) {
    XPaneInfo &pane = bar->GetPane(1);
    pane.SetNumbers(12, -3);
    EXPECT_EQ(wxString("12"), pane.m_enabledString);
    EXPECT_EQ(wxString("-3"), pane.m_disabledString);
    pane.SetMode(kPaneChild);
    // A copy keeps the mode but not the child window, so two panes never hold the same bar.
    XPaneInfo copy(pane);
    EXPECT_EQ(nullptr, copy.GetChild());
    EXPECT_EQ(kPaneChild, copy.Kind());
    EXPECT_FALSE(copy.IsAnimated());
    // The mode can be changed on a copy as well; vertical scrolling counts as animation.
    copy.SetMode(kPaneText | kPaneScrollY);
    EXPECT_TRUE(copy.IsAnimated());
}

TEST_F(StatusBarTest, MouseInputGoesToTheCreatorFirst) {
    int seen = 0;
    wxPoint at;
    // Mouse events do not travel up to parent windows by themselves in wxWidgets, so the frame
    // sees this one only if the bar passes it on.
    frame->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent &e) {
        seen++;
        at = e.GetPosition();
    });
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(wxPoint(7, 5));
    down.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(1, seen);
    // The position arrives as sent, in the bar's coordinates and not translated to the frame's.
    EXPECT_EQ(wxPoint(7, 5), at);
}

// Does without the fixture, whose SetUp insists on a bar that was created.
TEST(StatusBarCreation, FailureIsReported) {
    // Must exist before the bar is created, so that it receives the message.
    ScriptedPrompt prompt;
    auto *frame = new wxFrame(nullptr, wxID_ANY, "test");
    auto *bar = new XStatusBar;
    // An empty list of indicators makes creation fail.
    EXPECT_FALSE(bar->CreateStatusBar(frame, {}, 0));
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString("Unable to create Statusbar."), prompt.Messages()[0]);
    frame->Destroy();
    PumpEvents();
}
