/*
 * Checks how a report sheet is built, read and renumbered inside a configuration tree.
 * BuildDefaultSheet turns the series of an in-memory log into var and graph subsections of a
 * sheet; SheetSeries and SheetGraphs read them back in order of their stored positions. Other
 * tests skip the builder and parse a hand-written tree, to set up gaps, missing positions or
 * several sheets. The log must hold its records before Build runs, since the sheet lists the
 * series found at that moment. Two further tests cover CP1250 upper case and the rule for leaving
 * series out.
 */
#include <gtest/gtest.h>

#include "qvxcwin/logdata/tests/logdata_test_util.h"
#include "qvxcwin/report/ReportSheet.h"
#include "qvxcwin/report/ReportText.h"
#include "qvxcwin/report/tests/report_test_util.h"

namespace {

std::vector<std::string> Names(const std::vector<SheetSeriesRef> &series) {
    std::vector<std::string> out;
    for (const SheetSeriesRef &s : series) out.push_back(s.name);
    return out;
}

// One inner list per graph, so a test can compare both the order of the graphs and which series
// share one.
std::vector<std::vector<std::string>> GraphNames(cfg_tree_t *tree) {
    std::vector<std::vector<std::string>> out;
    for (const SheetGraphRef &g : SheetGraphs(tree, GetSheetNode(tree), -1)) out.push_back(Names(g.series));
    return out;
}

class SheetTest : public ::testing::Test {
protected:
    // A failed assertion leaves only this helper; the test itself goes on with whatever is in the
    // tree.
    void Build() { ASSERT_EQ(0, BuildDefaultSheet(0, *log, tree.get())); }
    cfg_node_t *Sheet() { return GetSheetNode(tree.get()); }

    std::unique_ptr<CLogDataNoFile> log = MemoryLog();
    Tree tree;
};

}  // namespace

TEST_F(SheetTest, DefaultSheetLeavesOutExcludedSeries) {
    // Only t should reach the sheet; the other two names fall under the exclusion rule tested
    // further down.
    for (const char *name : {"BATTERY", "RSSI2", "t"}) AddRecords(*log, name, kX31, {{100, 1}});
    Build();
    cfg_node_t *sheet = Sheet();
    ASSERT_NE(nullptr, sheet);
    EXPECT_STREQ("Raport RORIZI", cfg_node_get(sheet, "name"));
    EXPECT_STREQ("0", cfg_node_get(sheet, "id"));
    EXPECT_STREQ("0", cfg_node_get(sheet, "time_span"));
    EXPECT_STREQ("Raport danych z programu RORIZI", cfg_node_get(sheet, "title"));
    EXPECT_STREQ("1", cfg_node_get(sheet, "logo_enable"));
    EXPECT_STREQ("qeltro_logo.jpg", cfg_node_get(sheet, "logo_file_name"));
    EXPECT_STREQ("1", cfg_node_get(sheet, "alarms_enable"));
    EXPECT_STREQ("0", cfg_node_get(sheet, "alarms_list"));
    // These keys are missing altogether, which reads as a null pointer and not as an empty string.
    for (const char *absent : {"time_from", "time_to", "var_statistics", "var_db", "header_notes", "footer_notes"})
        EXPECT_EQ(nullptr, cfg_node_get(sheet, absent)) << absent;
    EXPECT_EQ((std::vector<std::string>{"t"}), Names(SheetSeries(tree.get(), sheet)));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"t"}}), GraphNames(tree.get()));
}

TEST_F(SheetTest, EmptyDataSetGivesEmptyLists) {
    Build();
    cfg_node_t *sheet = Sheet();
    // The two sections exist even with nothing in them, and the first free position in each is 0.
    ASSERT_NE(nullptr, cfg_node_find(tree.get(), sheet, "var"));
    ASSERT_NE(nullptr, cfg_node_find(tree.get(), sheet, "graph"));
    EXPECT_TRUE(SheetSeries(tree.get(), sheet).empty());
    EXPECT_TRUE(GraphNames(tree.get()).empty());
    EXPECT_EQ(0, NextSheetVarPos(tree.get(), sheet));
    EXPECT_EQ(0, NextSheetGraphPos(tree.get(), sheet));
}

TEST_F(SheetTest, ConsecutiveSeriesOfOneGroupShareAGraph) {
    // 1/grp/d does not join a and b, because 1/other/c stands between them. 2/t and 2/rh have no
    // middle part in their names and get a graph each, though both begin with 2.
    for (const char *name : {"1/grp/a", "1/grp/b", "1/other/c", "1/grp/d", "2/t", "2/rh"})
        AddRecords(*log, name, kX31, {{100, 1}});
    Build();
    EXPECT_EQ((std::vector<std::vector<std::string>>{
                  {"1/grp/a", "1/grp/b"}, {"1/other/c"}, {"1/grp/d"}, {"2/t"}, {"2/rh"}}),
              GraphNames(tree.get()));
    // Positions count from 0, so five graphs hold 0 to 4 and the next free one is 5; the six
    // series likewise give 6.
    EXPECT_EQ(5, NextSheetGraphPos(tree.get(), Sheet()));
    EXPECT_EQ(6, NextSheetVarPos(tree.get(), Sheet()));
}

// Upper case in CP1250 is no fixed distance away: \xbf goes to \xaf, \xe6 to \xc6, \xb9 to \xa5
// and \xbe to \xbc. Taking 0x20 off the signs would turn \xf7 into a multiplication sign and \xff
// into the sharp s.
TEST(ReportText, UpperCaseOfCp1250) {
    // "zażółć gęślą jaźń" and "šťžľ".
    EXPECT_EQ("ZA\xaf\xd3\xa3\xc6 G\xca\x8cL\xa5 JA\x8f\xd1 \x8a\x8d\x8e\xbc",
              Cp1250Upper("za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1 \x9a\x9d\x9e\xbe"));
    // Signs keep their bytes: division, the German sharp s, dot above.
    EXPECT_EQ("\xf7\xdf\xff", Cp1250Upper("\xf7\xdf\xff"));
}

TEST(ReportSeriesExclusion, PrefixesAndWords) {
    struct Case {
        const char *name;
        bool excluded;
    };
    // Digits may follow an excluded name but a letter makes it another one: RSSI2 and E1 are out,
    // RSSIX and EX stay. A word counts in the last part of the path, so "rh alarm" is out while
    // "alarm/rh" stays.
    const Case cases[] = {
        {"RSSI2", true}, {"RSSIX", false}, {"RSSI", true}, {"1/BATTERY", true}, {"battery", true},
        {"E", true}, {"E1", true}, {"EX", false}, {"t", false}, {"rh", false}, {"d.in3", true},
        {"AC T", true}, {"AC TX", false}, {"alarm/rh", false}, {"rh alarm", true}, {"3/Grupa 1", true},
        // "Pomiar ręczny" in CP1250, lower case: matched without regard to case.
        {"Pomiar r\xea" "czny", true}, {"/STATE", false}, {"x/y/STATE7", true},
    };
    for (const Case &c : cases) EXPECT_EQ(c.excluded, IsExcludedReportSeries(c.name)) << c.name;
}

TEST_F(SheetTest, ReadersStopAtTheFirstGapInPositions) {
    ASSERT_EQ(0, cfg_parse(tree.get(),
                           "/sheet/1\nname A\n"
                           "/sheet/1/var/a\nvar_name x\nvar_pos 0\n"
                           "/sheet/1/var/b\nvar_name y\nvar_pos 1\n"
                           "/sheet/1/var/c\nvar_name z\nvar_pos 3\n"
                           "/sheet/1/var/d\nvar_pos 2\n"));
    // The entry at position 2 has no var_name, so the walk ends there and z at position 3 is not
    // reached.
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), Names(SheetSeries(tree.get(), Sheet())));
    // The next position still lies past the 3 in use, although the reader returns just two series.
    EXPECT_EQ(4, NextSheetVarPos(tree.get(), Sheet()));
}

TEST_F(SheetTest, RenumberingKeepsTheOrderAndPutsANewGraphLast) {
    ASSERT_EQ(0, cfg_parse(tree.get(),
                           "/sheet/1\n"
                           "/sheet/1/graph/a\ngraph_pos 10000\n"
                           "/sheet/1/graph/b\ngraph_pos 7\n"
                           "/sheet/1/graph/c\ngraph_pos 4\n"));
    // Ordered by old position the graphs are c at 4, b at 7 and a at 10000, which become 0, 1 and
    // 2. The order of the sections in the tree, here the reverse, does not decide.
    NormalizeGraphPositions(tree.get());
    EXPECT_STREQ("2", cfg_get(tree.get(), "sheet/1/graph/a", "graph_pos"));
    EXPECT_STREQ("1", cfg_get(tree.get(), "sheet/1/graph/b", "graph_pos"));
    EXPECT_STREQ("0", cfg_get(tree.get(), "sheet/1/graph/c", "graph_pos"));
    // The middle one deleted: the other two become 0 and 1.
    ASSERT_TRUE(cfg_section_delete(tree.get(), "sheet/1/graph/b"));
    NormalizeGraphPositions(tree.get());
    EXPECT_STREQ("1", cfg_get(tree.get(), "sheet/1/graph/a", "graph_pos"));
    EXPECT_STREQ("0", cfg_get(tree.get(), "sheet/1/graph/c", "graph_pos"));
}

TEST_F(SheetTest, AGraphWithoutPositionTakesTheNumberWhereTheWalkMeetsIt) {
    ASSERT_EQ(0, cfg_parse(tree.get(),
                           "/sheet/1\n"
                           "/sheet/1/graph/a\ngraph_pos 5\n"
                           "/sheet/1/graph/b\nx 1\n"));
    // b has no position and gets 0, ahead of a, although a comes first in the text; a's 5 closes
    // up to 1.
    NormalizeGraphPositions(tree.get());
    EXPECT_STREQ("1", cfg_get(tree.get(), "sheet/1/graph/a", "graph_pos"));
    EXPECT_STREQ("0", cfg_get(tree.get(), "sheet/1/graph/b", "graph_pos"));
}

TEST_F(SheetTest, SavedSheetsAreFoundByTheirExactName) {
    ASSERT_EQ(0, cfg_parse(tree.get(), "/sheet/5\nname Raport\n/sheet/7\nname raport2\n"));
    // The result is the section's path without a leading slash, and an empty string when no name
    // matches. Case counts: raport finds neither Raport nor raport2.
    EXPECT_EQ("sheet/5", FindSavedSheet(tree.get(), "Raport"));
    EXPECT_EQ("", FindSavedSheet(tree.get(), "raport"));
    EXPECT_EQ("sheet/7", FindSavedSheet(tree.get(), "raport2"));
}

TEST_F(SheetTest, CopySectionIntoCopiesKeysAndSubsections) {
    AddRecords(*log, "t", kX31, {{100, 1}});
    Build();
    Tree other;
    // The target section is made first, since the copy puts the sheet's keys straight into it and
    // adds no level of its own.
    cfg_node_t *to = cfg_section_add(other.get(), nullptr, "sheet/42");
    ASSERT_EQ(0, CopySectionInto(other.get(), to, Sheet()));
    EXPECT_STREQ("Raport RORIZI", cfg_get(other.get(), "sheet/42", "name"));
    // Reading the copy through the usual readers shows that the nested var and graph entries came
    // along, not just the sheet's own keys.
    EXPECT_EQ((std::vector<std::string>{"t"}), Names(SheetSeries(other.get(), GetSheetNode(other.get()))));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"t"}}), GraphNames(other.get()));
}
