// The report's graphs drawn by the program's graph painter into a memory
// bitmap: the report's own colours (dark slate on white), no title block,
// fixed line width, each series in the next free graph colour.
#pragma once

#include "qvxcwin/report/ReportGraphRenderer.h"

class GraphModel;

// A graph model as the report sets one up (colours, no title block, line
// width, the series and their colours), with nothing loaded yet.
void SetUpReportGraph(GraphModel &m, CLogData &log, const std::vector<std::string> &series, int64_t from, int64_t to);

class PainterGraphRenderer : public ReportGraphRenderer {
public:
    wxImage Render(CLogData &log, const std::vector<std::string> &series, int64_t from, int64_t to,
                   const wxSize &size, const std::vector<CountedSeriesStatistics> &counted) override;
};
