/*
 * Checks the list of series that a graph draws and the axes they share. AddSeries looks up a
 * record entry by name and joins it to the axis of its quantity and unit, or makes that axis; an
 * axis counts its series and goes with the last of them. LoadPoints is a separate, later step that
 * reads the records of the listed series. CopyFrom takes over the choice of series but not their
 * points, and links the copies to axes of their own.
 */
#include <gtest/gtest.h>

#include "qvxcwin/logdata/CGraphSeriesList.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

// The literal is split after \xb0 because the C that follows is a hex digit and would be read as
// part of the escape.
constexpr const char *kX32 = "x3.2|\xb0" "C|888.88|6|4|d8f0|6569|7fff|7";

class SeriesList : public ::testing::Test {
protected:
    void SetUp() override {
        // The last record is older than the one before it, which lets LoadPoints show that points
        // keep their stored order and that last_time is the greatest time, not the final one.
        AddRecords(*log, "t", kX31, {{100, 1}, {300, 3}, {200, 2}});
        AddRecords(*log, "t2", kX32, {});
        AddRecords(*log, "f", "x3.1|\xb0" "F|888.8|6|4|f830|157c|7fff|7", {});
        AddRecords(*log, "note", "b1||8|1|4|||ff|4", {});
        AddRecords(*log, "flat", "w3|V|888|31|4|0005|0005||3", {});
    }

    std::unique_ptr<CLogDataNoFile> log = MemoryLog();
    CGraphSeriesList list;
};

TEST_F(SeriesList, AddingTwiceGivesTheSameSeries) {
    GraphSeries *s = list.AddSeries(*log, 0, "t", 0xff);
    ASSERT_NE(nullptr, s);
    // For a name already in the list, the new style and colour are ignored and the existing series
    // is returned.
    EXPECT_EQ(s, list.AddSeries(*log, 1, "t", 0x00));
    EXPECT_EQ(0xffu, s->colour);
    EXPECT_EQ(0, s->style);
    EXPECT_EQ(1u, list.series.size());
    EXPECT_EQ(nullptr, list.AddSeries(*log, 0, "missing", 0));
    EXPECT_EQ(1u, list.series.size());
    EXPECT_EQ(0xffu, list.GetSeriesColour("t"));
    EXPECT_EQ(0u, list.GetSeriesColour("missing"));
    EXPECT_EQ(s, list.SetSeriesColour("t", 0x10));
    EXPECT_EQ(0x10u, s->colour);
}

TEST_F(SeriesList, TwoDecimalsShareOneAxisInEitherOrder) {
    for (auto order : {std::vector<const char *>{"t", "t2"}, std::vector<const char *>{"t2", "t"}}) {
        list.RemoveAll();
        for (const char *name : order) list.AddSeries(*log, 0, name, 0);
        ASSERT_EQ(1u, list.axes.size());
        const GraphAxis &a = *list.axes[0];
        // The shared axis takes the finer resolution whichever series comes first, and its limits
        // are scaled to match: with two decimals, -20000 is -200.00 and 55000 is 550.00.
        EXPECT_EQ(2, a.decimals);
        EXPECT_EQ(-20000, a.range_min);
        EXPECT_EQ(55000, a.range_max);
        EXPECT_EQ(2, a.use_count);
        EXPECT_EQ("888.88", a.mask);
        // The caption names the quantity, not a series, so it stays the same when t2 creates the
        // axis.
        EXPECT_EQ("t [\xb0" "C]", a.caption);
        EXPECT_EQ(list.series[0]->axis, list.series[1]->axis);
    }
}

TEST_F(SeriesList, AxesByQuantityAndUnit) {
    list.AddSeries(*log, 0, "t", 0);
    list.AddSeries(*log, 0, "f", 0);
    EXPECT_EQ(2u, list.axes.size());
    // "comment" channels have no axis.
    GraphSeries *note = list.AddSeries(*log, 0, "note", 0);
    ASSERT_NE(nullptr, note);
    EXPECT_EQ(nullptr, note->axis);
    EXPECT_EQ(2u, list.axes.size());
    // A new axis whose limits are equal takes the default range.
    GraphSeries *flat = list.AddSeries(*log, 0, "flat", 0);
    ASSERT_NE(nullptr, flat->axis);
    // The default limits lie 2^31 - 1 apart, the largest difference that an int32_t can hold.
    EXPECT_EQ(-(1 << 30), flat->axis->range_min);
    EXPECT_EQ((1 << 30) - 1, flat->axis->range_max);
    EXPECT_EQ("U [V]", flat->axis->caption);  // quantity 31
}

TEST_F(SeriesList, RemovingTheLastSeriesOfAnAxisRemovesIt) {
    list.AddSeries(*log, 0, "t", 0);
    list.AddSeries(*log, 0, "t2", 0);
    list.RemoveSeries("t");
    ASSERT_EQ(1u, list.axes.size());
    EXPECT_EQ(1, list.axes[0]->use_count);
    list.RemoveSeries("t2");
    EXPECT_TRUE(list.axes.empty());
    EXPECT_TRUE(list.series.empty());
}

TEST_F(SeriesList, LoadPoints) {
    list.AddSeries(*log, 0, "t", 0);
    list.AddSeries(*log, 0, "t2", 0);
    list.LoadPoints(*log, 250);
    const GraphSeries &t = *list.series[0];
    ASSERT_EQ(3u, t.points.size());  // all records, whatever the start
    EXPECT_EQ(200u, t.points.RawTime(2));
    EXPECT_EQ(300, t.last_time);
    EXPECT_EQ(250, t.start_time);
    EXPECT_TRUE(list.series[1]->points.empty());
    // loaded says that the read was done, not that it found anything: t2 has no records.
    EXPECT_TRUE(list.series[1]->loaded);
    EXPECT_EQ(0, list.series[1]->last_time);
    // A start of 0 is raised to 1, and loading again does not add the same records a second time.
    list.LoadPoints(*log, 0);
    EXPECT_EQ(1, t.start_time);
    EXPECT_EQ(3u, t.points.size());
}

// A text channel has no values to draw: its series has no axis and loads
// no points, and the others load as ever.
TEST_F(SeriesList, TextChannelsHaveNoAxisAndNoPoints) {
    // The array has the 20 bytes that a t20 channel stores for each record; those after the text
    // are zero.
    char text[20] = "door open";
    qdm_cell_t cell{150, 0};
    ASSERT_EQ(0, qdm_record_append(log.get(), nullptr, "memo", "t20||||6|4|||", &cell, text));
    GraphSeries *memo = list.AddSeries(*log, 0, "memo", 1);
    ASSERT_NE(nullptr, memo);
    EXPECT_EQ(nullptr, memo->axis);
    EXPECT_TRUE(list.axes.empty());
    list.AddSeries(*log, 0, "t", 2);
    // memo stands before t in the list, so an exception on it would also keep t from being loaded.
    ASSERT_NO_THROW(list.LoadPoints(*log, 0));
    EXPECT_TRUE(memo->points.empty());
    EXPECT_EQ(3u, list.series[1]->points.size());
    EXPECT_EQ(1u, list.axes.size());
}

TEST_F(SeriesList, CopyLinksTheCopiedAxes) {
    list.AddSeries(*log, 0, "t", 5);
    list.AddSeries(*log, 1, "f", 6);
    list.AddSeries(*log, 0, "note", 7);
    list.LoadPoints(*log, 0);
    CGraphSeriesList copy;
    copy.CopyFrom(list);
    ASSERT_EQ(3u, copy.series.size());
    ASSERT_EQ(2u, copy.axes.size());
    for (size_t i = 0; i < 3; i++) {
        const GraphSeries &a = *list.series[i];
        const GraphSeries &b = *copy.series[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.colour, b.colour);
        EXPECT_EQ(a.style, b.style);
        EXPECT_FALSE(b.loaded);
        EXPECT_TRUE(b.points.empty());
        if (a.axis == nullptr) {
            EXPECT_EQ(nullptr, b.axis);
            continue;
        }
        ASSERT_NE(nullptr, b.axis);
        // A copied series that pointed at the source's axis would be left dangling by the
        // RemoveAll below.
        EXPECT_NE(a.axis, b.axis);
        EXPECT_EQ(a.axis->unit, b.axis->unit);
    }
    list.RemoveAll();
    EXPECT_EQ(2u, copy.axes.size());
}

}  // namespace
