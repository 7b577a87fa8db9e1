/*
 * Feeds generated cells into a GraphPoints store and checks what it reports against the same facts
 * worked out directly from the cells. The helper Load runs the whole filling sequence of Reserve,
 * AppendRun calls and Finish, and queries follow only after it. The tests then read points singly
 * and by page, compare order, latest time, value range and block summaries, match the time
 * searches with the standard library's, and bound the memory used. The value rule serves both
 * sides: the store gets its address, and the first test calls it to compute the expected range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "qvxcwin/logdata/GraphPoints.h"

namespace {

// Values 0x7fff are invalid, the rest decode as signed 16-bit.
class Int16Rule : public GraphPoints::ValueRule {
public:
    // With no valid value the range stays inverted, lo at +infinity and hi at -infinity, so a
    // caller can tell that case by lo > hi.
    void Summarize(const uint8_t *values, uint32_t n, uint32_t width, bool *plain, double *lo,
                   double *hi) const override {
        *plain = true;
        *lo = INFINITY;
        *hi = -INFINITY;
        for (uint32_t i = 0; i < n; i++, values += width) {
            uint32_t v = 0;
            // Builds the value from its lowest byte up: bytes 0x34, 0x12 at width 2 give 0x1234.
            for (uint32_t b = 0; b < width; b++) v |= uint32_t{values[b]} << (8 * b);
            // The whole value is compared, before the cut to 16 bits: at width 4, 0x00017fff is
            // valid and decodes as 32767.
            if (v == 0x7fff) {
                *plain = false;
                continue;
            }
            // Only the low 16 bits count and bit 15 is the sign, so 0xffff becomes -1, while a
            // one-byte 0xff stays 255.
            const double f = static_cast<int16_t>(v);
            *lo = std::min(*lo, f);
            *hi = std::max(*hi, f);
        }
    }
};

// The shape in which a run is handed to AppendRun: a size, plus time and raw value by index within
// the run.
struct Cells {
    std::vector<qdm_cell_t> cells;
    uint32_t size() const { return static_cast<uint32_t>(cells.size()); }
    uint32_t time(uint32_t i) const { return cells[i].time; }
    uint32_t value(uint32_t i) const { return cells[i].value; }
};

// Appended in uneven runs, as the data set's blocks hand them over.
void Load(GraphPoints &points, const std::vector<qdm_cell_t> &cells, uint32_t width, const Int16Rule &rule,
          size_t reserve) {
    points.Reserve(reserve, width, &rule);
    for (size_t at = 0; at < cells.size();) {
        // Run lengths vary between 1 and 97, cut at the end of the cells: from the start they are
        // 1, 2, 4, 8, 16, 32, 64, then 31 at position 127.
        const size_t n = std::min<size_t>(cells.size() - at, 1 + at % 97);
        points.AppendRun(Cells{{cells.begin() + static_cast<long>(at), cells.begin() + static_cast<long>(at + n)}});
        at += n;
    }
    points.Finish();
}

// Every kind of page (even steps, short distances, times going back and far
// apart), every value width, and fewer points reserved than appended: the
// points read back as they went in, and what is found of them holds.
TEST(GraphPoints, ReadBackAsStoredWithTheirOrderLatestAndRange) {
    const struct {
        const char *what;
        uint32_t width;
        std::function<uint32_t(uint32_t i, std::mt19937 &r)> time;
        // Values must fit in the case's width, since they are later compared whole with what the
        // store returns.
        std::function<uint32_t(uint32_t i, std::mt19937 &r)> value;
    } cases[] = {
        {"even steps, 2 bytes", 2, [](uint32_t i, std::mt19937 &) { return 1700000000u + 60 * i; },
         [](uint32_t i, std::mt19937 &) { return (i * 37) & 0xffffu; }},
        {"uneven steps, 1 byte", 1, [](uint32_t i, std::mt19937 &) { return 1000u + 3 * i + i % 5; },
         [](uint32_t i, std::mt19937 &) { return i & 0xffu; }},
        {"far apart and going back, 4 bytes", 4,
         [](uint32_t i, std::mt19937 &r) { return i % 300 == 299 ? 5u : 100000u * i + r() % 1000; },
         [](uint32_t, std::mt19937 &r) { return static_cast<uint32_t>(r()); }},
        {"equal times", 2, [](uint32_t, std::mt19937 &) { return 5000u; },
         [](uint32_t i, std::mt19937 &) { return i & 0x3ffu; }},
        {"even steps past the latest time there is", 2, [](uint32_t i, std::mt19937 &) { return 0x7fffe000u + 10 * i; },
         [](uint32_t i, std::mt19937 &) { return i & 0x3ffu; }},
        {"evenly falling times", 2, [](uint32_t i, std::mt19937 &) { return 4000000u - 7 * i; },
         [](uint32_t i, std::mt19937 &) { return i % 50 == 0 ? 0x7fffu : (i * 3) & 0x7ff; }},
    };
    for (const auto &c : cases) {
        // Only 3000 points reach index 299, where the far apart case falls back to time 5, and
        // index 820, where 0x7fffe000 + 10 * i first exceeds 0x7fffffff.
        for (size_t count : {size_t{1}, size_t{256}, size_t{257}, size_t{3000}}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << count << " points");
            // Seeded anew for each count, so a shorter series is the beginning of the longer one
            // and a failure repeats.
            std::mt19937 random(3);
            std::vector<qdm_cell_t> cells;
            for (uint32_t i = 0; i < count; i++) {
                const uint32_t t = c.time(i, random);
                cells.push_back({t, c.value(i, random)});
            }
            // Declared before the points, so the rule whose address Load passes on is destroyed
            // after them.
            const Int16Rule rule;
            GraphPoints points;
            // Reserves half of what follows, rounded down, so a single point is appended after
            // reserving none.
            Load(points, cells, c.width, rule, count / 2);
            ASSERT_EQ(count, points.size());
            // Starting at 0 means the expected latest time is never negative.
            int64_t latest = 0;
            bool in_order = true;
            double lo = INFINITY, hi = -INFINITY;
            for (size_t i = 0; i < count; i++) {
                ASSERT_EQ(cells[i].time, points.RawTime(i)) << i;
                ASSERT_EQ(cells[i].value, points.Value(i)) << i;
                latest = std::max(latest, qdm_time(cells[i].time));
                // Order is judged on qdm_time, not on the raw number, and equal neighbours still
                // count as in order.
                if (i > 0 && qdm_time(cells[i].time) < qdm_time(cells[i - 1].time)) in_order = false;
                bool plain = false;
                double l = 0, h = 0;
                // Summarizes one cell by reading the first bytes of its 32-bit value, which are
                // the low ones on a little-endian machine. An invalid cell yields the inverted
                // range and so leaves lo and hi unchanged.
                rule.Summarize(reinterpret_cast<const uint8_t *>(&cells[i].value), 1, c.width, &plain, &l, &h);
                lo = std::min(lo, l);
                hi = std::max(hi, h);
            }
            EXPECT_EQ(in_order, points.InOrder());
            EXPECT_EQ(latest, points.LatestTime());
            // Happens for the evenly falling case with one point: index 0 holds 0x7fff, so lo and
            // hi are still infinite and the store must report 0 and -1.
            if (lo > hi) lo = 0, hi = -1;  // none valid
            EXPECT_EQ(lo, points.ValueLow());
            EXPECT_EQ(hi, points.ValueHigh());
            // Pages decode to the same cells.
            std::vector<qdm_cell_t> page(GraphPoints::kPage);
            // Runs on across pages, so a page that returns too few or too many points shifts every
            // later comparison or fails the total below.
            size_t at = 0;
            for (size_t k = 0; k < points.Pages(); k++) {
                const uint32_t n = points.DecodePage(k, page.data());
                for (uint32_t i = 0; i < n; i++, at++) {
                    ASSERT_EQ(cells[at].time, page[i].time);
                    ASSERT_EQ(cells[at].value, page[i].value);
                }
            }
            EXPECT_EQ(count, at);
            // A block's summary holds its values and says whether its page's
            // times all rise.
            for (size_t b = 0; b * GraphPoints::kBlock < count; b++) {
                const GraphPoints::BlockSummary s = points.Summary(b);
                const size_t begin = b * GraphPoints::kBlock;
                const size_t end = std::min(count, begin + GraphPoints::kBlock);
                bool all_valid = true;
                for (size_t i = begin; i < end; i++) {
                    if (cells[i].value == 0x7fff) {
                        all_valid = false;
                        continue;
                    }
                    const double f = static_cast<int16_t>(cells[i].value);
                    // The summary's range is checked only for a block without invalid values, and
                    // may be wider than the values it encloses.
                    if (s.plain) {
                        EXPECT_LE(s.lo, f);
                        EXPECT_GE(s.hi, f);
                    }
                }
                EXPECT_EQ(all_valid, s.plain) << b;
                // A negative widest_step promises nothing about the times. Otherwise it covers the
                // whole page around the block, which is why the loop below starts from the page
                // and not from the block.
                if (s.widest_step >= 0) {
                    const size_t page_begin = begin / GraphPoints::kPage * GraphPoints::kPage;
                    const size_t page_end = std::min(count, page_begin + GraphPoints::kPage);
                    // Starts at the page's second point: the step from the previous page's last
                    // point is not part of the promise.
                    for (size_t i = page_begin + 1; i < page_end; i++) {
                        const int64_t step = qdm_time(cells[i].time) - qdm_time(cells[i - 1].time);
                        EXPECT_GT(step, 0);
                        EXPECT_LE(step, s.widest_step);
                    }
                }
            }
        }
    }
}

// Lower and upper bounds on time match the standard ones, also with equal
// times and outside the points.
TEST(GraphPoints, BoundsOnTimeAsTheStandardOnes) {
    std::vector<qdm_cell_t> cells;
    // Times come in threes 10 apart, with a jump of 70000 after index 600. That leaves index 600
    // alone at 2100 and 601 and 602 at 72100; the last time is 73430.
    for (uint32_t i = 0; i < 1000; i++) cells.push_back({100 + i / 3 * 10 + (i > 600 ? 70000 : 0), i});
    const Int16Rule rule;
    GraphPoints points;
    Load(points, cells, 2, rule, cells.size());
    // The standard searches below need sorted times too.
    ASSERT_TRUE(points.InOrder());
    // The two comparisons take their arguments in opposite order because lower_bound passes the
    // element first and upper_bound the searched time first.
    auto before = [](const qdm_cell_t &c, int64_t t) { return qdm_time(c.time) < t; };
    auto after = [](int64_t t, const qdm_cell_t &c) { return t < qdm_time(c.time); };
    // Covers times before, on, between and after the points: 2100 gives bounds 600 and 601, 2105
    // in the gap gives 601 for both, and 73440 lies past the end.
    for (int64_t t : {int64_t{0}, int64_t{100}, int64_t{105}, int64_t{110}, int64_t{2100}, int64_t{2105},
                      int64_t{72100}, int64_t{73440}, int64_t{100000}}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(static_cast<size_t>(std::lower_bound(cells.begin(), cells.end(), t, before) - cells.begin()),
                  points.LowerBound(t));
        EXPECT_EQ(static_cast<size_t>(std::upper_bound(cells.begin(), cells.end(), t, after) - cells.begin()),
                  points.UpperBound(t));
    }
}

// A logger's series at a fixed interval keeps its values, nothing per
// point for the times and a little for the draw's summaries: well under
// half the data set's 6 bytes a point. Cleared, it holds nothing.
TEST(GraphPoints, EvenTimesTakeNoBytesPerPoint) {
    std::vector<qdm_cell_t> cells;
    for (uint32_t i = 0; i < 100000; i++) cells.push_back({1700000000u + 10 * i, i & 0x3ff});
    const Int16Rule rule;
    GraphPoints points;
    Load(points, cells, 2, rule, cells.size());
    // Allows 2.5 bytes a point, 250000 in all: 200000 go to the two-byte values, leaving 50000 for
    // everything else.
    EXPECT_LE(points.MemoryUse(), cells.size() * 5 / 2);
    points.Clear();
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(0u, points.MemoryUse());
}

}  // namespace
