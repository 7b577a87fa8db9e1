#include <gtest/gtest.h>

#include <cstring>

#include "common/qdb/tests/qdb_test_util.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/GraphModel.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/logdata/tests/graph_test_util.h"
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

// A merged episode is written only when it ends later than the episodes
// met before its match: one with another start that ends when a known one
// ends adds nothing (it would be a second, overlapping copy of that
// period); one that ends a second later is appended. Alarms and software
// alarms alike.
TEST_F(Import, AnEpisodeEndingWhenAKnownOneEndsAddsNothing) {
    for (uint32_t type : {QDM_ALARMS, QDM_SOFT_ALARMS}) {
        SCOPED_TRACE(type);
        const bool soft = type == QDM_SOFT_ALARMS;
        set.reset();
        auto first = ReadOut("100", 1000, 3);
        AddAlarm(*first, "e", 1000, 60, "> 25,0", soft);
        Merge(std::move(first));
        auto second = ReadOut("100", 1000, 4);
        AddAlarm(*second, "e", 1000, 60, "> 25,0", soft);
        AddAlarm(*second, "e", 1030, 30, "> 25,0", soft);  // ends at 1060 too
        AddAlarm(*second, "e", 1010, 50, "< 0,0", soft);   // and so does this
        Merge(std::move(second));
        auto alarms = Alarms(*set, "e", type);
        ASSERT_EQ(1u, alarms.size());
        EXPECT_EQ(1000u, alarms[0].start);
        EXPECT_EQ(60u, alarms[0].duration);

        auto third = ReadOut("100", 1000, 5);
        AddAlarm(*third, "e", 1000, 60, "> 25,0", soft);
        AddAlarm(*third, "e", 1040, 21, "> 25,0", soft);  // ends at 1061
        Merge(std::move(third));
        alarms = Alarms(*set, "e", type);
        ASSERT_EQ(2u, alarms.size());
        EXPECT_EQ(1040u, alarms[1].start);
        EXPECT_EQ(21u, alarms[1].duration);
    }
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
    // Records of 9 bytes under a 2-byte value: the views would meet them.
    auto records_wider_than_their_value = [](CLogData &log) {
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(0, qdb_entry_open(&log, &e, QDM_RECORDS, "x", kX31, 1, 9));
        ASSERT_EQ(0, qdb_write(&log, e, 0, 9, "abcdefghi"));
    };
    // A text channel whose records are not its text's width plus the time.
    auto text_channel_of_other_width = [](CLogData &log) {
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(0, qdb_entry_open(&log, &e, QDM_RECORDS, "x", "t5||||4||||0", 1, 8));
        ASSERT_EQ(0, qdb_write(&log, e, 0, 8, "abcdefgh"));
    };
    auto unnamed_text = [](CLogData &log) {
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(0, qdb_entry_open(&log, &e, QDM_TEXT, "", nullptr, 0, 2));
        ASSERT_EQ(0, qdb_write(&log, e, 0, 2, "a"));
    };
    auto name_filling_the_field = [](CLogData &log) {
        const std::string name(QDB_NAME_SIZE, 'n');
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(0, qdb_entry_open(&log, &e, QDM_ALARMS, name.c_str(), nullptr, 0, QDM_ALARM_SIZE));
        ASSERT_EQ(QDB_NAME_SIZE, std::strlen(e->name));
    };
    auto device_number_alone = [](CLogData &log) {
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(0, qdb_entry_open(&log, &e, QDM_RECORDS, "1/", kX31, 1, 6));
    };
    auto histogram_of_no_value_type = [](CLogData &log) {
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(0, qdb_entry_open(&log, &e, QDM_HISTOGRAM, "x", "z3.1||||||min|1|2|0", 0, QDM_BIN_SIZE));
    };
    // Fields that fit the stored text, but not once written out again
    // with their limits at the value's width.
    auto histogram_too_long_to_write = [](CLogData &log) {
        const std::string u(QDM_FIELD_SIZE - 1, 'u');
        const std::string header = "x3.1|" + u + "|" + u + "|1|2|3|" + u + "|1|2|7";
        ASSERT_GE(QDM_NAME_MAX, header.size());
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(0, qdb_entry_open(&log, &e, QDM_HISTOGRAM, "x", header.c_str(), 0, QDM_BIN_SIZE));
    };
    int case_number = 0;
    for (auto broken : {+unit_too_long, +short_records, +odd_alarms, +bins_without_size,
                        +records_wider_than_their_value, +text_channel_of_other_width, +unnamed_text, +name_filling_the_field,
                        +device_number_alone, +histogram_of_no_value_type, +histogram_too_long_to_write}) {
        SCOPED_TRACE(testing::Message() << "broken entry " << case_number++);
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

// Text channels carry texts of the width their letter names; a file may
// hold them although no read-out writes them.
TEST_F(Import, ATextChannelOfItsOwnWidthIsTaken) {
    set = CLogData::CreateGlobal(options);
    auto source = MemoryLog();
    AddIdentity(*source, "QELTRO TQ226", "7");
    qdb_entry_t *e = nullptr;
    ASSERT_EQ(0, qdb_entry_open(source.get(), &e, QDM_RECORDS, "note", "t5||||4||||0", 1, 9));
    ASSERT_EQ(0, qdb_write(source.get(), e, 0, 9, "\xE8\x03\0\0hello"));
    EXPECT_EQ(std::nullopt, CLogData::ImportIntoGlobal(set, source->Argument(), nullptr, options));
    const qdb_entry_t *taken = set->FindEntry(QDM_RECORDS, "note");
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ(9u, taken->elem_size);
    EXPECT_EQ(1u, taken->count);
}

// A TQ-414 log, then a TQ-205 one: their series share no name, yet the
// second is another device and must not take over the first one's header.
TEST_F(Import, AnotherDeviceWithOtherSeriesNamesKeepsItsOwnHeader) {
    auto tq414 = MemoryLog();
    AddIdentity(*tq414, "QELTRO TQ414", "", "Magazyn 2", "site - magazyn");
    AddRecords(*tq414, "TQ-414 T", kX31, {{1000, 200}, {1060, 201}});
    AddRecords(*tq414, "TQ-414 RH", kX31, {{1000, 500}, {1060, 501}});
    Merge(std::move(tq414));
    auto tq205 = MemoryLog();
    AddIdentity(*tq205, "QELTRO TQ205", "12345", "Rejestrator");
    tq205->WriteText("description", "%s", "hala");
    AddRecords(*tq205, "T", kX31, {{1000, 210}});
    AddRecords(*tq205, "RH", kX31, {{1000, 510}});
    Merge(std::move(tq205));

    EXPECT_EQ("QELTRO TQ414", Text(*set, "type"));
    EXPECT_EQ("Magazyn 2", Text(*set, "name"));
    EXPECT_EQ("", Text(*set, "description"));
    EXPECT_EQ("QELTRO TQ205", Text(*set, "2/type"));
    EXPECT_EQ("12345", Text(*set, "2/sn"));
    EXPECT_EQ("hala", Text(*set, "2/description"));
    EXPECT_EQ(2u, Records(*set, "TQ-414 RH").size());
    EXPECT_EQ(1u, Records(*set, "2/RH").size());

    const std::string tq414_title = "\x8fr\xf3" "d\xb3o:\tQELTRO TQ414\nNazwa:\tMagazyn 2";
    const std::string tq205_title = "\x8fr\xf3" "d\xb3o:\tQELTRO TQ205 sn 12345\nNazwa:\tRejestrator\nOpis:\thala";
    auto check_titles = [&](CLogData &log) {
        log.ReadHeader(options);
        EXPECT_EQ(tq414_title, log.SourceTitle({"TQ-414 RH"}));
        EXPECT_EQ(tq205_title, log.SourceTitle({"2/RH", "2/T"}));
        EXPECT_EQ(tq414_title + "\n" + tq205_title, log.SourceTitle({"2/T", "TQ-414 T"}));
        // What a graph of the first device's series is labelled with.
        GraphModel graph;
        graph.m_logData = &log;
        ASSERT_NE(nullptr, graph.m_seriesList.AddSeries(log, 0, "TQ-414 RH", 0xff));
        graph.m_timeFrom = 1000;
        graph.m_timeTo = 1060;
        CellMeasure measure;
        graph.BeginDraw(measure, {0, 0, 800, 600}, false, 96);
        graph.EndDraw();
        EXPECT_EQ(0u, graph.m_title.find(tq414_title + "\nDane:")) << graph.m_title;
    };
    check_titles(*set);

    // Saved and opened again, each series keeps its device.
    TempDir dir;
    const std::string path = dir.file("merged.qdm");
    {
        CLogData file;
        file.Open(path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, nullptr);
        ExportLogRange(*set, file, -1, -1);
        file.Close();
    }
    std::unique_ptr<CLogData> reopened;
    ASSERT_EQ(std::nullopt, CLogData::ImportIntoGlobal(reopened, path.c_str(), nullptr, options));
    EXPECT_EQ(EntryNames(*set), EntryNames(*reopened));
    check_titles(*reopened);
}

// A device that writes no identity texts is another device as well.
TEST_F(Import, ALogWithoutIdentityIsAnotherDevice) {
    Merge(ReadOut("100", 1000, 3));
    auto bare = MemoryLog();
    bare->WriteText("description", "%s", "bez nazwy");
    AddRecords(*bare, "u", kX31, {{1000, 1}});
    Merge(std::move(bare));
    EXPECT_EQ("bez nazwy", Text(*set, "2/description"));
    EXPECT_EQ(1u, Records(*set, "2/u").size());
    EXPECT_EQ(nullptr, set->FindEntry(QDM_TEXT, "description"));
}

TEST_F(Import, NoArgument) {
    auto message = CLogData::ImportIntoGlobal(set, nullptr, nullptr, options);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(1315, message->id);
    ASSERT_NE(nullptr, set);  // the data set is made first
}

}  // namespace
