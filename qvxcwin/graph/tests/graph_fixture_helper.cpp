/*
 * Builds the small log used by the window tests, fills a graph model with its series, and works
 * out where a value should appear on the plot.
 */
#include "qvxcwin/graph/tests/graph_fixture.h"

#include "common/time_calendar.h"

namespace graph_fixture {

int64_t At(int hour, int minute) { return time_make_local(2024, 5, 1, hour, minute, 0); }

std::unique_ptr<CLogDataNoFile> Log() {
    auto log = std::make_unique<CLogDataNoFile>();
    log->OpenNoFile();
    log->m_name = "Hala 2";
    const char *x31 = "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7";
    // Each series starts with an empty cache pointer, which its own records then share.
    auto add = [&](const char *name, std::initializer_list<std::pair<int64_t, uint32_t>> records) {
        qdb_entry_t *cache = nullptr;
        for (auto [t, v] : records) log->AppendRecord(&cache, name, x31, qdm_cell_t{static_cast<uint32_t>(t), v});
    };
    // Values are raw tenths: 205 stands for 20,5.
    add("t", {{At(6, 0), 205}, {At(6, 30), 215}, {At(7, 0), 215}, {At(7, 30), 225}});
    add("t2", {{At(6, 0), 230}, {At(7, 0), 240}, {At(9, 0), 250}, {At(10, 0), 245}});
    add("t max", {{At(6, 0), 235}, {At(10, 0), 235}});
    return log;
}

void Show(GraphModel &m, CLogData &log) {
    m.m_logData = &log;
    m.m_timeFrom = At(5, 30);
    m.m_timeTo = At(10, 30);
    m.m_seriesList.AddSeries(log, 0, "t", kRed);
    m.m_seriesList.AddSeries(log, 0, "t2", kBlue);
    m.m_seriesList.AddSeries(log, 1, "t max", kGreen);
    // Refresh comes last, once the range and all series are set.
    m.Refresh();
}

// Needs a laid-out model whose first axis has a nonzero range. Pixels grow downwards, so height is
// taken from the bottom: with limits 200 and 250 and a 200-pixel plot, 225 lies 100 above it.
wxPoint Point(const GraphModel &m, int64_t t, int raw) {
    const GraphLayout &l = m.m_layout;
    const GraphAxis &a = *m.m_seriesList.axes[0];
    const int x = static_cast<int>(l.plot_left + MulDiv(l.plot_width, t - m.m_scrollPos, l.span));
    const int y = l.plot_bottom - static_cast<int>(static_cast<double>(raw - a.data_min) * l.plot_height /
                                                   (a.data_max - a.data_min));
    return {x, y};
}

}  // namespace graph_fixture
