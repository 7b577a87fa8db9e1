#include <gtest/gtest.h>

#include "qvxcwin/controls/PanelGeometry.h"

namespace {

// A text whose extent grows linearly with the size: 10 characters of 0.6
// em, lines of 1.2 em, 96 pixels per inch.
TextMeasure linear(size_t characters, size_t lines = 1) {
    return [=](double points) {
        double em = points * 96.0 / 72.0;
        return TextExtent{characters * 0.6 * em, lines * 1.2 * em};
    };
}

}  // namespace

TEST(FitFontSize, StepsDownUntilTheTextFits) {
    // 100 x 20 pixels, 0.9 of the width and 0.85 of the height.
    double size = FitFontSize(linear(10), 100, 20, 20, 0.85, 0.9);
    TextExtent e = linear(10)(size);
    EXPECT_LT(e.height, 0.85 * 20);
    EXPECT_LT(e.width, 0.9 * 100);
    // One step larger would not fit.
    TextExtent bigger = linear(10)(size + 0.2);
    EXPECT_FALSE(bigger.height < 0.85 * 20 && bigger.width < 0.9 * 100);
}

TEST(FitFontSize, AlwaysTakesOneStepAndStopsAtTwo) {
    EXPECT_NEAR(9.8, FitFontSize(linear(1), 1000, 1000, 10, 0.85, 0.9), 1e-9);
    // Nothing fits: the last size tried is at most 2.
    double size = FitFontSize(linear(1000), 10, 10, 10, 0.85, 0.9);
    EXPECT_LE(size, 2.0);
    EXPECT_GT(size, 1.7);
}

TEST(FitFontSize, SmallSizesAreRaisedByAFifthOfTheGap) {
    struct Case {
        double size, floor, expected;
    } cases[] = {{6, 10, 6.8}, {0.8, 10, 2.64}, {10, 10, 10}, {12, 10, 12}, {0, 10, 2}, {1, 3, 1.4}};
    for (const Case &c : cases) EXPECT_NEAR(c.expected, RaiseSmallSize(c.size, c.floor), 1e-9) << c.size;
    // Only a size of 0 or less stays at or below 2 and is not drawn.
    EXPECT_GT(RaiseSmallSize(0.01, 10), 2.0);
}

TEST(ValueRow, PreferredHeightFollowsTheLines) {
    EXPECT_DOUBLE_EQ(1.0, RowPreferredHeight("21,5 °C"));
    EXPECT_DOUBLE_EQ(1.5, RowPreferredHeight("a\nb"));
    EXPECT_DOUBLE_EQ(2.5, RowPreferredHeight("a\nb\nc"));
}

TEST(ValueRow, LayoutOfCaptionPieAndValue) {
    // 400 x 40 at (10, 20): d = 400 / 40 + 5 = 15.
    RowLayout l = ComputeRowLayout(wxRect(10, 20, 400, 40), 1.0, false);
    EXPECT_EQ(wxRect(25, 20, 185, 40), l.caption);
    EXPECT_DOUBLE_EQ(40 * 0.5 - (40 - 25) / 3.0, l.caption_start);
    EXPECT_DOUBLE_EQ(210, l.value_x);
    EXPECT_DOUBLE_EQ(200, l.value_width);
    EXPECT_DOUBLE_EQ(21, l.value_start);
    EXPECT_TRUE(l.pie.IsEmpty());

    // With the pie: p = 40 - 8 = 32 at (10 + 200 + 4, 20 + 4); b = 32 x 1.3 + 3.
    l = ComputeRowLayout(wxRect(10, 20, 400, 40), 1.0, true);
    EXPECT_EQ(wxRect(214, 24, 32, 32), l.pie);
    EXPECT_DOUBLE_EQ(10 + 44.6 + 200, l.value_x);
    EXPECT_DOUBLE_EQ(200 - 44.6, l.value_width);
    // A row of 2.5 lines starts its caption from its share of a line.
    l = ComputeRowLayout(wxRect(0, 0, 400, 20), 2.5, false);
    EXPECT_DOUBLE_EQ(20 / 2.5 * 0.5, l.caption_start);
}

TEST(ValueRow, PieSweepIsClampedToTheRange) {
    EXPECT_DOUBLE_EQ(0, PieSweep(-5, 0, 100));
    EXPECT_DOUBLE_EQ(90, PieSweep(25, 0, 100));
    EXPECT_DOUBLE_EQ(360, PieSweep(250, 0, 100));
}

TEST(Gauge, LayoutOfASquareGauge) {
    // Rectangle (0, 0, 100, 100): W = H = 101, ws = 10, wa = 7.
    GaugeLayout g = ComputeGaugeLayout(0, 0, 100, 100, GaugeStyle{});
    EXPECT_EQ(-1, g.x0);
    EXPECT_EQ(101, g.width);
    EXPECT_EQ(101, g.square);
    EXPECT_EQ(10, g.scale_pen);
    EXPECT_EQ(7, g.alarm_pen);
    // ax = -1 + 1 + 5 = 5, aw = 101 - 10 - 2 = 89; margin 89 / 30 + 5 = 7.
    // 5 < -1 + 7: moved by 1 and shrunk by 2.
    EXPECT_EQ(wxRect(6, 6, 87, 87), g.arc);
    EXPECT_TRUE(g.draws_arcs);
    EXPECT_TRUE(g.draws_texts);
}

TEST(Gauge, WideGaugeIsCentredAndCaptionMovesTheArcDown) {
    GaugeStyle style;
    style.show_caption = true;
    GaugeLayout g = ComputeGaugeLayout(0, 0, 300, 100, style);
    // S = 101, centred: sx = -1 + 150 - 50 = 99.
    EXPECT_EQ(101, g.square);
    EXPECT_EQ(99 + 1 + 5, g.arc.x);
    EXPECT_DOUBLE_EQ(301 / 21.0, g.caption_unit);
    EXPECT_EQ(static_cast<int>(-1 + 3.5 * 301 / 21.0), g.arc.y);
}

TEST(Gauge, SmallGaugesDropTextsThenArcs) {
    // aw = S - ws - 2: 20 or less has no texts, below 5 nothing but its
    // background.
    GaugeLayout g = ComputeGaugeLayout(0, 0, 23, 23, GaugeStyle{});
    EXPECT_EQ(24 - 2 - 2, g.arc.width);
    EXPECT_TRUE(g.draws_arcs);
    EXPECT_FALSE(g.draws_texts);
    g = ComputeGaugeLayout(0, 0, 24, 24, GaugeStyle{});
    EXPECT_EQ(21, g.arc.width);
    EXPECT_TRUE(g.draws_texts);
    g = ComputeGaugeLayout(0, 0, 6, 6, GaugeStyle{});
    EXPECT_FALSE(g.draws_arcs);
}

TEST(Gauge, AnglesAndValueTextSize) {
    EXPECT_DOUBLE_EQ(-210, GaugeValueToAngle(-50, 0, 100, -210, 240));
    EXPECT_DOUBLE_EQ(-90, GaugeValueToAngle(50, 0, 100, -210, 240));
    EXPECT_DOUBLE_EQ(30, GaugeValueToAngle(500, 0, 100, -210, 240));
    EXPECT_DOUBLE_EQ(10, GaugeValueFontSize(80, 1.0, 7));
    // 14 characters: half the size.
    EXPECT_DOUBLE_EQ(5, GaugeValueFontSize(80, 1.0, 14));
    EXPECT_DOUBLE_EQ(5, GaugeValueFontSize(80, 2.0, 3));
}

TEST(EmptyPanel, TextOnlyFromFiftyByFifty) {
    EXPECT_TRUE(EmptyPanelShowsText(wxSize(50, 50)));
    EXPECT_FALSE(EmptyPanelShowsText(wxSize(49, 200)));
    EXPECT_FALSE(EmptyPanelShowsText(wxSize(200, 49)));
}
