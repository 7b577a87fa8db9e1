#include <gtest/gtest.h>

#include "qvxcwin/logdata/ReportPrintLayout.h"

namespace {

// An A4 page (210 x 297 mm), lines of 4 mm.
ReportPrintInput A4(std::vector<int> widths, size_t rows, std::string title = "Title") {
    ReportPrintInput in;
    in.widths = std::move(widths);
    in.page_width = 21000;
    in.page_height = 29700;
    in.line_height = 400;
    in.title = std::move(title);
    in.rows = rows;
    return in;
}

TEST(ReportPrintLayout, ColumnsRowsAndPagesDown) {
    ReportPrintLayout l = PlanReportPrint(A4({3000, 1000, 1001}, 130));
    EXPECT_EQ((std::vector<int>{1000, 4750, 6000}), l.x);
    EXPECT_EQ(20000, l.right_x);
    // (27700 - 800 - 600) / 400
    EXPECT_EQ(65, l.rows_per_page);
    EXPECT_EQ(2u, l.pages_down);
    ASSERT_EQ(1u, l.groups.size());
    EXPECT_EQ(2u, l.last_page);
    EXPECT_EQ((std::pair<size_t, size_t>{65, 130}), l.RowsOf(2, 130));
}

// What fits exactly stays on the page; one unit more moves on: the rows
// of a page height that leaves no remainder, the rows of the last page,
// and a column whose right edge meets the page's.
TEST(ReportPrintLayout, ExactFitsStayAndOneUnitMoreMovesOn) {
    // (29400 - 2000 - 800 - 600) / 400 is exactly 65.
    const struct {
        int page_height;
        int rows_per_page;
    } heights[] = {{29400, 65}, {29399, 64}, {29799, 65}, {29800, 66}};
    for (const auto &c : heights) {
        ReportPrintInput in = A4({3000, 1000}, 10);
        in.page_height = c.page_height;
        EXPECT_EQ(c.rows_per_page, PlanReportPrint(in).rows_per_page) << c.page_height;
    }
    const struct {
        size_t rows, pages_down;
        std::pair<size_t, size_t> last_page_rows;
    } rows[] = {{65, 1, {0, 65}}, {66, 2, {65, 66}}, {130, 2, {65, 130}}, {131, 3, {130, 131}}};
    for (const auto &c : rows) {
        ReportPrintInput in = A4({3000, 1000}, c.rows);
        in.page_height = 29400;
        ReportPrintLayout l = PlanReportPrint(in);
        EXPECT_EQ(c.pages_down, l.pages_down) << c.rows;
        EXPECT_EQ(c.last_page_rows, l.RowsOf(l.pages_down, c.rows)) << c.rows;
    }
    // x1 = 1000 + 3750; column 2 ends at x1 + 5 x 4000 / 4 + w2, against
    // the room of 21000 - 2 x 1000: 9250 wide meets it.
    const struct {
        int width;
        size_t groups;
    } columns[] = {{9250, 1}, {9251, 2}};
    for (const auto &c : columns) {
        ReportPrintLayout l = PlanReportPrint(A4({3000, 4000, c.width}, 10));
        ASSERT_EQ(c.groups, l.groups.size()) << c.width;
        EXPECT_EQ(c.groups, l.last_page);
        if (c.groups == 2) {
            EXPECT_EQ((std::pair<size_t, size_t>{2, 3}), l.groups[1]);
            EXPECT_EQ(l.x[1], l.ColumnX(1, 2));
        }
    }
}

TEST(ReportPrintLayout, EveryTitleLineAfterTheFirstTakesRowsAway) {
    // Three lines reserve 2 x (3h)/2 more: (27700 - 1200 - 800 - 600) / 400.
    ReportPrintLayout l = PlanReportPrint(A4({3000, 1000}, 10, "one\ntwo\nthree"));
    EXPECT_EQ(62, l.rows_per_page);
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), l.title_lines);
    // A leading LF does not cut.
    EXPECT_EQ(65, PlanReportPrint(A4({3000, 1000}, 10, "\nx")).rows_per_page);
}

TEST(ReportPrintLayout, WideTablesSplitIntoGroupsThatStartWhereColumnOneStarts) {
    // Time column 3000 wide, eight series of 3000: x1 = 4750.
    std::vector<int> widths(9, 3000);
    ReportPrintLayout l = PlanReportPrint(A4(widths, 100));
    ASSERT_EQ(2u, l.pages_down);
    ASSERT_GE(l.groups.size(), 2u);
    EXPECT_EQ(1u, l.groups[0].first);
    for (size_t g = 0; g < l.groups.size(); g++) {
        EXPECT_EQ(l.x[1], l.ColumnX(g, l.groups[g].first));
        const size_t last = l.groups[g].second - 1;
        if (last > l.groups[g].first) {
            EXPECT_LE(l.ColumnX(g, last) + l.width[last], l.right_x - l.left_x);
        }
    }
    EXPECT_EQ(l.pages_down * l.groups.size(), l.last_page);
    EXPECT_EQ(9u, l.groups.back().second);
}

// A page's group and rows come from the job's totals, not from the pages
// asked for: printing only pages 3 to 4 prints the second group.
TEST(ReportPrintLayout, APageRangePrintsWhatItsNumbersSay) {
    std::vector<int> widths(9, 3000);
    ReportPrintLayout l = PlanReportPrint(A4(widths, 100));
    EXPECT_EQ(1u, l.GroupOf(3));
    EXPECT_EQ(0u, l.VerticalOf(3));
    EXPECT_EQ(1u, l.GroupOf(4));
    EXPECT_EQ(1u, l.VerticalOf(4));
}

TEST(ReportPrintLayout, PageShowsNumberTitleRuleHeadingsAndRows) {
    ReportPrintLayout l = PlanReportPrint(A4({3000, 1000}, 2, "A\nB"));
    ReportPrintPage page = ReportPrintPageOf(l, 1, {"Czas", "t"}, {{"10:00", "1,0"}, {"10:01", "2,0"}});
    // The page text, the title lines, the headings, then the cells.
    std::vector<std::tuple<int, int, std::string>> texts;
    for (auto &t : page.texts) texts.emplace_back(t.x, t.y, t.text);
    const int h = 400;
    int y = -1000 - 3 * h / 2;  // second title line
    const int head = y - 3 * h;
    const int row = head - 3 * h / 2 - h / 2;
    EXPECT_EQ((std::vector<std::tuple<int, int, std::string>>{{20000, -1000, "1/1"},
                                                              {1000, -1000, "A"},
                                                              {1000, y, "B"},
                                                              {1000, head, "Czas"},
                                                              {4750, head, "t"},
                                                              {1000, row, "10:00"},
                                                              {4750, row, "1,0"},
                                                              {1000, row - h, "10:01"},
                                                              {4750, row - h, "2,0"}}),
              texts);
    EXPECT_EQ(PrintAlign::kRight, page.texts[0].align);
    ASSERT_EQ(3u, page.lines.size());
    EXPECT_EQ(h / 4, page.lines[0].width);
    EXPECT_EQ(1000 + 3000, page.lines[1].x2);
}

TEST(ReportPrintLayout, AnEmptyTablePrintsOnePageWithTitleAndHeadings) {
    ReportPrintLayout l = PlanReportPrint(A4({3000, 1000}, 0));
    EXPECT_EQ(1u, l.last_page);
    ReportPrintPage page = ReportPrintPageOf(l, 1, {"Czas", "t"}, {});
    EXPECT_EQ(4u, page.texts.size());
}

}  // namespace
