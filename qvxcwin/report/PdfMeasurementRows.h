// The rows of the report's measurements table: one row per instant in
// ascending time, one cell per value column. Columns are added one series
// at a time; a sample joins the row of its instant, or makes a new row
// there. Adding a column merges its samples with the rows in one pass, so
// a table of n rows is built in time linear in n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MeasurementCell {
    uint32_t value = 0;
    bool present = false;  // absent: an invalid value, or none at the instant
};

struct MeasurementRow {
    int64_t time = 0;
    std::vector<MeasurementCell> cells;
};

struct MeasurementSample {
    int64_t time = 0;
    MeasurementCell cell;
};

class PdfMeasurementRows {
public:
    // Adds value column c (the next one) from a series' samples in record
    // order. At an instant that already has a row, the first sample of the
    // series for it fills the cell and later ones are dropped. Every row
    // then has c + 1 cells.
    void AddColumn(size_t c, std::vector<MeasurementSample> samples);

    const std::vector<MeasurementRow> &rows() const { return m_rows; }
    size_t columns() const { return m_columns; }

private:
    std::vector<MeasurementRow> m_rows;
    size_t m_columns = 0;
};

// The value columns split into groups that fit the page beside the first
// column: each group takes columns while they end at most at right, but at
// least one.
struct ColumnGroup {
    size_t first = 0;
    size_t count = 0;
    bool operator==(const ColumnGroup &) const = default;
};
std::vector<ColumnGroup> MeasurementColumnGroups(float left, float right, int first_width,
                                                 const std::vector<int> &widths);
