#include <gtest/gtest.h>

#include <string>

#include "qvxcwin/report/PdfMeasurementRows.h"

namespace {

MeasurementSample At(int64_t t, uint32_t v) { return {t, {v, true}}; }
MeasurementSample Invalid(int64_t t) { return {t, {0, false}}; }

// Rows as text: "time:cell,cell" with '-' for an absent cell.
std::vector<std::string> Text(PdfMeasurementRows &rows) {
    std::vector<std::string> out;
    rows.Restart();
    MeasurementRow r;
    while (rows.Next(&r)) {
        std::string s = std::to_string(r.time) + ":";
        for (size_t i = 0; i < r.cells.size(); i++) {
            if (i > 0) s += ",";
            s += r.cells[i].present ? std::to_string(r.cells[i].value) : "-";
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace

TEST(MeasurementRows, SeriesAtTheSameInstantsShareRows) {
    PdfMeasurementRows rows;
    rows.AddColumn(0, {At(10, 1), At(20, 2), At(30, 3)});
    rows.AddColumn(1, {At(10, 4), At(15, 9), At(20, 5), At(30, 6)});
    EXPECT_EQ((std::vector<std::string>{"10:1,4", "15:-,9", "20:2,5", "30:3,6"}), Text(rows));
    EXPECT_EQ(2u, rows.columns());
}

TEST(MeasurementRows, NewRowsBeforeBetweenAndAfter) {
    PdfMeasurementRows rows;
    rows.AddColumn(0, {At(20, 1), At(40, 2)});
    // Between the last two rows, before the first, after the last.
    rows.AddColumn(1, {At(5, 7), At(30, 8), At(50, 9)});
    rows.AddColumn(2, {});
    EXPECT_EQ((std::vector<std::string>{"5:-,7,-", "20:1,-,-", "30:-,8,-", "40:2,-,-", "50:-,9,-"}), Text(rows));
}

TEST(MeasurementRows, TheFirstSampleOfAnInstantWinsInAnyOrder) {
    PdfMeasurementRows rows;
    // An invalid sample makes its row and keeps its cell.
    rows.AddColumn(0, {At(30, 3), Invalid(10), At(10, 1), At(20, 2), At(20, 5)});
    EXPECT_EQ((std::vector<std::string>{"10:-", "20:2", "30:3"}), Text(rows));
    rows.AddColumn(1, {At(30, 6), At(30, 7), At(25, 8)});
    EXPECT_EQ((std::vector<std::string>{"10:-,-", "20:2,-", "25:-,8", "30:3,6"}), Text(rows));
}

TEST(MeasurementRows, ColumnGroupsFitThePageWidth) {
    // 145 + 6 x 60 = 505; a seventh would pass 555.
    EXPECT_EQ((std::vector<ColumnGroup>{{0, 6}, {6, 2}}),
              MeasurementColumnGroups(40, 555, 105, std::vector<int>(8, 60)));
    // A column wider than the page still gets a group of its own.
    EXPECT_EQ((std::vector<ColumnGroup>{{0, 1}, {1, 1}, {2, 2}}),
              MeasurementColumnGroups(40, 555, 105, {500, 420, 100, 100}));
    EXPECT_TRUE(MeasurementColumnGroups(40, 555, 105, {}).empty());
    // A column whose right edge meets the page's stays; one unit more moves on.
    EXPECT_EQ((std::vector<ColumnGroup>{{0, 7}}), MeasurementColumnGroups(40, 555, 105, {60, 60, 60, 60, 60, 60, 50}));
    EXPECT_EQ((std::vector<ColumnGroup>{{0, 6}, {6, 1}}),
              MeasurementColumnGroups(40, 555, 105, {60, 60, 60, 60, 60, 60, 51}));
    EXPECT_EQ((std::vector<ColumnGroup>{{0, 1}, {1, 2}}), MeasurementColumnGroups(40, 555, 105, {410, 300, 110}));
    EXPECT_EQ((std::vector<ColumnGroup>{{0, 1}, {1, 1}, {2, 1}}),
              MeasurementColumnGroups(40, 555, 105, {410, 300, 111}));
}
