/*
 * Lays out a printed report by arithmetic alone, with no device. PlanReportPrint runs once per
 * job: it places the columns, splits those that do not fit across into groups and counts rows per
 * page and pages. ReportPrintPageOf then turns that plan and one page's rows into texts and lines.
 * The caller picks those rows with RowsOf, because the page function prints whatever rows it is
 * given.
 */
#include "qvxcwin/logdata/ReportPrintLayout.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t kCellMax = 255;

// The title cut at every LF after its first character.
std::vector<std::string> title_lines(const std::string &title) {
    std::vector<std::string> lines;
    if (title.empty()) return lines;
    size_t start = 0;
    for (size_t i = 1; i < title.size(); i++) {
        if (title[i] != '\n') continue;
        lines.push_back(title.substr(start, i - start));
        start = i + 1;
    }
    // A title ending in LF gives a last empty line: "A\n" becomes "A" and "", and both count for
    // the height.
    lines.push_back(title.substr(start));
    return lines;
}

}  // namespace

ReportPrintLayout PlanReportPrint(const ReportPrintInput &in) {
    ReportPrintLayout l;
    l.h = std::max(1, in.line_height);
    l.margin = in.margin;
    l.left_x = in.margin;
    l.right_x = in.page_width - in.margin;
    l.width = in.widths;
    l.x.resize(in.widths.size());
    int x = l.left_x;
    for (size_t i = 0; i < in.widths.size(); i++) {
        l.x[i] = x;
        // A quarter of the width is left as the gap: a width of 1000 moves the next column by
        // 1250.
        x += 5 * in.widths[i] / 4;
    }
    l.title_lines = title_lines(in.title);
    const int h = l.h;
    // The first title line shares the height every page sets aside, so only the further lines cost
    // 3h/2 each.
    const int breaks = l.title_lines.empty() ? 0 : static_cast<int>(l.title_lines.size()) - 1;
    const int height = in.page_height - 2 * in.margin - breaks * (3 * h / 2);
    // At least one row, however little height is left: a zero would break the division below, and
    // a negative count would turn huge as size_t.
    l.rows_per_page = std::max(1, (height - 2 * h - 3 * h / 2) / h);
    const size_t per_page = static_cast<size_t>(l.rows_per_page);
    // Rounded up: with 65 rows a page, 130 rows take 2 pages and 131 take 3. No rows still give
    // one page, which also keeps GroupOf and VerticalOf from dividing by zero.
    l.pages_down = std::max<size_t>(1, in.rows / per_page + (in.rows % per_page != 0 ? 1 : 0));
    // Groups of the data columns that fit across, each at least one.
    const int room = l.right_x - l.left_x;
    // A column joins the last group while its right edge, without the gap, stays within room once
    // the group is shifted to column 1's place. Otherwise it opens a new group, so even a column
    // wider than the page is printed.
    for (size_t i = 1; i < l.x.size(); i++) {
        if (l.groups.empty()) {
            l.groups.push_back({i, i + 1});
            continue;
        }
        auto &g = l.groups.back();
        if (l.x[1] + (l.x[i] - l.x[g.first]) + l.width[i] <= room)
            g.second = i + 1;
        else
            l.groups.push_back({i, i + 1});
    }
    l.last_page = l.pages_down * std::max<size_t>(1, l.groups.size());
    return l;
}

std::pair<size_t, size_t> ReportPrintLayout::RowsOf(size_t page, size_t rows) const {
    const size_t per_page = static_cast<size_t>(rows_per_page);
    // With 131 rows, 65 a page and 3 pages down, page 2 takes [65, 130), and so does page 5, which
    // shows the next group. Pages count from 1; a page 0 would wrap around.
    const size_t first = std::min(rows, VerticalOf(page) * per_page);
    return {first, std::min(rows, first + per_page)};
}

int ReportPrintLayout::ColumnX(size_t group, size_t column) const {
    return x[1] + (x[column] - x[groups[group].first]);
}

ReportPrintPage ReportPrintPageOf(const ReportPrintLayout &l, size_t page, const std::vector<std::string> &headings,
                                  const std::vector<std::vector<std::string>> &rows) {
    ReportPrintPage out;
    const int h = l.h;
    int y = -l.margin;
    char number[48];
    snprintf(number, sizeof number, "%zu/%zu", page, l.last_page);
    out.texts.push_back({l.right_x, y, PrintAlign::kRight, number});
    for (size_t i = 0; i < l.title_lines.size(); i++) {
        out.texts.push_back({l.left_x, y, PrintAlign::kLeft, l.title_lines[i]});
        if (i + 1 < l.title_lines.size()) y -= 3 * h / 2;
    }
    y -= 3 * h / 2;
    out.lines.push_back({l.left_x, y, l.right_x, y, h / 4});
    y -= 3 * h / 2;
    if (l.x.empty()) return out;

    // Column 0, then the data columns of the page's group, at their places.
    std::vector<std::pair<size_t, int>> columns = {{0, l.x[0]}};
    const size_t group = l.GroupOf(page);
    // A table with only column 0 has no groups, and ColumnX must not be called then.
    if (group < l.groups.size())
        for (size_t c = l.groups[group].first; c < l.groups[group].second; c++) columns.push_back({c, l.ColumnX(group, c)});

    // A row shorter than the columns gives empty texts.
    auto cell = [](const std::vector<std::string> &texts, size_t c) {
        return c < texts.size() ? texts[c].substr(0, kCellMax) : std::string();
    };
    for (auto [c, x] : columns) out.texts.push_back({x, y, PrintAlign::kLeft, cell(headings, c)});
    y -= 3 * h / 2;
    for (auto [c, x] : columns) out.lines.push_back({x, y, x + l.width[c], y, 0});
    y -= h / 2;
    for (const auto &row : rows) {
        for (auto [c, x] : columns) out.texts.push_back({x, y, PrintAlign::kLeft, cell(row, c)});
        y -= h;
    }
    return out;
}
