// What the fuzz targets that draw a graph or a histogram share: a window
// and text measures of fixed cells, a canvas that only counts, and one draw
// of a graph as its painter makes it.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>

#include "qvxcwin/logdata/GraphModel.h"
#include "qvxcwin/logdata/GraphTrace.h"
#include "qvxcwin/logdata/HistogramModel.h"
#include "qvxcwin/logdata/tests/graph_test_util.h"

namespace fuzz {

// The graph tests' window and font of fixed cells (6 x 10 pixels), and
// histograms measured in the same cells at four units a pixel.
using FuzzWindow = FakeHost;

class CellHistogramMeasure : public HistogramMeasure {
public:
    std::pair<int, int> Size(const std::string &text) const override {
        const GraphExtent e = cells_.Block(text);
        return {e.width * 4, e.height * 4};
    }
    std::pair<int, int> Pixel() const override { return {4, 4}; }

private:
    mutable CellMeasure cells_;
};

class NullCanvas : public GraphCanvas {
public:
    void Line(int, int, int, int) override { lines++; }
    void Square(int, int, int) override { squares++; }
    size_t lines = 0, squares = 0;
};

// One draw of the graph as its painter makes it.
inline void DrawGraph(GraphModel &m, CellMeasure &measure, const GraphRect &page) {
    std::lock_guard<std::mutex> hold(m.m_lock);
    if (m.BeginDraw(measure, page, false, 96) == GraphDrawCase::Plot) {
        m.GridStartX();
        for (auto &axis : m.m_seriesList.axes) m.ValueTicks(*axis);
        m.TimeTicks();
        m.LayoutLegend(measure, nullptr);
        for (auto &series : m.m_seriesList.series) {
            std::lock_guard<std::mutex> points(series->lock);
            if (series->kind != QDM_RECORDS || series->points.empty()) continue;
            NullCanvas canvas;
            TraceSeries(m, *series, canvas);
        }
        const GraphLayout &l = m.m_layout;
        for (auto &axis : m.m_seriesList.axes) m.CrosshairValueText(*axis, (l.plot_top + l.plot_bottom) / 2);
        m.CrosshairTimeText((l.plot_left + l.plot_right) / 2);
    }
    m.EndDraw();
}

// A draw, then what a user does next with a shown graph, a draw after
// each: zoom in at the middle, keys, scrolling and the wheel, zoom out and
// the legend's statistics switched.
inline void UseGraph(GraphModel &m, CellMeasure &measure, const GraphRect &page) {
    DrawGraph(m, measure, page);
    const GraphLayout &l = m.m_layout;
    m.ZoomIn((l.plot_left + l.plot_right) / 2, (l.plot_top + l.plot_bottom) / 2);
    DrawGraph(m, measure, page);
    for (GraphKey key : {kKeyRight, kKeyPageDown, kKeyEnd, kKeyLeft, kKeyHome, kKeyUp}) m.OnKeyDown(key);
    m.OnHScroll(kScrollPageRight);
    m.OnMouseWheel(-120);
    DrawGraph(m, measure, page);
    m.ZoomOut((l.plot_left + l.plot_right) / 2, (l.plot_top + l.plot_bottom) / 2);
    m.ToggleMinMax();
    DrawGraph(m, measure, page);
}

}  // namespace fuzz
