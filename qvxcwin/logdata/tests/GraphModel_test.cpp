/*
 * Drives GraphModel over an in-memory log and a fake host and checks the numbers that come out:
 * axis ranges, statistics, layout, ticks, texts and scroll positions. Records go into the log,
 * AddSeries puts a series of that log into the graph, and Refresh loads the points and lays out
 * axes and plot. The time range has to be set before that Refresh, and axis ranges given by hand
 * after it, or loading replaces them. Input tests then call the mouse, key and scroll handlers and
 * read the state left in model and host. Each BeginDraw is closed by an EndDraw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "qvxcwin/logdata/GraphModel.h"
#include "qvxcwin/logdata/tests/graph_test_util.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

// The literal is split after \xb0 because C is a hex digit too and would be read as part of the
// escape. The limits are signed 16-bit tenths: f830 is -2000, or -200,0, and 157c is 5500, or
// 550,0.
constexpr const char *kMode3 = "x3.1|\xb0" "C|888.8|6|3|f830|157c|7fff|7";
constexpr uint32_t kT0 = 1700000000;

// Log, host and model are built anew for every test. The model works through pointers to the other
// two and is declared last, so it is destroyed first.
class Graph : public ::testing::Test {
protected:
    void SetUp() override {
        model.SetHost(&host);
        model.m_logData = log.get();
    }
    // at() throws on a missing axis, which fails the test instead of reading past the end of the
    // list.
    GraphAxis &Axis(size_t i = 0) { return *model.m_seriesList.axes.at(i); }
    // A log of one series t and a graph of it over [from, to].
    void Show(const std::vector<std::pair<uint32_t, uint32_t>> &records, const char *descriptor = kX31) {
        AddRecords(*log, "t", descriptor, records);
        // A failed ASSERT leaves only this helper, not the test that called it: Refresh is then
        // skipped and the caller goes on with an unloaded graph.
        ASSERT_NE(nullptr, model.m_seriesList.AddSeries(*log, 0, "t", 0xff));
        model.Refresh();
    }

    std::unique_ptr<CLogDataNoFile> log = MemoryLog();
    FakeHost host{{0, 0, 800, 600}};
    GraphModel model;
};

}  // namespace

// Both step functions divide a span among the slots that fit and go up to a round step, so labels
// do not crowd.
TEST(GraphTicks, StepsFromTheTables) {
    EXPECT_EQ(100, ValueTickStep(0, 1000, 20));  // s0 = 75
    // One slot leaves no room for a scale: step 0, for values as for times below.
    EXPECT_EQ(0, ValueTickStep(0, 1000, 1));
    EXPECT_EQ(1, ValueTickStep(0, 1, 20));
    // A span of 2000000000 is close to the 32-bit limit; the step must come out whole, not
    // overflowed.
    EXPECT_EQ(2000000000, ValueTickStep(-1000000000, 1000000000, 2));
    EXPECT_EQ(1200, TimeTickStep(10800, 14));  // 771 s a slot
    EXPECT_EQ(0, TimeTickStep(10800, 1));
    // Half a second a slot is raised to 1, the smallest step, since times are whole seconds.
    EXPECT_EQ(1, TimeTickStep(5, 10));
    EXPECT_EQ(400000000, TimeTickStep(400000000, 2));
    // MulDiv rounds halves away from zero, 1.5 to 2 and -1.5 to -2, and answers a zero divisor
    // with -1 instead of dividing. The margins and spans expected below rest on this rounding.
    EXPECT_EQ(2, MulDiv(3, 1, 2));
    EXPECT_EQ(-2, MulDiv(-3, 1, 2));
    EXPECT_EQ(-1, MulDiv(3, 1, 0));
}

TEST_F(Graph, OnePointWithMarginFiftyGivesOneUnitEachSide) {
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 3600;
    Show({{kT0, 215}});
    // The upper end lies one unit above the highest point, so 215 alone spans 215..216. Half of
    // that one unit rounds up to a margin of 1: 214..217.
    EXPECT_EQ(214, Axis().data_min);
    EXPECT_EQ(217, Axis().data_max);
}

// The value 0x7fff marks a record as invalid for this descriptor, so both records are in the range
// but neither gives the axis a value.
TEST_F(Graph, WithoutValidPointsTheAxisShowsItsLimitsUpToAHundredUnits) {
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 3600;
    // Limits -200,0..550,0: 0..100,0 before the margin, -50,0..150,0 after.
    Show({{kT0, 0x7fff}, {kT0 + 60, 0x7fff}});
    // The margin is 50 % of the 1000 units, 500 on each side. No extra unit is added on top here,
    // as there is no highest point.
    EXPECT_EQ(-500, Axis().data_min);
    EXPECT_EQ(1500, Axis().data_max);
}

TEST_F(Graph, AxisModeThreeStartsAtZeroAndUserRangesSurviveAReload) {
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 3600;
    Show({{kT0, 200}, {kT0 + 60, 300}}, kMode3);
    // Only the lower end is forced to zero. The margin of 51 at the top still comes from the
    // points' own span, 200..301, not from 0..301.
    EXPECT_EQ(0, Axis().data_min);
    EXPECT_EQ(352, Axis().data_max);  // 301 + MulDiv(101, 50, 100)
    // With auto_range at 0 the range belongs to the user, and loading the data again must not fit
    // it to the points.
    Axis().auto_range = 0;
    Axis().data_min = 10;
    Axis().data_max = 20;
    model.ReloadData();
    EXPECT_EQ(10, Axis().data_min);
    EXPECT_EQ(20, Axis().data_max);
}

TEST_F(Graph, AnAxisOfTwoDecimalsCountsTheOtherSeriesTimesTen) {
    AddRecords(*log, "t2", "x3.2|\xb0" "C|888.88|6|4|d8f0|6569|7fff|7", {{kT0, 2000}});
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 60;
    Show({{kT0, 250}});  // 25,0 on an axis of 2 decimals is 2500
    model.m_seriesList.AddSeries(*log, 0, "t2", 0xff00);
    model.Refresh();
    // Both series are in °C and share one axis, which takes the larger number of decimals, 2.
    ASSERT_EQ(1u, model.m_seriesList.axes.size());
    EXPECT_EQ(2, Axis().decimals);
    // The points span 2000..2501, that is 501 units; half of it, 250.5, rounds to a margin of 251
    // on each side.
    EXPECT_EQ(2000 - 251, Axis().data_min);
    EXPECT_EQ(2501 + 251, Axis().data_max);
}

// A float series ("f3.1") decodes to its own value: 20,5 V is 205 on its
// axis of one decimal, like the scaled integer 205 of an "x3.1" series.
TEST_F(Graph, AFloatSeriesCountsItsValueInTheAxisDecimals) {
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 60;
    const float v = 20.5f;
    uint32_t bits = 0;
    // A record holds 32 raw bits, so the float is stored as its bit pattern. memcpy copies it
    // without breaking the aliasing rules, and 20.5 is exact in binary, so no rounding blurs the
    // result.
    std::memcpy(&bits, &v, sizeof bits);
    Show({{kT0, bits}}, "f3.1|V|888.8|31|4|||7fffffff|4");
    ASSERT_EQ(1u, model.m_seriesList.axes.size());
    EXPECT_EQ(1, Axis().decimals);
    // As with a single integer point: 205..206 and a margin of 1 on both sides.
    EXPECT_EQ(204, Axis().data_min);
    EXPECT_EQ(207, Axis().data_max);
}

TEST_F(Graph, EnsureMinimumSpanWidensNarrowRanges) {
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 60;
    Show({{kT0, 215}});
    Axis().data_min = 200;
    Axis().data_max = 240;
    model.EnsureMinimumSpan();
    // Both ends move by 37, so the centre stays at 220 while the span grows from 40 to 114.
    EXPECT_EQ(163, Axis().data_min);
    EXPECT_EQ(277, Axis().data_max);
    // Wide enough already: unchanged.
    Axis().data_min = 0;
    Axis().data_max = 100;
    model.EnsureMinimumSpan();
    EXPECT_EQ(0, Axis().data_min);
    EXPECT_EQ(100, Axis().data_max);
}

TEST_F(Graph, WaitingForDataInvalidatesOnlyOnAChange) {
    const int before = host.repaints;
    model.SetWaitingForData(false);
    EXPECT_EQ(before, host.repaints);
    // Cleared by hand, so that a true flag further down can only come from the call that changes
    // the state.
    model.m_dirty = false;
    model.SetWaitingForData(true);
    EXPECT_EQ(before + 1, host.repaints);
    EXPECT_TRUE(model.m_dirty);
    model.SetWaitingForData(true);
    EXPECT_EQ(before + 1, host.repaints);
}

// Two flags steer what a series shows: stats_enabled for minimum, maximum and average, mkt_enabled
// for the MKT. The series named "Alarm t" gets neither, and "DP" gets the first without the
// second.
TEST_F(Graph, StatisticsAndTheirFlags) {
    AddRecords(*log, "Alarm t", kX31, {{kT0, 1}});
    AddRecords(*log, "DP", kX31, {{kT0, 1}});
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 3 * 60;
    Show({{kT0, 205}, {kT0 + 60, 215}, {kT0 + 120, 215}, {kT0 + 180, 225}});
    // The list holds its series by pointer, so this reference stays good while two more are added
    // below.
    GraphSeries &t = *model.m_seriesList.series[0];
    EXPECT_EQ(1, t.stats_enabled);
    EXPECT_EQ(1, t.mkt_enabled);
    EXPECT_EQ(205u, t.stat_min);
    EXPECT_EQ(225u, t.stat_max);
    EXPECT_EQ(215u, t.stat_avg);
    model.m_seriesList.AddSeries(*log, 0, "Alarm t", 0);
    model.m_seriesList.AddSeries(*log, 0, "DP", 0);
    model.ReloadData();
    EXPECT_EQ(0, model.m_seriesList.series[1]->stats_enabled);
    EXPECT_EQ(0, model.m_seriesList.series[1]->mkt_enabled);
    EXPECT_EQ(1, model.m_seriesList.series[2]->stats_enabled);
    EXPECT_EQ(0, model.m_seriesList.series[2]->mkt_enabled);
    // Nothing in the range: no statistics.
    model.m_timeFrom = kT0 + 1000;
    model.m_timeTo = kT0 + 2000;
    model.ReloadData();
    // The old figures would belong to another range, so an empty one has to clear both flags, not
    // just leave the numbers standing.
    EXPECT_EQ(0, t.stats_enabled);
    EXPECT_EQ(0, t.mkt_enabled);
}

// A text channel among the series leaves the graph as it is without it:
// no axis, no statistics, no line; the other series load and count.
TEST_F(Graph, ATextChannelIsLeftOutOfTheGraph) {
    // Sized to the 20 characters the descriptor "t20" declares; the initialiser fills the rest
    // with zeros.
    char text[20] = "door open";
    qdm_cell_t cell{kT0 + 30, 0};
    ASSERT_EQ(0, qdm_record_append(log.get(), nullptr, "memo", "t20||||6|4|||", &cell, text));
    // Added before Show adds t, so memo is series 0 and t is series 1 in the checks below.
    ASSERT_NE(nullptr, model.m_seriesList.AddSeries(*log, 0, "memo", 0x00ff00));
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 60;
    Show({{kT0, 205}, {kT0 + 60, 215}});
    ASSERT_EQ(2u, model.m_seriesList.series.size());
    const GraphSeries &memo = *model.m_seriesList.series[0];
    EXPECT_EQ(nullptr, memo.axis);
    EXPECT_EQ(0, memo.stats_enabled);
    EXPECT_EQ(1u, model.m_seriesList.axes.size());
    EXPECT_EQ(210u, model.m_seriesList.series[1]->stat_avg);
    // A series without an axis must not stop the draw either: the case is still Plot.
    EXPECT_EQ(GraphDrawCase::Plot, model.BeginDraw(host.measure, host.client, false, 96));
    model.EndDraw();
}

// A redraw over the same data and range keeps the statistics it has;
// more records, another range or other records in place compute them anew.
TEST_F(Graph, StatisticsAreComputedOncePerSeriesAndRange) {
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 600;
    Show({{kT0, 205}, {kT0 + 60, 215}});
    GraphSeries &t = *model.m_seriesList.series[0];
    EXPECT_EQ(210u, t.stat_avg);
    t.stat_avg = 999;  // what a recomputation would overwrite
    model.Refresh();
    EXPECT_EQ(999u, t.stat_avg);
    qdb_entry_t *cache = nullptr;
    log->AppendRecord(&cache, "t", kX31, {kT0 + 120, 245});
    model.Refresh();
    // (205 + 215 + 245) / 3 is 221.67, rounded to 222.
    EXPECT_EQ(222u, t.stat_avg);
    // The end of the range counts as inside: the record at exactly kT0 + 60 is still in the
    // average of 205 and 215.
    model.m_timeTo = kT0 + 60;
    model.Refresh();
    EXPECT_EQ(210u, t.stat_avg);
    // The last record rewritten with the same count.
    model.m_timeTo = kT0 + 600;
    // Brings the average back to 222 for the wide range first, so the change seen after the
    // rewrite can only come from the record itself.
    model.Refresh();
    qdm_cell_t last{kT0 + 120, 275};
    ASSERT_EQ(0, qdm_record_write(log.get(), log->FindEntry(QDM_RECORDS, "t"), 2, &last));
    model.Refresh();
    // (205 + 215 + 275) / 3 is 231.67, rounded to 232. The number of records is the same as
    // before, so a check of the count alone would keep 222.
    EXPECT_EQ(232u, t.stat_avg);
}

// Statistics its owner counted already are taken where the series, range
// and constants match (an MKT counted serves a graph without one); any
// difference counts them from the points.
TEST_F(Graph, StatisticsCountedAlreadyAreTakenWhereTheyMatch) {
    const GraphOptions options = model.Options();
    CountedSeriesStatistics given;
    given.name = "t";
    given.from = kT0;
    given.to = kT0 + 600;
    given.with_mkt = true;
    // The MKT depends on these two constants, so they are taken from the options in force; figures
    // counted with others do not match.
    given.energy = options.data.mkt_activation_energy;
    given.gas = options.data.mkt_gas_constant;
    given.counted = true;
    // Figures that the points 205 and 215 cannot give: an average of 777 or an MKT of 766 in the
    // graph proves that these were taken.
    given.figures = {777, 701, 888, 766};
    const struct {
        const char *what;
        std::function<void(CountedSeriesStatistics &)> change;
        uint32_t avg, mkt;
    } cases[] = {
        {"matching", [](CountedSeriesStatistics &) {}, 777, 766},
        {"another series", [](CountedSeriesStatistics &c) { c.name = "t2"; }, 210, 0},
        {"another end", [](CountedSeriesStatistics &c) { c.to = kT0 + 60; }, 210, 0},
        {"another energy", [](CountedSeriesStatistics &c) { c.energy += 1; }, 210, 0},
        {"without the MKT the graph wants", [](CountedSeriesStatistics &c) { c.with_mkt = false; }, 210, 0},
        {"none counted", [](CountedSeriesStatistics &c) { c.counted = false; }, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The assignment destroys the previous log, so the model gets the new pointer at once and
        // its series are removed before Show fills the list again.
        log = MemoryLog();
        model.m_logData = log.get();
        model.m_seriesList.RemoveAll();
        model.m_timeFrom = kT0;
        model.m_timeTo = kT0 + 600;
        // Each case changes one field of a copy, so a recount has a single cause.
        CountedSeriesStatistics changed = given;
        c.change(changed);
        // Has to be in place before Show, whose Refresh decides between these figures and the
        // points.
        model.m_countedStatistics = {changed};
        Show({{kT0, 205}, {kT0 + 60, 215}});
        const GraphSeries &t = *model.m_seriesList.series[0];
        // Where all else matches, counted = false means that the owner looked and found nothing:
        // the statistics are off, and the points are not counted again.
        EXPECT_EQ(c.avg != 0 ? 1 : 0, t.stats_enabled);
        EXPECT_EQ(c.avg, t.stat_avg);
        // A 0 in the table means that the MKT is not checked for that case, not that it is
        // expected to be 0.
        if (c.mkt != 0) {
            EXPECT_EQ(c.mkt, t.stat_mkt);
        }
        if (c.avg == 210) {
            EXPECT_EQ(205u, t.stat_min);
        }
    }
}

// Follows the layout from top to bottom with a character cell of 6 by 10 pixels, so the expected
// positions can be worked out by hand.
TEST_F(Graph, LayoutOfAxesPlotAndTitle) {
    log->m_shortTitle = "Hala";
    model.m_timeFrom = Local(2024, 5, 1);
    model.m_timeTo = Local(2024, 5, 2);
    Show({{static_cast<uint32_t>(Local(2024, 5, 1, 6)), 215}});
    model.RecalcLayout();  // as a draw does, with the title built
    EXPECT_EQ("Hala\nDane:\tod 2024.05.01 00:00:00 do 2024.05.02 00:00:00", model.m_title);
    const GraphLayout &l = model.m_layout;
    EXPECT_EQ(6, l.cw);
    // The title's second line is 53 cells wide although it has 51 characters: the tab after
    // "Dane:" runs to column 8, and 45 characters follow.
    EXPECT_EQ(72, l.lw);
    // Title: two lines from (cw, ch / 2); underline at its height + ch.
    EXPECT_EQ((GraphRect{6, 5, 6 + 6 * 53, 25}), l.title);
    EXPECT_EQ(30, l.underline_y);
    // The axis column: caption "t [°C]", mask "888.8", "21,4" and "21,7".
    const GraphAxis &a = Axis();
    EXPECT_EQ(6, a.text_left);
    // The widest text sets the column: the caption has 6 cells, 36 pixels, against 5 for the mask.
    // The tick and the axis line follow at 3 pixels each.
    EXPECT_EQ(6 + 36, a.text_right);
    EXPECT_EQ(45, a.tick_x);
    EXPECT_EQ(48, a.line_x);
    EXPECT_EQ(48, l.plot_left);  // the axis line, right of cw + Lw / 2
    EXPECT_EQ(800 - 21 - 6, l.plot_right);
    // Legend of one line under the title block; the plot 1.5 rows below.
    EXPECT_EQ(33, l.legend.top);
    EXPECT_EQ(43, l.legend.bottom);
    // One and a half rows of 10 below the legend: 43 + 15.
    EXPECT_EQ(58, l.plot_top);
    EXPECT_EQ(600 - 25 + 1, l.plot_bottom);
    // The plot is 576 - 58 = 518 pixels high, which gives 52 rows of 10 pixels, the started one
    // included.
    EXPECT_EQ(518 / 10 + 1, l.value_rows);
    EXPECT_EQ(86400, l.span);
    EXPECT_EQ(14400, l.time_step);  // 86400 / 11 slots = 7854
}

TEST_F(Graph, EachDrawWritesTheTitleInTheDateFormOfTheOptions) {
    // Static, so the lambda reads it without a capture and sees the later change.
    static const char *form = "a";
    model.SetOptionsSource([] {
        GraphOptions o;
        o.data.date_time_text = [](int64_t) { return std::string(form); };
        return o;
    });
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 600;
    Show({{kT0, 215}});
    CellMeasure measure;
    model.BeginDraw(measure, {0, 0, 800, 600}, false, 96);
    model.EndDraw();
    // The log has no short title here, so the title is the range line alone, without a line break
    // before it.
    EXPECT_EQ("Dane:\tod a do a", model.m_title);
    // The user chose another form: the next draw shows it, no reload between.
    form = "b";
    model.BeginDraw(measure, {0, 0, 800, 600}, false, 96);
    model.EndDraw();
    EXPECT_EQ("Dane:\tod b do b", model.m_title);
}

TEST_F(Graph, APageAtAnOffsetKeepsItsMargins) {
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 600;
    Show({{kT0, 215}});
    CellMeasure measure;
    // A page need not start at 0,0. Margins count from its own edges: 300 + 6 on the left, 1100 -
    // 21 - 6 on the right.
    model.CalcLayout(measure, {300, 100, 1100, 700});
    const GraphLayout &l = model.m_layout;
    EXPECT_EQ(306, l.title.left);
    EXPECT_EQ(1100 - 27, l.plot_right);
    EXPECT_EQ(306, Axis().text_left);
}

TEST_F(Graph, ALegendThatWrapsMovesThePlotDown) {
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 600;
    // Without the statistics an entry is just its name, which keeps the widths below easy to
    // count.
    model.m_showMinMax = false;
    const std::string long_name(40, 'a');
    for (int i = 0; i < 6; i++) AddRecords(*log, (long_name + char('0' + i)).c_str(), kX31, {{kT0, 215}});
    Show({{kT0, 215}});
    // Taken while the legend holds only t, as the measure for how far the longer legend pushes the
    // plot.
    const int one_line = model.m_layout.plot_top;
    for (int i = 0; i < 6; i++) model.m_seriesList.AddSeries(*log, 0, (long_name + char('0' + i)).c_str(), 0);
    model.Refresh();
    CellMeasure measure;
    int height = 0;
    std::vector<LegendEntry> entries = model.LayoutLegend(measure, &height);
    ASSERT_EQ(7u, entries.size());
    // "1:", box and "t", then entries of 2 + 3 + 41 cells, 3 cells apart, on
    // a line of 131 cells: three on the first line, then two a line.
    EXPECT_EQ(entries[0].number_rect.top, entries[2].number_rect.top);
    // The first line takes 6 + 3 + 46 + 3 + 46 = 104 cells, and a fourth entry would need 153 of
    // the 131. On the next line two entries take 95 and a third would need 144.
    EXPECT_EQ(entries[0].number_rect.top + 10, entries[3].number_rect.top);
    EXPECT_EQ(entries[3].number_rect.left, model.m_layout.legend.left);
    EXPECT_EQ(entries[0].number_rect.top + 20, entries[5].number_rect.top);
    EXPECT_EQ(entries[5].number_rect.top, entries[6].number_rect.top);
    EXPECT_EQ("7:", entries[6].number_text);
    // Three lines of 10, two more than before, so the plot starts 20 pixels lower.
    EXPECT_EQ(30, height);
    EXPECT_EQ(one_line + 20, model.m_layout.plot_top);
    // The colour box sits between the number and the text.
    EXPECT_EQ(entries[0].number_rect.right, entries[0].box.left);
    EXPECT_EQ(entries[0].box.left + 18, entries[0].box.right);
    EXPECT_EQ(entries[0].box.right + 3, entries[0].text_rect.left);
}

TEST_F(Graph, LegendTextCarriesTheStatistics) {
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 180;
    Show({{kT0, 205}, {kT0 + 60, 215}, {kT0 + 120, 215}, {kT0 + 180, 225}});
    CellMeasure measure;
    // The height may be null where the caller wants only the entries.
    std::vector<LegendEntry> entries = model.LayoutLegend(measure, nullptr);
    ASSERT_EQ(1u, entries.size());
    // The r after \x8c is no hex digit, so that escape ends by itself; the C after \xb0 needs the
    // split literal.
    EXPECT_EQ("t (Min:20,5 Maks:22,5 \x8cr:21,5 MKT:21,5 \xb0" "C)", entries[0].text);
    model.m_showMinMax = false;
    // The switch is read at each call, so the text changes without a Refresh.
    EXPECT_EQ("t", model.LayoutLegend(measure, nullptr)[0].text);
}

TEST_F(Graph, ValueTicksLandOnMultiplesOfTheStep) {
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 600;
    Show({{kT0, 215}});
    GraphAxis &a = Axis();
    // Set after Show, since loading would fit the range and the step to the single point.
    a.data_min = -50;
    a.data_max = 950;
    a.tick_step = 200;
    std::vector<ValueTick> ticks = model.ValueTicks(a);
    // Multiples of 200 inside -50..950 are 0, 200, 400, 600 and 800. The first tick is not at the
    // lower end of the range but at the first multiple above it.
    ASSERT_EQ(5u, ticks.size());
    EXPECT_EQ("0,0", ticks[0].text);
    EXPECT_EQ("80,0", ticks[4].text);
    const GraphLayout &l = model.m_layout;
    // Zero lies 50 of 1000 units above the bottom, and y grows downwards, so the share is
    // subtracted from plot_bottom.
    EXPECT_EQ(l.plot_bottom - static_cast<int>(50.0 * l.plot_height / 1000), ticks[0].y);
}

TEST_F(Graph, TimeTicksFallOnWholeLocalSteps) {
    model.m_timeFrom = Local(2024, 5, 1, 0, 7);
    model.m_timeTo = Local(2024, 5, 1, 6, 7);
    Show({{static_cast<uint32_t>(Local(2024, 5, 1, 1)), 215}});
    // The count and texts below hold only for a step of one hour, so another step ends the test
    // here.
    ASSERT_EQ(3600, model.m_layout.time_step);
    std::vector<TimeTick> ticks = model.TimeTicks();
    ASSERT_EQ(6u, ticks.size());
    // The range starts at 00:07; the first whole hour is 01:00 and the last before 06:07 is 06:00,
    // six in all.
    EXPECT_EQ(Local(2024, 5, 1, 1), ticks[0].time);
    EXPECT_EQ("2024.05.01\n01:00", ticks[0].text);
    EXPECT_EQ("2024.05.01\n06:00", ticks[5].text);
    for (size_t i = 1; i < ticks.size(); i++) EXPECT_GT(ticks[i].x, ticks[i - 1].x);
}

TEST_F(Graph, TimeTicksAcrossTheChangeToSummerTimeNeverRepeatAnHour) {
    model.m_timeFrom = Local(2024, 3, 31, 0);
    model.m_timeTo = Local(2024, 3, 31, 6);
    // Widened before Show lays out the graph: more slots give a finer step of 20 minutes, with
    // several ticks around the change of the clock.
    host.client = {0, 0, 1600, 600};
    Show({{static_cast<uint32_t>(Local(2024, 3, 31, 1)), 215}});
    ASSERT_EQ(1200, model.m_layout.time_step);
    std::vector<TimeTick> ticks = model.TimeTicks();
    ASSERT_FALSE(ticks.empty());
    // Neighbours must differ both as instants and as texts, so a step into the hour that the clock
    // skips cannot show up as a second tick.
    for (size_t i = 1; i < ticks.size(); i++) {
        EXPECT_GT(ticks[i].time, ticks[i - 1].time);
        EXPECT_NE(ticks[i].text, ticks[i - 1].text);
    }
}

TEST_F(Graph, CrosshairTexts) {
    model.m_timeFrom = Local(2024, 5, 1);
    model.m_timeTo = Local(2024, 5, 2);
    Show({{static_cast<uint32_t>(Local(2024, 5, 1, 6)), 215}});
    GraphAxis &a = Axis();
    a.data_min = 0;
    a.data_max = 1000;
    const GraphLayout &l = model.m_layout;
    // Both edges belong to the plot: the top row reads the upper end of the axis, the bottom row
    // the lower, and one pixel further there is no text.
    EXPECT_EQ("100,0", model.CrosshairValueText(a, l.plot_top));
    EXPECT_EQ("0,0", model.CrosshairValueText(a, l.plot_bottom));
    EXPECT_EQ("", model.CrosshairValueText(a, l.plot_bottom + 1));
    EXPECT_EQ("   2024.05.01   \n   00:00   ", model.CrosshairTimeText(l.plot_left));
    EXPECT_EQ("   2024.05.02   \n   00:00   ", model.CrosshairTimeText(l.plot_right));
    EXPECT_EQ("", model.CrosshairTimeText(l.plot_right + 5));
}

TEST_F(Graph, DrawCasesInOrder) {
    CellMeasure measure;
    model.m_timeFrom = kT0;
    model.m_timeTo = kT0 + 600;
    // A width of 100 leaves no room for a plot, and this is found before it matters that there are
    // no series yet.
    EXPECT_EQ(GraphDrawCase::TooSmall, model.BeginDraw(measure, {0, 0, 100, 600}, false, 96));
    EXPECT_TRUE(model.m_messageShown);
    model.EndDraw();
    // There is still no data, yet the answer is Waiting and not TooFewData: waiting is tested
    // first.
    model.m_waitingForData = true;
    EXPECT_EQ(GraphDrawCase::Waiting, model.BeginDraw(measure, {0, 0, 800, 600}, false, 96));
    model.EndDraw();
    Show({{kT0, 215}});
    EXPECT_EQ(GraphDrawCase::Plot, model.BeginDraw(measure, {0, 0, 800, 600}, false, 96));
    EXPECT_FALSE(model.m_messageShown);
    // Nobody called SetWaitingForData(false): the flag is gone by the time there is a plot to
    // draw.
    EXPECT_FALSE(model.m_waitingForData);
    model.EndDraw();
    // A range of zero length has no time axis to divide, so it counts as too few data although a
    // record lies in it.
    model.m_timeTo = model.m_timeFrom;
    EXPECT_EQ(GraphDrawCase::TooFewData, model.BeginDraw(measure, {0, 0, 800, 600}, false, 96));
    model.EndDraw();
    // A printer draws with pens scaled by its resolution.
    model.m_timeTo = kT0 + 600;
    EXPECT_EQ(GraphDrawCase::Plot, model.BeginDraw(measure, {0, 0, 800, 600}, true, 600));
    EXPECT_EQ(4, model.m_penWidth);
    // Pens made for the screen do not fit the printer's width, and the drawing code learns here
    // that it needs new ones.
    EXPECT_TRUE(model.PensChanged());
    model.EndDraw();
}

TEST_F(Graph, TheLineWidthOptionTakesEffectAtTheNextDraw) {
    GraphOptions options;
    options.line_width = 5;
    // Captured by reference, so the model sees each later change of the options when it asks for
    // them.
    model.SetOptionsSource([&] { return options; });
    CellMeasure measure;
    model.BeginDraw(measure, {0, 0, 800, 600}, false, 96);
    model.EndDraw();
    EXPECT_EQ(5, model.m_lineWidthMult);
    options.line_width = 3;
    // With the width fixed, the 3 in the options is passed over and the 5 from the earlier draw
    // stays.
    model.m_fixedLineWidth = true;
    model.BeginDraw(measure, {0, 0, 800, 600}, false, 96);
    model.EndDraw();
    EXPECT_EQ(5, model.m_lineWidthMult);
}

// Zoom and scroll over a day with a value axis.
class GraphZoom : public Graph {
protected:
    // The base comes first, as Show needs the host and log that it connects. The range is one
    // whole day, 86400 seconds.
    void SetUp() override {
        Graph::SetUp();
        model.m_timeFrom = Local(2024, 5, 1);
        model.m_timeTo = Local(2024, 5, 2);
        Show({{static_cast<uint32_t>(Local(2024, 5, 1, 6)), 215}, {static_cast<uint32_t>(Local(2024, 5, 1, 7)), 235}});
    }
    // Worked out from the current layout at each call, since a zoom may move the edges of the
    // plot.
    int MidX() const { return (model.m_layout.plot_left + model.m_layout.plot_right) / 2; }
    int MidY() const { return (model.m_layout.plot_top + model.m_layout.plot_bottom) / 2; }
};

TEST_F(GraphZoom, KeysScrollTheTimeAxisByTicksAndPages) {
    model.ZoomIn(MidX(), MidY());
    const int64_t span = model.m_layout.span;
    // Scrolling needs a window shorter than the range; with the whole day in view there would be
    // nowhere to go.
    ASSERT_LT(span, 86400);
    const int64_t pos = model.m_scrollPos;
    const int64_t step = model.m_layout.time_step;
    EXPECT_TRUE(model.OnKeyDown(kKeyRight));
    EXPECT_EQ(pos + step, model.m_scrollPos);
    // The host's scroll bar counts from the start of the range, not in absolute time.
    EXPECT_EQ(model.m_scrollPos - model.m_scrollMin, host.info.pos);
    EXPECT_TRUE(model.OnKeyDown(kKeyLeft));
    EXPECT_EQ(pos, model.m_scrollPos);
    EXPECT_TRUE(model.OnKeyDown(kKeyEnd));
    // The last position is the end less the visible span, so the window never runs past the data
    // range.
    EXPECT_EQ(Local(2024, 5, 2) - span, model.m_scrollPos);
    EXPECT_TRUE(model.OnKeyDown(kKeyPageDown));  // already at the end
    EXPECT_EQ(Local(2024, 5, 2) - span, model.m_scrollPos);
    EXPECT_TRUE(model.OnKeyDown(kKeyHome));
    EXPECT_EQ(Local(2024, 5, 1), model.m_scrollPos);
    // A page is the larger of span and tick step, here beyond the end.
    EXPECT_TRUE(model.OnKeyDown(kKeyPageDown));
    EXPECT_EQ(Local(2024, 5, 2) - span, model.m_scrollPos);
    // The result tells whether the key is one the graph handles, not whether anything moved: Page
    // Down at the end was true as well.
    EXPECT_FALSE(model.OnKeyDown(kKeyOther));
}

TEST_F(GraphZoom, ZoomInKeepsTheTimeUnderTheCursorAndStopsAtOneSecond) {
    const int x = model.m_layout.plot_left + model.m_layout.plot_width / 4;
    const int64_t under = model.m_scrollPos + MulDiv(model.m_layout.plot_width / 4, model.m_layout.span,
                                                     model.m_layout.plot_width);
    model.ZoomIn(x, MidY());
    EXPECT_EQ(1, model.m_zoomState);
    // (86400 - 1) * 0.8 is 69119.2, cut to 69119.
    EXPECT_EQ(static_cast<int64_t>(86399 * 0.8), model.m_windowSpan);
    const int64_t now_under = model.m_scrollPos + MulDiv(x - model.m_layout.plot_left, model.m_layout.span,
                                                         model.m_layout.plot_width);
    // Whole seconds and pixels, and a changed tick layout, shift the time a little; 5 % of a day,
    // 4320 seconds, is allowed.
    EXPECT_NEAR(static_cast<double>(under), static_cast<double>(now_under), 0.05 * 86400);
    // At a factor of 0.8 about fifty zooms take a day down to a second, so a hundred surely reach
    // the limit.
    for (int i = 0; i < 100; i++) model.ZoomIn(MidX(), MidY());
    EXPECT_EQ(1, model.m_windowSpan);
    model.ZoomIn(MidX(), MidY());
    EXPECT_EQ(1, model.m_windowSpan);
}

TEST_F(GraphZoom, ZoomOutNeverExceedsTheRequestedRange) {
    for (int i = 0; i < 5; i++) model.ZoomIn(MidX(), MidY());
    // Each zoom out multiplies by 1.5, so the third or so already reaches the full day and the
    // others run into the limit.
    for (int i = 0; i < 20; i++) model.ZoomOut(MidX(), MidY());
    EXPECT_EQ(86400, model.m_windowSpan);
    model.UpdateScrollBar();  // as the next draw does
    // With the whole range in view only one position is left, its start.
    EXPECT_EQ(Local(2024, 5, 1), model.m_scrollPos);
}

TEST_F(GraphZoom, TheFirstZoomOfAFixedStepSwitchesToItsVisibleLength) {
    model.m_fixedStep = 600;
    model.RecalcLayout();
    EXPECT_EQ(2, model.m_zoomState);
    const int64_t visible = model.m_layout.span;
    // A fixed step gives each label width 600 seconds: with 725 pixels of plot and 72 a label that
    // is 6042 seconds in view.
    EXPECT_EQ(MulDiv(600, model.m_layout.plot_width, model.m_layout.lw), visible);
    model.ZoomOut(MidX(), MidY());
    EXPECT_EQ(0, model.m_fixedStep);
    // The zoom starts from the length that was visible, so the picture does not jump when the
    // fixed step is dropped.
    EXPECT_EQ(static_cast<int64_t>((visible + 1) * 1.5), model.m_windowSpan);
    EXPECT_EQ(1, model.m_zoomState);
}

TEST_F(GraphZoom, ThumbTrackToTheFarRightTouchesTheEnd) {
    model.ZoomIn(MidX(), MidY());
    // Far more than the day's 86400 seconds, so the position has to be held at the end less the
    // span.
    host.track = 1000000;
    model.OnHScroll(kScrollThumbTrack);
    EXPECT_EQ(model.m_layout.view_to, model.m_scrollPos + model.m_layout.span);
    host.track = 0;
    model.OnHScroll(kScrollThumbTrack);
    EXPECT_EQ(model.m_layout.view_from, model.m_scrollPos);
}

TEST_F(GraphZoom, ZoomingAValueAxisKeepsTheValueUnderTheCursor) {
    GraphAxis &a = Axis();
    a.data_min = 0;
    a.data_max = 1000;
    // Set by hand here; in use, moving the mouse over the axis column selects it.
    model.m_selectedAxis = 0;
    const GraphLayout &l = model.m_layout;
    // At the bottom edge the lower end stays; the range shrinks by 30 %.
    model.ZoomIn(a.text_left + 1, l.plot_bottom);
    EXPECT_EQ(0, a.data_min);
    EXPECT_EQ(700, a.data_max);
    EXPECT_EQ(0, a.auto_range);
    model.ZoomOut(a.text_left + 1, l.plot_top);
    // 30 % of the present 700 is 210, and with the cursor at the top it all goes below. Zooming
    // out therefore does not restore the old range of 1000.
    EXPECT_EQ(-210, a.data_min);
    EXPECT_EQ(700, a.data_max);
    // No axis under the cursor: back to the crosshair.
    model.m_selectedAxis = -1;
    model.m_mouseMode = kModeZoomIn;
    model.ZoomIn(1, 1);
    EXPECT_EQ(kModeCrosshair, model.m_mouseMode);
}

TEST_F(GraphZoom, DraggingAnAxisCarriesFractionsOfAUnit) {
    GraphAxis &a = Axis();
    a.data_min = 0;
    a.data_max = 10;
    const GraphLayout &l = model.m_layout;
    const int x = a.text_left + 1, y = MidY();
    // A move without the button only selects the axis and readies the mode; the moves with the
    // button then drag.
    model.OnMouseMove(false, x, y, true);
    EXPECT_EQ(kModeDragAxis, model.m_mouseMode);
    EXPECT_EQ(0, model.m_selectedAxis);
    // One pixel is 10 / height of a unit: nothing moves until they add up.
    const int pixels_a_unit = (l.plot_bottom - l.plot_top) / 10 + 1;
    int moved = 0;
    for (int i = 1; i <= pixels_a_unit; i++) {
        model.OnMouseMove(true, x, y - i, true);
        if (a.data_min != 0 && moved == 0) moved = i;
    }
    // Dropping the fractions at each event would leave the axis still for good, and rounding them
    // up would move it too soon.
    EXPECT_EQ(pixels_a_unit, moved);
    EXPECT_EQ(-1, a.data_min);
    EXPECT_EQ(9, a.data_max);
    EXPECT_EQ(0, a.auto_range);
}

TEST_F(GraphZoom, WheelAndArrowsShiftTheAxisUnderTheMouseByTenPercent) {
    GraphAxis &a = Axis();
    a.data_min = 0;
    a.data_max = 1000;
    model.OnMouseMove(false, a.text_left + 1, MidY(), true);
    // 120 is one notch of the wheel, worth a tenth of the 1000 units. The two arrow keys below
    // then take back 200, from 100 to -100.
    model.OnMouseWheel(120);
    EXPECT_EQ(100, a.data_min);
    EXPECT_EQ(1100, a.data_max);
    model.OnKeyDown(kKeyDown);
    model.OnKeyDown(kKeyDown);
    EXPECT_EQ(-100, a.data_min);
    // Elsewhere the wheel scrolls the time axis by one tick.
    model.ZoomIn(MidX(), MidY());
    model.OnMouseMove(false, MidX(), MidY(), true);
    EXPECT_EQ(-1, model.m_selectedAxis);
    const int64_t pos = model.m_scrollPos;
    // Turning the wheel towards the user moves on to later times.
    model.OnMouseWheel(-120);
    EXPECT_EQ(pos + model.m_layout.time_step, model.m_scrollPos);
    EXPECT_EQ(-100, a.data_min);
}

TEST_F(GraphZoom, TheCrosshairFollowsTheMouseWithTheMouseCaptured) {
    // Cleared so that the check below shows whether a mere move of the crosshair asks for the
    // image to be built again.
    model.m_dirty = false;
    model.OnMouseMove(false, MidX(), MidY(), true);
    EXPECT_TRUE(model.m_captured);
    EXPECT_TRUE(host.captured);
    EXPECT_EQ(MidX(), model.m_crossX);
    EXPECT_FALSE(model.m_dirty);  // the cached image stays
    // A pointer at rest keeps getting motion events while captured: they
    // paint nothing; a move paints once.
    const int repaints = host.repaints;
    for (int i = 0; i < 20; i++) model.OnMouseMove(false, MidX(), MidY(), true);
    EXPECT_EQ(repaints, host.repaints);
    model.OnMouseMove(false, MidX() + 1, MidY(), true);
    EXPECT_EQ(repaints + 1, host.repaints);
    // Leaving the plot releases it.
    model.OnMouseMove(false, MidX(), model.m_layout.plot_bottom + 5, true);
    EXPECT_FALSE(model.m_captured);
    EXPECT_FALSE(host.captured);
    // A context menu first moves the crosshair to the click.
    model.OnRButtonDown(100, 200);
    EXPECT_EQ(100, model.m_crossX);
    EXPECT_EQ(200, model.m_crossY);
}

TEST_F(GraphZoom, ToolsAndGridAxis) {
    model.ToggleZoomInTool();
    EXPECT_EQ(kModeZoomIn, model.m_tool);
    // Choosing the other tool switches over at once; choosing the same one again puts it away.
    model.ToggleZoomOutTool();
    EXPECT_EQ(kModeZoomOut, model.m_tool);
    model.ToggleZoomOutTool();
    EXPECT_EQ(kModeCrosshair, model.m_tool);
    EXPECT_EQ(kModeCrosshair, model.m_mouseMode);
    // A click on the zoom tool zooms where it is.
    model.SetTool(kModeZoomIn);
    model.OnLButtonDown(MidX(), MidY());
    EXPECT_EQ(1, model.m_zoomState);
    // Clicking an axis column makes it the grid axis.
    AddRecords(*log, "rh", "w3.1|%|888.8|5|4|0000|03e8||3", {{kT0, 500}});
    model.m_seriesList.AddSeries(*log, 0, "rh", 0xff00);
    model.Refresh();
    ASSERT_EQ(2u, model.m_seriesList.axes.size());
    EXPECT_EQ(&Axis(0), model.GridAxis());
    // Only the x position counts. One axis at a time carries the grid, so the first must lose its
    // flag.
    model.SelectGridAxis(Axis(1).text_left);
    EXPECT_EQ(0, Axis(0).grid_axis);
    EXPECT_EQ(1, Axis(1).grid_axis);
}

TEST_F(GraphZoom, SettingsKeepTheOldCentre) {
    model.ZoomIn(MidX(), MidY());
    const int64_t centre = model.m_scrollPos + model.m_layout.span / 2;
    // The third argument picks the mode and the fourth counts minutes: 1 with 60 is a window of
    // 3600 seconds, 2 with 30 a fixed step of 1800, and 0 shows the whole range whatever the
    // minutes.
    model.ApplySettings(Local(2024, 5, 1), Local(2024, 5, 2), 1, 60);
    EXPECT_EQ(3600, model.m_windowSpan);
    EXPECT_EQ(0, model.m_fixedStep);
    // Half the new window is 1800 seconds, so its middle is where the old one was.
    EXPECT_EQ(centre, model.m_scrollPos + 1800);
    model.ApplySettings(Local(2024, 5, 1), Local(2024, 5, 2), 2, 30);
    EXPECT_EQ(1800, model.m_fixedStep);
    EXPECT_EQ(0, model.m_windowSpan);
    EXPECT_EQ(2, model.m_zoomState);
    model.ApplySettings(Local(2024, 5, 1), Local(2024, 5, 2), 0, 30);
    EXPECT_EQ(Local(2024, 5, 1), model.m_scrollPos);
    EXPECT_EQ(86400, model.m_layout.span);
}
