#include "qvxcwin/report/PdfMeasurementRows.h"

#include <algorithm>
#include <utility>

namespace {

// Sets cell c of a row unless the row has it already.
void Place(MeasurementRow &row, size_t c, const MeasurementCell &cell) {
    if (row.cells.size() > c) return;
    row.cells.resize(c);
    row.cells.push_back(cell);
}

}  // namespace

void PdfMeasurementRows::AddColumn(size_t c, std::vector<MeasurementSample> samples) {
    // Logs are written in time order, so this is the rule; a stable sort
    // keeps the first sample of an instant first otherwise.
    auto earlier = [](const MeasurementSample &a, const MeasurementSample &b) { return a.time < b.time; };
    if (!std::is_sorted(samples.begin(), samples.end(), earlier))
        std::stable_sort(samples.begin(), samples.end(), earlier);

    std::vector<MeasurementRow> out;
    out.reserve(m_rows.size() + samples.size());
    size_t i = 0;
    for (const MeasurementSample &s : samples) {
        while (i < m_rows.size() && m_rows[i].time < s.time) out.push_back(std::move(m_rows[i++]));
        if (i < m_rows.size() && m_rows[i].time == s.time) {
            Place(m_rows[i], c, s.cell);
        } else if (!out.empty() && out.back().time == s.time) {
            Place(out.back(), c, s.cell);
        } else {
            MeasurementRow row;
            row.time = s.time;
            Place(row, c, s.cell);
            out.push_back(std::move(row));
        }
    }
    while (i < m_rows.size()) out.push_back(std::move(m_rows[i++]));
    for (MeasurementRow &row : out) row.cells.resize(std::max(row.cells.size(), c + 1));
    m_rows = std::move(out);
    m_columns = std::max(m_columns, c + 1);
}

std::vector<ColumnGroup> MeasurementColumnGroups(float left, float right, int first_width,
                                                 const std::vector<int> &widths) {
    std::vector<ColumnGroup> groups;
    for (size_t s = 0; s < widths.size();) {
        float x = left + static_cast<float>(first_width);
        size_t count = 0;
        while (s + count < widths.size() && (count == 0 || x + static_cast<float>(widths[s + count]) <= right)) {
            x += static_cast<float>(widths[s + count]);
            count++;
        }
        groups.push_back({s, count});
        s += count;
    }
    return groups;
}
