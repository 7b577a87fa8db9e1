/*
 * Merges the sample streams of several columns into table rows, and splits wide tables into column
 * groups. Each column holds one sample read ahead from its source; Next takes the earliest of them
 * as the row's time and advances the columns that match it. Sources must deliver ascending times,
 * which MeasurementSamples ensures by sorting.
 */
#include "qvxcwin/report/PdfMeasurementRows.h"

#include <algorithm>
#include <utility>

MeasurementSource::~MeasurementSource() = default;

MeasurementSamples::MeasurementSamples(std::vector<MeasurementSample> samples) : m_samples(std::move(samples)) {
    // Logs are written in time order, so this is the rule; a stable sort
    // keeps the first sample of an instant first otherwise.
    auto earlier = [](const MeasurementSample &a, const MeasurementSample &b) { return a.time < b.time; };
    if (!std::is_sorted(m_samples.begin(), m_samples.end(), earlier))
        std::stable_sort(m_samples.begin(), m_samples.end(), earlier);
}

bool MeasurementSamples::Next(MeasurementSample *out) {
    if (m_next >= m_samples.size()) return false;
    *out = m_samples[m_next++];
    return true;
}

void PdfMeasurementRows::AddSource(size_t c, std::unique_ptr<MeasurementSource> source) {
    // Columns are added in order 0, 1, 2; another index is ignored and its source dropped.
    if (c != m_columns.size()) return;
    m_columns.push_back({std::move(source), {}, false});
    Column &column = m_columns.back();
    column.source->Restart();
    column.have = column.source->Next(&column.current);
}

void PdfMeasurementRows::AddColumn(size_t c, std::vector<MeasurementSample> samples) {
    AddSource(c, std::make_unique<MeasurementSamples>(std::move(samples)));
}

void PdfMeasurementRows::Restart() {
    for (Column &column : m_columns) {
        column.source->Restart();
        column.have = column.source->Next(&column.current);
    }
}

bool PdfMeasurementRows::Next(MeasurementRow *row) {
    bool any = false;
    int64_t t = 0;
    // The flag any guards t until a column has set it, so the initial 0 is not taken for a time.
    for (const Column &column : m_columns) {
        if (column.have && (!any || column.current.time < t)) t = column.current.time;
        any = any || column.have;
    }
    if (!any) return false;
    row->time = t;
    row->cells.assign(m_columns.size(), MeasurementCell{});
    for (size_t c = 0; c < m_columns.size(); c++) {
        Column &column = m_columns[c];
        // A later sample waits in its column. With times 10, 10, 20 and 20, the rows are 10
        // (second cell absent) and 20 (both filled).
        if (!column.have || column.current.time != t) continue;
        row->cells[c] = column.current.cell;
        // Later samples of the same instant are dropped.
        do {
            column.have = column.source->Next(&column.current);
        } while (column.have && column.current.time == t);
    }
    return true;
}

std::vector<ColumnGroup> MeasurementColumnGroups(float left, float right, int first_width,
                                                 const std::vector<int> &widths) {
    std::vector<ColumnGroup> groups;
    for (size_t s = 0; s < widths.size();) {
        float x = left + static_cast<float>(first_width);
        size_t count = 0;
        // With left 50, right 550, first width 100 and three widths of 200, x goes 150, 350, 550,
        // so the groups are {0, 2} and {2, 1}. The count == 0 case takes a column wider than the
        // page, without which the outer loop would not advance.
        while (s + count < widths.size() && (count == 0 || x + static_cast<float>(widths[s + count]) <= right)) {
            x += static_cast<float>(widths[s + count]);
            count++;
        }
        groups.push_back({s, count});
        s += count;
    }
    return groups;
}
