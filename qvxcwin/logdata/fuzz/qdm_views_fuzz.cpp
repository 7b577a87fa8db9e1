// Runs an arbitrary file, merged into a data set as a ".qdm" log, through
// what the log-data windows compute from it, the way they compute it: a
// graph of every record series (axes, statistics, legend, ticks, every
// trace, crosshair texts, zoom, keys and scrolling), a histogram of each
// series and of each stored histogram (loaded and drawn), the report table
// of all series (rows shown, walked, printed, saved and copied), and the
// statistics of each series over its range and by periods. Damage must give
// a message or an empty view, never a crash. Enciphered seeds use the
// password "fuzz". The size of the input picks the window sizes.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/fuzz/fuzz_graph.h"
#include "qvxcwin/logdata/fuzz/fuzz_log.h"
#include "qvxcwin/logdata/GraphModel.h"
#include "qvxcwin/logdata/GraphTrace.h"
#include "qvxcwin/logdata/HistogramModel.h"
#include "qvxcwin/logdata/LogDataStatistics.h"
#include "qvxcwin/logdata/ReportExport.h"
#include "qvxcwin/logdata/ReportPrintLayout.h"
#include "qvxcwin/logdata/ReportTable.h"

using namespace fuzz;

namespace {

// More series than a window would show add nothing new.
constexpr size_t kMostSeries = 12;

std::vector<const qdb_entry_t *> Entries(CLogData &set, uint32_t type) {
    std::vector<const qdb_entry_t *> out;
    qdb_entry_t *cursor = set.GetFirstEntry();
    while (qdb_entry_t *e = set.GetNextEntry(&cursor))
        if (e->type == type && out.size() < kMostSeries) out.push_back(e);
    return out;
}

void Graph(CLogData &set, int width, int height, int64_t from, int64_t to) {
    FuzzWindow window({0, 0, width, height});
    GraphModel m;
    m.SetHost(&window);
    m.m_logData = &set;
    m.m_timeFrom = from;
    m.m_timeTo = to;
    uint32_t colour = 0x123456;
    for (const qdb_entry_t *e : Entries(set, QDM_RECORDS)) {
        const std::string name = e->name;
        const int style = name.find("alarm") != std::string::npos ? 1 : 0;
        m.m_seriesList.AddSeries(set, style, e->name, colour);
        colour = colour * 7 + 0x1f3d;
    }
    m.Refresh();
    UseGraph(m, window.measure, {0, 0, width, height});
}

void Histograms(CLogData &set, int width, int height, int64_t from, int64_t to) {
    LogDataOptions options;
    CellHistogramMeasure measure;
    auto show = [&](HistogramRequest request) {
        HistogramModel h(options);
        h.Load(&set, request);
        h.StatusText();
        h.Draw(measure, width * 4, height * 4);
        h.m_percent = h.m_xUnlimited = h.m_yUnlimited = true;
        h.Draw(measure, width * 4, height * 4);
        h.RecomputeStatistics(&set);
    };
    for (const qdb_entry_t *e : Entries(set, QDM_RECORDS)) {
        qdm_descriptor_t d;
        if (qdm_descriptor_parse(&d, e->text) != 0) continue;
        // The settings dialog's defaults: the channel's limits, twenty bins.
        int64_t lower = -1000, upper = 1000;
        if ((d.flags & QDM_HAS_MIN) != 0) qdm_value_to_int(d.minimum, d.type, &lower);
        if ((d.flags & QDM_HAS_MAX) != 0) qdm_value_to_int(d.maximum, d.type, &upper);
        lower = std::clamp<int64_t>(lower, INT32_MIN / 2, INT32_MAX / 2);
        upper = std::clamp<int64_t>(upper, INT32_MIN / 2, INT32_MAX / 2);
        const int64_t step = std::max<int64_t>(1, (upper - lower) / 20);
        if (CheckHistogramBins(lower, upper, step)) continue;
        show({e->name, QDM_RECORDS, static_cast<int32_t>(lower), static_cast<int32_t>(upper),
              static_cast<int32_t>(step), qdm_type_decimals(d.type), from, to});
    }
    for (const qdb_entry_t *e : Entries(set, QDM_HISTOGRAM)) show({e->name, QDM_HISTOGRAM, 0, 0, 1, 1, from, to});
}

void Report(CLogData &set, int64_t from, int64_t to, bool row_numbers) {
    LogDataOptions options;
    ReportTableRequest request;
    for (const qdb_entry_t *e : Entries(set, QDM_RECORDS)) request.series.push_back(e->name);
    request.from = from;
    request.to = to;
    request.row_numbers = row_numbers;
    ReportTable table(set, options);
    table.Build(request);
    table.TakeMessages();
    const size_t rows = table.RowCount();
    for (size_t r : {size_t{0}, rows / 2, rows - 1, rows}) table.Row(r);
    ReportFileText(table, {';', ','}, ReportFileFormat::kCsv);
    ReportClipboardText(table);
    // The first and the last page of a print on A4.
    ReportPrintInput print;
    for (const ReportColumn &c : table.Columns())
        print.widths.push_back(static_cast<int>(std::max(c.heading.size(), c.sample.size())) * 150);
    print.page_width = 21000;
    print.page_height = 29700;
    print.line_height = 400;
    print.title = set.m_fullTitle;
    print.rows = rows;
    const ReportPrintLayout layout = PlanReportPrint(print);
    for (size_t page : {size_t{1}, layout.last_page}) {
        const auto [first, end] = layout.RowsOf(page, rows);
        std::vector<size_t> chosen;
        for (size_t r = first; r < end && r < rows; r++) chosen.push_back(r);
        std::vector<std::vector<std::string>> cells;
        if (!chosen.empty())
            table.ForEachRow(&chosen, [&](const std::vector<std::string> &row) { cells.push_back(row); });
        ReportPrintPageOf(layout, page, table.Headings(), cells);
    }
}

void Statistics(CLogData &set, int64_t from, int64_t to, int period) {
    LogDataOptions options;
    PeriodStatisticsRequest request;
    for (const qdb_entry_t *e : Entries(set, QDM_RECORDS)) {
        qdm_descriptor_t d;
        if (qdm_descriptor_parse(&d, e->text) != 0 || qdm_value_size(d.type) > 4) continue;
        SeriesStatistics s;
        if (ComputeSeriesStatistics(set, e, d, from, to, &s, true, options))
            FormatSeriesStatistics(d.type, d.unit, s, true, options);
        if (request.series.size() < 2) request.series.push_back(e->name);
    }
    request.from = from;
    request.to = to;
    request.amplitude = request.minimum = request.maximum = request.average = true;
    request.period = period;
    ComputePeriodStatistics(set, request);
}

// Each window on its own: a damaged entry that one of them meets ends it
// with a message, the others still open.
template <class Fn>
void Guarded(Fn fn) {
    try {
        fn();
    } catch (const CLogDataException &) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzFile file(data, size);
    if (!file.ok()) return 0;
    FuzzPrompt prompt;
    LogDataOptions options;
    std::unique_ptr<CLogData> set;
    if (!CLogData::ImportIntoGlobal(set, file.path(), &prompt, options) && set) {
        int64_t first = 0, last = 0;
        Guarded([&] {
            set->ReadHeader(options);
            set->Check(qdm_first_time(set.get(), nullptr, &first));
            set->Check(qdm_last_time(set.get(), nullptr, &last));
        });
        const int width = 160 + static_cast<int>(size % 1100);
        const int height = 120 + static_cast<int>(size / 7 % 700);
        Guarded([&] { Graph(*set, width, height, first, last); });
        Guarded([&] { Histograms(*set, width, height, first, last); });
        Guarded([&] { Report(*set, first, last, size % 2 == 1); });
        Guarded([&] { Statistics(*set, first, last, static_cast<int>(size % 5)); });
        // The derived series join the data set: shown like the others.
        Guarded([&] { Graph(*set, width, height, first, last); });
    }
    return 0;
}
