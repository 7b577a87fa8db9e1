// The report's data and tables: series, graphs and alarm periods gathered
// from the data set, their statistics, and the alarm, statistics and
// measurements tables.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include <wx/string.h>

#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/logdata/LogDataStatistics.h"
#include "qvxcwin/report/CSheetPdf.h"
#include "qvxcwin/report/ReportEnvironment.h"
#include "qvxcwin/report/ReportSheet.h"
#include "qvxcwin/report/ReportText.h"

namespace {

constexpr float kHeaderRed = 0.0f;
constexpr float kHeaderGreen = 0.48828125f;
constexpr float kHeaderBlue = 0.73828125f;
// Names are cut to this many bytes when they are collected, and duplicates in the series and
// graphs are then compared by the cut name.
constexpr size_t kNameMax = 255;
// The clock is asked once per this many rows, not for every row.
constexpr size_t kRowsPerBudgetTest = 100;
// Records read from the data set at a time by the measurements table.
constexpr uint32_t kSampleChunk = 4096;

// A title cut into lines at each '/' that does not open a piece.
std::vector<std::string> TitleLines(const std::string &title) {
    // The scan starts at 1, so a leading '/' stays in its line: "Temp/Room 1" gives "Temp" and
    // "Room 1", and "a//b" gives "a" and "/b". An empty title still gives one empty line, so
    // callers can count on at least one.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 1; i <= title.size(); i++) {
        if (i == title.size() || (title[i] == '/' && i > start)) {
            lines.push_back(title.substr(start, i - start));
            start = i + 1;
            // A '/' at the very end closes the last line. Without this stop the next turn would
            // add an empty line after it: "abc/" gives just "abc".
            if (i + 1 == title.size()) break;
        }
    }
    if (lines.empty()) lines.push_back(title);
    return lines;
}

std::string DurationText(uint32_t seconds) {
    wxString text;
    // The formatter takes a signed count, so a total above INT32_MAX is held at that value rather
    // than turning negative.
    FormatDuration(text, static_cast<int32_t>(std::min<uint32_t>(seconds, INT32_MAX)), true);
    return ReportCp1250(text.Trim().Trim(false));
}

std::string DateTimeText(int64_t time) {
    wxString text;
    FormatDateTime(text, time, true);
    return ReportCp1250(text);
}

// The length counts bytes, and text must not be null.
std::string Cut(const char *text, size_t max) {
    std::string s(text);
    return s.substr(0, max);
}

// Builds the test NodesByPosition applies to a node: it has a name, its type is QDM_RECORDS and
// the data set has such an entry. The collecting loops rely on it when they read the name without
// a null test. The lambda holds the bare pointers, so the data set and the keys must outlive it.
auto Accept(CLogData *data, const char *name_key, const char *type_key) {
    return [data, name_key, type_key](cfg_node_t *n) {
        const char *name = cfg_node_get(n, name_key);
        return name != nullptr && cfg_node_get_int(n, type_key, QDM_RECORDS) == QDM_RECORDS &&
               qdb_entry_find(data, QDM_RECORDS, name) != nullptr;
    };
}

// A series' samples in the report range, read from the data set a chunk at
// a time; a read that fails ends them.
class LogSamples : public MeasurementSource {
public:
    // Keeps references, so the log and the series must outlive the source. Restart has to come
    // before the first Next, as there is no entry to read until then.
    LogSamples(CLogData &log, const ReportSeries &series, int64_t from, int64_t to)
        : m_log(log), m_series(series), m_from(from), m_to(to) {}

    // An emptied chunk with m_at at 0 looks used up, so the following Next reads from record 0.
    void Restart() override {
        m_entry = m_log.FindEntry(m_series.type, m_series.name.c_str());
        m_next = 0;
        m_at = 0;
        m_chunk.clear();
    }
    bool Next(MeasurementSample *out) override {
        for (;;) {
            // True both at the start and when the last cell of a chunk has been handed out.
            if (m_at == m_chunk.size()) {
                if (m_entry == nullptr || m_next >= m_entry->count) return false;
                // The last chunk is shortened to what is left: 10000 records are read as 4096,
                // 4096 and 1808.
                const uint32_t n = std::min(kSampleChunk, m_entry->count - m_next);
                m_chunk.resize(n);
                if (qdm_record_read_cells(&m_log, m_entry, m_next, n, m_chunk.data()) != 0) {
                    m_entry = nullptr;
                    m_chunk.clear();
                    return false;
                }
                m_next += n;
                m_at = 0;
            }
            const qdm_cell_t &c = m_chunk[m_at++];
            const int64_t t = qdm_time(c.time);
            // Both ends of the range are included. A sample outside it is skipped rather than
            // ending the series, because the records may be out of time order and a later one can
            // still fall inside.
            if (t < m_from || t > m_to) continue;
            *out = {t, {c.value, qdm_value_is_valid(c.value, &m_series.descriptor)}};
            return true;
        }
    }

private:
    CLogData &m_log;
    const ReportSeries &m_series;
    int64_t m_from;
    int64_t m_to;
    const qdb_entry_t *m_entry = nullptr;
    // Index in the entry of the first record not yet read; m_at is the place in m_chunk of the
    // next cell to hand out.
    uint32_t m_next = 0;
    size_t m_at = 0;
    std::vector<qdm_cell_t> m_chunk;
};

// The samples of a column: read in place while they are in time order (as
// logs are written), else held and put in order.
std::unique_ptr<MeasurementSource> MeasurementSourceOf(CLogData &log, const ReportSeries &series, int64_t from,
                                                       int64_t to) {
    // Costs a full pass over the samples before anything is drawn, or a pass up to the first step
    // back in time. The gain is that an ordered log never has to be held in memory as a whole.
    auto in_place = std::make_unique<LogSamples>(log, series, from, to);
    in_place->Restart();
    MeasurementSample sample;
    int64_t previous = INT64_MIN;
    bool ordered = true;
    while (ordered && in_place->Next(&sample)) {
        // Equal times count as ordered, and the start value INT64_MIN lets the first sample pass.
        ordered = sample.time >= previous;
        previous = sample.time;
    }
    // The source comes back standing at its end, so it must be restarted before it is read;
    // DrawMeasurements restarts its rows before each group of columns.
    if (ordered) return in_place;
    std::vector<MeasurementSample> held;
    in_place->Restart();
    while (in_place->Next(&sample)) held.push_back(sample);
    return std::make_unique<MeasurementSamples>(std::move(held));
}

}  // namespace

// ---- data ------------------------------------------------------------------

void CSheetPdf::CollectReportSeries(cfg_node_t *sheet) {
    // The order made here is the order of the rows in the statistics table and of the columns in
    // the measurements table, whose column c belongs to m_series[c].
    cfg_node_t *vars = cfg_node_find(m_tree, sheet, "var");
    for (cfg_node_t *n : NodesByPosition(m_tree, vars, "var_pos", 0, Accept(m_data, "var_name", "var_type"))) {
        const std::string name = Cut(cfg_node_get(n, "var_name"), kNameMax);
        auto same = [&name](const ReportSeries &s) { return s.name == name && s.type == QDM_RECORDS; };
        // Of several nodes naming one series the first in position order wins.
        if (std::any_of(m_series.begin(), m_series.end(), same)) continue;
        qdb_entry_t *e = qdb_entry_find(m_data, QDM_RECORDS, name.c_str());
        ReportSeries s;
        s.name = name;
        s.display = name;
        // The descriptor decides later which samples are valid, how values are formatted, which
        // unit follows them and whether an MKT is computed.
        qdm_descriptor_parse(&s.descriptor, e->text);
        m_series.push_back(std::move(s));
    }
}

void CSheetPdf::CollectGraphs(cfg_node_t *sheet) {
    auto any = [](cfg_node_t *) { return true; };
    for (cfg_node_t *g : NodesByPosition(m_tree, cfg_node_find(m_tree, sheet, "graph"), "graph_pos", -1, any)) {
        ReportGraph graph;
        cfg_node_t *list = cfg_node_find(m_tree, g, "graph_var");
        auto accept = Accept(m_data, "graph_var_name", "graph_var_type");
        for (cfg_node_t *n : NodesByPosition(m_tree, list, "graph_var_pos", 0, accept)) {
            const std::string name = Cut(cfg_node_get(n, "graph_var_name"), kNameMax);
            auto same = [&name](const ReportGraphSeries &s) { return s.name == name; };
            // A series is kept once within a graph, but may appear in several graphs. A graph
            // whose nodes were all refused is still added, with no series.
            if (std::none_of(graph.begin(), graph.end(), same)) graph.push_back({name, QDM_RECORDS});
        }
        m_graphs.push_back(std::move(graph));
    }
}

// Gathers just the names; CollectAlarmPeriods fills in descriptions and periods, so it has to run
// afterwards.
void CSheetPdf::CollectAlarmSeries() {
    qdb_entry_t *cursor = m_data->GetFirstEntry();
    while (qdb_entry_t *e = m_data->GetNextEntry(&cursor)) {
        if (e->type != QDM_SOFT_ALARMS) continue;
        auto same = [e](const ReportAlarmSeries &s) { return s.name == e->name; };
        if (std::none_of(m_alarms.begin(), m_alarms.end(), same)) m_alarms.push_back({Cut(e->name, kNameMax), {}, {}, 0});
    }
}

// Periods are appended, so a second run over the same series would double them. An exception ends
// the collecting for the remaining series too, and what was gathered before it stays.
void CSheetPdf::CollectAlarmPeriods() {
    try {
        for (ReportAlarmSeries &s : m_alarms) {
            qdb_entry_t *e = m_data->FindEntry(QDM_SOFT_ALARMS, s.name.c_str());
            for (uint32_t i = 0; e != nullptr && i < e->count; i++) {
                qdm_alarm_t a;
                m_data->ReadElement(e, i, &a);
                // The first record with a text gives the description, even when that record lies
                // outside the report range. strnlen is used because a text that fills its field
                // has no terminator.
                if (s.description.empty()) s.description = std::string(a.text, strnlen(a.text, sizeof a.text));
                int64_t start = qdm_time(a.start);
                int64_t end = start + a.duration;
                // Keeps a period that overlaps or touches the range. With a range of 1000 to 2000,
                // an alarm from 900 lasting 300 seconds becomes 1000 to 1200, with a duration of
                // 200. One that ends exactly at 1000 stays with a duration of 0.
                if (end < m_from || start > m_to) continue;
                start = std::max(start, m_from);
                end = std::min(end, m_to);
                a.start = static_cast<uint32_t>(start);
                a.duration = static_cast<uint32_t>(end - start);
                s.periods.push_back(a);
            }
        }
    } catch (const std::bad_alloc &) {
    } catch (const CLogDataException &) {
    }
}

// Needs the clipped periods of CollectAlarmPeriods, so time outside the report range is not
// counted. Periods that overlap each other are both counted in full.
void CSheetPdf::SumAlarmDurations() {
    for (ReportAlarmSeries &s : m_alarms) {
        s.total = 0;
        for (const qdm_alarm_t &a : s.periods) s.total += a.duration;
    }
}

void CSheetPdf::ComputeAllStatistics() {
    LogDataOptions options = GetReportEnvironment().Options();
    m_activationEnergy = options.mkt_activation_energy;
    m_gasConstant = options.mkt_gas_constant;
    m_counted.clear();
    for (ReportSeries &s : m_series) {
        if (s.type != QDM_RECORDS) continue;
        qdb_entry_t *e = m_data->FindEntry(s.type, s.name.c_str());
        if (e == nullptr) continue;
        // Set before the count because CountSeriesStatistics is told by it whether to work out the
        // MKT; it is taken back below when the series has no statistics.
        s.mkt_present = s.descriptor.quantity == 6;
        CountedSeriesStatistics counted;
        try {
            counted = CountSeriesStatistics(*m_data, e, s.descriptor, m_from, m_to, s.mkt_present, options);
        } catch (const CLogDataException &) {
            // A series that cannot be read drops out of the statistics table and the others go on.
            // It adds nothing to m_counted, so positions in m_counted need not match those in
            // m_series.
            s.statistics = false;
            s.mkt_present = false;
            continue;
        }
        s.statistics = counted.counted;
        // Copied out first, since counted is moved away on the next statement.
        const SeriesStatistics stats = counted.figures;
        // The graphs of the same range take them.
        m_counted.push_back(std::move(counted));
        if (!s.statistics) {
            s.mkt_present = false;
            continue;
        }
        s.average = stats.mean;
        s.minimum = stats.minimum;
        s.maximum = stats.maximum;
        s.mkt = stats.mkt;
    }
}

// ---- table primitives --------------------------------------------------------

void CSheetPdf::GrowWidth(int *width, const std::string &text) {
    // Measures in the bold 8 point font of the table headers and leaves that font set. The width
    // is cut to whole points before 15 is added: a text of 42.7 points asks for 57, which widens a
    // column of 40 and leaves one of 70 alone.
    SetFont(true, 8);
    *width = std::max(*width, static_cast<int>(TextWidth(text)) + 15);
}

int CSheetPdf::MeasureValueColumn(const std::string &display) {
    int width = 0;
    // A sample value sets the least width, so a short title does not squeeze the values. The title
    // then counts by its longest line, split as DrawTableHeader splits it.
    GrowWidth(&width, "999,99xC");
    for (const std::string &part : TitleLines(display)) GrowWidth(&width, part);
    return width;
}

// Column 0 is shown in every case, and first and count select among the columns after it: first 2
// and count 3 show columns 0, 3, 4 and 5. There must be at least one title and one width.
void CSheetPdf::DrawTableHeader(const std::vector<std::string> &titles, const std::vector<int> &widths, size_t first,
                                size_t count) {
    SetFont(true, 8);
    std::vector<size_t> shown{0};
    // The sizes bound the loop too, so a count larger than the table, such as the 5 passed for the
    // alarm tables, simply shows every column.
    for (size_t i = 1 + first; i < titles.size() && i < widths.size() && i < 1 + first + count; i++) shown.push_back(i);
    size_t lines = 1;
    float total = 0;
    for (size_t i : shown) {
        // The title with the most lines sets the height of the whole band.
        lines = std::max(lines, TitleLines(titles[i]).size());
        total += static_cast<float>(widths[i]);
    }
    const float height = 10.0f * static_cast<float>(lines);
    FillRect(kLeft, m_y - height, total, height, kHeaderRed, kHeaderGreen, kHeaderBlue);
    m_pdf->SetFillRgb(1, 1, 1);
    m_pdf->BeginText();
    float x = kLeft;
    for (size_t i : shown) {
        const std::vector<std::string> parts = TitleLines(titles[i]);
        for (size_t k = 0; k < parts.size(); k++)
            m_pdf->TextOut(x + 1, m_y + 2 - 10.0f * static_cast<float>(k) - 10, parts[k]);
        x += static_cast<float>(widths[i]);
    }
    m_pdf->EndText();
    // Leaves m_y 2 points above the band's lower edge, to fit the step of DrawTableRow. From m_y
    // 700 a one-line band covers 690 to 700 and m_y becomes 692; the next row has its baseline at
    // 682 and its band from 681 to 690, right under the header.
    m_y -= height - 2;
    m_pdf->SetFillRgb(0, 0, 0);
}

// A row without a value in the shown columns draws nothing and leaves m_y alone; that returns true
// with drawn false. When the cells outnumber the widths it returns before drawn is written, so
// callers set drawn beforehand.
bool CSheetPdf::DrawTableRow(const std::vector<ReportCell> &cells, const std::vector<int> &widths, size_t first,
                             size_t count, size_t row, bool *drawn) {
    if (cells.size() > widths.size()) return false;
    SetFont(false, 8);
    m_pdf->SetFillRgb(0, 0, 0);
    *drawn = false;
    const bool odd = row % 2 == 1;
    float x = kLeft + static_cast<float>(widths[0]);
    // Bands first, then the texts in one text object.
    struct Text {
        float x;
        // Points into the caller's cells, which outlive the drawing, so no text is copied.
        const std::string *text;
    };
    std::vector<Text> texts;
    bool begun = false;
    for (size_t i = 1 + first; i < cells.size() && i < 1 + first + count; i++) {
        const float w = static_cast<float>(widths[i]);
        if (!begun) {
            if (!cells[i]) {
                // Empty columns before the first value still move x, so that the later texts stand
                // under their own titles.
                x += w;
                continue;
            }
            begun = true;
            // The line is taken from the page only now that the row is known to have a value.
            m_y -= 10;
            // Fills the first column and the empty columns passed over in one piece, as they got
            // no band of their own.
            if (odd) FillRect(kLeft, m_y - 1, x - kLeft, 9, kGrey, kGrey, kGrey);
            if (cells[0]) texts.push_back({kLeft, &*cells[0]});
        }
        if (odd) FillRect(x, m_y - 1, w, 9, kGrey, kGrey, kGrey);
        if (cells[i]) texts.push_back({x, &*cells[i]});
        x += w;
        *drawn = true;
    }
    if (!begun) return true;
    // The grey bands were filled since black was set, so the text colour is set again.
    m_pdf->SetFillRgb(0, 0, 0);
    m_pdf->BeginText();
    for (const Text &t : texts) m_pdf->TextOut(t.x, m_y, *t.text);
    m_pdf->EndText();
    // texts cannot be empty here, because the cell that began the row was added to it.
    m_lastText = *texts.back().text;
    return true;
}

ReportCell CSheetPdf::ValueCell(const ReportSeries &series, uint32_t value, size_t limit) const {
    qdm_cell_t cell{0, value};
    std::string text = qdm_format_value(&cell, series.descriptor.type, m_decimal);
    // Tested before the unit is added, so that a unit does not stand alone in a cell.
    if (text.empty()) return std::nullopt;
    text += series.descriptor.unit;
    return text.substr(0, limit);
}

// ---- tables --------------------------------------------------------------------

namespace {

// A table's heading: a page first when little is left of this one.
bool StartTable(CSheetPdf &pdf, unsigned heading) {
    // The gap is taken before the test, so a table that would start at 95 comes to 85 and goes on
    // a new page.
    pdf.m_y -= 10;
    if (pdf.m_y < 90 && !pdf.AddPage()) return false;
    pdf.SetFont(true, 10);
    pdf.DrawTextLines(CSheetPdf::kLeft, CSheetPdf::kRight, 10, false, ReportText(heading));
    pdf.m_y -= 3;
    return true;
}

bool HasPeriods(const ReportAlarmSeries &s) { return !s.periods.empty(); }

// The heading, the first two widths grown by the series' names and
// descriptions, the header; false when no series has a period or the page
// cannot be added.
bool BeginAlarmTable(CSheetPdf &pdf, unsigned heading, const std::vector<ReportAlarmSeries> &alarms,
                     const std::vector<std::string> &titles, std::vector<int> &widths) {
    // StartTable comes last in the condition, so no heading is drawn for a table without rows.
    if (std::none_of(alarms.begin(), alarms.end(), HasPeriods) || !StartTable(pdf, heading)) return false;
    for (const ReportAlarmSeries &s : alarms) {
        if (!HasPeriods(s)) continue;
        // The widths must be final before the header is drawn, since the caller's rows use the
        // same ones.
        pdf.GrowWidth(&widths[0], s.name);
        pdf.GrowWidth(&widths[1], s.description);
    }
    pdf.DrawTableHeader(titles, widths, 0, 5);
    return true;
}

// Below the margin a row goes on a new page under the header again; false
// when the page cannot be added.
bool RoomForRow(CSheetPdf &pdf, const std::vector<std::string> &titles, const std::vector<int> &widths, size_t first,
                size_t count) {
    // Tested before DrawTableRow takes its 10 points: at m_y 40 the row still goes on this page,
    // with its baseline at 30.
    if (pdf.m_y >= CSheetPdf::kBottom) return true;
    if (!pdf.AddPage()) return false;
    pdf.DrawTableHeader(titles, widths, first, count);
    return true;
}

}  // namespace

void CSheetPdf::DrawAlarms() {
    if (!m_alarmsEnable) return;
    DrawAlarmSummary();
    if (m_alarmsList) DrawAlarmPeriods();
}

void CSheetPdf::DrawAlarmSummary() {
    const std::vector<std::string> titles{ReportText(479), ReportText(480), ReportText(481)};
    std::vector<int> widths{40, 70, 100};
    if (!BeginAlarmTable(*this, 482, m_alarms, titles, widths)) return;
    size_t row = 0;
    for (const ReportAlarmSeries &s : m_alarms) {
        if (!HasPeriods(s)) continue;
        if (!RoomForRow(*this, titles, widths, 0, 5)) return;
        bool drawn = false;
        // The total is the one left by SumAlarmDurations, which must have run before.
        DrawTableRow({s.name, s.description, DurationText(s.total)}, widths, 0, 5, row, &drawn);
        if (++row % kRowsPerBudgetTest == 0 && IsOverBudget()) return;
    }
}

void CSheetPdf::DrawAlarmPeriods() {
    // The titles follow the order of the cells below: name, text, time, duration.
    const std::vector<std::string> titles{ReportText(483), ReportText(484), ReportText(486), ReportText(485)};
    std::vector<int> widths{40, 70, 200, 80};
    if (!BeginAlarmTable(*this, 493, m_alarms, titles, widths)) return;
    size_t row = 0;
    for (const ReportAlarmSeries &s : m_alarms) {
        for (const qdm_alarm_t &a : s.periods) {
            if (!RoomForRow(*this, titles, widths, 0, 5)) break;
            const int64_t start = qdm_time(a.start);
            std::vector<ReportCell> cells{s.name, std::string(a.text, strnlen(a.text, sizeof a.text))};
            // A duration of 0, which clipping at the edge of the range can also produce, is shown
            // as a single time and a dash.
            if (a.duration > 0) {
                cells.push_back(DateTimeText(start) + " - " + DateTimeText(start + a.duration));
                cells.push_back(DurationText(a.duration));
            } else {
                cells.push_back(DateTimeText(start));
                cells.push_back(std::string("-"));
            }
            bool drawn = false;
            DrawTableRow(cells, widths, 0, 5, row, &drawn);
            if (++row % kRowsPerBudgetTest == 0 && IsOverBudget()) break;
        }
    }
}

void CSheetPdf::DrawStatistics() {
    auto listed = [](const ReportSeries &s) { return s.type == QDM_RECORDS && s.statistics; };
    if (!m_varStatistics || std::none_of(m_series.begin(), m_series.end(), listed) || !StartTable(*this, 494)) return;
    const std::vector<std::string> titles{ReportText(474), ReportText(475), ReportText(476), ReportText(477),
                                          ReportText(478)};
    std::vector<int> widths{60, 60, 60, 60, 60};
    for (const ReportSeries &s : m_series)
        if (listed(s)) GrowWidth(&widths[0], s.display);
    DrawTableHeader(titles, widths, 0, 5);
    size_t row = 0;
    for (const ReportSeries &s : m_series) {
        if (!listed(s)) continue;
        if (!RoomForRow(*this, titles, widths, 0, 5)) return;
        std::vector<ReportCell> cells{s.display, ValueCell(s, s.minimum, 127), ValueCell(s, s.maximum, 127),
                                      ValueCell(s, s.average, 127)};
        // The cell is added even without an MKT, so every row has as many cells as the table has
        // columns.
        cells.push_back(s.mkt_present ? ValueCell(s, s.mkt, 127) : std::nullopt);
        bool drawn = false;
        DrawTableRow(cells, widths, 0, 5, row, &drawn);
        if (++row % kRowsPerBudgetTest == 0 && IsOverBudget()) return;
    }
}

void CSheetPdf::DrawMeasurements() {
    if (!m_varDb || m_series.empty()) return;
    m_y -= 10;
    if (m_y >= 90 || AddPage()) {
        SetFont(true, 10);
        DrawTextLines(kLeft, kRight, 10, false, ReportText(487));
        m_y -= 3;
    }
    std::vector<std::string> titles{ReportText(490)};
    std::vector<int> widths{105};
    PdfMeasurementRows rows;
    try {
        for (size_t c = 0; c < m_series.size(); c++) {
            const ReportSeries &s = m_series[c];
            titles.push_back(s.display);
            widths.push_back(MeasureValueColumn(s.display));
            rows.AddSource(c, MeasurementSourceOf(*m_data, s, m_from, m_to));
            // Tested after the column was added, so even a late report has at least one column to
            // show, unless making it failed.
            if (IsOverBudget()) break;
        }
    } catch (const std::bad_alloc &) {
        // The table shows the columns that were made.
    } catch (const CLogDataException &) {
    }
    const size_t columns = rows.columns();
    // The title and width of a column are added before its source is made, so an exception can
    // leave them one longer than the columns. Just the widths of the columns that were made go
    // into the grouping.
    const std::vector<int> values(widths.begin() + 1, widths.begin() + 1 + static_cast<std::ptrdiff_t>(columns));
    // Columns that do not fit side by side are drawn as several tables below one another, each
    // with the time column again; s is the first series of the group and count their number.
    for (const auto &[s, count] : MeasurementColumnGroups(kLeft, kRight, widths[0], values)) {
        if (s > 0) m_y -= 10;
        if (m_y < kBottom && !AddPage()) return;
        DrawTableHeader(titles, widths, s, count);
        size_t drawn_rows = 0;
        std::vector<ReportCell> cells(1 + columns);
        MeasurementRow r;
        // Each group reads the rows from the start again, and the order check has left the
        // in-place sources at their end.
        rows.Restart();
        for (;;) {
            try {
                if (!rows.Next(&r)) break;
            } catch (const CLogDataException &) {
                break;
            }
            if (!RoomForRow(*this, titles, widths, s, count)) break;
            cells[0] = FormatReportTime(r.time);
            // Fills the cells of this group alone; DrawTableRow looks at no others except the time
            // in cell 0.
            for (size_t c = s; c < s + count; c++)
                cells[1 + c] = c < r.cells.size() && r.cells[c].present ? ValueCell(m_series[c], r.cells[c].value, 63)
                                                                        : std::nullopt;
            bool drawn = false;
            DrawTableRow(cells, widths, s, count, drawn_rows, &drawn);
            // Rows without a value in this group are not counted, so the grey bands keep
            // alternating over the rows that are seen. The first and last times belong to the
            // group being drawn, as each group sets them anew.
            if (drawn) {
                if (drawn_rows == 0) m_measurementsFirst = r.time;
                m_measurementsLast = r.time;
            }
            if (drawn && ++drawn_rows % kRowsPerBudgetTest == 0 && IsOverBudget()) {
                // The groups still to come are left out as well, and the flag tells the later
                // steps that the table was cut.
                m_measurementsCut = true;
                return;
            }
        }
        // A group without any printed row gets a line of text under its header instead.
        if (drawn_rows == 0) {
            SetFont(false, 8);
            DrawTextLines(kLeft, kRight, 8, false, ReportText(489));
        }
    }
}
