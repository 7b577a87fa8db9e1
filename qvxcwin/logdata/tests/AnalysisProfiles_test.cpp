/*
 * Checks how analysis profiles are kept in a configuration tree. WriteProfile stores a profile in
 * a section named by its kind and a save time, with numbered subsections for series and axes, and
 * returns the path that ReadProfile and DeleteProfile take. The profile's name is only a value
 * inside the section, so FindProfile has to turn a name into a path first. The fixture gives each
 * test its own empty tree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "qvxcwin/logdata/AnalysisProfiles.h"

namespace {

class Profiles : public ::testing::Test {
protected:
    // A fatal failure here keeps gtest from running the test body on a tree that was not set up.
    void SetUp() override { ASSERT_EQ(0, cfg_init(&tree)); }
    void TearDown() override { cfg_free(&tree); }
    // The text from cfg_to_text belongs to the caller, so it is copied and then released with
    // free. A null pointer becomes an empty string, as std::string cannot be built from null.
    std::string Text() {
        char *text = nullptr;
        EXPECT_EQ(0, cfg_to_text(&tree, &text));
        std::string s = text != nullptr ? text : "";
        std::free(text);
        return s;
    }
    cfg_tree_t tree;
};

}  // namespace

TEST_F(Profiles, ACalcProfileOfTwelveSeriesComesBackInTheTreesOrder) {
    AnalysisProfile p;
    p.name = "doba";
    p.timespan = 1;
    p.from = 1700000000;
    p.to = 1700086400;
    p.time_range = 3;
    p.calc_ampl = 0;
    // Twelve series are needed to get past index 9: the subsections of a calc profile are numbered
    // without padding and sort as text, so 10 and 11 come back between 1 and 2.
    for (int i = 0; i < 12; i++) p.series.push_back({"s" + std::to_string(i), 0});
    auto path = WriteProfile(&tree, ProfileKind::Calc, p, 1700000100);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ("profiles/calc/1700000100", *path);
    AnalysisProfile back = ReadProfile(&tree, ProfileKind::Calc, *path);
    std::vector<std::string> names;
    for (const auto &s : back.series) names.push_back(s.name);
    EXPECT_EQ((std::vector<std::string>{"s0", "s1", "s10", "s11", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"}),
              names);
    // The fallback differs from the expected value, so a timespan that was not stored fails the
    // check.
    EXPECT_EQ(1, back.timespan.value_or(-9));
    EXPECT_EQ(1700000000, back.from.value_or(0));
    EXPECT_EQ(3, back.time_range);
    EXPECT_EQ(0, back.calc_ampl);
    // calc_av was not set above: its default of 1 has to come through, just as the explicit 0 of
    // calc_ampl does.
    EXPECT_EQ(1, back.calc_av);
    EXPECT_NE(std::string::npos, Text().find("/profiles/calc/1700000100/series/10\nvar s10\n"));
}

TEST_F(Profiles, AGraphProfileKeepsColoursAxesAndItsListOrder) {
    AnalysisProfile p;
    p.name = "Hala 2/rh";  // slashes and blanks are kept as typed
    p.timespan = 7;
    p.from = 1700000000;
    p.to = 1700003600;
    // Colours run from 255 to 265, so series 10 is stored as decimal 265 in subsection 0010. The
    // four-digit numbers make text order equal to list order, unlike in a calc profile.
    for (int i = 0; i < 11; i++) p.series.push_back({"s" + std::to_string(i), static_cast<uint32_t>(0xff + i)});
    p.axes = {{"t", 0, -50, 300}, {"rh", 1, 0, 1000}};
    auto path = WriteProfile(&tree, ProfileKind::Graph, p, 1700000100);
    ASSERT_TRUE(path.has_value());
    const std::string text = Text();
    EXPECT_NE(std::string::npos, text.find("/series/0010\n"));
    EXPECT_NE(std::string::npos, text.find("color 265\n"));
    EXPECT_NE(std::string::npos, text.find("/axis/0\n"));
    EXPECT_NE(std::string::npos, text.find("timespan 7\n"));
    AnalysisProfile back = ReadProfile(&tree, ProfileKind::Graph, *path);
    EXPECT_EQ(p.name, back.name);
    ASSERT_EQ(11u, back.series.size());
    EXPECT_EQ("s10", back.series[10].name);
    EXPECT_EQ(0x109u, back.series[10].colour);
    ASSERT_EQ(2u, back.axes.size());
    EXPECT_EQ("t", back.axes[0].name);
    EXPECT_EQ(0, back.axes[0].auto_range);
    EXPECT_EQ(-50, back.axes[0].min);
    EXPECT_EQ(1000, back.axes[1].max);
}

TEST_F(Profiles, IncompleteSubsectionsAreSkipped) {
    // Series 0000 has no colour and axis 0 has no limits, so both are left out, and the complete
    // entries after them move up to index 0.
    ASSERT_EQ(0, cfg_parse(&tree,
                           "/profiles/graph/5\nname g\n/profiles/graph/5/series/0000\nvar a\n"
                           "/profiles/graph/5/series/0001\nvar b\ncolor 12\n/profiles/graph/5/axis/0\nname t\nauto 1\n"
                           "/profiles/graph/5/axis/1\nname rh\nauto 0\nmin -5\nmax 7\n"));
    AnalysisProfile p = ReadProfile(&tree, ProfileKind::Graph, "profiles/graph/5");
    ASSERT_EQ(1u, p.series.size());
    EXPECT_EQ("b", p.series[0].name);
    ASSERT_EQ(1u, p.axes.size());
    EXPECT_EQ("rh", p.axes[0].name);
    EXPECT_FALSE(p.timespan.has_value());
    // A calc profile's series need no colour.
    ASSERT_EQ(0, cfg_parse(&tree, "/profiles/calc/9\nname c\n/profiles/calc/9/series/0\nvar a\n"));
    EXPECT_EQ(1u, ReadProfile(&tree, ProfileKind::Calc, "profiles/calc/9").series.size());
    // A missing time_range reads as -1, whereas a missing timespan is an empty optional.
    EXPECT_EQ(-1, ReadProfile(&tree, ProfileKind::Calc, "profiles/calc/9").time_range);
}

TEST_F(Profiles, FindingByNameAndDeleting) {
    // Section 11 has no name and is not listed, and 13 is of another kind. "Raport" and "raport"
    // differ only in case and count as two profiles.
    ASSERT_EQ(0, cfg_parse(&tree,
                           "/profiles/report/10\nname Raport\n/profiles/report/11\nnote x\n"
                           "/profiles/report/12\nname raport\n/profiles/graph/13\nname Raport\n"));
    EXPECT_EQ((std::vector<std::string>{"Raport", "raport"}), ProfileNames(&tree, ProfileKind::Report));
    EXPECT_EQ("profiles/report/12", FindProfile(&tree, ProfileKind::Report, "raport").value_or(""));
    EXPECT_EQ("profiles/report/10", FindProfile(&tree, ProfileKind::Report, "Raport").value_or(""));
    EXPECT_FALSE(FindProfile(&tree, ProfileKind::Report, "RAPORT").has_value());
    EXPECT_FALSE(FindProfile(&tree, ProfileKind::Calc, "Raport").has_value());
    EXPECT_TRUE(DeleteProfile(&tree, "profiles/report/10"));
    EXPECT_EQ((std::vector<std::string>{"raport"}), ProfileNames(&tree, ProfileKind::Report));
    // Deletion goes by path, so the graph profile of the same name is still there.
    EXPECT_EQ("profiles/graph/13", FindProfile(&tree, ProfileKind::Graph, "Raport").value_or(""));
}

TEST_F(Profiles, TwoSavesInOneSecondKeepTheirOrder) {
    AnalysisProfile a, b;
    a.name = "a";
    b.name = "b";
    EXPECT_EQ("profiles/graph/1700000100", WriteProfile(&tree, ProfileKind::Graph, a, 1700000100).value_or(""));
    // Section 1700000100 is taken by the first save, so the second one moves on to 1700000101
    // instead of overwriting it, and the sections still sort in the order of saving.
    EXPECT_EQ("profiles/graph/1700000101", WriteProfile(&tree, ProfileKind::Graph, b, 1700000100).value_or(""));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), ProfileNames(&tree, ProfileKind::Graph));
}
