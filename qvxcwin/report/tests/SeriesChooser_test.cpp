/*
 * Checks the list logic behind picking series for a report: an available list that a filter
 * narrows and a chosen list that keeps its own order. The fixture fills an in-memory log with four
 * record series and one alarm. Each test builds a SeriesChooserModel on that log, drives it and
 * compares the names left in the lists.
 */
#include <gtest/gtest.h>

#include "qvxcwin/logdata/tests/logdata_test_util.h"
#include "qvxcwin/report/SeriesChooser.h"

namespace {

std::vector<std::string> Names(const std::vector<SeriesChooserModel::Row> &rows) {
    std::vector<std::string> out;
    for (const auto &r : rows) out.push_back(r.choice.name);
    return out;
}

using V = std::vector<std::string>;

class ChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order of these names is the order available() has to show. Two of them hold "rh"
        // after a slash, so a filter that matched only from the start would miss them.
        for (const char *name : {"t", "rh", "1/rh", "alarm/rh"}) AddRecords(*log, name, kX31, {{100, 1}});
        AddAlarm(*log, "alarm", 100, 10, "a", true);  // not a record series
    }
    std::unique_ptr<CLogDataNoFile> log = MemoryLog();
};

}  // namespace

TEST_F(ChooserTest, FilterMatchesAnywhereWithoutCase) {
    SeriesChooserModel m(*log, {});
    EXPECT_EQ((V{"t", "rh", "1/rh", "alarm/rh"}), Names(m.available()));
    // The three spellings differ in case and outer spaces only and must leave the same three rows.
    for (const char *filter : {"rh", " RH ", "Rh"}) {
        m.SetFilter(filter);
        EXPECT_EQ((V{"rh", "1/rh", "alarm/rh"}), Names(m.available())) << filter;
    }
    m.SetFilter("");
    EXPECT_EQ(4u, m.available().size());
}

TEST_F(ChooserTest, ChosenSeriesAreNeverAvailableAndMissingOnesAreDropped) {
    // The surviving entries carry positions 5 and 1, yet "rh" stays first: the order of the vector
    // decides, not the stored position.
    SeriesChooserModel m(*log, {{"rh", 2, 5}, {"gone", 2, 0}, {"t", 7, 1}, {"1/rh", 2, 1}});
    // "t" of another type is not matched; "gone" is not in the data set.
    EXPECT_EQ((V{"rh", "1/rh"}), Names(m.chosen()));
    EXPECT_EQ((V{"t", "alarm/rh"}), Names(m.available()));
    m.SetFilter("rh");
    EXPECT_EQ((V{"alarm/rh"}), Names(m.available()));
    // Removing a series the filter hides keeps it hidden.
    m.SetFilter("alarm");
    m.SelectChosen(0, true);
    m.Remove();
    EXPECT_EQ((V{"1/rh"}), Names(m.chosen()));
    EXPECT_EQ((V{"alarm/rh"}), Names(m.available()));
    m.SetFilter("");
    // With the filter gone "rh" is back at its directory place, between "t" and "alarm/rh", not at
    // the end.
    EXPECT_EQ((V{"t", "rh", "alarm/rh"}), Names(m.available()));
}

TEST_F(ChooserTest, AddMovesTheSelectedInDirectoryOrder) {
    SeriesChooserModel m(*log, {});
    EXPECT_FALSE(m.CanAdd());
    // Row 3 is selected before row 1, but Add goes by row order, so "rh" is added first.
    m.SelectAvailable(3, true);
    m.SelectAvailable(1, true);
    EXPECT_TRUE(m.CanAdd());
    m.Add();
    EXPECT_EQ((V{"rh", "alarm/rh"}), Names(m.chosen()));
    EXPECT_EQ((V{"t", "1/rh"}), Names(m.available()));
    // The selection does not travel with the moved rows, so both lists end with nothing selected.
    EXPECT_FALSE(m.CanAdd());
    EXPECT_FALSE(m.CanRemoveOrMove());
}

TEST_F(ChooserTest, UpAndDownStopAtTheEnds) {
    SeriesChooserModel m(*log, {{"t"}, {"rh"}, {"1/rh"}, {"alarm/rh"}});
    // The first row selected: nothing moves, also the rows below it.
    m.SelectChosen(0, true);
    m.SelectChosen(2, true);
    EXPECT_FALSE(m.MoveUp());
    EXPECT_EQ((V{"t", "rh", "1/rh", "alarm/rh"}), Names(m.chosen()));
    // Rows 0 and 2 each swap with the row below and land on 1 and 3. The result is the new index
    // of the last selected row here, and of the first one for MoveUp.
    ASSERT_EQ(std::optional<size_t>(3), m.MoveDown());
    EXPECT_EQ((V{"rh", "t", "alarm/rh", "1/rh"}), Names(m.chosen()));
    // The last row is selected now: down moves nothing.
    EXPECT_FALSE(m.MoveDown());
    ASSERT_EQ(std::optional<size_t>(0), m.MoveUp());
    EXPECT_EQ((V{"t", "rh", "1/rh", "alarm/rh"}), Names(m.chosen()));
    EXPECT_TRUE(m.chosen()[0].selected);
    EXPECT_TRUE(m.chosen()[2].selected);
}

TEST_F(ChooserTest, OkHandsBackPositionsInTheOrderShown) {
    SeriesChooserModel empty(*log, {});
    std::vector<SeriesChoice> out{{"keep", 2, 0}};
    std::optional<FormError> error = empty.Result(&out);
    // An empty choice is refused and the output vector stays as it was.
    ASSERT_TRUE(error);
    EXPECT_EQ(5078u, error->message_id);
    EXPECT_EQ(1u, out.size());

    SeriesChooserModel m(*log, {{"1/rh"}, {"t"}});
    // On success the old content of the vector is replaced, and positions are counted anew from 0.
    ASSERT_FALSE(m.Result(&out));
    EXPECT_EQ((std::vector<SeriesChoice>{{"1/rh", 2, 0}, {"t", 2, 1}}), out);
}
