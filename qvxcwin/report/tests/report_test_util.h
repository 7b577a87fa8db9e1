// Small fixtures of the report tests: a configuration tree that frees
// itself, an environment with its own tree and folders, and a graph
// renderer that paints a plain picture.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/cfg_tree.h"
#include "qvxcwin/report/ReportEnvironment.h"
#include "qvxcwin/report/ReportGraphRenderer.h"

class Tree {
public:
    Tree() { cfg_init(&m_tree); }
    ~Tree() { cfg_free(&m_tree); }
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;
    cfg_tree_t *get() { return &m_tree; }

private:
    cfg_tree_t m_tree;
};

// Draws a plain picture and records what it was asked.
class FakeRenderer : public ReportGraphRenderer {
public:
    wxImage Render(CLogData &, const std::vector<std::string> &series, int64_t from, int64_t to, const wxSize &size,
                   const std::vector<CountedSeriesStatistics> &given) override {
        calls.push_back(series);
        counted.push_back(given);
        ranges.push_back({from, to});
        if (on_render) on_render();
        wxImage image(size);
        image.SetRGB(wxRect(size), 200, 30, 30);
        return image;
    }

    std::vector<std::vector<std::string>> calls;
    std::vector<std::pair<int64_t, int64_t>> ranges;
    std::vector<std::vector<CountedSeriesStatistics>> counted;
    std::function<void()> on_render;
};

// Sets itself as the report environment until destroyed: a comma as the
// decimal separator, the default MKT constants, its own tree.
class TestEnvironment : public ReportEnvironment {
public:
    TestEnvironment() { SetReportEnvironment(this); }
    ~TestEnvironment() override { SetReportEnvironment(nullptr); }

    LogDataOptions Options() const override { return LogDataOptions{}; }
    cfg_tree_t *ConfigTree() override { return config.get(); }
    int SaveConfig() override {
        saves++;
        return save_result;
    }
    std::string ImagesFolder() const override { return images; }
    ReportGraphRenderer *GraphRenderer() override { return renderer; }
    void ShowError(uint32_t code, const wxString &message) override { errors.push_back({code, message}); }
    bool OpenFile(const std::string &path) override {
        opened.push_back(path);
        return true;
    }

    Tree config;
    int saves = 0;
    int save_result = 0;
    std::string images;
    ReportGraphRenderer *renderer = nullptr;
    std::vector<std::pair<uint32_t, wxString>> errors;
    std::vector<std::string> opened;
};
