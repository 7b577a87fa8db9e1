// Fixtures of the graph model tests: a text measure of a fixed cell size
// and a window that records what the model asks of it.
#pragma once

#include <algorithm>
#include <string>

#include "qvxcwin/logdata/GraphModel.h"

// Every character 6 x 10 pixels; tabs to the next multiple of 8 characters.
class CellMeasure : public GraphTextMeasure {
public:
    static constexpr int kWidth = 6;
    static constexpr int kHeight = 10;
    GraphExtent Line(const std::string &text) override {
        return {static_cast<int>(text.size()) * kWidth, kHeight};
    }
    GraphExtent Block(const std::string &text) override {
        int lines = 1, column = 0, widest = 0;
        for (char c : text) {
            if (c == '\n') {
                lines++;
                column = 0;
                continue;
            }
            column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
            widest = std::max(widest, column);
        }
        return {widest * kWidth, lines * kHeight};
    }
};

class FakeHost : public GraphHost {
public:
    explicit FakeHost(GraphRect client) : client(client) {}
    bool HasWindow() const override { return true; }
    GraphRect ClientRect() const override { return client; }
    GraphTextMeasure &ScreenMeasure() override { return measure; }
    void Repaint() override { repaints++; }
    GraphScrollInfo ScrollInfo() const override { return info; }
    void SetScrollInfo(const GraphScrollInfo &i) override {
        info = i;
        scroll_sets++;
    }
    void SetScrollPos(int64_t pos) override { info.pos = pos; }
    int64_t ScrollTrackPos() const override { return track; }
    void SetMouseCapture(bool on) override { captured = on; }
    bool HasMouseCapture() const override { return captured; }

    GraphRect client;
    CellMeasure measure;
    GraphScrollInfo info;
    int repaints = 0;
    int scroll_sets = 0;
    int64_t track = 0;
    bool captured = false;
};
