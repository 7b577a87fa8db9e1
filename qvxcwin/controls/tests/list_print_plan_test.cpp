#include <gtest/gtest.h>

#include "qvxcwin/controls/ListPrintPlan.h"

namespace {

// At 120 dots per inch a list pixel is one dot: margin 40, line 24.
constexpr int kDpi = 120;

ListPrintSource Source(std::vector<int> widths, int rows) {
    ListPrintSource s;
    s.header = "header";
    s.widths = std::move(widths);
    for (size_t c = 0; c < s.widths.size(); c++) s.titles.push_back(wxString::Format("T%zu", c));
    for (int r = 0; r < rows; r++) {
        std::vector<wxString> row;
        for (size_t c = 0; c < s.widths.size(); c++) row.push_back(wxString::Format("r%dc%zu", r, c));
        s.rows.push_back(row);
    }
    return s;
}

const ListPrintText *Find(const ListPrintPage &page, const wxString &text) {
    for (const ListPrintText &t : page.texts)
        if (t.text == text) return &t;
    return nullptr;
}

TEST(ListPrintPlan, OnePageSetWithHeaderTitlesLinesAndRows) {
    auto pages = PlanListPrint(Source({100, 200, 300}, 2), 0, 1000, 1000, kDpi);
    ASSERT_EQ(1u, pages.size());
    const ListPrintPage &p = pages[0];
    ASSERT_NE(nullptr, Find(p, "header"));
    EXPECT_EQ(40, Find(p, "header")->x);
    EXPECT_EQ(40, Find(p, "header")->y);
    EXPECT_EQ(40, Find(p, "T0")->x);
    EXPECT_EQ(140, Find(p, "T1")->x);
    EXPECT_EQ(340, Find(p, "T2")->x);
    EXPECT_EQ(88, Find(p, "T2")->y);
    EXPECT_EQ(112, Find(p, "r0c1")->y);
    EXPECT_EQ(136, Find(p, "r1c2")->y);
    // Separators after the first two columns only; the rule under the
    // titles spans the set.
    std::vector<int> separator_x;
    bool rule = false;
    for (const ListPrintLine &l : p.lines) {
        if (l.x1 == l.x2) separator_x.push_back(l.x1);
        else rule = l.y1 == 106 && l.x1 == 40 && l.x2 == 640;
    }
    EXPECT_TRUE(rule);
    EXPECT_EQ((std::vector<int>{134, 334, 134, 334, 134, 334}), separator_x);
}

TEST(ListPrintPlan, RowsContinueOnFurtherPagesWithoutHeaderOrTitles) {
    // Rows at lines 3..39 fit a page 1000 dots high; line 40 starts the next
    // page at its top.
    auto pages = PlanListPrint(Source({100}, 40), 0, 1000, 1000, kDpi);
    ASSERT_EQ(2u, pages.size());
    EXPECT_NE(nullptr, Find(pages[0], "r36c0"));
    ASSERT_NE(nullptr, Find(pages[1], "r37c0"));
    EXPECT_EQ(40, Find(pages[1], "r37c0")->y);
    EXPECT_EQ(nullptr, Find(pages[1], "header"));
    EXPECT_EQ(nullptr, Find(pages[1], "T0"));
}

TEST(ListPrintPlan, ColumnsThatDoNotFitGoToFurtherPageSets) {
    auto pages = PlanListPrint(Source({500, 500, 500}, 1), 0, 1000, 1000, kDpi);
    ASSERT_EQ(3u, pages.size());
    for (size_t i = 0; i < 3; i++) {
        EXPECT_NE(nullptr, Find(pages[i], "header"));
        EXPECT_NE(nullptr, Find(pages[i], wxString::Format("T%zu", i)));
        EXPECT_EQ(40, Find(pages[i], wxString::Format("r0c%zu", i))->x);
    }
    // The list's last column has no line after it; an earlier set's last one
    // has.
    auto verticals = [](const ListPrintPage &p) {
        int n = 0;
        for (const ListPrintLine &l : p.lines) n += l.x1 == l.x2;
        return n;
    };
    EXPECT_EQ(2, verticals(pages[0]));
    EXPECT_EQ(0, verticals(pages[2]));
}

// A header of three lines (a data set's title) prints a line each; the
// titles and rows follow below it.
TEST(ListPrintPlan, AHeaderOfSeveralLinesPushesTheTitlesDown) {
    ListPrintSource s = Source({100, 100}, 1);
    s.header = "Nazwa:\tdev\nOpis:\tx\nDane:\tod a do b";
    auto pages = PlanListPrint(s, 0, 1000, 1000, kDpi);
    ASSERT_EQ(1u, pages.size());
    ASSERT_NE(nullptr, Find(pages[0], "Opis:\tx"));
    EXPECT_EQ(40 + 24, Find(pages[0], "Opis:\tx")->y);
    EXPECT_EQ(40 + 2 * 24, Find(pages[0], "Dane:\tod a do b")->y);
    EXPECT_EQ(40 + 4 * 24, Find(pages[0], "T0")->y);
    EXPECT_EQ(40 + 5 * 24, Find(pages[0], "r0c0")->y);
}

TEST(ListPrintPlan, FirstColumnAndEmptySelections) {
    EXPECT_EQ(1u, PlanListPrint(Source({100, 100}, 1), -3, 1000, 1000, kDpi).size());
    EXPECT_TRUE(PlanListPrint(Source({100, 100}, 1), 2, 1000, 1000, kDpi).empty());
    auto pages = PlanListPrint(Source({100, 100}, 0), 1, 1000, 1000, kDpi);
    ASSERT_EQ(1u, pages.size());
    EXPECT_EQ(2u, pages[0].texts.size());  // header and the one title
    EXPECT_EQ(54, ListPrintFontHeight(600));
}

}  // namespace
