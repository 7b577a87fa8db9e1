// The graph of 4 series x N records of a data set, N = 100k, 1M and 4M,
// opened as "Pokaż wykres" opens it: the series loaded from the set, the
// axis ranges and the statistics (with MKT) computed, the picture drawn
// into a 1920 x 1080 bitmap (title, axes, grid, legend and the series).
//
// The baseline does the same work and no more, in the same run: one pass
// over the same records from their stored bytes in memory, not through the
// set's reader (decode, validity, sum, minimum,
// maximum, the MKT's exponential once per distinct value, and the pixel
// column of each point: its first, last, lowest and highest value), then
// per column a line from the previous column and a line down its range,
// drawn with the same pens into the same kind of bitmap.
//
// Goals: the first picture within 2x the baseline; a zoomed redraw (a
// window of 1/100 of the range) within 3x a baseline drawing the visible
// points' columns from the loaded points; a repaint without a change is a
// copy of the cached picture; the points the graph keeps at most half the
// data set's bytes of them (no second full copy), and what opening the
// graph adds to the process at most that and two pictures (a small graph
// drawn first takes what the toolkit sets up once). The growth 100k -> 1M
// -> 4M is printed (linear: 10, 4). Exits 1 when a goal is missed. Needs a
// display (run under xvfb-run).
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <random>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/init.h>

#include "bench/bench_records.h"
#include "bench/bench_timing.h"
#include "qvxcwin/controls/ColorRef.h"
#include "qvxcwin/graph/CGraphCtrl.h"
#include "qvxcwin/logdata/GraphTrace.h"

namespace {

constexpr int kSeries = 4;
constexpr uint32_t kStart = 1700000000u;
constexpr const char *kDescriptor = "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7";
const wxSize kSize(1920, 1080);
const double kPictureMib = 1920.0 * 1080 * 4 / 1048576;
const uint32_t kColours[kSeries] = {0x0000FF, 0x00D800, 0xFF0000, 0x00FFFF};

// One pixel column of a series: its first and last value and its range.
struct Column {
    bool used = false;
    int first = 0, last = 0, lo = 0, hi = 0;
};

struct Plot {
    int left = 0, width = 0, bottom = 0, height = 0;
    int64_t pos = 0, span = 1;
};

void crisp(wxDC &dc) {
    if (wxGraphicsContext *gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
}

// Columns of raw values, drawn with each series' pen; the value range of
// all of them maps onto the plot's height.
size_t draw_columns(wxBitmap &bitmap, const Plot &p, const std::vector<std::vector<Column>> &columns, int lo, int hi,
                    int pen) {
    wxMemoryDC dc(bitmap);
    crisp(dc);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    size_t lines = 0;
    const double range = std::max(1, hi - lo);
    auto y_of = [&](int v) { return p.bottom - static_cast<int>((v - lo) * p.height / range); };
    for (size_t i = columns.size(); i-- > 0;) {
        dc.SetPen(wxPen(ColourFromRef(kColours[i]), pen));
        bool have = false;
        int px = 0, py = 0;
        for (size_t x = 0; x < columns[i].size(); x++) {
            const Column &c = columns[i][x];
            if (!c.used) continue;
            const int cx = p.left + static_cast<int>(x);
            if (have) dc.DrawLine(px, py, cx, y_of(c.first));
            if (c.hi != c.lo) dc.DrawLine(cx, y_of(c.lo), cx, y_of(c.hi));
            lines += 2;
            have = true;
            px = cx;
            py = y_of(c.last);
        }
    }
    return lines;
}

void add_point(std::vector<Column> &columns, const Plot &p, int64_t t, int v) {
    if (t < p.pos || t > p.pos + p.span) return;
    const auto x = static_cast<size_t>((t - p.pos) * p.width / p.span);
    if (x >= columns.size()) return;
    Column &c = columns[x];
    if (!c.used)
        c = {true, v, v, v, v};
    else {
        c.last = v;
        c.lo = std::min(c.lo, v);
        c.hi = std::max(c.hi, v);
    }
}

// The baseline of opening: one pass over the stored bytes of the records.
size_t open_baseline(const std::vector<std::vector<uint8_t>> &stored, const Plot &p, wxBitmap &bitmap, int pen,
                     double *sink) {
    std::vector<std::vector<Column>> columns;
    int lo = INT32_MAX, hi = INT32_MIN;
    for (const std::vector<uint8_t> &raw : stored) {
        columns.emplace_back(static_cast<size_t>(p.width) + 1);
        RecordStats stats;
        for_each_stored(raw, [&](const qdm_cell_t &c) {
            const int v = static_cast<int16_t>(c.value);
            if (v == 0x7fff) return;
            stats.Add(c.value, v);
            add_point(columns.back(), p, qdm_time(c.time), v);
        });
        lo = std::min(lo, stats.minimum);
        hi = std::max(hi, stats.maximum);
        *sink += stats.Mkt() + static_cast<double>(stats.sum) / static_cast<double>(std::max<int64_t>(stats.count, 1));
    }
    return draw_columns(bitmap, p, columns, lo, hi, pen);
}

// The baseline of a zoomed redraw: the visible loaded points' columns.
size_t zoom_baseline(const GraphModel &m, const Plot &p, wxBitmap &bitmap, int pen) {
    std::vector<std::vector<Column>> columns;
    for (const auto &s : m.m_seriesList.series) {
        columns.emplace_back(static_cast<size_t>(p.width) + 1);
        const GraphPoints &points = s->points;
        for (size_t i = points.LowerBound(p.pos); i < points.size() && points.Time(i) <= p.pos + p.span; i++) {
            const int v = static_cast<int16_t>(points.Value(i));
            if (v != 0x7fff) add_point(columns.back(), p, points.Time(i), v);
        }
    }
    const GraphAxis &a = *m.m_seriesList.axes[0];
    return draw_columns(bitmap, p, columns, a.data_min, a.data_max, pen);
}

long resident_kib() {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word) {
        if (word == "VmRSS:") {
            long kib = 0;
            in >> kib;
            return kib;
        }
        std::getline(in, word);
    }
    return 0;
}

struct Figures {
    size_t n = 0;
    double base = 0, open = 0, open_ratio = 0;
    double zoom_base = 0, zoom = 0, zoom_ratio = 0;
    double repaint = 0;
    bool repaint_drew = false;
    size_t primitives = 0, base_lines = 0;
    double graph_mib = 0, data_mib = 0, window_mib = 0;
};

Figures measure(size_t n, int reps) {
    Figures f;
    f.n = n;
    auto log = std::make_unique<CLogDataNoFile>();
    log->OpenNoFile();
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> stored;
    std::mt19937 random(11);
    for (int i = 0; i < kSeries; i++) {
        std::string name = "t";
        name += static_cast<char>('1' + i);
        names.push_back(name);
        std::vector<qdm_cell_t> cells(n);
        int v = 100 + 100 * i;
        for (size_t k = 0; k < n; k++) {
            v = std::clamp(v + static_cast<int>(random() % 21) - 10, -150, 850);
            const bool invalid = k % 5000 == 4999;
            cells[k] = {static_cast<uint32_t>(kStart + k), invalid ? 0x7fffu : static_cast<uint32_t>(static_cast<uint16_t>(v))};
        }
        qdb_entry_t *e = nullptr;
        log->Check(qdb_entry_open(log.get(), &e, QDM_RECORDS, names.back().c_str(), kDescriptor, 1, 6));
        log->Check(qdm_record_append_cells(log.get(), e, cells.data(), cells.size()));
        stored.push_back(stored_bytes(cells));
    }
    f.data_mib = static_cast<double>(n) * kSeries * 6 / 1048576.0;

    // What opening the graph adds to the process: its points and its
    // picture, beside the data set.
    wxBitmap bitmap(kSize, 24);
    malloc_trim(0);
    const long before = resident_kib();
    CGraphCtrl graph;
    GraphModel &m = graph.model();
    m.m_logData = log.get();
    m.m_timeFrom = kStart;
    m.m_timeTo = kStart + static_cast<int64_t>(n) - 1;
    m.m_scrollPos = kStart;
    for (int i = 0; i < kSeries; i++) m.m_seriesList.AddSeries(*log, 0, names[static_cast<size_t>(i)].c_str(), kColours[i]);
    m.Refresh();
    graph.Picture(kSize);
    f.window_mib = static_cast<double>(resident_kib() - before) / 1024.0;
    auto open = [&] {
        m.Refresh();
        wxMemoryDC dc(bitmap);
        m.m_dirty = true;
        DrawGraph(m, dc, {wxRect(kSize), false, 96});
    };
    open();  // the layout the baseline's columns need
    Plot p{m.m_layout.plot_left, m.m_layout.plot_width, m.m_layout.plot_bottom, m.m_layout.plot_height, m.m_scrollPos,
           m.m_layout.span};
    double sink = 0;
    const Compared opened = compare_each(
        [&] { f.base_lines = open_baseline(stored, p, bitmap, m.m_lineWidthMult, &sink); }, open, reps);
    f.base = opened.base;
    f.open = opened.time;
    f.open_ratio = opened.ratio;
    class Counter : public GraphCanvas {
    public:
        void Line(int, int, int, int) override { n++; }
        void Square(int, int, int) override { n++; }
        size_t n = 0;
    } counter;
    for (auto &s : m.m_seriesList.series) TraceSeries(m, *s, counter);
    f.primitives = counter.n;
    for (auto &s : m.m_seriesList.series) f.graph_mib += static_cast<double>(s->points.MemoryUse()) / 1048576.0;

    // Zoomed to a hundredth of the range, in the middle.
    m.m_windowSpan = static_cast<int64_t>(n) / 100;
    m.m_zoomState = 1;
    m.m_scrollPos = kStart + static_cast<int64_t>(n) / 2;
    auto zoomed = [&] {
        wxMemoryDC dc(bitmap);
        m.m_dirty = true;
        DrawGraph(m, dc, {wxRect(kSize), false, 96});
    };
    zoomed();
    Plot z{m.m_layout.plot_left, m.m_layout.plot_width, m.m_layout.plot_bottom, m.m_layout.plot_height,
           m.m_scrollPos, m.m_layout.span};
    const Compared zoom = compare_each([&] { zoom_baseline(m, z, bitmap, m.m_lineWidthMult); }, zoomed, reps);
    f.zoom_base = zoom.base;
    f.zoom = zoom.time;
    f.zoom_ratio = zoom.ratio;

    // A repaint without a change: the cached picture copied once.
    wxBitmap screen(kSize, 24);
    graph.Picture(kSize);
    const int draws = graph.FullDraws();
    std::vector<double> blits;
    for (int r = 0; r < reps; r++) {
        blits.push_back(seconds([&] {
            wxMemoryDC dc(screen);
            dc.DrawBitmap(graph.Picture(kSize), 0, 0);
        }));
    }
    f.repaint = median(blits);
    f.repaint_drew = graph.FullDraws() != draws;
    if (sink == 0) std::printf(" ");
    return f;
}

}  // namespace

int main(int argc, char **argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    measure(1000, 1);  // the toolkit's fonts and caches, set up once
    std::vector<Figures> all;
    all.push_back(measure(100000, 7));
    all.push_back(measure(1000000, 5));
    all.push_back(measure(4000000, 3));
    bool ok = true;
    auto mark = [&ok](bool met) {
        ok = ok && met;
        return met ? "" : " MISS";
    };
    std::printf("graph of %d series into %dx%d, medians (ratios per repetition):\n", kSeries, kSize.x, kSize.y);
    std::printf("%8s %9s %9s %9s %9s %9s %8s %9s %9s %16s %11s\n", "points", "base ms", "open ms", "/base",
                "zbase ms", "zoom ms", "/zbase", "repaint", "lines", "points/data MiB", "window MiB");
    for (const Figures &f : all) {
        std::printf("%8zu %9.1f %9.1f %7.2fx%s %9.2f %9.2f %6.2fx%s %7.2fms%s %9zu %7.1f/%.1f%s %+10.1f%s\n", f.n,
                    f.base * 1000, f.open * 1000, f.open_ratio, mark(f.open_ratio <= 2), f.zoom_base * 1000,
                    f.zoom * 1000, f.zoom_ratio, mark(f.zoom_ratio <= 3), f.repaint * 1000, mark(!f.repaint_drew),
                    f.primitives, f.graph_mib, f.data_mib, mark(f.graph_mib <= f.data_mib / 2), f.window_mib,
                    mark(f.window_mib <= f.data_mib / 2 + 2 * kPictureMib));
    }
    std::printf("columns: the baseline draws %zu lines at 4M, the graph %zu primitives\n", all.back().base_lines,
                all.back().primitives);
    std::printf("points/data MiB: the graph's points beside the data set's bytes; window MiB: what the process grew\n"
                "by when the graph loaded and drew its picture (%.1f MiB a picture)\n",
                kPictureMib);
    std::printf("growth of the open 100k -> 1M -> 4M (linear: 10, 4): %.1f %.1f  (baseline %.1f %.1f)\n",
                all[1].open / all[0].open, all[2].open / all[1].open, all[1].base / all[0].base,
                all[2].base / all[1].base);
    std::printf("growth of the zoomed redraw 100k -> 1M -> 4M (linear: 10, 4): %.1f %.1f\n",
                all[1].zoom / all[0].zoom, all[2].zoom / all[1].zoom);
    std::printf("goals: open <= 2x base, zoom <= 3x zbase, repaint draws nothing, points <= half the data,\n"
                "window <= half the data + 2 pictures\n%s\n",
                ok ? "all goals met" : "GOAL MISSED");
    wxEntryCleanup();
    return ok ? 0 : 1;
}
