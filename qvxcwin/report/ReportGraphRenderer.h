// Draws the graphs of a PDF report: the program's graph painter in a
// memory bitmap; tests give a renderer of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/image.h>

#include "qvxcwin/logdata/LogDataStatistics.h"

class ReportGraphRenderer {
public:
    virtual ~ReportGraphRenderer();
    // The record series of the log (names, in the graph's order) over
    // from..to as a picture of the size; an image that is not IsOk() when
    // nothing can be drawn. Statistics the report counted already are
    // taken where they match, not counted again.
    virtual wxImage Render(CLogData &log, const std::vector<std::string> &series, int64_t from, int64_t to,
                           const wxSize &size, const std::vector<CountedSeriesStatistics> &counted) = 0;
};
