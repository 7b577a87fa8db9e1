// Where a printed report table puts its texts and lines, without a
// printer. Lengths are 0.01 mm with y growing upwards: a page runs from
// y = 0 at its top edge down to negative values.
//
// Rows go down over as many pages as they need (pages down); columns that
// do not fit across are split into groups, each printed on its own run of
// pages down with the first column (time or row number) on every page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ReportPrintInput {
    // Per list column, the wider of its heading and its sample text in the
    // print font.
    std::vector<int> widths;
    int page_width = 0;   // the page's printable size
    int page_height = 0;
    int line_height = 0;  // the font's height plus its external leading
    std::string title;    // the data set's full title, lines split by LF
    size_t rows = 0;      // rows taken (the selected ones, or all)
    int margin = 1000;    // each of the four
};

struct ReportPrintLayout {
    int h = 1;
    int margin = 1000;
    int left_x = 0;
    int right_x = 0;
    std::vector<int> x;      // per column
    std::vector<int> width;  // per column
    int rows_per_page = 1;
    size_t pages_down = 1;
    // Data columns (from 1 on) of each group: [first, end).
    std::vector<std::pair<size_t, size_t>> groups;
    size_t last_page = 1;
    std::vector<std::string> title_lines;

    // Group (from 0) and vertical page (from 0) of a page (from 1), counted
    // from the whole job's totals, so a range of pages prints what its
    // numbers say.
    size_t GroupOf(size_t page) const { return (page - 1) / pages_down; }
    size_t VerticalOf(size_t page) const { return (page - 1) % pages_down; }
    // The taken rows a page prints: [first, end).
    std::pair<size_t, size_t> RowsOf(size_t page, size_t rows) const;
    // Where a data column of a group starts: where column 1 starts on the
    // first group's pages, plus its place within its group.
    int ColumnX(size_t group, size_t column) const;
};

ReportPrintLayout PlanReportPrint(const ReportPrintInput &input);

enum class PrintAlign { kLeft, kCenter, kRight };

struct ReportPrintText {
    int x, y;  // the text's top at y
    PrintAlign align;
    std::string text;
};

struct ReportPrintLine {
    int x1, y1, x2, y2;
    int width;  // 0: the device's current pen
};

struct ReportPrintPage {
    std::vector<ReportPrintText> texts;
    std::vector<ReportPrintLine> lines;
};

// What a page shows: "page/last", the title lines, a rule, the headings of
// column 0 and of the page's group with a line under each, then its rows
// (cells of every column, the page's rows only).
ReportPrintPage ReportPrintPageOf(const ReportPrintLayout &layout, size_t page,
                                  const std::vector<std::string> &headings,
                                  const std::vector<std::vector<std::string>> &rows);
