#include <gtest/gtest.h>

#include <cstring>

#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

using Names = std::vector<std::pair<uint32_t, std::string>>;

// One device's read-out: identity texts, a temperature series of n records
// from t0 every 60 s, one alarm and the histogram of a mission begun at 1000.
std::unique_ptr<CLogDataNoFile> ReadOut(const char *sn, uint32_t t0, uint32_t n, uint32_t alarm_duration = 60) {
    auto log = MemoryLog();
    AddIdentity(*log, "QELTRO TQ205", sn);
    log->WriteText("time_start", "%u", t0);
    log->WriteText("time_stop", "%u", t0 + 60 * (n - 1));
    std::vector<std::pair<uint32_t, uint32_t>> records;
    for (uint32_t i = 0; i < n; i++) records.push_back({t0 + 60 * i, 200 + i});
    AddRecords(*log, "t", kX31, records);
    AddAlarm(*log, "t", t0, alarm_duration, "> 25,0");
    CLogDataHistogram h(2);
    h.m_header.start = 1000;
    h.m_header.stop = t0 + 60 * n;
    std::strcpy(h.m_header.type, "x3.1");
    h.m_bins[0] = {0, 10, n};
    h.m_bins[1] = {10, 10, 1};
    log->WriteHistogram("hist", h);
    return log;
}

class Import : public ::testing::Test {
protected:
    // Merges a read-out; the read-out is closed by the merge.
    void Merge(std::unique_ptr<CLogDataNoFile> source) {
        ASSERT_EQ(std::nullopt, CLogData::ImportIntoGlobal(set, source->Argument(), nullptr, options));
        EXPECT_FALSE(source->IsOpen());
    }

    std::vector<uint32_t> Times(const char *name) {
        std::vector<uint32_t> out;
        for (const qdm_cell_t &c : Records(*set, name)) out.push_back(c.time);
        return out;
    }

    LogDataOptions options;
    std::unique_ptr<CLogData> set;
};

TEST_F(Import, TheSameDataTwiceAddsNothing) {
    Merge(ReadOut("100", 1000, 5));
    Names names = EntryNames(*set);
    Merge(ReadOut("100", 1000, 5));
    EXPECT_EQ(names, EntryNames(*set));
    EXPECT_EQ(5u, Records(*set, "t").size());
    EXPECT_EQ(1u, Alarms(*set, "t").size());
    CLogDataHistogram h;
    set->ReadHistogram(set->FindEntry(QDM_HISTOGRAM, "hist"), &h);
    EXPECT_EQ(2u, h.m_bins.size());
}

// A range saved from the data set and opened again: its header times are
// the range's, and it is the same device's data, already there: nothing is
// added, no other device number is made.
TEST_F(Import, ASavedRangeOpenedAgainAddsNothing) {
    Merge(ReadOut("100", 1000, 10));  // 1000 .. 1540
    const Names names = EntryNames(*set);
    auto saved = MemoryLog();
    ExportLogRange(*set, *saved, 1120, 1300);
    EXPECT_EQ("1120", Text(*saved, "time_start"));
    EXPECT_EQ("1300", Text(*saved, "time_stop"));
    EXPECT_EQ(4u, Records(*saved, "t").size());
    bool added = true;
    ASSERT_EQ(std::nullopt, CLogData::ImportIntoGlobal(set, saved->Argument(), nullptr, options, &added));
    EXPECT_FALSE(added);
    EXPECT_EQ(names, EntryNames(*set));
    EXPECT_EQ(10u, Records(*set, "t").size());
    EXPECT_EQ(1u, Alarms(*set, "t").size());
    EXPECT_EQ("1000", Text(*set, "time_start"));
    EXPECT_EQ("1540", Text(*set, "time_stop"));
    // Everything saved, opened again: nothing either; a later read-out adds.
    auto all = MemoryLog();
    ExportLogRange(*set, *all, -1, -1);
    EXPECT_EQ("1000", Text(*all, "time_start"));
    ASSERT_EQ(std::nullopt, CLogData::ImportIntoGlobal(set, all->Argument(), nullptr, options, &added));
    EXPECT_FALSE(added);
    auto later = ReadOut("100", 1000, 12);
    ASSERT_EQ(std::nullopt, CLogData::ImportIntoGlobal(set, later->Argument(), nullptr, options, &added));
    EXPECT_TRUE(added);
    EXPECT_EQ(12u, Records(*set, "t").size());
    EXPECT_EQ(names, EntryNames(*set));
}

TEST_F(Import, AnotherDeviceGetsTheNextNumber) {
    Merge(ReadOut("100", 1000, 3));
    Merge(ReadOut("200", 1000, 3));
    Merge(ReadOut("300", 5000, 3));
    EXPECT_EQ("100", Text(*set, "sn"));
    EXPECT_EQ("200", Text(*set, "2/sn"));
    EXPECT_EQ("300", Text(*set, "3/sn"));
    EXPECT_EQ("site - dev", Text(*set, "2/domain"));
    EXPECT_EQ(3u, Records(*set, "2/t").size());
    EXPECT_EQ(1u, Alarms(*set, "3/t").size());
    EXPECT_NE(nullptr, set->FindEntry(QDM_HISTOGRAM, "2/hist"));
    // The second device's later read-out continues its own number.
    Merge(ReadOut("200", 1000, 6));
    EXPECT_EQ(6u, Records(*set, "2/t").size());
    EXPECT_EQ(nullptr, set->FindEntry(QDM_TEXT, "4/sn"));
}

TEST_F(Import, ContinuationAppendsOnlyLaterRecords) {
    Merge(ReadOut("100", 1000, 3));  // 1000, 1060, 1120
    Merge(ReadOut("100", 1060, 4));  // 1060 .. 1240
    EXPECT_EQ((std::vector<uint32_t>{1000, 1060, 1120, 1180, 1240}), Times("t"));
    // The first start stays; the other texts are rewritten.
    EXPECT_EQ("1000", Text(*set, "time_start"));
    EXPECT_EQ("1240", Text(*set, "time_stop"));
}

TEST_F(Import, OlderDataOfTheSameDeviceGoesToANewNumber) {
    Merge(ReadOut("100", 5000, 3));
    Merge(ReadOut("100", 1000, 3));  // ends before the data set's last record
    EXPECT_EQ(3u, Records(*set, "2/t").size());
    EXPECT_EQ((std::vector<uint32_t>{5000, 5060, 5120}), Times("t"));
    // So does an empty series whose name the data set has.
    auto empty = MemoryLog();
    AddIdentity(*empty, "QELTRO TQ205", "100");
    AddRecords(*empty, "t", kX31, {});
    Merge(std::move(empty));
    ASSERT_NE(nullptr, set->FindEntry(QDM_RECORDS, "3/t"));
    EXPECT_EQ(0u, set->FindEntry(QDM_RECORDS, "3/t")->count);
}

TEST_F(Import, RunningAlarmIsUpdatedInPlace) {
    Merge(ReadOut("100", 1000, 3, 50));
    auto later = ReadOut("100", 1000, 5, 80);
    AddAlarm(*later, "t", 3000, 10, "< 0,0");
    Merge(std::move(later));
    auto alarms = Alarms(*set, "t");
    ASSERT_EQ(2u, alarms.size());
    EXPECT_EQ(1000u, alarms[0].start);
    EXPECT_EQ(80u, alarms[0].duration);
    EXPECT_EQ(3000u, alarms[1].start);
    // An episode that ends before the latest one known is not brought back.
    auto old = ReadOut("100", 1000, 5, 80);
    AddAlarm(*old, "t", 2000, 10, "older");
    Merge(std::move(old));
    EXPECT_EQ(2u, Alarms(*set, "t").size());
}

TEST_F(Import, DevicePrefixesAreDigitsOnly) {
    auto log = MemoryLog();
    AddIdentity(*log, "QELTRO TQ205", "100");
    AddRecords(*log, "alarm/rh", kX31, {{1000, 1}});
    AddRecords(*log, "1/t", kX31, {{1000, 2}});
    Merge(std::move(log));
    Names expected = {{QDM_TEXT, "domain"}, {QDM_TEXT, "type"}, {QDM_TEXT, "name"}, {QDM_TEXT, "sn"},
                      {QDM_RECORDS, "alarm/rh"}, {QDM_RECORDS, "t"}};
    EXPECT_EQ(expected, EntryNames(*set));
    // As a second device, the whole name gets the number.
    auto other = MemoryLog();
    AddIdentity(*other, "QELTRO TQ205", "200");
    AddRecords(*other, "alarm/rh", kX31, {{1000, 1}});
    Merge(std::move(other));
    EXPECT_NE(nullptr, set->FindEntry(QDM_RECORDS, "2/alarm/rh"));
}

TEST_F(Import, AMergedSetKeepsItsNumbersInAnotherSet) {
    Merge(ReadOut("100", 1000, 3));
    Merge(ReadOut("200", 1000, 3));
    // The data set itself (devices 1 and 2) merged into a new one.
    auto copy = MemoryLog();
    qdb_entry_t *cursor = set->GetFirstEntry();
    while (qdb_entry_t *e = set->GetNextEntry(&cursor)) {
        if (e->type == QDM_RECORDS) copy->CopyRecords(*set, e, -1, -1);
        if (e->type == QDM_TEXT) copy->WriteText(e->name, "%s", Text(*set, e->name).c_str());
    }
    std::unique_ptr<CLogData> second;
    ASSERT_EQ(std::nullopt, CLogData::ImportIntoGlobal(second, copy->Argument(), nullptr, options));
    EXPECT_EQ("200", Text(*second, "2/sn"));
    EXPECT_EQ(3u, Records(*second, "2/t").size());
}

TEST_F(Import, LongSeriesContinueAcrossChunks) {
    auto first = MemoryLog();
    AddIdentity(*first, "QELTRO TQ205", "100");
    std::vector<std::pair<uint32_t, uint32_t>> records;
    for (uint32_t i = 0; i < 25000; i++) records.push_back({1000 + i, i & 0x7fff});
    AddRecords(*first, "t", kX31, records);
    Merge(std::move(first));
    // The next read-out repeats the last 15000 and adds 10000.
    auto next = MemoryLog();
    AddIdentity(*next, "QELTRO TQ205", "100");
    records.clear();
    for (uint32_t i = 10000; i < 35000; i++) records.push_back({1000 + i, i & 0x7fff});
    AddRecords(*next, "t", kX31, records);
    Merge(std::move(next));
    std::vector<qdm_cell_t> all = Records(*set, "t");
    ASSERT_EQ(35000u, all.size());
    for (uint32_t i = 0; i < all.size(); i++) {
        ASSERT_EQ(1000 + i, all[i].time);
        ASSERT_EQ(i & 0x7fff, all[i].value);
    }
}

TEST_F(Import, RecordsTakeTheWidthOfTheDataSetsSeries) {
    set = CLogData::CreateGlobal(options);
    AddIdentity(*set, "QELTRO TQ205", "100");
    AddRecords(*set, "t", "s3.1|\xb0" "C|888.8|6|4|||7fffffff|4", {{1000, 0xfffffff0}});
    auto next = MemoryLog();
    AddIdentity(*next, "QELTRO TQ205", "100");
    AddRecords(*next, "t", kX31, {{1000, 1}, {1060, 0xfffe}, {1120, 0x7fff}});
    Merge(std::move(next));
    std::vector<qdm_cell_t> all = Records(*set, "t");
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ(8u, set->FindEntry(QDM_RECORDS, "t")->elem_size);
    EXPECT_EQ(0xfffeu, all[1].value);  // the raw bytes, zero above their width
    EXPECT_EQ(0x7fffu, all[2].value);
}

TEST_F(Import, BrokenEntriesChangeNothing) {
    // Each source holds a good series first, then one broken entry.
    auto unit_too_long = [](CLogData &log) {
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(0, qdb_entry_open(&log, &e, QDM_RECORDS, "x", "x3.1|012345678901234567890|8|6|4|||", 1, 6));
    };
    auto short_records = [](CLogData &log) {
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(0, qdb_entry_open(&log, &e, QDM_RECORDS, "x", kX31, 1, 2));
        ASSERT_EQ(0, qdb_write(&log, e, 0, 4, "abcd"));
    };
    auto odd_alarms = [](CLogData &log) {
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(0, qdb_entry_open(&log, &e, QDM_ALARMS, "x", nullptr, 0, 80));
    };
    auto bins_without_size = [](CLogData &log) {
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(0, qdb_entry_open(&log, &e, QDM_HISTOGRAM, "x", "x3.1||||||min|1|2|0", 0, 0));
        ASSERT_EQ(0, qdb_write(&log, e, 0, 4, "abcd"));
    };
    for (auto broken : {+unit_too_long, +short_records, +odd_alarms, +bins_without_size}) {
        set = CLogData::CreateGlobal(options);
        AddIdentity(*set, "QELTRO TQ205", "100");
        Names before = EntryNames(*set);
        auto source = MemoryLog();
        AddIdentity(*source, "QELTRO TQ226", "7");
        AddRecords(*source, "t", kX31, {{1000, 1}});
        broken(*source);
        auto message = CLogData::ImportIntoGlobal(set, source->Argument(), nullptr, options);
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(1593, message->id);
        EXPECT_EQ(before, EntryNames(*set));
        EXPECT_EQ("100", Text(*set, "sn"));
    }
}

TEST_F(Import, NoArgument) {
    auto message = CLogData::ImportIntoGlobal(set, nullptr, nullptr, options);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(1315, message->id);
    ASSERT_NE(nullptr, set);  // the data set is made first
}

}  // namespace
