// The graph drawn from 4 series x 1,000,000 points into a 1920 x 1080
// memory bitmap (title, axes, grid, legend and the series, every point
// visited), as a ratio against drawing the same series from their 1920
// decimated pixel columns directly (per column a line from the previous
// column and a line down its range, the picture a polyline makes), into the
// same kind of bitmap with the same pens. Goal: within 3x. A repaint without
// a change is a copy of the cached picture: its time beside a full draw.
//
// Each repetition times the baseline right before the measured work and the
// median of the ratios is reported. Needs a display (run under xvfb-run).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/init.h>

#include "qvxcwin/controls/ColorRef.h"
#include "qvxcwin/graph/CGraphCtrl.h"
#include "qvxcwin/logdata/GraphTrace.h"
#include "bench/bench_timing.h"

namespace {

constexpr int kSeries = 4;
constexpr size_t kPoints = 1000000;
constexpr uint32_t kStart = 1700000000u;
constexpr const char *kDescriptor = "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7";
const wxSize kSize(1920, 1080);
const uint32_t kColours[kSeries] = {0x0000FF, 0x00D800, 0xFF0000, 0x00FFFF};

// One pixel column of a series: its first and last y and its y range.
struct Column {
    bool used = false;
    int first = 0, last = 0, lo = 0, hi = 0;
};

// The columns the plot's layout gives the points (computed once; the
// baseline starts from them).
std::vector<Column> decimate(const GraphModel &m, const GraphSeries &s) {
    const GraphLayout &l = m.m_layout;
    const GraphAxis &a = *s.axis;
    std::vector<Column> columns(static_cast<size_t>(l.plot_width) + 1);
    for (const qdm_cell_t &c : s.points) {
        const int64_t t = qdm_time(c.time);
        const size_t x = static_cast<size_t>(MulDiv(l.plot_width, t - m.m_scrollPos, l.span));
        if (x >= columns.size()) continue;
        const double v = static_cast<int16_t>(c.value);
        const int y = l.plot_bottom - static_cast<int>((v - a.data_min) * l.plot_height / (a.data_max - a.data_min));
        Column &col = columns[x];
        if (!col.used) {
            col = {true, y, y, y, y};
        } else {
            col.last = y;
            col.lo = std::min(col.lo, y);
            col.hi = std::max(col.hi, y);
        }
    }
    return columns;
}

void crisp(wxDC &dc) {
    if (wxGraphicsContext *gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
}

}  // namespace

int main(int argc, char **argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    {
        // The series, straight into the graph's point arrays.
        auto log = std::make_unique<CLogDataNoFile>();
        log->OpenNoFile();
        CGraphCtrl graph;
        GraphModel &m = graph.model();
        m.m_timeFrom = kStart;
        m.m_timeTo = kStart + kPoints;
        m.m_scrollPos = kStart;
        std::mt19937 random(11);
        for (int i = 0; i < kSeries; i++) {
            std::string name(1, 't');
            name += std::to_string(i + 1);
            qdb_entry_t *cache = nullptr;
            log->AppendRecord(&cache, name.c_str(), kDescriptor, qdm_cell_t{kStart, 200});
            GraphSeries *s = m.m_seriesList.AddSeries(*log, 0, name.c_str(), kColours[i]);
            s->points.resize(kPoints);
            int v = 100 + 100 * i;
            for (size_t k = 0; k < kPoints; k++) {
                v = std::clamp(v + static_cast<int>(random() % 21) - 10, -150, 850);
                s->points[k] = {static_cast<uint32_t>(kStart + k), static_cast<uint32_t>(static_cast<uint16_t>(v))};
            }
        }
        GraphAxis &axis = *m.m_seriesList.axes[0];
        axis.auto_range = 0;
        axis.data_min = -200;
        axis.data_max = 900;

        wxBitmap bitmap(kSize, 24);
        auto full_draw = [&] {
            wxMemoryDC dc(bitmap);
            m.m_dirty = true;
            DrawGraph(m, dc, {wxRect(kSize), false, 96});
        };
        full_draw();  // the layout the baseline's columns need
        std::vector<std::vector<Column>> columns;
        size_t lines = 0;
        for (auto &s : m.m_seriesList.series) columns.push_back(decimate(m, *s));
        auto baseline = [&] {
            wxMemoryDC dc(bitmap);
            crisp(dc);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            lines = 0;
            for (size_t i = columns.size(); i-- > 0;) {
                dc.SetPen(wxPen(ColourFromRef(kColours[i]), m.m_lineWidthMult));
                const int left = m.m_layout.plot_left;
                bool have = false;
                int px = 0, py = 0;
                for (size_t x = 0; x < columns[i].size(); x++) {
                    const Column &c = columns[i][x];
                    if (!c.used) continue;
                    const int cx = left + static_cast<int>(x);
                    if (have) dc.DrawLine(px, py, cx, c.first);
                    if (c.hi != c.lo) dc.DrawLine(cx, c.lo, cx, c.hi);
                    lines += 2;
                    have = true;
                    px = cx;
                    py = c.last;
                }
            }
        };
        // How many primitives the graph's own tracing sends, for comparison.
        class Counter : public GraphCanvas {
        public:
            void Line(int, int, int, int) override { n++; }
            void Square(int, int, int) override { n++; }
            size_t n = 0;
        } counter;
        std::vector<double> traces;
        for (int rep = 0; rep < 7; rep++) {
            counter.n = 0;
            traces.push_back(seconds([&] {
                for (auto &s : m.m_seriesList.series) TraceSeries(m, *s, counter);
            }));
        }

        std::vector<double> ratios, full, base;
        for (int rep = 0; rep < 7; rep++) {
            const double b = seconds(baseline);
            const double f = seconds(full_draw);
            base.push_back(b);
            full.push_back(f);
            ratios.push_back(f / b);
        }
        // A repaint without a change: the cached picture copied once.
        wxBitmap screen(kSize, 24);
        const wxBitmap &picture = graph.Picture(kSize);
        const int draws = graph.FullDraws();
        std::vector<double> blits;
        for (int rep = 0; rep < 7; rep++) {
            blits.push_back(seconds([&] {
                wxMemoryDC dc(screen);
                dc.DrawBitmap(graph.Picture(kSize), 0, 0);
            }));
        }
        std::printf("graph of %d series x %zu points into %dx%d (medians of 7):\n", kSeries, kPoints, kSize.x,
                    kSize.y);
        std::printf("  baseline: %zu column lines drawn directly   %8.1f ms\n", lines, median(base) * 1000);
        std::printf("  full draw (%zu series primitives)          %8.1f ms  %5.2fx baseline (goal 3x)\n", counter.n,
                    median(full) * 1000, median(ratios));
        std::printf("  of which tracing the points alone           %8.1f ms\n", median(traces) * 1000);
        std::printf("  cached repaint (one copy, %s)           %8.2f ms  %5.3fx full draw\n",
                    graph.FullDraws() == draws && picture.IsOk() ? "no draw" : "DREW", median(blits) * 1000,
                    median(blits) / median(full));
    }
    wxEntryCleanup();
    return 0;
}
