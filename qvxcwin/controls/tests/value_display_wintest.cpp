/*
 * Exercises a live CStaticTextDisplay in a frame: its looks, when it repaints, its text setters,
 * tooltips, alignment and font. The fixture builds a new frame and display for each test. Looks
 * are judged by drawing the control into an image of its own size and then reading single pixels
 * or counting those of one colour, so nothing is taken from the screen. The shared format options
 * are a member of the fixture and start with a comma.
 */
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/settings.h>

#include "common/cstr.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

class ValueDisplayTest : public ::testing::Test {
protected:
    // The display is a child of the frame, which owns and deletes it. Events are pumped so that
    // the first showing is done before a test counts repaints.
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(400, 300));
        display = new CStaticTextDisplay(frame, wxID_ANY, wxPoint(10, 10), k_size);
        frame->Show();
        PumpEvents();
    }
    // Destroy only schedules a top-level window for deletion; the pump lets that happen before the
    // next test starts.
    void TearDown() override {
        frame->Destroy();
        PumpEvents();
    }
    // Calls the control's own Render with a device context for the image, so the result does not
    // depend on a paint event having arrived.
    wxImage Render() {
        return RenderImage(k_size, [&](wxDC &dc) { display->Render(dc, k_size); });
    }
    // Pixels of the text's colour: the text is drawn.
    int Ink(const wxImage &image, const wxColour &colour) { return CountPixels(image, wxRect(k_size), colour); }

    const wxSize k_size{160, 30};
    TestFormatOptions options{','};
    wxFrame *frame = nullptr;
    CStaticTextDisplay *display = nullptr;
};

const wxColour k_black(0, 0, 0), k_yellow(255, 255, 0), k_red(255, 0, 0), k_white(255, 255, 255);

// A function instead of a constant, because system colours can be asked for only once the wx
// application runs, which is later than static initialisation.
wxColour Face() { return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE); }

}  // namespace

// The pixel at 150, 25 lies near the lower right corner of the 160 x 30 box, clear of the short
// text, and so shows the background. Text is tested by a minimum count of pixels, as the exact
// number depends on the font.
TEST_F(ValueDisplayTest, NormalAlarmGreyedAndDisabledLooks) {
    display->SetText("88,8");
    wxImage image = Render();
    // Normal: yellow on black, bold.
    EXPECT_EQ(k_black, PixelAt(image, 150, 25)) << PixelText(image, 150, 25);
    EXPECT_GT(Ink(image, k_yellow), 10);
    EXPECT_EQ(wxFONTWEIGHT_BOLD, display->GetFont().GetWeight());

    display->SetAlarm(true);
    image = Render();
    EXPECT_EQ(k_red, PixelAt(image, 150, 25));
    EXPECT_GT(Ink(image, k_white), 10);
    EXPECT_EQ(0, Ink(image, k_yellow));

    // Greyed in alarm: grey alarm text on the alarm background.
    display->SetEnabled(true, true);
    // The second argument of SetEnabled greys the display while it stays enabled, so the text is
    // still drawn.
    image = Render();
    EXPECT_EQ(k_red, PixelAt(image, 150, 25));
    EXPECT_GT(Ink(image, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)), 10);

    display->SetAlarm(false);
    image = Render();
    EXPECT_EQ(Face(), PixelAt(image, 150, 25));
    EXPECT_GT(Ink(image, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)), 10);

    // Disabled: a plain button-face box without text, in alarm or not.
    for (bool alarm : {false, true}) {
        display->SetAlarm(alarm);
        display->SetEnabled(false, false);
        image = Render();
        // 160 * 30 = 4800 pixels, the whole box, must have the face colour; a single pixel of text
        // or border would lower the count.
        EXPECT_EQ(wxRect(k_size).GetWidth() * k_size.y, Ink(image, Face())) << alarm;
        EXPECT_FALSE(display->IsEnabled());
        display->SetEnabled(true, false);
    }
}

TEST_F(ValueDisplayTest, RepaintsOnlyOnChange) {
    // Counted from here, since making and showing the window may already have asked for repaints.
    const unsigned start = display->RefreshCount();
    display->SetText("12,3");
    display->SetText("12,3");
    EXPECT_EQ(start + 1, display->RefreshCount());
    // The alarm is off, the colours are yellow on black and the display is enabled already, so
    // these setters must not cause a repaint. White text then is a real change and adds exactly
    // one.
    display->SetAlarm(false);
    display->SetTextAlign(-1);
    display->SetColors(k_yellow, k_black);
    display->SetEnabled(true, false);
    EXPECT_EQ(start + 1, display->RefreshCount());
    display->SetColors(k_white, k_black);
    EXPECT_EQ(start + 2, display->RefreshCount());
}

// SetValue uses the spaced form, so the blank after the number remains when the last argument
// leaves the unit off.
TEST_F(ValueDisplayTest, SetValueFormatsWhenTheValueOrTheSeparatorChanges) {
    display->SetValue(235, 1, 1, true);
    EXPECT_EQ(wxString::FromUTF8(" 23,5 °C"), display->GetText());
    display->SetValue(235, 1, 1, false);
    EXPECT_EQ(wxString(" 23,5 "), display->GetText());
    // The same value after the user chose another separator.
    options.separator = '.';
    display->SetValue(235, 1, 1, true);
    EXPECT_EQ(wxString::FromUTF8(" 23.5 °C"), display->GetText());
    display->SetValue(236, 1, 1, true);
    EXPECT_EQ(wxString::FromUTF8(" 23.6 °C"), display->GetText());
}

TEST_F(ValueDisplayTest, TextSetters) {
    // The value is in hundredths and shown with one decimal: -5 is -0.05, and the half goes away
    // from zero to -0,1.
    display->SetFixedPointText("", -5, "V", true, false);
    EXPECT_EQ(wxString("-0,1 V"), display->GetText());
    display->SetFixedPointText("", 4, "V", true, false);
    EXPECT_EQ(wxString("0,0 V"), display->GetText());
    // Every number with the separator of the options.
    display->SetFloatText("T", 21.25f, wxString::FromUTF8("°C"));
    // 21.25 is exact in binary, and printing it with one decimal rounds the tie to the even digit,
    // 21,2. The integer setters above round halves away from zero instead.
    EXPECT_EQ(wxString::FromUTF8("T 21,2 °C"), display->GetText());
    display->SetNumberText(-1234, 2, "V", 0);
    EXPECT_EQ(wxString("-12,34 V"), display->GetText());
    display->SetNumberText(1234, 2, wxString::FromUTF8("°C"), CSTR_FIXED_SIGN | CSTR_FIXED_LEAD_BLANK);
    EXPECT_EQ(wxString::FromUTF8(" +12,34 °C"), display->GetText());
    display->SetTextFormat("%d/%s", 7, "x");
    EXPECT_EQ(wxString("7/x"), display->GetText());
    display->SetTextFormatRes(505, 2022u, "2.1.41");
    EXPECT_EQ(wxString("QELTRO RORIZI 2022, wersja 2.1.41"), display->GetText());
    // Text built from a format goes through the 255-character limit, so the rest of the 300 is
    // cut.
    display->SetTextFormat("%s", wxString('x', 300));
    EXPECT_EQ(255u, display->GetText().length());
    const uint8_t none[4] = {}, ip[4] = {10, 0, 0, 1};
    display->SetIPv4Text(none);
    EXPECT_EQ(wxString("-"), display->GetText());
    display->SetIPv4Text(ip);
    EXPECT_EQ(wxString("10.0.0.1"), display->GetText());
    const uint8_t mac[6] = {1, 2, 3, 4, 5, 0xab};
    display->SetMacText(mac);
    EXPECT_EQ(wxString("01:02:03:04:05:ab"), display->GetText());
    uint8_t v6[16] = {};
    v6[15] = 1;
    display->SetIPv6Text(v6, 64);
    EXPECT_EQ(wxString("::1/64"), display->GetText());
}

TEST_F(ValueDisplayTest, TooltipFollowsTheAlarm) {
    display->SetToolTip("Temperatura");
    display->SetAlarmToolTip("Przekroczenie progu");
    EXPECT_EQ(wxString("Temperatura"), display->GetToolTipText());
    display->SetAlarm(true);
    // The alarm has its own tooltip, which replaces the normal one as long as the alarm is on.
    EXPECT_EQ(wxString("Przekroczenie progu"), display->GetToolTipText());
    // Reset with the text already empty: normal tooltip and colours again.
    display->ResetValue();
    EXPECT_FALSE(display->IsAlarm());
    EXPECT_EQ(wxString("Temperatura"), display->GetToolTipText());
    wxImage image = Render();
    EXPECT_EQ(k_black, PixelAt(image, 150, 25));
}

TEST_F(ValueDisplayTest, AlignmentFromTheStyleOrSet) {
    // Owned by the frame like the fixture's display, so TearDown removes it too.
    auto *right = new CStaticTextDisplay(frame, wxID_ANY, wxPoint(10, 50), k_size, wxALIGN_RIGHT);
    right->SetText("1");
    wxImage image = RenderImage(k_size, [&](wxDC &dc) { right->Render(dc, k_size); });
    // The box is split into halves of 80 pixels. A single digit fits in one half, so text colour
    // in the other would mean wrong alignment.
    EXPECT_EQ(0, CountPixels(image, wxRect(0, 0, 80, 30), k_yellow));
    EXPECT_GT(CountPixels(image, wxRect(80, 0, 80, 30), k_yellow), 0);
    right->SetTextAlign(0);
    image = RenderImage(k_size, [&](wxDC &dc) { right->Render(dc, k_size); });
    EXPECT_GT(CountPixels(image, wxRect(0, 0, 80, 30), k_yellow), 0);
    EXPECT_EQ(0, CountPixels(image, wxRect(80, 0, 80, 30), k_yellow));
}

// The font is taken once, from the parent of the first display, and not from each parent: the
// second frame's 23-point teletype font must have no effect. Weight is still set per display.
TEST_F(ValueDisplayTest, TheFirstDisplaysParentFontServesAll) {
    auto *other = new wxFrame(nullptr, wxID_ANY, "other");
    other->SetFont(wxFont(wxFontInfo(23).Family(wxFONTFAMILY_TELETYPE)));
    auto *second = new CStaticTextDisplay(other, wxID_ANY);
    EXPECT_EQ(display->GetFont().GetPointSize(), second->GetFont().GetPointSize());
    EXPECT_EQ(display->GetFont().GetFaceName(), second->GetFont().GetFaceName());
    second->SetBold(false);
    EXPECT_EQ(wxFONTWEIGHT_NORMAL, second->GetFont().GetWeight());
    other->Destroy();
}
