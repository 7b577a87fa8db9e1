/*
 * Checks the helpers that an analysis choice rests on: listing the record series of a log with the
 * time span they cover, and turning typed fixed-point text into a scaled integer. The fixture's
 * log has no record series until ThreeSeries() adds them.
 */
#include <gtest/gtest.h>

#include "qvxcwin/logdata/AnalysisChoice.h"
#include "qvxcwin/logdata/FixedPointEntry.h"
#include "qvxcwin/logdata/tests/analysis_fixture.h"

namespace {

using Names = std::vector<std::string>;

using AnalysisChoiceTest = AnalysisTest;

TEST_F(AnalysisChoiceTest, SeriesAndAvailableRangeComeFromTheRecordEntries) {
    EXPECT_TRUE(RecordSeriesNames(*log).empty());
    EXPECT_FALSE(AvailableRange(*log));
    ThreeSeries();
    EXPECT_EQ((Names{"t", "rh", "p"}), RecordSeriesNames(*log));
    auto range = AvailableRange(*log);
    ASSERT_TRUE(range);
    EXPECT_EQ(Local(2024, 1, 2, 10), range->first);
    EXPECT_EQ(Local(2024, 1, 2, 12), range->second);
}

TEST_F(AnalysisChoiceTest, FixedPointFieldsParseStrictly) {
    struct Case {
        const char *text;
        int decimals;
        bool ok;
        int32_t value;
    } cases[] = {
        {"", 1, true, 0},        {"0,0", 1, true, 0},     {"50,0", 1, true, 500},  {"50", 1, true, 500},
        {"1,55", 1, true, 15},   {"-1,59", 1, true, -15}, {"-0,05", 2, true, -5},  {"7", 0, true, 7},
        {"1,2,3", 1, false, 0},  {"1.5", 1, false, 0},    {"1-", 1, false, 0},     {" 1", 1, false, 0},
        {"abc", 1, false, 0},    {"99999999999", 0, false, 0}, {"214748364,8", 1, false, 0},
    };
    for (const Case &c : cases) {
        // 4242 is a value no good row yields, so it shows that a refused text leaves the output
        // alone. Surplus decimals are cut, not rounded: "1,55" with one decimal gives 15.
        int32_t v = 4242;
        EXPECT_EQ(c.ok, ParseFixedPoint(c.text, c.decimals, ',', &v)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 4242, v) << c.text;
    }
}

}  // namespace
