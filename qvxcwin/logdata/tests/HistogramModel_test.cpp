#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qvxcwin/logdata/HistogramModel.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

using Amounts = std::vector<uint32_t>;

// Every character 100 wide and 200 high; a pixel is 10.
class FixedMeasure : public HistogramMeasure {
public:
    std::pair<int, int> Size(const std::string &text) const override {
        int lines = 1, longest = 0, current = 0;
        for (char c : text) {
            if (c == '\n') {
                lines++;
                current = 0;
            } else {
                longest = std::max(longest, ++current);
            }
        }
        return {100 * longest, 200 * lines};
    }
    std::pair<int, int> Pixel() const override { return {10, 10}; }
};

class HistogramTest : public ::testing::Test {
protected:
    HistogramTest() : log(MemoryLog()), model(options) {}

    Amounts Bin(const char *name, int32_t lower, int32_t upper, int32_t step, int64_t from = 0,
                int64_t to = QDM_TIME_MAX) {
        HistogramRequest r;
        r.entry = name;
        r.lower = lower;
        r.upper = upper;
        r.step = step;
        r.decimals = 1;
        r.from = from;
        r.to = to;
        model.Load(log.get(), r);
        Amounts out;
        for (const qdm_bin_t &b : model.m_histogram.m_bins) out.push_back(b.amount);
        return out;
    }
    // Records every 60 s from 10:00.
    void Every60(const char *name, const std::vector<uint32_t> &values) {
        std::vector<std::pair<uint32_t, uint32_t>> records;
        for (size_t i = 0; i < values.size(); i++) records.push_back({Local(2024, 1, 2, 10) + 60 * uint32_t(i), values[i]});
        AddRecords(*log, name, kX31, records);
    }

    std::unique_ptr<CLogDataNoFile> log;
    LogDataOptions options;
    HistogramModel model;
    FixedMeasure measure;
};

TEST_F(HistogramTest, BinsCollectTheSecondsSpentInThem) {
    Every60("t", {205, 215, 215, 225});
    EXPECT_EQ((Amounts{60, 120, 60}), Bin("t", 200, 230, 10));
    const qdm_bin_t &b = model.m_histogram.m_bins[1];
    EXPECT_EQ(210, b.lower);
    EXPECT_EQ(10, b.width);
    EXPECT_STREQ("sek", model.m_histogram.m_header.amount_unit);
    EXPECT_STREQ("\xb0" "C", model.m_histogram.m_header.unit);
    EXPECT_EQ("Histogram - t", model.m_caption);
    // Percent of the total with one decimal.
    model.m_percent = true;
    EXPECT_EQ("50,0", model.FormatAmount(120, 240));
    EXPECT_EQ("66,7", model.FormatAmount(2, 3));
    model.m_percent = false;
    EXPECT_EQ("120", model.FormatAmount(120, 240));
}

TEST_F(HistogramTest, ABreakCountsAsOneIntervalAndTheUpperEndIsExcluded) {
    const uint32_t t0 = Local(2024, 1, 2, 10);
    // Every 60 s, then a 10-minute break; 230 lies at the upper value.
    AddRecords(*log, "t", kX31, {{t0, 205}, {t0 + 60, 205}, {t0 + 120, 205}, {t0 + 720, 215}, {t0 + 780, 230}});
    EXPECT_EQ((Amounts{180, 60, 0}), Bin("t", 200, 230, 10));
}

TEST_F(HistogramTest, TheFirstRecordInRangeAddsTheTimeSinceTheOneBefore) {
    const uint32_t t0 = Local(2024, 1, 2, 10);
    // 90 s before the range's first record: within 2 x g (g = 60).
    AddRecords(*log, "t", kX31, {{t0, 205}, {t0 + 90, 215}, {t0 + 150, 215}, {t0 + 210, 225}});
    EXPECT_EQ((Amounts{0, 150, 60}), Bin("t", 200, 230, 10, t0 + 90, t0 + 210));
    // 200 s before: at least 2 x g, so g.
    log = MemoryLog();
    AddRecords(*log, "t", kX31, {{t0, 205}, {t0 + 200, 215}, {t0 + 260, 215}, {t0 + 320, 225}});
    EXPECT_EQ((Amounts{0, 120, 60}), Bin("t", 200, 230, 10, t0 + 200, t0 + 320));
}

// A record adds the time since the one before it while that is below
// twice the shortest interval g; from 2 g on (one missed sample and more)
// and for a repeated time stamp it adds g.
TEST_F(HistogramTest, AnIntervalCountsWhileItIsBelowTwiceTheShortest) {
    const uint32_t t0 = Local(2024, 1, 2, 10);
    const struct {
        uint32_t since;
        uint32_t amount;
    } cases[] = {{119, 119}, {120, 60}, {121, 60}, {61, 61}, {0, 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.since);
        log = MemoryLog();
        // Every 60 s in the first bin, then one record in the second.
        AddRecords(*log, "t", kX31, {{t0, 205}, {t0 + 60, 205}, {t0 + 120, 205}, {t0 + 120 + c.since, 215}});
        EXPECT_EQ((Amounts{180, c.amount}), Bin("t", 200, 220, 10));
    }
}

// Bins are half-open: a value at a bin's lower edge belongs to it, a value
// at its upper edge to the next; below the lower value or at the upper one
// nothing counts.
// The records are read 1024 at a time: the time since the record before
// carries across the chunks' edges, the first record of the second chunk
// included (90 s there, 60 s everywhere else).
TEST_F(HistogramTest, IntervalsCarryAcrossTheChunksOfALongSeries) {
    const uint32_t t0 = Local(2024, 1, 2, 10);
    for (uint32_t odd : {1024u, 1023u, 2048u}) {
        SCOPED_TRACE(odd);
        log = MemoryLog();
        std::vector<std::pair<uint32_t, uint32_t>> records;
        for (uint32_t i = 0; i < 2100; i++) records.push_back({t0 + 60 * i + (i >= odd ? 30 : 0), i < 1500 ? 205u : 215u});
        AddRecords(*log, "t", kX31, records);
        // The first record adds g (its predecessor is the series' last).
        const uint32_t low = 60 + 1499 * 60 + (odd < 1500 ? 30 : 0);
        const uint32_t high = 600 * 60 + (odd >= 1500 ? 30 : 0);
        EXPECT_EQ((Amounts{low, high}), Bin("t", 200, 220, 10));
    }
}

TEST_F(HistogramTest, AValueAtABinEdgeBelongsToTheBinAbove) {
    Every60("t", {199, 200, 209, 210, 229, 230, 231});
    EXPECT_EQ((Amounts{120, 60, 60}), Bin("t", 200, 230, 10));
}

// Both ends of the time range count.
TEST_F(HistogramTest, RecordsAtBothEndsOfTheRangeCount) {
    Every60("t", {205, 215, 215, 225, 205});
    const uint32_t t0 = Local(2024, 1, 2, 10);
    EXPECT_EQ((Amounts{0, 120, 60}), Bin("t", 200, 230, 10, t0 + 60, t0 + 180));
    // A second inside: one record left, no interval within the range, so
    // g is 1 s and the 60 s since the record before count as 1.
    EXPECT_EQ((Amounts{0, 1, 0}), Bin("t", 200, 230, 10, t0 + 61, t0 + 179));
}

TEST_F(HistogramTest, InvalidValuesAndRecordsOutsideTheRangeAreNotCounted) {
    const uint32_t t0 = Local(2024, 1, 2, 10);
    AddRecords(*log, "t", kX31, {{t0, 205}, {t0 + 60, 0x7fff}, {t0 + 120, 205}, {t0 + 180, 195}, {t0 + 240, 215}});
    EXPECT_EQ((Amounts{120, 60}), Bin("t", 200, 220, 10));
}

// g = 1 is a real interval, not a mark for "no interval yet": a series
// recorded every second keeps g = 1 s, so a break after it counts 1 s, not
// the length of the break.
TEST_F(HistogramTest, ASeriesRecordedEverySecondKeepsItsShortestInterval) {
    const uint32_t t0 = Local(2024, 1, 2, 10);
    AddRecords(*log, "t", kX31, {{t0, 205}, {t0 + 1, 205}, {t0 + 2, 205}, {t0 + 602, 215}});
    EXPECT_EQ((Amounts{3, 1}), Bin("t", 200, 220, 10));
}

TEST_F(HistogramTest, BadBinsAreRefusedWithAMessage) {
    EXPECT_EQ(kHistogramBadBins, CheckHistogramBins(0, 10, 0)->id);
    EXPECT_EQ(kHistogramBadBins, CheckHistogramBins(5, 5, 1)->id);
    EXPECT_EQ(kHistogramBadBins, CheckHistogramBins(6, 5, 1)->id);
    auto many = CheckHistogramBins(0, 10001, 1);
    ASSERT_TRUE(many);
    EXPECT_EQ(kHistogramTooManyBins, many->id);
    EXPECT_EQ(std::vector<std::string>{"10000"}, many->args);
    EXPECT_FALSE(CheckHistogramBins(0, 10000, 1));
    EXPECT_FALSE(CheckHistogramBins(INT32_MIN, INT32_MAX, 1 << 20));

    Every60("t", {205});
    EXPECT_TRUE(Bin("t", 0, 20000000, 1).empty());
    ASSERT_TRUE(model.m_refusal);
    HistogramPicture pic = model.Draw(measure, 20000, 10000);
    ASSERT_TRUE(pic.message_only);
    EXPECT_EQ("Zbyt wiele przedzia\xb3\xf3w histogramu (najwy\xbf" "ej 10000) !", pic.texts[0].text);
}

TEST_F(HistogramTest, AStoredHistogramWithTooManyBinsIsRefused) {
    CLogDataHistogram h(kHistogramMaxBins + 1);
    std::snprintf(h.m_header.type, sizeof h.m_header.type, "x3.1");
    log->WriteHistogram("h", h);
    HistogramRequest r;
    r.entry = "h";
    r.kind = QDM_HISTOGRAM;
    model.Load(log.get(), r);
    ASSERT_TRUE(model.m_refusal);
    EXPECT_EQ(kHistogramBadBins, model.m_refusal->id);
    EXPECT_TRUE(model.m_histogram.m_bins.empty());
}

TEST_F(HistogramTest, StatisticsAndMktFollowTheNameAndUnit) {
    Every60("t", {205, 215});
    Every60("t alarm", {205, 215});
    Bin("t", 200, 230, 10);
    EXPECT_TRUE(model.m_statsEnabled);
    EXPECT_TRUE(model.m_mktEnabled);
    EXPECT_EQ(205u, model.m_stats.minimum);
    Bin("t alarm", 200, 230, 10);
    EXPECT_FALSE(model.m_statsEnabled);
    EXPECT_FALSE(model.m_mktEnabled);
}

class HistogramDrawTest : public HistogramTest {
protected:
    void SetUp() override {
        Every60("t", {205, 215, 215, 225});
        Bin("t", 100, 300, 10);  // bins without amounts at both ends
    }
    const HistText *FindText(const HistogramPicture &pic, const std::string &text) {
        for (const HistText &t : pic.texts)
            if (t.text == text) return &t;
        return nullptr;
    }
};

TEST_F(HistogramDrawTest, BarsStandOnTheAxisAndTheHighestReachesTheTopInPercent) {
    model.m_percent = true;
    HistogramPicture pic = model.Draw(measure, 30000, 20000);
    ASSERT_FALSE(pic.message_only);
    ASSERT_EQ(3u, pic.bars.size());
    const int yb = 400;  // 2 x ch
    for (const HistRect &b : pic.bars) EXPECT_EQ(yb - 5, b.bottom);
    // The middle bar holds the most: its top is the plot's top.
    const int top = pic.bars[1].top;
    EXPECT_GT(top, pic.bars[0].top);
    EXPECT_EQ(pic.bars[0].top, pic.bars[2].top);
    // The Y axis line runs from YB to that top (less half a pixel).
    bool axis = std::any_of(pic.lines.begin(), pic.lines.end(),
                            [&](const HistLine &l) { return l.x1 == l.x2 && l.y1 == yb && l.y2 == top - 5; });
    EXPECT_TRUE(axis);
    ASSERT_EQ(3u, pic.rotated.size());
    EXPECT_EQ("50,0", pic.rotated[1].text);
    EXPECT_TRUE(FindText(pic, "[%]"));
    const std::string stats = FormatSeriesStatistics("x3.1", "\xb0" "C", model.m_stats, true, options);
    EXPECT_EQ(0u, stats.rfind("Min:20,5 Maks:22,5 \x8cr:21,5 MKT:", 0)) << stats;
    EXPECT_TRUE(FindText(pic, "Histogram - t (" + stats + ")"));
}

// An amount reads downwards inside its bar where it fits, else above it:
// never across the bar's top edge, never below the axis.
TEST_F(HistogramDrawTest, AmountsStayInsideOrAboveTheirBars) {
    model.m_yUnlimited = true;
    model.m_percent = true;
    for (int height : {20000, 3200}) {
        SCOPED_TRACE(height);
        HistogramPicture pic = model.Draw(measure, 30000, height);
        ASSERT_EQ(3u, pic.rotated.size());
        int inside = 0, above = 0;
        for (size_t i = 0; i < 3; i++) {
            const HistRect &bar = pic.bars[i];
            const HistRotatedText &t = pic.rotated[i];
            const int length = measure.Size(t.text).first;
            const int end = t.y - length;
            EXPECT_EQ((bar.left + bar.right) / 2, t.x);
            EXPECT_GT(end, bar.bottom);
            if (t.y <= bar.top) {
                inside++;
            } else if (end >= bar.top) {
                above++;
            } else {
                ADD_FAILURE() << "across the top of bar " << i;
            }
        }
        EXPECT_EQ(3, inside + above);
        EXPECT_EQ(height == 20000 ? 0 : 1, above > 0 ? 1 : 0);
    }
}

TEST_F(HistogramDrawTest, TheXAxisKeepsToBinsWithAmountsUnlessUnlimited) {
    HistogramPicture pic = model.Draw(measure, 30000, 20000);
    // Limited: from 20,0 to 23,0; the first bar starts at the plot's left.
    EXPECT_TRUE(FindText(pic, "20,0"));
    EXPECT_FALSE(FindText(pic, "10,0"));
    const int xl = 10 + 100 * (3 + 1);  // px + cw x (digits of 120 + 100, plus 1)
    EXPECT_EQ(xl - 5, pic.bars[0].left);
    model.m_xUnlimited = true;
    pic = model.Draw(measure, 30000, 20000);
    EXPECT_TRUE(FindText(pic, "10,0"));
    EXPECT_GT(pic.bars[0].left, xl);
}

TEST_F(HistogramDrawTest, AnUnlimitedPercentAxisEndsAt100) {
    model.m_percent = true;
    model.m_yUnlimited = true;
    HistogramPicture pic = model.Draw(measure, 30000, 20000);
    EXPECT_TRUE(FindText(pic, "100"));
    EXPECT_FALSE(FindText(pic, "110"));
}

TEST_F(HistogramDrawTest, EmptyTooSmallAndSpanlessHistogramsShowAMessage) {
    // The title block stays above the message.
    HistogramPicture pic = model.Draw(measure, 800, 800);
    ASSERT_TRUE(pic.message_only);
    EXPECT_TRUE(FindText(pic, "Za ma\xb3o miejsca do narysowania histogramu !"));
    EXPECT_TRUE(pic.bars.empty());

    Bin("t", 300, 400, 10);  // no value in any bin
    pic = model.Draw(measure, 30000, 20000);
    ASSERT_TRUE(pic.message_only);
    EXPECT_EQ("Histogram jest pusty !", pic.texts[0].text);

    // A stored histogram whose header spans nothing, drawn over the header.
    CLogDataHistogram h(1);
    std::snprintf(h.m_header.type, sizeof h.m_header.type, "x3.1");
    h.m_header.minimum = h.m_header.maximum = 100;
    h.m_bins[0] = {100, 10, 5};
    log->WriteHistogram("h", h);
    HistogramRequest r;
    r.entry = "h";
    r.kind = QDM_HISTOGRAM;
    model.Load(log.get(), r);
    model.m_xUnlimited = true;
    pic = model.Draw(measure, 30000, 20000);
    ASSERT_TRUE(pic.message_only);
    EXPECT_EQ("Nieprawid\xb3owe przedzia\xb3y histogramu !", pic.texts[0].text);
}

TEST_F(HistogramDrawTest, TheTitleBlockShowsTheRange) {
    HistogramPicture pic = model.Draw(measure, 30000, 20000);
    bool found = std::any_of(pic.texts.begin(), pic.texts.end(),
                             [](const HistText &t) { return t.text.rfind("Dane:\tod ", 0) == 0; });
    EXPECT_TRUE(found);
    model.m_showInfo = false;
    pic = model.Draw(measure, 30000, 20000);
    found = std::any_of(pic.texts.begin(), pic.texts.end(),
                        [](const HistText &t) { return t.text.rfind("Dane:", 0) == 0; });
    EXPECT_FALSE(found);
}

// A damaged file's bins may lie anywhere in 32 bits, out of order, or wider
// than the axis: every bar and amount stays on the plot, and the sound bin
// is still drawn.
TEST_F(HistogramDrawTest, BinsOfADamagedFileStayOnThePlot) {
    constexpr int32_t kLow = INT32_MIN, kHigh = INT32_MAX;
    const struct {
        const char *name;
        std::vector<qdm_bin_t> bins;
        bool x_unlimited;
    } cases[] = {
        {"far below, after the first", {{0, 10, 5}, {kLow + 648, 100, 5}}, false},
        {"far above and wide", {{0, 10, 5}, {kHigh - 647, kHigh, 5}}, false},
        {"wider than the header's range", {{kLow, kHigh, 5}, {50, 10, 5}}, true},
        {"outside the header's range", {{50, 10, 5}, {kLow, 10, 5}, {kHigh - 10, 10, 5}}, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string entry = "h" + std::to_string(n++);
        CLogDataHistogram h(c.bins.size());
        std::snprintf(h.m_header.type, sizeof h.m_header.type, "x3.1");
        h.m_header.minimum = 0;
        h.m_header.maximum = 100;
        h.m_header.flags = 7;  // both limits stored
        h.m_bins = c.bins;
        log->WriteHistogram(entry.c_str(), h);
        HistogramRequest r;
        r.entry = entry;
        r.kind = QDM_HISTOGRAM;
        model.Load(log.get(), r);
        model.m_xUnlimited = c.x_unlimited;
        const HistogramPicture pic = model.Draw(measure, 30000, 20000);
        ASSERT_FALSE(pic.message_only);
        // The x axis: the longest line along the plot's bottom.
        const int yb = 400;
        int xl = 0, xr = 0;
        for (const HistLine &l : pic.lines)
            if (l.y1 == yb && l.y2 == yb && l.x2 - l.x1 > xr - xl) {
                xl = l.x1;
                xr = l.x2;
            }
        ASSERT_LT(xl, xr);
        ASSERT_FALSE(pic.bars.empty());
        for (const HistRect &b : pic.bars) {
            EXPECT_GE(b.left, xl - 5);
            EXPECT_LE(b.right, xr + 5);
            EXPECT_LE(b.left, b.right);
        }
        for (const HistRotatedText &t : pic.rotated) {
            EXPECT_GE(t.x, xl);
            EXPECT_LE(t.x, xr);
        }
    }
}

}  // namespace
