/*
 * Checks the arithmetic that shares a panel between a band of gauges and a column of rows, using
 * layout items that have no windows behind them. PanelScale derives how many row shares the band's
 * height is worth, PanelWeights turns that into percentages stored in the auto-sized items, and
 * PanelPlaces turns the percentages into pixel boxes. The weights have to be computed before the
 * places, because new auto-sized items start at zero. Fixed items and separators keep their own
 * weights and reduce what is left to share. Fit then trims a box to its item's aspect limits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qvxcwin/controls/ControlLayoutRules.h"

namespace {

// Items without controls, as the layout makes them, with their preferred
// sizes given.
struct Panel {
    // Owns the items; the regions hold plain pointers to them. Each item has its own allocation,
    // so the pointers and the references returned by Add stay valid while the vector grows.
    std::vector<std::unique_ptr<CControlLayoutItem>> items;
    PanelRegion band, column;

    CControlLayoutItem &Add(PanelRegion &region, bool auto_size, double min_aspect, double max_aspect,
                            double height = 1.0) {
        items.push_back(std::make_unique<CControlLayoutItem>());
        CControlLayoutItem &item = *items.back();
        item.SetAutoSize(auto_size);
        item.SetAspectLimits(min_aspect, max_aspect);
        item.own_height = height;
        region.push_back(&item);
        return item;
    }
    CControlLayoutItem &Gauge() { return Add(band, true, 0.75, 1.5); }
    CControlLayoutItem &Row(double lines = 1.0) { return Add(column, true, 4, 200, lines); }
    CControlLayoutItem &Separator() {
        CControlLayoutItem &item = Add(column, false, 1, 10000);
        // The flag keeps a separator from being counted as a row. Its fixed weights mean the full
        // width and 1 % of the height.
        item.separator = true;
        item.width_weight = 100;
        item.height_weight = 1;
        return item;
    }
    double Recalc() {
        // The scale comes first because PanelWeights needs it as input.
        const double scale = PanelScale(band, column);
        PanelWeights(band, column, scale);
        return scale;
    }
};

}  // namespace

TEST(PanelLayout, TwoGaugesAboveThreeRowsWithSeparators) {
    Panel p;
    CControlLayoutItem &g1 = p.Gauge();
    CControlLayoutItem &g2 = p.Gauge();
    std::vector<CControlLayoutItem *> rows, separators;
    for (int i = 0; i < 3; i++) {
        separators.push_back(&p.Separator());
        rows.push_back(&p.Row());
    }
    // A new auto-sized item has no weights until the first layout.
    EXPECT_EQ(0, g1.width_weight);
    EXPECT_EQ(0, rows[0]->height_weight);

    // s = 3: scale 3 + 2 / 4; A = 3, D = 3.5 + 3 = 6.5, H' = 97.
    EXPECT_DOUBLE_EQ(3.5, p.Recalc());
    for (CControlLayoutItem *g : {&g1, &g2}) {
        EXPECT_DOUBLE_EQ(50, g->width_weight);
        EXPECT_DOUBLE_EQ(3.5 * 97 / 6.5, g->height_weight);
        EXPECT_NEAR(52.23, g->height_weight, 0.005);
    }
    for (CControlLayoutItem *r : rows) {
        EXPECT_DOUBLE_EQ(100, r->width_weight);
        EXPECT_NEAR(14.92, r->height_weight, 0.005);
    }
    for (CControlLayoutItem *s : separators) {
        EXPECT_EQ(100, s->width_weight);
        EXPECT_EQ(1, s->height_weight);
    }

    // 600 x 400: the band is 208 high (52.23 %), the gauges 300 wide cut to
    // their aspect; below them separator, row, separator, ...
    const std::vector<PanelBox> places = PanelPlaces(p.band, p.column, PanelBox{0, 0, 600, 400});
    // Band items come first, then the column in its order: 0 and 1 are gauges, 2 a separator, 3 a
    // row, and 7 the last row.
    ASSERT_EQ(8u, places.size());
    const int band = static_cast<int>(400 * (3.5 * 97 / 6.5) / 100);  // 208
    EXPECT_EQ((PanelBox{0, 0, 300, band}), places[0]);
    EXPECT_EQ((PanelBox{300, 0, 600, band}), places[1]);
    // Kept as a fraction, 208.92, and cut to whole pixels for each box. The separator is 1 % of
    // 400 = 4 high with an inclusive bottom, so it runs from 208 to 211.
    const double top = 400 * (3.5 * 97 / 6.5) / 100;
    const double row = 400 * (97 / 6.5) / 100;
    EXPECT_EQ((PanelBox{0, static_cast<int>(top), 600, static_cast<int>(top + 4 - 1)}), places[2]);
    // The row's 600 x 60 slot is cut to 200 times its height.
    const int row_top = static_cast<int>(top + 4);
    EXPECT_EQ(row_top, places[3].top);
    EXPECT_EQ(static_cast<int>(row_top + row - 1), places[3].bottom);
    // About 601 / 60 = 10 lies between 4 and 200, so the row keeps the full width.
    EXPECT_EQ(600, places[3].right);
    // The last row ends within the panel.
    EXPECT_LE(places[7].bottom, 400);
    // Cutting fractions may lose a pixel or two at the bottom edge, but not more.
    EXPECT_GE(places[7].bottom, 398);
}

TEST(PanelLayout, SlotsAreCutToTheAspectLimits) {
    CControlLayoutItem gauge;
    gauge.SetAspectLimits(0.75, 1.5);
    // 301 x 101 is wider than 1.5: 101 x 1.5 = 151.5 wide.
    EXPECT_EQ((PanelBox{0, 0, 151, 100}), gauge.Fit(PanelBox{0, 0, 300, 100}));
    CControlLayoutItem row;
    row.SetAspectLimits(4, 200);
    // 301 / 4 = 75.25 high.
    EXPECT_EQ((PanelBox{0, 0, 300, 75}), row.Fit(PanelBox{0, 0, 300, 100}));
    // Within the limits nothing changes; limits of 0 switch the cut off.
    EXPECT_EQ((PanelBox{10, 10, 110, 110}), gauge.Fit(PanelBox{10, 10, 110, 110}));
    row.SetAspectLimits(0, 200);
    // The ratio is about 3, below the earlier limit of 4, yet the height stays because the lower
    // limit is now 0.
    EXPECT_EQ((PanelBox{0, 0, 300, 100}), row.Fit(PanelBox{0, 0, 300, 100}));
}

TEST(PanelLayout, ScaleFollowsTheRowsHeight) {
    // With both regions filled the scale is an odd base plus 2 / (rows + 1). The base is 3 for one
    // and for four rows and 5 for five. If either region is empty there is nothing to balance and
    // the scale is 1.
    struct Case {
        int gauges;
        std::vector<double> rows;
        double scale;
    } cases[] = {
        {1, {1}, 3 + 2.0 / 2},
        {1, {1, 1, 1, 1}, 3 + 2.0 / 5},
        {1, {1, 1, 1, 1, 1}, 5 + 2.0 / 6},
        {0, {1, 1}, 1},  // no band
        {2, {}, 1},      // no column
    };
    for (const Case &c : cases) {
        Panel p;
        for (int i = 0; i < c.gauges; i++) p.Gauge();
        for (double h : c.rows) p.Row(h);
        p.Separator();  // never counted
        EXPECT_DOUBLE_EQ(c.scale, PanelScale(p.band, p.column)) << c.gauges << " " << c.rows.size();
    }
}

TEST(PanelLayout, OnlySeparatorsKeepTheirWeights) {
    Panel p;
    CControlLayoutItem &a = p.Separator();
    a.height_weight = 7;
    p.Separator();
    // No auto-sized item is there to take a share, so the weights must be worked out without
    // dividing by an empty sum.
    EXPECT_DOUBLE_EQ(1.0, p.Recalc());
    EXPECT_EQ(7, a.height_weight);
    EXPECT_EQ(100, a.width_weight);
}

TEST(PanelLayout, ARowThatGainsALineIsDirtyAndGetsOneAndAHalfShares) {
    Panel p;
    CControlLayoutItem &one = p.Row();
    CControlLayoutItem &two = p.Row();
    p.Recalc();
    EXPECT_FALSE(one.IsDirty());
    EXPECT_FALSE(two.IsDirty());
    EXPECT_DOUBLE_EQ(one.height_weight, two.height_weight);

    two.own_height = 1.5;  // "a\nb"
    // An item is dirty when its own height differs from the one used by the last layout;
    // PanelWeights clears that again.
    EXPECT_TRUE(two.IsDirty());
    p.Recalc();
    EXPECT_FALSE(two.IsDirty());
    EXPECT_DOUBLE_EQ(1.5 * one.height_weight, two.height_weight);
    // With no band and no separators the rows share the full 100 in the ratio 1 : 1.5, giving 40
    // and 60.
    EXPECT_DOUBLE_EQ(100, one.height_weight + two.height_weight);
}

TEST(PanelLayout, FixedBandItemsTakeTheirShareFirst) {
    Panel p;
    CControlLayoutItem &fixed = p.Add(p.band, false, 0.75, 1.5);
    fixed.width_weight = 30;
    fixed.height_weight = 10;
    CControlLayoutItem &gauge = p.Gauge();
    p.Row();
    // scale 4; A = 4 x 10 = 40, D = 4 x 1 + 1 = 5; H' = 60, G = 70.
    EXPECT_DOUBLE_EQ(4, p.Recalc());
    EXPECT_DOUBLE_EQ(70, gauge.width_weight);
    // Share of the gauge 48, of the row 12: together the 60 left after the fixed item's 40.
    EXPECT_DOUBLE_EQ(4 * 60 / 5.0, gauge.height_weight);
    EXPECT_DOUBLE_EQ(60 / 5.0, p.column[0]->height_weight);
}
