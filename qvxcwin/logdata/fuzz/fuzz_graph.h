// What the fuzz targets that draw a graph or a histogram share: a text
// measure of fixed cells, a window, a canvas that only counts, and one draw
// of a graph as its painter makes it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>

#include "qvxcwin/logdata/GraphModel.h"
#include "qvxcwin/logdata/GraphTrace.h"
#include "qvxcwin/logdata/HistogramModel.h"

namespace fuzz {

// Every character 6 x 10 pixels, as a small screen font.
class CellMeasure : public GraphTextMeasure, public HistogramMeasure {
public:
    GraphExtent Line(const std::string &text) override { return {static_cast<int>(text.size()) * 6, 10}; }
    GraphExtent Block(const std::string &text) override {
        int lines = 1, column = 0, widest = 0;
        for (char c : text) {
            if (c == '\n') {
                lines++;
                column = 0;
            } else {
                widest = std::max(widest, ++column);
            }
        }
        return {widest * 6, lines * 10};
    }
    std::pair<int, int> Size(const std::string &text) const override {
        const GraphExtent e = const_cast<CellMeasure *>(this)->Block(text);
        return {e.width * 4, e.height * 4};
    }
    std::pair<int, int> Pixel() const override { return {4, 4}; }
};

class FuzzWindow : public GraphHost {
public:
    FuzzWindow(int width, int height) : rect_{0, 0, width, height} {}
    bool HasWindow() const override { return true; }
    GraphRect ClientRect() const override { return rect_; }
    GraphTextMeasure &ScreenMeasure() override { return measure_; }
    void Repaint() override {}
    GraphScrollInfo ScrollInfo() const override { return info_; }
    void SetScrollInfo(const GraphScrollInfo &info) override { info_ = info; }
    void SetScrollPos(int64_t pos) override { info_.pos = pos; }
    int64_t ScrollTrackPos() const override { return info_.pos; }
    void SetMouseCapture(bool on) override { captured_ = on; }
    bool HasMouseCapture() const override { return captured_; }

private:
    GraphRect rect_;
    CellMeasure measure_;
    GraphScrollInfo info_;
    bool captured_ = false;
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
