/*
 * Checks how alarm episodes kept in an in-memory log become list rows, and which texts and column
 * widths the alarm window uses. SetUp stores the episodes, FillAlarmRows turns those of one kind
 * into rows and marks the ones of a preselected series, and the tests compare cells and marks. The
 * window texts are tested separately through plain functions, with no window opened.
 */
#include <gtest/gtest.h>

#include "qvxcwin/logview/AlarmList.h"
#include "qvxcwin/logview/tests/logview_test_util.h"

namespace {

class AlarmRows : public ::testing::Test {
protected:
    void SetUp() override {
        AddAlarm(*log, "t", Local(2024, 1, 2, 10), 90, "> 25,0");
        AddAlarm(*log, "t", Local(2024, 1, 2, 12), 0, "< 10,0");
        AddAlarm(*log, "T", Local(2024, 1, 2, 13), 30, "upper case");
        AddAlarm(*log, "t", Local(2024, 1, 2, 14), 60, "soft", true);
        // An entry without any episode must add no row, so the count of hard alarms below stays at
        // 3.
        qdb_entry_t *empty = nullptr;
        ASSERT_EQ(0, qdb_entry_open(log.get(), &empty, QDM_ALARMS, "none", "", 0, QDM_ALARM_SIZE));
    }
    std::vector<wxString> Cells(const AlarmRow &row) { return {row.cells[0], row.cells[1], row.cells[2], row.cells[3]}; }

    TestClientOptions client;
    std::unique_ptr<CLogDataNoFile> log = MemoryLog();
    std::vector<AlarmRow> rows;
};

TEST_F(AlarmRows, OneRowPerEpisodeWithStartEndAndDuration) {
    FillAlarmRows(*log, QDM_ALARMS, std::nullopt, &rows);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ((std::vector<wxString>{"t", "> 25,0", "2024.01.02 10:00:00 - 2024.01.02 10:01:30", "1 min 30 s"}),
              Cells(rows[0]));
    // Without a duration only the start, and "-".
    EXPECT_EQ((std::vector<wxString>{"t", "< 10,0", "2024.01.02 12:00:00", "-"}), Cells(rows[1]));
    for (const AlarmRow &r : rows) EXPECT_FALSE(r.selected);
    // The same vector is passed again: its old rows are replaced, leaving 1 and not 4.
    FillAlarmRows(*log, QDM_SOFT_ALARMS, std::nullopt, &rows);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("soft", rows[0].cells[1]);
}

TEST_F(AlarmRows, APreselectedSeriesIsSelectedByItsExactName) {
    FillAlarmRows(*log, QDM_ALARMS, std::string("t"), &rows);
    std::vector<bool> selected;
    for (const AlarmRow &r : rows) selected.push_back(r.selected);
    // The last row belongs to "T", which differs from "t" only in case and stays unselected.
    EXPECT_EQ((std::vector<bool>{true, true, false}), selected);
    EXPECT_EQ(wxString::FromUTF8("Ilość alarmów: 3, zaznaczonych: 2"), AlarmStatusText(3, 2));
    EXPECT_EQ(wxString::FromUTF8("Ilość alarmów: 3"), AlarmStatusText(3, 0));
}

TEST(AlarmWindow, TitlesColumnsAndPrintHeader) {
    TestClientOptions client;
    auto log = MemoryLog();
    log->m_name = "Zbi\xf3r danych";
    EXPECT_EQ(wxString::FromUTF8("Alarmy (Zbiór danych)"), AlarmWindowTitle(*log, false));
    EXPECT_EQ(wxString::FromUTF8("Alarmy wg historii pomiarów(Zbiór danych)"), AlarmWindowTitle(*log, true));
    log->m_name.clear();
    // Without a name the history wording goes too, even though true is passed.
    EXPECT_EQ("Alarmy", AlarmWindowTitle(*log, true));
    std::vector<int> widths;
    for (const PageColumn &c : AlarmColumns(600)) widths.push_back(c.width);
    // The widths add up to the 600 asked for.
    EXPECT_EQ((std::vector<int>{100, 150, 250, 100}), widths);
    // The texts are single-byte Polish, converted for display. The literal is split after \xf3
    // because the following "d" would otherwise be read as another hex digit.
    log->m_fullTitle = "\x8fr\xf3" "d\xb3o:\tQELTRO TQ205 sn 1\nNazwa:\tLab";
    EXPECT_EQ(wxString::FromUTF8("Źródło:\tQELTRO TQ205 sn 1\nNazwa:\tLab"), AlarmInfoText(*log));
    EXPECT_EQ(wxString::FromUTF8("Źródło: QELTRO TQ205 sn 1\nNazwa: Lab"), AlarmPrintHeader(AlarmInfoText(*log)));
}

}  // namespace
