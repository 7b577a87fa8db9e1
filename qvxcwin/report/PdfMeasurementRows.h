// The rows of the report's measurements table: one row per instant in
// ascending time, one cell per value column. Each column reads its
// series' samples in time order from a source; the rows are merged from
// the sources one at a time while they are drawn, so the table holds no
// row and no copy of the samples, and a table of n rows costs time linear
// in n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// A column's samples in ascending time (equal times in record order).
class MeasurementSource {
public:
    virtual ~MeasurementSource();
    virtual void Restart() = 0;
    // The next sample; false after the last.
    virtual bool Next(MeasurementSample *out) = 0;
};

// Samples held in memory, put in time order (stably) when they are not.
class MeasurementSamples : public MeasurementSource {
public:
    explicit MeasurementSamples(std::vector<MeasurementSample> samples);
    void Restart() override { m_next = 0; }
    bool Next(MeasurementSample *out) override;

private:
    std::vector<MeasurementSample> m_samples;
    size_t m_next = 0;
};

class PdfMeasurementRows {
public:
    // Adds value column c (the next one) from a source, or from samples
    // held in memory. At an instant that has a row,
    // the first sample of the column for it fills the cell and later ones
    // are dropped; an invalid sample makes its row with an absent cell.
    void AddSource(size_t c, std::unique_ptr<MeasurementSource> source);
    void AddColumn(size_t c, std::vector<MeasurementSample> samples);
    size_t columns() const { return m_columns.size(); }

    // Back to the first row.
    void Restart();
    // The next row; false after the last. Its cells: one per column.
    bool Next(MeasurementRow *row);

private:
    struct Column {
        std::unique_ptr<MeasurementSource> source;
        MeasurementSample current;
        bool have = false;
    };
    std::vector<Column> m_columns;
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
