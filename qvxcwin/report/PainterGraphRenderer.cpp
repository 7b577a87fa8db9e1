/*
 * Draws one report graph off screen and returns it as an image. Render fills a local GraphModel
 * through SetUpReportGraph, loads its data to fit the memory DC's text measure, paints it and
 * converts the bitmap. The model points at the caller's log, which must outlive it.
 */
#include "qvxcwin/report/PainterGraphRenderer.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/graph/GraphPainter.h"
#include "qvxcwin/graph/PickGraphColor.h"
#include "qvxcwin/logdata/GraphModel.h"

void SetUpReportGraph(GraphModel &m, CLogData &log, const std::vector<std::string> &series, int64_t from, int64_t to) {
    m.SetOptionsSource([] { return GetGraphEnvironment().Options(); });
    m.m_suspendPaint = true;
    m.m_useOptionColours = false;
    // Red is the low byte: 0x37 is 55, 0x4F is 79, 0x66 is 102.
    m.m_fgColour = 0x664F37;  // RGB 55, 79, 102
    m.m_bkColour = 0xFFFFFF;
    m.m_showInfo = false;
    m.m_fixedLineWidth = true;
    m.m_logData = &log;
    m.m_timeFrom = from;
    m.m_timeTo = to;
    // Added one by one, since each colour is picked against the list filled so far.
    for (const std::string &name : series)
        m.m_seriesList.AddSeries(log, 0, name.c_str(), PickGraphColor(nullptr, &m.m_seriesList));
}

wxImage PainterGraphRenderer::Render(CLogData &log, const std::vector<std::string> &series, int64_t from, int64_t to,
                                     const wxSize &size, const std::vector<CountedSeriesStatistics> &counted) {
    GraphModel m;
    SetUpReportGraph(m, log, series, from, to);
    m.m_countedStatistics = counted;
    if (m.m_seriesList.series.empty() || size.x <= 0 || size.y <= 0) return wxImage();
    wxBitmap bitmap(size, 24);
    {
        // The inner scope ends the DC, which releases the bitmap before it is converted.
        wxMemoryDC dc(bitmap);
        // The picture is drawn once: its series are read for its own
        // layout, in the painter's font, not loaded whole.
        dc.SetFont(GraphFont());
        DcTextMeasure measure(dc);
        if (!m.LoadForPicture(measure, {0, 0, size.x, size.y})) {
            m.Refresh();
            m.EnsureMinimumSpan();
        }
        DrawGraph(m, dc, {wxRect(size), false, 96});
    }
    return bitmap.ConvertToImage();
}
