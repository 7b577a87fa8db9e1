/*
 * Checks the small controls by painting them into memory images and reading single pixels or
 * counting ink, and by calling their handlers directly instead of using real input. Expected
 * positions come from the same layout functions the controls use, so the pixel tests follow the
 * geometry. The fixture gives each of its tests a fresh frame that owns the controls created in
 * it. Results that arrive through the event queue are read after PumpEvents. Time comes from a
 * replaceable clock, so blinking and waiting can be tested without real delays.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <wx/app.h>
#include <wx/combo.h>
#include <wx/translation.h>
#include <wx/dateevt.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/CColorSelectButton.h"
#include "qvxcwin/controls/CDatePicker.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/controls/CColorStaticST.h"
#include "qvxcwin/controls/CControlGaugeValue.h"
#include "qvxcwin/controls/CControlRowValue.h"
#include "qvxcwin/controls/CControlSeparator.h"
#include "qvxcwin/controls/CGroupBox.h"
#include "qvxcwin/controls/CSplashScreen.h"
#include "qvxcwin/controls/CTextProgressCtrl.h"
#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/testing/GtkInput.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

// Controls are created with plain new and not deleted by the tests, because a wxWidgets parent
// window deletes its children.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(400, 300));
        frame->Show();
        PumpEvents();
    }
    void TearDown() override {
        // Destroying a frame only marks it for deletion; pumping events lets that happen before
        // the next test starts.
        frame->Destroy();
        PumpEvents();
    }
    wxFrame *frame = nullptr;
};

const wxColour k_red(255, 0, 0), k_blue(0, 0, 255), k_green(0, 255, 0);

// Pixels that are neither of the two colours (text ink, anti-aliased).
int InkPixels(const wxImage &image, const wxRect &area, const wxColour &paper) {
    int n = 0;
    // The loops include GetRight and GetBottom because wxRect's edges are inclusive. Soft edge
    // pixels of text differ from the paper colour and count as ink too.
    for (int y = area.y; y <= area.GetBottom(); y++)
        for (int x = area.x; x <= area.GetRight(); x++)
            if (PixelAt(image, x, y) != paper) n++;
    return n;
}

// A point on a gauge's arc at an angle (degrees, clockwise from the x axis).
wxPoint OnArc(const wxRect &arc, double degrees) {
    // The radius comes from the width alone, so the arc is expected to be square. As y grows
    // downwards, 90 degrees is the lowest point: for an arc 100 wide at the origin that is (50,
    // 100).
    const double cx = arc.x + arc.width / 2.0, cy = arc.y + arc.height / 2.0, r = arc.width / 2.0;
    const double a = degrees * M_PI / 180;
    return wxPoint(static_cast<int>(std::lround(cx + r * std::cos(a))), static_cast<int>(std::lround(cy + r * std::sin(a))));
}

wxImage RenderPanel(CControlStaticBase &control, const wxSize &size) {
    return RenderImage(size, [&](wxDC &dc) {
        auto *memory = dynamic_cast<wxMemoryDC *>(&dc);
        // The graphics context is made from the memory DC and released inside the callback, so its
        // drawing is finished before RenderImage reads the picture.
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(*memory));
        control.Draw(*gc, true);
    });
}

}  // namespace

TEST_F(ControlsTest, ProgressBarFillsAndWritesItsPercentage) {
    auto *bar = new CTextProgressCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 24));
    bar->SetBarColor(k_red);
    bar->SetBkColor(*wxWHITE);
    bar->SetTextColor(k_blue);
    bar->SetBarTextColor(*wxWHITE);
    bar->SetRange(0, 100);
    // SetPos returns the previous position, here the initial 0.
    EXPECT_EQ(0, bar->SetPos(50));
    const wxSize size(200, 24);
    // Render draws into any DC of a given size, so the bar needs no paint event and no visible
    // window.
    wxImage image = RenderImage(size, [&](wxDC &dc) { bar->Render(dc, size); });
    // The filled half is red, the rest white.
    EXPECT_EQ(k_red, PixelAt(image, 2, 2)) << PixelText(image, 2, 2);
    EXPECT_EQ(*wxWHITE, PixelAt(image, 197, 2));
    // "50%" in the middle: white over the bar, blue over the empty part.
    EXPECT_GT(CountPixels(image, wxRect(80, 0, 20, 24), *wxWHITE), 0);
    EXPECT_GT(InkPixels(image, wxRect(100, 0, 30, 24), *wxWHITE), 0);
    // The text is drawn in two colours that meet where the bar ends. At 50 of 100 on a 200 pixel
    // bar that is x = 100, so no blue may appear to the left of it.
    EXPECT_EQ(0, CountPixels(image, wxRect(0, 0, 100, 24), k_blue));

    // 150 % fills the whole bar.
    bar->SetPos(150);
    // A position above the range is held to the full width when painting; x = 197 would stay white
    // at 50 %.
    image = RenderImage(size, [&](wxDC &dc) { bar->Render(dc, size); });
    EXPECT_EQ(k_red, PixelAt(image, 197, 2));
}

TEST_F(ControlsTest, ProgressTextReplacesThePercentage) {
    auto *bar = new CTextProgressCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 24));
    bar->SetBkColor(*wxWHITE);
    bar->SetTextColor(k_blue);
    bar->SetRange(0, 100);
    // At position 0 no part of the bar is filled, so ink counted below comes from the text alone.
    bar->SetPos(0);
    const wxSize size(200, 24);
    bar->SetLabel(wxString::FromUTF8("Łączenie"));
    EXPECT_EQ(wxString::FromUTF8("Łączenie"), bar->GetLabel());
    EXPECT_TRUE(bar->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
    wxImage image = RenderImage(size, [&](wxDC &dc) { bar->Render(dc, size); });
    // Written from the left edge, nothing in the middle.
    EXPECT_GT(InkPixels(image, wxRect(0, 0, 30, 24), *wxWHITE), 0);
    EXPECT_EQ(0, InkPixels(image, wxRect(120, 0, 80, 24), *wxWHITE));
    // An empty label brings the percentage back, centred: ink near x = 100 and none at the left
    // edge.
    bar->SetLabel("");
    image = RenderImage(size, [&](wxDC &dc) { bar->Render(dc, size); });
    EXPECT_EQ(0, InkPixels(image, wxRect(0, 0, 60, 24), *wxWHITE));
    EXPECT_GT(InkPixels(image, wxRect(85, 0, 30, 24), *wxWHITE), 0);
}

TEST_F(ControlsTest, ProgressWithoutARangePaintsNothing) {
    auto *bar = new CTextProgressCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(100, 20));
    bar->SetRange(5, 5);
    bar->SetPos(3);
    const wxSize size(100, 20);
    // The image starts green and must stay completely green. A range of 5 to 5 has no length to
    // divide by, so Render leaves even the background untouched.
    wxImage image = RenderImage(size, [&](wxDC &dc) { bar->Render(dc, size); }, k_green);
    EXPECT_EQ(100 * 20, CountPixels(image, wxRect(0, 0, 100, 20), k_green));
}

TEST_F(ControlsTest, SplashShowsVersionMakerAndAddressOnItsPicture) {
    EXPECT_EQ(wxString("RORIZI v 2.1.41"), CSplashScreen::VersionText());
    wxBitmap picture = CSplashScreen::Compose();
    ASSERT_TRUE(picture.IsOk());
    wxImage image = picture.ConvertToImage();
    EXPECT_EQ(wxColour(55, 79, 102), PixelAt(image, 5, 5)) << PixelText(image, 5, 5);
    const int w = image.GetWidth();
    // The version centred from row 166; the margins of its band stay white.
    EXPECT_GT(InkPixels(image, wxRect(w / 2 - 40, CSplashScreen::k_version_top, 80, 22), *wxWHITE), 20);
    EXPECT_EQ(0, InkPixels(image, wxRect(0, CSplashScreen::k_version_top, 20, 22), *wxWHITE));
    // The maker's two lines from (15, 190), the address from (15, 217).
    EXPECT_GT(InkPixels(image, wxRect(15, CSplashScreen::k_maker_top, 100, 12), *wxWHITE), 10);
    EXPECT_GT(InkPixels(image, wxRect(15, CSplashScreen::k_web_top, 60, 12), *wxWHITE), 10);
    // Stops at x = 13, just left of the text. Forty rows from 190 reach 229, so the address line
    // at 217 is covered as well.
    EXPECT_EQ(0, InkPixels(image, wxRect(0, CSplashScreen::k_maker_top, 14, 40), *wxWHITE));
}

TEST_F(ControlsTest, FirstKeyOrMousePressClosesTheSplashAndIsTaken) {
    CSplashScreen::Enable(false);
    // While the splash is disabled, ShowSplash creates nothing and Current stays null.
    CSplashScreen::ShowSplash(frame);
    EXPECT_EQ(nullptr, CSplashScreen::Current());

    CSplashScreen::Enable(true);
    CSplashScreen::ShowSplash(frame);
    ASSERT_NE(nullptr, CSplashScreen::Current());
    wxMouseEvent move(wxEVT_MOTION);
    // False lets the event go on to the program, true means it was used up. Mouse movement must
    // not close the splash.
    EXPECT_FALSE(CSplashScreen::FilterAppMessage(move));
    EXPECT_NE(nullptr, CSplashScreen::Current());
    wxKeyEvent key(wxEVT_KEY_DOWN);
    EXPECT_TRUE(CSplashScreen::FilterAppMessage(key));
    EXPECT_EQ(nullptr, CSplashScreen::Current());
    // The splash is already gone, so the same key now passes through to the program.
    EXPECT_FALSE(CSplashScreen::FilterAppMessage(key));
    PumpEvents();

    CSplashScreen::ShowSplash(frame);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    EXPECT_TRUE(CSplashScreen::FilterAppMessage(click));
    // The switch is static and outlasts this test, so it is turned off for the tests that follow.
    CSplashScreen::Enable(false);
    PumpEvents();
}

TEST_F(ControlsTest, GaugeDrawsScaleValueAndText) {
    auto *gauge = new CControlGaugeValue;
    // Construction and window creation are separate steps; the window exists once Create has
    // succeeded.
    ASSERT_TRUE(gauge->Create(frame, wxRect(0, 0, 200, 200)));
    gauge->SetRange(0, 100);
    gauge->SetNumber(50, false);
    wxImage image = RenderPanel(*gauge, wxSize(210, 210));
    const wxRect client(wxPoint(0, 0), gauge->GetClientSize());
    // Recomputes the gauge's geometry from its client area, not from the slightly larger image.
    const GaugeLayout g = ComputeGaugeLayout(0, 0, client.width, client.height, GaugeStyle{});
    const wxColour slate(55, 79, 102);
    // The value arc runs from the start (-210) to the value's angle (-90),
    // the bare scale from there to the end (30).
    wxPoint on_value = OnArc(g.arc, -150), on_scale = OnArc(g.arc, -20);
    EXPECT_EQ(slate, PixelAt(image, on_value.x, on_value.y)) << PixelText(image, on_value.x, on_value.y);
    EXPECT_EQ(CControlGaugeValue::ScaleColour(), PixelAt(image, on_scale.x, on_scale.y))
        << PixelText(image, on_scale.x, on_scale.y);
    // Below the gap of the scale nothing is drawn.
    wxPoint gap = OnArc(g.arc, 90);
    EXPECT_EQ(*wxWHITE, PixelAt(image, gap.x, gap.y));
    // "50" in the middle.
    EXPECT_GT(InkPixels(image, wxRect(g.arc.x + g.arc.width / 3, g.arc.y + g.arc.height / 3, g.arc.width / 3, g.arc.height / 3), *wxWHITE), 20);
}

TEST_F(ControlsTest, GaugeWithoutValueHidesAlarmsAndKeepsTheArc) {
    auto *gauge = new CControlGaugeValue;
    ASSERT_TRUE(gauge->Create(frame, wxRect(0, 0, 200, 200)));
    // Limits given in the wrong order are swapped, so the minimum is not above the maximum.
    gauge->SetRange(10, 0);
    EXPECT_EQ(0, gauge->GetMinimum());
    EXPECT_EQ(10, gauge->GetMaximum());
    gauge->SetRange(0, 100);
    // With empty texts the limits are labelled with their numbers.
    gauge->SetAlarmLimits(true, "", 10, true, "", 90);
    EXPECT_EQ(wxString("10"), gauge->GetLowText());
    EXPECT_EQ(wxString("90"), gauge->GetHighText());
    const wxRect client(wxPoint(0, 0), gauge->GetClientSize());
    const GaugeLayout g = ComputeGaugeLayout(0, 0, client.width, client.height, GaugeStyle{});
    const int wa = g.alarm_pen;
    // The alarm arc lies inside the value arc, moved in by its pen width. With a pen of 5 the box
    // starts 5 further in and is 9 narrower.
    const wxRect inner(g.arc.x + wa, g.arc.y + wa, g.arc.width - (2 * wa - 1), g.arc.height - (2 * wa - 1));
    // High alarm arc from 90 (angle 6) to the end (30).
    const wxPoint high = OnArc(inner, 18);

    gauge->SetValue("70", 70, false);
    wxImage image = RenderPanel(*gauge, wxSize(210, 210));
    EXPECT_EQ(wxColour(255, 0, 0), PixelAt(image, high.x, high.y)) << PixelText(image, high.x, high.y);

    // The third argument says there is no value. That removes the alarm arcs, while the number 70
    // is kept and still drawn.
    gauge->SetValue("70", 70, true);
    image = RenderPanel(*gauge, wxSize(210, 210));
    EXPECT_NE(wxColour(255, 0, 0), PixelAt(image, high.x, high.y));
    // The value arc still shows the number.
    const wxPoint on_value = OnArc(g.arc, -60);
    EXPECT_EQ(wxColour(55, 79, 102), PixelAt(image, on_value.x, on_value.y));
    EXPECT_EQ(70, gauge->GetNumber());
}

TEST_F(ControlsTest, ValueRowDrawsCaptionPieAndValue) {
    auto *row = new CControlRowValue;
    ASSERT_TRUE(row->Create(frame, wxRect(0, 0, 300, 40)));
    row->SetCaption("T1", true);
    row->SetShowPie(true);
    row->SetNumber(25, false);
    // Font sizes are fitted by the first drawing rather than when the contents are set.
    EXPECT_FALSE(row->AreSizesFitted());
    wxImage image = RenderPanel(*row, wxSize(300, 40));
    EXPECT_TRUE(row->AreSizesFitted());
    const RowLayout l = ComputeRowLayout(wxRect(0, 0, 300, 40), 1.0, true);
    const wxPoint c(l.pie.x + l.pie.width / 2, l.pie.y + l.pie.height / 2);
    // A quarter of the width sideways and up is about 0.35 of the width from the centre, inside
    // the radius of 0.5. Each probe therefore lies well within its quadrant.
    const int q = l.pie.width / 4;
    // A quarter of the disc (top right, from 12 o'clock) is the sector.
    EXPECT_EQ(wxColour(55, 79, 102), PixelAt(image, c.x + q, c.y - q)) << PixelText(image, c.x + q, c.y - q);
    EXPECT_EQ(wxColour(232, 232, 232), PixelAt(image, c.x - q, c.y + q)) << PixelText(image, c.x - q, c.y + q);
    EXPECT_GT(InkPixels(image, l.caption, *wxWHITE), 10);
    EXPECT_GT(InkPixels(image, wxRect(static_cast<int>(l.value_x), 0, static_cast<int>(l.value_width), 40), *wxWHITE), 10);

    // With no value only the caption is drawn, and the number stays.
    row->SetValue("99", 99, true);
    // A call marked as having no value does not store its number, so 99 is dropped and 25 remains.
    EXPECT_EQ(25, row->GetNumber());
    image = RenderPanel(*row, wxSize(300, 40));
    EXPECT_EQ(0, InkPixels(image, wxRect(150, 0, 150, 40), *wxWHITE));
    // Three lines ask for 2.5 rows.
    row->SetValue("a\nb\nc", 1, false);
    // The first line counts as one row and each further line as half: 1 + 2 x 0.5 = 2.5.
    EXPECT_DOUBLE_EQ(2.5, row->GetPreferredSize(false));
}

TEST_F(ControlsTest, SeparatorLineAndEmptyPanel) {
    auto *line = new CControlSeparator;
    ASSERT_TRUE(line->Create(frame, wxRect(0, 0, 200, 1)));
    wxImage image = RenderPanel(*line, wxSize(200, 4));
    // From d = 201 / 40 + 5 = 10 to w - d.
    EXPECT_EQ(wxColour(196, 196, 196), PixelAt(image, 100, 0)) << PixelText(image, 100, 0);
    // The line is inset by 10 pixels at the left, so x = 3 must still be background.
    EXPECT_EQ(*wxWHITE, PixelAt(image, 3, 0));

    wxImage big = RenderImage(wxSize(80, 60), [](wxDC &dc) { DrawEmptyPanel(dc, wxRect(0, 0, 80, 60)); }, k_green);
    EXPECT_GT(InkPixels(big, wxRect(0, 0, 80, 60), *wxWHITE), 10);
    // The same image with a panel 49 high instead of 60 gets the white background but no drawing,
    // so a minimum height lies between the two.
    wxImage small = RenderImage(wxSize(80, 60), [](wxDC &dc) { DrawEmptyPanel(dc, wxRect(0, 0, 80, 49)); }, k_green);
    EXPECT_EQ(80 * 49, CountPixels(small, wxRect(0, 0, 80, 49), *wxWHITE));
}

TEST_F(ControlsTest, BlinkingFollowsTheWallClock) {
    // Installed as the program's clock while in scope, so the test decides the blink phase.
    ManualClock clock(1'700'000'000'000);
    auto *label = new CColorStaticST(frame, 77, "ALARM");
    label->SetTextBlinkColors(k_red, k_blue);
    label->SetBkBlinkColors(*wxWHITE, k_green);
    // The second argument is not always a period: 2 gives the 100 ms checked below.
    label->SetTextBlink(true, 2);
    label->SetBkBlink(true, 2);
    EXPECT_TRUE(label->IsTimerRunning());
    EXPECT_EQ(100, label->TimerPeriod());

    struct Counter : wxEvtHandler {
        int count = 0;
        int message = 0;
        int id = 0;
    } counter;
    counter.Bind(EVT_COLOR_STATIC_BLINK, [&counter](wxCommandEvent &e) {
        counter.count++;
        counter.message = e.GetInt();
        counter.id = e.GetId();
    });
    // The notification carries 1234 as its integer and the label's own id 77 as its id, so one
    // receiver can tell both apart.
    label->SetNotify(&counter, 1234);

    clock.SetWall(1'700'000'000'550);
    // The tick is called directly. At 550 ms of the second both texts and backgrounds move to
    // their second colour, yet one notification covers the two changes.
    label->Tick();
    PumpEvents();
    EXPECT_EQ(k_blue, label->CurrentTextColour());
    EXPECT_EQ(k_green, label->CurrentBackgroundColour());
    EXPECT_EQ(1, counter.count);
    EXPECT_EQ(1234, counter.message);
    EXPECT_EQ(77, counter.id);

    // Between the windows nothing changes; at the start of a second phase 0
    // comes back without a notification.
    clock.SetWall(1'700'000'000'300);
    label->Tick();
    EXPECT_EQ(k_blue, label->CurrentTextColour());
    // At 50 ms into the next second the first colours return, and the count must stay at 1.
    clock.SetWall(1'700'000'001'050);
    label->Tick();
    PumpEvents();
    EXPECT_EQ(k_red, label->CurrentTextColour());
    EXPECT_EQ(*wxWHITE, label->CurrentBackgroundColour());
    EXPECT_EQ(1, counter.count);
    // The counter is a local, but the label lives until the frame is destroyed, so the receiver is
    // removed first.
    label->SetNotify(nullptr);
}

TEST_F(ControlsTest, SwitchingEitherBlinkOffStopsTheTimer) {
    auto *label = new CColorStaticST(frame, wxID_ANY, "x");
    label->SetTextBlinkColors(k_red, k_blue);
    label->SetTextBlink(true, 0);
    // Period 0 is a preset as well and gives 400 ms, whereas 750 below is taken as it stands.
    EXPECT_EQ(400, label->TimerPeriod());
    // Text and background share one timer. Switching off the background, which was not blinking,
    // also stops the text and puts back its first colour.
    label->SetBkBlink(false, 0);
    EXPECT_FALSE(label->IsTimerRunning());
    EXPECT_EQ(k_red, label->CurrentTextColour());
    label->SetBkBlink(true, 750);
    EXPECT_EQ(750, label->TimerPeriod());
    label->SetBkColor(k_green);
    EXPECT_EQ(k_green, label->GetBkColor());
    // A null colour removes the own background and returns to the system's button face.
    label->SetBkColor(wxNullColour);
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE), label->GetBkColor());
}

TEST_F(ControlsTest, ColourSwatchTakesTheChosenColourOnly) {
    ScriptedPrompt prompt;
    auto *swatch = new CColorSelectButton(frame, 1101);
    swatch->SetColor(0x123456);
    // An empty answer stands for a cancelled dialog and must leave the colour alone.
    prompt.AnswerColour(std::nullopt);
    swatch->Choose();
    EXPECT_EQ(0x123456u, swatch->GetColor());
    prompt.AnswerColour(0x0000FF);
    swatch->Choose();
    EXPECT_EQ(0x0000FFu, swatch->GetColor());
    EXPECT_EQ(2u, prompt.shown().size());
    swatch->Disable();
    swatch->Choose();
    // Still two prompts: a disabled swatch does not even ask.
    EXPECT_EQ(2u, prompt.shown().size());
}

TEST_F(ControlsTest, BoldAttributeSwitchesTheWeight) {
    auto *text = new wxStaticText(frame, wxID_ANY, "Zakresy osi");
    const int normal = text->GetFont().GetWeight();
    CWndAttr attr;
    ASSERT_TRUE(attr.AttachTo(text));
    attr.SetBold(false);
    // Turning bold off on a control that was not bold must leave its font weight alone.
    EXPECT_EQ(normal, text->GetFont().GetWeight());
    attr.SetBold(true);
    EXPECT_EQ(wxFONTWEIGHT_BOLD, text->GetFont().GetWeight());
    attr.SetBold(false);
    EXPECT_EQ(wxFONTWEIGHT_NORMAL, text->GetFont().GetWeight());

    // A group box turns bold alone, not the controls inside it.
    auto *box = new wxStaticBox(frame, wxID_ANY, "Grupa");
    auto *inside = new wxStaticText(box, wxID_ANY, "Legenda");
    CWndAttr box_attr;
    box_attr.AttachTo(box);
    box_attr.SetBold(true);
    EXPECT_EQ(wxFONTWEIGHT_BOLD, box->GetFont().GetWeight());
    // The text was created before the box turned bold, so the later font change does not reach it.
    EXPECT_EQ(normal, inside->GetFont().GetWeight());
}

// The date field shows the date in the date form of the options and takes
// a date typed in it, never the process locale's (the tests run in the C
// locale); what is no date is put back when the field is left.
TEST(DatePicker, ShowsAndTakesTheOptionsDateForm) {
    // Declared before the frame and therefore destroyed after it, so the options outlast the
    // picker that uses them.
    TestFormatOptions options(',', 2);
    wxFrame frame(nullptr, wxID_ANY, "dates");
    auto *picker = new CDatePicker(&frame, wxID_ANY, wxDateTime(15, wxDateTime::Jan, 2024));
    frame.Show();
    PumpEvents();
    int changes = 0;
    wxDateTime reported;
    picker->Bind(wxEVT_DATE_CHANGED, [&](wxDateEvent &e) {
        changes++;
        reported = e.GetDate();
    });
    // Sends the focus loss straight to the inner text control, since real focus depends on the
    // window manager.
    auto leave = [&] {
        wxFocusEvent left(wxEVT_KILL_FOCUS);
        picker->Field()->GetTextCtrl()->HandleWindowEvent(left);
    };
    auto enter = [&] {
        wxCommandEvent entered(wxEVT_TEXT_ENTER, picker->Field()->GetId());
        picker->Field()->HandleWindowEvent(entered);
    };
    EXPECT_EQ(wxString("2024.01.15"), picker->Field()->GetValue());
    picker->Field()->SetValue("2024.02.29");
    // Read while typed; reported once the field is left.
    EXPECT_EQ(wxDateTime(29, wxDateTime::Feb, 2024), picker->GetValue());
    EXPECT_EQ(0, changes);
    leave();
    EXPECT_EQ(1, changes);
    EXPECT_EQ(wxDateTime(29, wxDateTime::Feb, 2024), reported);
    // Not a day: the value stays and is shown again.
    picker->Field()->SetValue("2024.02.30");
    EXPECT_EQ(wxDateTime(29, wxDateTime::Feb, 2024), picker->GetValue());
    enter();
    // February 30 is rejected and the value has not changed, so Enter restores the text without
    // another report.
    EXPECT_EQ(1, changes);
    EXPECT_EQ(wxString("2024.02.29"), picker->Field()->GetValue());
    // The locale's short form when the options say so, and a day picked in
    // the calendar.
    options.date_format = 0;
    picker->SetValue(wxDateTime(1, wxDateTime::Apr, 2024));
    EXPECT_EQ(wxString("04/01/24"), picker->Field()->GetValue());
    picker->Field()->SetValue("04/15/24");
    enter();
    EXPECT_EQ(wxDateTime(15, wxDateTime::Apr, 2024), picker->GetValue());
    picker->PickDate(wxDateTime(3, wxDateTime::May, 2024));
    EXPECT_EQ(wxString("05/03/24"), picker->Field()->GetValue());
    // One report each for leaving the field, for Enter on April 15 and for the calendar pick.
    // SetValue from code and the rejected date report nothing.
    EXPECT_EQ(3, changes);
}

// A bold group's controls, put in after its caption turned bold as dialogs
// do, show the normal font.
TEST_F(ControlsTest, ABoldGroupKeepsTheNormalFontInside) {
    const int normal = frame->GetFont().GetWeight();
    wxStaticBoxSizer *group = MakeBoldGroup(frame, "Rozpoczęcie misji");
    wxStaticBox *box = group->GetStaticBox();
    EXPECT_EQ(wxFONTWEIGHT_BOLD, box->GetFont().GetWeight());
    // Created after the caption turned bold, the moment at which a child would take over its
    // parent's font.
    auto *label = new wxStaticText(box, wxID_ANY, "Opis");
    auto *edit = new wxTextCtrl(box, wxID_ANY, "5");
    EXPECT_EQ(normal, label->GetFont().GetWeight());
    EXPECT_EQ(normal, edit->GetFont().GetWeight());
    // The plain box of the toolkit hands its bold on: what the group
    // box is for.
    auto *plain = new wxStaticBox(frame, wxID_ANY, "Grupa");
    CWndAttr attr;
    attr.AttachTo(plain);
    attr.SetBold(true);
    EXPECT_EQ(wxFONTWEIGHT_BOLD, (new wxStaticText(plain, wxID_ANY, "Opis"))->GetFont().GetWeight());
    // The sizer was not handed to the frame, so the test still owns it.
    delete group;
}

// The GUI thread's wait keeps the program's own events coming (paints,
// answers of the workers) before its time is over.
TEST(ClockWait, ProgramEventsRunDuringTheWait) {
    // Null brings back the normal clock, so the wait below takes real time.
    SetClock(nullptr);
    wxFrame frame(nullptr, wxID_ANY, "wait");
    bool called = false;
    // The call is queued, not run here. It sets the flag only if the wait handles pending events,
    // even for a wait as short as 1 ms.
    frame.CallAfter([&called] { called = true; });
    GetClock().Wait(1);
    EXPECT_TRUE(called);
}

TEST(ClockWait, TheTestClockPassesTheWaitAtOnce) {
    ManualClock clock(5'000);
    GetClock().Wait(2000);
    // The manual clock moves its own time instead of sleeping: 5000 + 2000 = 7000, and it also
    // records how long was waited.
    EXPECT_EQ(7'000, clock.WallMs());
    EXPECT_EQ(2000, clock.Waited());
}
