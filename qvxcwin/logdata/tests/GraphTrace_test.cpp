#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>

#include "qvxcwin/logdata/GraphTrace.h"
#include "qvxcwin/logdata/tests/graph_test_util.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

constexpr uint32_t kT0 = 1700000000;

struct Recorded {
    struct Line {
        int x1, y1, x2, y2;
    };
    struct Square {
        int left, top, side;
    };
    std::vector<Line> lines;
    std::vector<Square> squares;
};

class RecordingCanvas : public GraphCanvas {
public:
    void Line(int x1, int y1, int x2, int y2) override { out.lines.push_back({x1, y1, x2, y2}); }
    void Square(int left, int top, int side) override { out.squares.push_back({left, top, side}); }
    Recorded out;
};

// The pixels of one-pixel lines (Bresenham) and filled squares.
std::set<std::pair<int, int>> Pixels(const Recorded &r) {
    std::set<std::pair<int, int>> p;
    for (const auto &l : r.lines) {
        int x = l.x1, y = l.y1;
        const int dx = std::abs(l.x2 - l.x1), dy = -std::abs(l.y2 - l.y1);
        const int sx = l.x1 < l.x2 ? 1 : -1, sy = l.y1 < l.y2 ? 1 : -1;
        int e = dx + dy;
        for (;;) {
            p.insert({x, y});
            if (x == l.x2 && y == l.y2) break;
            const int e2 = 2 * e;
            if (e2 >= dy) {
                e += dy;
                x += sx;
            }
            if (e2 <= dx) {
                e += dx;
                y += sy;
            }
        }
    }
    for (const auto &s : r.squares)
        for (int y = s.top; y < s.top + s.side; y++)
            for (int x = s.left; x < s.left + s.side; x++) p.insert({x, y});
    return p;
}

class Trace : public ::testing::Test {
protected:
    void SetUp() override {
        model.SetHost(&host);
        model.m_logData = log.get();
        model.m_timeFrom = kT0;
        model.m_timeTo = kT0 + 6 * 3600;
    }
    // One series over the six hours, its axis fixed to 0..100,0.
    GraphSeries &Series(const std::vector<std::pair<uint32_t, uint32_t>> &records, int style = 0,
                        const char *descriptor = kX31) {
        AddRecords(*log, "s", descriptor, records);
        GraphSeries *s = model.m_seriesList.AddSeries(*log, style, "s", 0xff);
        model.Refresh();
        s->axis->auto_range = 0;
        s->axis->data_min = 0;
        s->axis->data_max = 1000;
        return *s;
    }
    Recorded Run(const GraphSeries &s, bool shortcuts = true) {
        RecordingCanvas canvas;
        end = TraceSeries(model, s, canvas, {shortcuts, shortcuts, shortcuts});
        return canvas.out;
    }
    // A new log and no series, over the six hours.
    void StartOver() {
        log = MemoryLog();
        model.m_logData = log.get();
        model.m_seriesList.RemoveAll();
        model.m_timeTo = kT0 + 6 * 3600;
    }
    int X(int64_t t) const {
        const GraphLayout &l = model.m_layout;
        return static_cast<int>(l.plot_left + MulDiv(l.plot_width, t - model.m_scrollPos, l.span));
    }
    int Y(int raw) const {
        const GraphLayout &l = model.m_layout;
        return l.plot_bottom - static_cast<int>(static_cast<double>(raw) * l.plot_height / 1000);
    }

    std::unique_ptr<CLogDataNoFile> log = MemoryLog();
    FakeHost host{{0, 0, 800, 600}};
    GraphModel model;
    SeriesTraceEnd end;
};

}  // namespace

TEST_F(Trace, PointsTwoHoursApartAreTwoSquaresWithoutALine) {
    Recorded r = Run(Series({{kT0 + 3600, 200}, {kT0 + 3 * 3600, 400}}));
    EXPECT_TRUE(r.lines.empty());
    ASSERT_EQ(2u, r.squares.size());
    EXPECT_EQ(X(kT0 + 3600) - 1, r.squares[0].left);
    EXPECT_EQ(Y(200) - 1, r.squares[0].top);
    EXPECT_EQ(2, r.squares[0].side);
    EXPECT_EQ(X(kT0 + 3 * 3600) - 1, r.squares[1].left);
    EXPECT_EQ(X(kT0 + 3 * 3600), end.x);
    EXPECT_EQ(Y(400), end.y);
}

// Points exactly the draw-point distance apart are joined by a line; a
// second more and they are squares without a line. With the default of 60
// minutes an hourly logger's graph keeps its line. The same on a graph of
// a few hours (a column per few seconds) and of months (the points share a
// pixel column), with and without the drawing shortcuts.
TEST_F(Trace, PointsTheDrawPointDistanceApartAreJoined) {
    const struct {
        int draw_point;  // minutes
        uint32_t apart;  // seconds
        bool joined;
    } cases[] = {
        {60, 3599, true}, {60, 3600, true}, {60, 3601, false}, {10, 600, true},
        {10, 601, false}, {1, 60, true},    {1, 61, false},    {0, 1, false},
    };
    int draw_point = 60;
    model.SetOptionsSource([&draw_point] {
        GraphOptions o;
        o.draw_point = draw_point;
        return o;
    });
    for (const uint32_t hours : {6u, 6000u}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << hours << " h, draw point " << c.draw_point << " min, " << c.apart << " s");
            draw_point = c.draw_point;
            log = MemoryLog();
            model.m_logData = log.get();
            model.m_seriesList.RemoveAll();
            model.m_timeTo = kT0 + 6 * 3600;
            const uint32_t t = kT0 + 1800;
            GraphSeries &s = Series({{t, 200}, {t + c.apart, 400}, {t + 2 * c.apart, 600}});
            model.m_timeTo = kT0 + hours * 3600;
            model.RecalcLayout();
            for (const bool shortcuts : {true, false}) {
                const Recorded r = Run(s, shortcuts);
                EXPECT_EQ(c.joined, r.squares.empty()) << "shortcuts " << shortcuts;
                EXPECT_EQ(c.joined, !r.lines.empty()) << "shortcuts " << shortcuts;
            }
        }
    }
}

TEST_F(Trace, AThresholdJoinsThemWithADashedLine) {
    Recorded r = Run(Series({{kT0 + 3600, 200}, {kT0 + 3 * 3600, 200}}, 1));
    const int x1 = X(kT0 + 3600), x2 = X(kT0 + 3 * 3600);
    // Dashes of 3 x the multiplier, every 7 x pen x multiplier pixels.
    ASSERT_EQ(static_cast<size_t>((x2 - x1 + 13) / 14), r.lines.size());
    for (const auto &l : r.lines) {
        EXPECT_EQ(Y(200), l.y1);
        EXPECT_EQ(l.y1, l.y2);
        EXPECT_LE(l.x2 - l.x1, 6);
    }
    EXPECT_EQ(x1, r.lines.front().x1);
    // A pen-sized square at each end.
    ASSERT_EQ(2u, r.squares.size());
    EXPECT_EQ(1, r.squares[0].side);
    EXPECT_EQ(x2, r.squares[1].left);
}

TEST_F(Trace, AConstantThresholdIsOneDashedRunFromFirstToLast) {
    Recorded r = Run(Series({{kT0 + 600, 300}, {kT0 + 1200, 300}, {kT0 + 1800, 300}, {kT0 + 7200, 300}}, 1));
    ASSERT_EQ(2u, r.squares.size());
    EXPECT_EQ(X(kT0 + 600), r.squares[0].left);
    EXPECT_EQ(X(kT0 + 7200), r.squares[1].left);
    EXPECT_EQ(X(kT0 + 600), r.lines.front().x1);
    EXPECT_LE(r.lines.back().x2, X(kT0 + 7200));
}

TEST_F(Trace, APointEarlierThanThePreviousIsSkipped) {
    Recorded r = Run(Series({{kT0 + 600, 200}, {kT0 + 1200, 300}, {kT0 + 900, 900}, {kT0 + 1800, 400}}));
    for (const auto &l : r.lines) {
        EXPECT_GE(l.x2, l.x1);
        EXPECT_NE(Y(900), l.y1);
        EXPECT_NE(Y(900), l.y2);
    }
    // 600 -> 1200 drawn; 1200 -> 900 and 900 -> 1800 skipped (900 lies
    // before the last accepted time).
    ASSERT_EQ(1u, r.lines.size());
    EXPECT_EQ(X(kT0 + 1200), r.lines[0].x2);
}

TEST_F(Trace, AStepSeriesRisesAtTheEarlierPoint) {
    Recorded r = Run(Series({{kT0 + 600, 200}, {kT0 + 1800, 400}}, 0, "x3.1|\xb0" "C|888.8|6|5|f830|157c|7fff|7"));
    ASSERT_EQ(2u, r.lines.size());
    const int x1 = X(kT0 + 600), x2 = X(kT0 + 1800);
    EXPECT_EQ(x1, r.lines[0].x1);
    EXPECT_EQ(x1, r.lines[0].x2);
    EXPECT_EQ(Y(200), r.lines[0].y1);
    EXPECT_EQ(Y(400), r.lines[0].y2);
    EXPECT_EQ(x2, r.lines[1].x2);
    EXPECT_EQ(Y(400), r.lines[1].y2);
}

TEST_F(Trace, AnInvalidValueBreaksTheLine) {
    Recorded r = Run(Series({{kT0 + 600, 200}, {kT0 + 1200, 0x7fff}, {kT0 + 1800, 400}, {kT0 + 2400, 500}}));
    // Only 1800 -> 2400 is a line; the valid ends next to the invalid point
    // are squares.
    ASSERT_EQ(1u, r.lines.size());
    EXPECT_EQ(X(kT0 + 1800), r.lines[0].x1);
    ASSERT_EQ(2u, r.squares.size());
    EXPECT_EQ(X(kT0 + 600) - 1, r.squares[0].left);
    EXPECT_EQ(X(kT0 + 1800) - 1, r.squares[1].left);
}

TEST_F(Trace, LinesAreClippedAtThePlotEdgesAndTheVisibleWindow) {
    Recorded r = Run(Series({{kT0 - 600, 300}, {kT0 + 600, 1100}, {kT0 + 6 * 3600 - 600, 500},
                             {kT0 + 6 * 3600 + 600, 700}}));
    const GraphLayout &l = model.m_layout;
    for (const auto &line : r.lines) {
        for (int y : {line.y1, line.y2}) {
            EXPECT_GE(y, l.plot_top);
            EXPECT_LE(y, l.plot_bottom);
        }
        for (int x : {line.x1, line.x2}) {
            EXPECT_GE(x, l.plot_left);
            EXPECT_LE(x, l.plot_right);
        }
    }
    ASSERT_EQ(2u, r.lines.size());
    // From the left edge at the line's value there (70,0) up to where it
    // leaves the plot at 100,0: three quarters of the way to the next point.
    EXPECT_EQ(l.plot_left, r.lines[0].x1);
    EXPECT_NEAR(Y(700), r.lines[0].y1, 1);
    EXPECT_EQ(l.plot_top, r.lines[0].y2);
    EXPECT_NEAR(l.plot_left + 0.75 * (X(kT0 + 600) - l.plot_left), r.lines[0].x2, 1);
    // The gap of five hours is a square at its visible end; the last line
    // ends at the right edge halfway between its points.
    ASSERT_EQ(1u, r.squares.size());
    EXPECT_EQ(X(kT0 + 6 * 3600 - 600) - 1, r.squares[0].left);
    EXPECT_EQ(l.plot_right, r.lines[1].x2);
    EXPECT_NEAR(Y(600), r.lines[1].y2, 1);
}

// Dense series of many kinds: with the shortcuts, the same pixels as the
// steps taken one by one for every point, and about one line a column.
TEST_F(Trace, ANarrowGraphDrawsOneLineAColumnWithTheSamePixels) {
    const struct {
        const char *what;
        std::function<uint32_t(uint32_t i, std::mt19937 &r)> value;
        std::function<uint32_t(uint32_t i)> time;
    } cases[] = {
        {"random, a few invalid", [](uint32_t i, std::mt19937 &r) { return i % 5000 == 4999 ? 0x7fffu : 300 + r() % 400; },
         [](uint32_t i) { return kT0 + i; }},
        {"a walk beyond the plot's top and bottom",
         [](uint32_t i, std::mt19937 &r) { return static_cast<uint32_t>(static_cast<uint16_t>(
                                               static_cast<int>(500 + 700 * std::sin(i / 900.0)) + int(r() % 30))); },
         [](uint32_t i) { return kT0 + i; }},
        {"times going back now and then", [](uint32_t, std::mt19937 &r) { return 400 + r() % 100; },
         [](uint32_t i) { return kT0 + i - (i % 97 == 0 ? 50 : 0); }},
        {"flat stretches", [](uint32_t i, std::mt19937 &) { return 400u + (i / 3000) * 10; },
         [](uint32_t i) { return kT0 + i; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StartOver();
        std::mt19937 random(7);
        std::vector<std::pair<uint32_t, uint32_t>> records;
        for (uint32_t i = 0; i < 20000; i++) records.push_back({c.time(i), c.value(i, random)});
        GraphSeries &s = Series(records);
        model.m_timeTo = kT0 + 20000;
        model.RecalcLayout();
        Recorded fast = Run(s, true);
        const SeriesTraceEnd fast_end = end;
        Recorded plain = Run(s, false);
        const std::set<std::pair<int, int>> pixels = Pixels(plain);
        EXPECT_EQ(pixels, Pixels(fast));
        EXPECT_EQ(fast_end.x, end.x);
        EXPECT_EQ(fast_end.y, end.y);
        // Each shortcut alone gives the same picture as well.
        RecordingCanvas only_merge, only_runs;
        TraceSeries(model, s, only_merge, {true, false, false});
        TraceSeries(model, s, only_runs, {false, true, false});
        EXPECT_EQ(pixels, Pixels(only_merge.out));
        EXPECT_EQ(pixels, Pixels(only_runs.out));
        // About one line across and one line down each column.
        const size_t columns = static_cast<size_t>(model.m_layout.plot_width) + 1;
        EXPECT_LE(fast.lines.size(), 2 * columns + 300);
    }
}

// Hundreds of points a pixel column: whole pages of points are passed at
// once where they stay within a column's run, with the same pixels as the
// steps taken one by one; pages with an invalid or NaN value, a time that
// goes back, a pause or a column's edge in them are walked point by point.
TEST_F(Trace, ManyPointsAColumnDrawTheSamePixelsAsEveryStep) {
    const struct {
        const char *what;
        const char *descriptor;
        std::function<uint32_t(uint32_t i, std::mt19937 &r)> value;
        std::function<uint32_t(uint32_t i)> time;
    } cases[] = {
        {"random, a few invalid", kX31,
         [](uint32_t i, std::mt19937 &r) { return i % 7001 == 7000 ? 0x7fffu : 300 + r() % 400; },
         [](uint32_t i) { return kT0 + i; }},
        {"a slow walk, times back and a pause", kX31,
         [](uint32_t i, std::mt19937 &r) { return 200 + (i / 40) % 500 + r() % 3; },
         [](uint32_t i) { return kT0 + i - (i % 3001 == 0 ? 5 : 0) + (i > 90000 ? 7200 : 0); }},
        {"floats with NaN now and then", "f3.1|\xb0" "C|888.8|6|4|||7fffffff|4",
         [](uint32_t i, std::mt19937 &r) {
             return i % 9000 == 1 ? 0x7fc00000u : qdm_float_bits(static_cast<float>(30 + r() % 40) + 0.5f);
         },
         [](uint32_t i) { return kT0 + 2 * i; }},
    };
    host.client = {0, 0, 300, 240};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StartOver();
        std::mt19937 random(5);
        std::vector<std::pair<uint32_t, uint32_t>> records;
        for (uint32_t i = 0; i < 150000; i++) records.push_back({c.time(i), c.value(i, random)});
        GraphSeries &s = Series(records, 0, c.descriptor);
        model.m_timeTo = records.back().first;
        model.RecalcLayout();
        ASSERT_GT(150000 / (model.m_layout.plot_width + 1), 2 * static_cast<int>(GraphPoints::kPage));
        Recorded fast = Run(s, true);
        const SeriesTraceEnd fast_end = end;
        Recorded plain = Run(s, false);
        EXPECT_EQ(Pixels(plain), Pixels(fast));
        EXPECT_EQ(fast_end.x, end.x);
        EXPECT_EQ(fast_end.y, end.y);
    }
}

// Zoomed in, a series in time order is walked only where the window shows
// it: the same picture as walking every point, with the lines that enter
// and leave the window; times out of order walk everything.
TEST_F(Trace, AZoomedWindowDrawsWhatWalkingEveryPointDraws) {
    for (bool in_order : {true, false}) {
        SCOPED_TRACE(in_order ? "in order" : "out of order");
        StartOver();
        std::mt19937 random(3);
        std::vector<std::pair<uint32_t, uint32_t>> records;
        for (uint32_t i = 0; i < 20000; i++)
            records.push_back({kT0 + 2 * i - (!in_order && i % 501 == 0 ? 5 : 0),
                               i % 3001 == 3000 ? 0x7fffu : 200 + random() % 600});
        // A gap longer than the pause limit across the window's left edge.
        records.insert(records.begin() + 12000, {kT0 + 24000 - 1, 500});
        for (size_t k = 12001; k < records.size(); k++) records[k].first += 7200;
        GraphSeries &s = Series(records);
        model.m_timeTo = records.back().first;
        model.RecalcLayout();
        for (int zoom = 0; zoom < 4; zoom++) {
            model.ZoomIn(model.m_layout.plot_left + model.m_layout.plot_width * (zoom + 1) / 6,
                         (model.m_layout.plot_top + model.m_layout.plot_bottom) / 2);
            for (int64_t shift : {int64_t{0}, int64_t{24000} - model.m_scrollPos + int64_t{kT0}}) {
                model.m_scrollPos += shift;
                RecordingCanvas all, visible;
                const SeriesTraceEnd all_end = TraceSeries(model, s, all, {true, true, false});
                const SeriesTraceEnd visible_end = TraceSeries(model, s, visible, {true, true, true});
                EXPECT_EQ(Pixels(all.out), Pixels(visible.out)) << zoom << " " << model.m_scrollPos;
                EXPECT_EQ(all_end.x, visible_end.x);
                EXPECT_EQ(all_end.y, visible_end.y);
                EXPECT_FALSE(all.out.lines.empty());
                model.m_scrollPos -= shift;
            }
        }
    }
}

TEST_F(Trace, OnePointIsASquareAndAFlatAxisDrawsNothing) {
    GraphSeries &s = Series({{kT0 + 600, 200}});
    Recorded r = Run(s);
    EXPECT_TRUE(r.lines.empty());
    // The point is both ends of its own segment: its square, twice.
    ASSERT_EQ(2u, r.squares.size());
    EXPECT_EQ(X(kT0 + 600) - 1, r.squares[1].left);
    EXPECT_EQ(r.squares[0].left, r.squares[1].left);
    s.axis->data_max = s.axis->data_min;
    r = Run(s);
    EXPECT_TRUE(r.squares.empty());
    EXPECT_EQ(-1, end.x);
}

// A picture drawn once (a report's graph) loads of each series only the
// records its trace on that page draws from, in one pass over the log: the
// very lines, squares and line ends of the series loaded whole, whatever
// breaks a column's run (invalid and NaN values, pauses, values beyond the
// plot, the window's edges, columns longer than a pause), with the value
// ranges guessed from the statistics counted over the window or not at all.
TEST(GraphPicture, APictureDrawsWhatTheWholeSeriesDraws) {
    enum Guess { kCounted, kNone };
    const struct {
        const char *what;
        const char *descriptor;
        std::function<uint32_t(uint32_t i, std::mt19937 &r)> value;
        std::function<uint32_t(uint32_t i)> time;
        uint32_t count;
        Guess guess;
        int64_t from, to;  // the window within the records; 0: all of them
        bool few;          // many points a column, on the plot: few kept
    } cases[] = {
        {"a slow wave, an invalid value now and then", kX31,
         [](uint32_t i, std::mt19937 &) {
             return i % 5000 == 4999 ? 0x7fffu : static_cast<uint32_t>(200 + 80 * std::sin(i / 700.0));
         },
         [](uint32_t i) { return kT0 + 10 * i; }, 200000, kCounted, 0, 0, true},
        {"random, invalid runs, pauses", kX31,
         [](uint32_t i, std::mt19937 &r) { return i % 3001 < 3 ? 0x7fffu : 300 + r() % 400; },
         [](uint32_t i) { return kT0 + 5 * i + (i > 70000 ? 7200 : 0) + (i > 90000 ? 4000 : 0); }, 150000, kNone,
         0, 0, true},
        {"beyond the descriptor's limits (off the plot)", kX31,
         [](uint32_t i, std::mt19937 &r) {
             return static_cast<uint32_t>(static_cast<uint16_t>(
                 static_cast<int>(3000 + 4000 * std::sin(i / 1900.0)) + static_cast<int>(r() % 300)));
         },
         [](uint32_t i) { return kT0 + 3 * i; }, 120000, kCounted, kT0 + 60000, kT0 + 300000, false},
        {"floats with NaN, a zoomed window", "f3.1|\xb0" "C|888.8|6|4|||7fffffff|4",
         [](uint32_t i, std::mt19937 &r) {
             return i % 9000 == 1 ? 0x7fc00000u : qdm_float_bits(static_cast<float>(30 + r() % 40) + 0.5f);
         },
         [](uint32_t i) { return kT0 + 2 * i; }, 100000, kCounted, kT0 + 50000, kT0 + 120000, true},
        {"a minute apart: a column spans more than the pause that breaks a line", kX31,
         [](uint32_t i, std::mt19937 &) {
             return i % 1000 == 999 ? 0x7fffu : static_cast<uint32_t>(200 + 80 * std::sin(i / 700.0));
         },
         [](uint32_t i) { return kT0 + 60 * i; }, 200000, kCounted, 0, 0, true},
        {"flat stretches, a few points a column", kX31, [](uint32_t i, std::mt19937 &) { return 400u + (i / 300) * 7; },
         [](uint32_t i) { return kT0 + 60 * i; }, 3000, kCounted, 0, 0, false},
    };
    const GraphRect page{0, 0, 1030, 400};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto log = MemoryLog();
        std::mt19937 random(11);
        for (const char *name : {"a", "b"}) {
            std::vector<std::pair<uint32_t, uint32_t>> records;
            for (uint32_t i = 0; i < c.count; i++) records.push_back({c.time(i), c.value(i + (*name - 'a') * 977, random)});
            AddRecords(*log, name, c.descriptor, records);
        }
        GraphModel whole, picture;
        for (GraphModel *m : {&whole, &picture}) {
            m->m_logData = log.get();
            m->m_timeFrom = c.from != 0 ? c.from : kT0;
            m->m_timeTo = c.to != 0 ? c.to : c.time(c.count - 1);
            m->m_seriesList.AddSeries(*log, 0, "a", 0xff);
            m->m_seriesList.AddSeries(*log, 0, "b", 0xff00);
        }
        for (const char *name : {"a", "b"}) {
            if (c.guess == kNone) break;
            const qdb_entry_t *e = log->FindEntry(QDM_RECORDS, name);
            qdm_descriptor_t d;
            ASSERT_EQ(0, qdm_descriptor_parse(&d, e->text));
            picture.m_countedStatistics.push_back(
                CountSeriesStatistics(*log, e, d, picture.m_timeFrom, picture.m_timeTo, true, picture.Options().data));
        }
        whole.Refresh();
        whole.EnsureMinimumSpan();
        CellMeasure measure;
        ASSERT_TRUE(picture.LoadForPicture(measure, page));
        ASSERT_EQ(GraphDrawCase::Plot, whole.BeginDraw(measure, page, false, 96));
        ASSERT_EQ(GraphDrawCase::Plot, picture.BeginDraw(measure, page, false, 96));
        EXPECT_EQ(CurrentTraceFrame(whole), CurrentTraceFrame(picture));
        for (size_t k = 0; k < 2; k++) {
            const GraphSeries &w = *whole.m_seriesList.series[k], &p = *picture.m_seriesList.series[k];
            EXPECT_EQ(w.value_lo, p.value_lo);
            EXPECT_EQ(w.value_hi, p.value_hi);
            EXPECT_EQ(w.last_time, p.last_time);
            EXPECT_EQ(w.stat_min, p.stat_min);
            EXPECT_EQ(w.stat_max, p.stat_max);
            RecordingCanvas a, b;
            const SeriesTraceEnd whole_end = TraceSeries(whole, w, a);
            const SeriesTraceEnd picture_end = TraceSeries(picture, p, b);
            ASSERT_EQ(a.out.lines.size(), b.out.lines.size());
            for (size_t i = 0; i < a.out.lines.size(); i++) {
                const auto &l = a.out.lines[i], &m = b.out.lines[i];
                ASSERT_TRUE(l.x1 == m.x1 && l.y1 == m.y1 && l.x2 == m.x2 && l.y2 == m.y2) << "line " << i;
            }
            ASSERT_EQ(a.out.squares.size(), b.out.squares.size());
            for (size_t i = 0; i < a.out.squares.size(); i++) {
                const auto &q = a.out.squares[i], &r = b.out.squares[i];
                ASSERT_TRUE(q.left == r.left && q.top == r.top && q.side == r.side) << "square " << i;
            }
            EXPECT_EQ(whole_end.x, picture_end.x);
            EXPECT_EQ(whole_end.y, picture_end.y);
            // A column of many points keeps a few.
            if (c.few) {
                EXPECT_LT(p.points.size(), w.points.size() / 10);
            }
        }
        picture.EndDraw();
        whole.EndDraw();
    }
}

// Times that do not rise from record to record are not read for a picture:
// the series is loaded whole (Refresh).
TEST(GraphPicture, TimesThatDoNotRiseAreLoadedWhole) {
    auto log = MemoryLog();
    std::vector<std::pair<uint32_t, uint32_t>> records;
    for (uint32_t i = 0; i < 5000; i++) records.push_back({kT0 + i - (i == 3000 ? 1 : 0), 200 + i % 50});
    AddRecords(*log, "a", kX31, records);
    GraphModel m;
    m.m_logData = log.get();
    m.m_timeFrom = kT0;
    m.m_timeTo = kT0 + 5000;
    m.m_seriesList.AddSeries(*log, 0, "a", 0xff);
    CellMeasure measure;
    EXPECT_FALSE(m.LoadForPicture(measure, {0, 0, 600, 300}));
    TracedRecords out;
    EXPECT_FALSE(CollectTracedRecords(*log, m, *m.m_seriesList.series[0], &out));
    EXPECT_TRUE(out.cells.empty());
}
