/*
 * Checks the export of log data in two layers. ExportLogRange copies from one open log to another
 * and is tested in memory, where the result can be compared with the source; SaveLogFile runs such
 * a copy as a callback and is tested on files in a temporary folder. The SaveLog tests together
 * fix an order: a missing folder fails before the prompt is asked, a cancelled prompt ends before
 * the callback runs, and a callback that fails leaves the old file in place.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "common/err.h"
#include "common/qdb/tests/qdb_test_util.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

// Two devices' data as the data set holds them after two merges.
std::unique_ptr<CLogDataNoFile> DataSet() {
    // The times straddle the range 1060 to 1150 used below: both filled record series have records
    // before, inside and after it, while the one soft alarm starts after it. Names beginning with
    // 2/ belong to the second device.
    auto log = MemoryLog();
    AddIdentity(*log, "QELTRO TQ205", "100");
    AddRecords(*log, "t", kX31, {{1000, 200}, {1060, 201}, {1120, 202}, {1180, 203}});
    AddRecords(*log, "2/t", kX31, {{900, 100}, {1100, 101}, {1300, 102}});
    AddRecords(*log, "empty", kX31, {});
    AddAlarm(*log, "t", 1000, 60, "> 25,0");
    AddAlarm(*log, "t", 1150, 0, "< 10,0");
    AddAlarm(*log, "2/t", 1300, 30, "soft", true);
    CLogDataHistogram h(2);
    h.m_header.start = 500;
    h.m_header.stop = 2000;
    std::strcpy(h.m_header.type, "x3.1");
    h.m_bins[0] = {0, 10, 4};
    h.m_bins[1] = {10, 10, 1};
    log->WriteHistogram("hist", h);
    log->WriteText("2/name", "%s", "second\r\nline");
    return log;
}

std::vector<uint32_t> Times(CLogData &log, const char *name) {
    std::vector<uint32_t> out;
    for (const qdm_cell_t &c : Records(log, name)) out.push_back(c.time);
    return out;
}

std::vector<uint32_t> Starts(CLogData &log, const char *name, uint32_t type) {
    std::vector<uint32_t> out;
    for (const qdm_alarm_t &a : Alarms(log, name, type)) out.push_back(a.start);
    return out;
}

std::vector<std::string> FolderNames(const std::string &folder) {
    std::vector<std::string> out;
    DIR *d = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, so a comparison with the expected names
    // still fails. The order is whatever readdir returns, which does not matter while one name is
    // expected.
    while (dirent *e = d != nullptr ? readdir(d) : nullptr)
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
    if (d != nullptr) closedir(d);
    return out;
}

// Both bounds are inclusive: the record at 1060 and the alarm starting at 1150 stay, the records
// at 1000 and 1180 go. The histogram's own span of 500 to 2000 reaches beyond the range and is not
// trimmed.
TEST(ExportLogRange, KeepsRecordsAndEpisodesInTheRangeAndEveryTextAndHistogramWhole) {
    auto set = DataSet();
    auto out = MemoryLog();
    ExportLogRange(*set, *out, 1060, 1150);
    // The software alarms of device 2 all lie outside the range: their
    // series is left out; the series empty already stays.
    auto names = EntryNames(*set);
    // The find has to succeed, as erasing end() is undefined; DataSet supplies this series.
    names.erase(std::find(names.begin(), names.end(), std::make_pair(uint32_t{QDM_SOFT_ALARMS}, std::string("2/t"))));
    EXPECT_EQ(names, EntryNames(*out));
    EXPECT_EQ((std::vector<uint32_t>{1060, 1120}), Times(*out, "t"));
    EXPECT_EQ((std::vector<uint32_t>{1100}), Times(*out, "2/t"));
    EXPECT_TRUE(Times(*out, "empty").empty());
    EXPECT_EQ((std::vector<uint32_t>{1150}), Starts(*out, "t", QDM_ALARMS));
    EXPECT_TRUE(Starts(*out, "2/t", QDM_SOFT_ALARMS).empty());
    EXPECT_EQ("second\r\nline", Text(*out, "2/name"));
    EXPECT_EQ("100", Text(*out, "sn"));
    CLogDataHistogram h;
    out->ReadHistogram(out->FindEntry(QDM_HISTOGRAM, "hist"), &h);
    ASSERT_EQ(2u, h.m_bins.size());
    EXPECT_EQ(4u, h.m_bins[0].amount);
    EXPECT_EQ(500u, h.m_header.start);
    // The descriptors travel with the records.
    EXPECT_STREQ(set->FindEntry(QDM_RECORDS, "t")->text, out->FindEntry(QDM_RECORDS, "t")->text);
}

// Whether a series has a record in the range is read 1024 records at a
// time: a series whose only records in range lie past the first of those
// chunks, or start exactly at the second, is kept with just those
// records; one whose records all lie before the range is left out.
TEST(ExportLogRange, SeriesLongerThanAChunkAreJudgedByEveryRecord) {
    constexpr uint32_t k = 1024;
    auto set = MemoryLog();
    std::vector<std::pair<uint32_t, uint32_t>> records;
    // With 2058 records the times run from 1000 to 3057, and the mask changes nothing, so time and
    // value both identify the index.
    for (uint32_t i = 0; i < 2 * k + 10; i++) records.emplace_back(1000 + i, i & 0x7fff);
    AddRecords(*set, "long", kX31, records);
    // Cut to indexes 0 to 1023, "early" ends at 2023, one second before the earliest range below
    // begins.
    records.resize(k);
    AddRecords(*set, "early", kX31, records);
    const struct {
        int64_t from, to;
        uint32_t first, last;  // the indexes of "long" kept
    } cases[] = {
        {1000 + k, 1000 + k, k, k},
        {1000 + k + 5, 1000 + 2 * k + 1, k + 5, 2 * k + 1},
        {1000 + 2 * k + 9, -1, 2 * k + 9, 2 * k + 9},
    };
    // The second case, 2029 to 3049, keeps indexes 1029 to 2049 and so runs over the edge at 2048
    // into the third chunk. The third has -1 as its upper bound, which leaves the end open, and
    // keeps just the last record.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        auto out = MemoryLog();
        ExportLogRange(*set, *out, c.from, c.to);
        EXPECT_EQ(nullptr, out->FindEntry(QDM_RECORDS, "early"));
        const std::vector<qdm_cell_t> kept = Records(*out, "long");
        // Must be an ASSERT: the loop below indexes kept by the expected count.
        ASSERT_EQ(c.last - c.first + 1, kept.size());
        for (uint32_t i = c.first; i <= c.last; i++) {
            ASSERT_EQ(1000 + i, kept[i - c.first].time);
            ASSERT_EQ(i & 0x7fff, kept[i - c.first].value);
        }
    }
}

TEST(ExportLogRange, EverythingKeepsRecordsStampedBefore1970) {
    auto set = MemoryLog();
    // Read as signed 32 bits, 0xFFFFFF00 is -256, a little over four minutes before 1970. A plain
    // lower bound of 0 would drop this record.
    AddRecords(*set, "t", kX31, {{0xFFFFFF00u, 1}, {0, 2}, {0x7FFFFFFFu, 3}});
    AddAlarm(*set, "t", 0xFFFFFF00u, 10, "a");
    auto out = MemoryLog();
    // With 0 as the first argument the two times given are ignored and everything is exported;
    // with 1, as below, they become the bounds.
    ExportBounds b = ExportBoundsOf(0, 5000, 6000);
    ExportLogRange(*set, *out, b.from, b.to);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFF00u, 0, 0x7FFFFFFFu}), Times(*out, "t"));
    EXPECT_EQ(1u, Alarms(*out, "t").size());
    ExportBounds r = ExportBoundsOf(1, 5000, 6000);
    EXPECT_EQ(5000, r.from);
    EXPECT_EQ(6000, r.to);
}

// Blanks turn into "_", while colons, slashes and backslashes turn into "-". The long literal is
// split after \xE9 because a hex escape takes in every hex digit that follows, and "f" is one.
TEST(DefaultExportName, BlanksAndColonsBecomeSafe) {
    EXPECT_EQ("logger_2024.01.02_10-20-30.qdm", DefaultExportName("2024.01.02 10:20:30"));
    EXPECT_EQ("logger_01-02-24_10-20-30.qdm", DefaultExportName("01/02/24 10:20:30"));
    // Nothing but letters, digits, ".", "-" and "_" is kept.
    EXPECT_EQ("a_b-c_d_e__f.qdm", SafeFileName("a*b\\c?d\"e\x01" "\xE9" "f.qdm"));
    EXPECT_EQ("/tmp", FolderOf("/tmp/a.qdm"));
    // A bare file name has no folder part, which is reported as an empty string.
    EXPECT_EQ("", FolderOf("a.qdm"));
}

class SaveLog : public ::testing::Test {
protected:
    std::string Path() const { return dir.file("out.qdm"); }
    void WriteOld() {
        CLogData old;
        // Written directly, not through SaveLogFile, and without parameters, so OldText can open
        // it again with no password.
        old.Open(Path().c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, nullptr);
        old.WriteText("old", "%s", "kept");
        old.Close();
    }
    std::string OldText() {
        CLogData log;
        log.Open(Path().c_str(), QDB_OPEN_READ, nullptr);
        return Text(log, "old");
    }

    TempDir dir;
    ScriptedLogDataPrompt prompt;
    LogDataMessage failure;
};

TEST_F(SaveLog, WritesAFileWithTheChosenProtection) {
    WriteOld();
    // Check kind, cipher kind and password, in that order; the first two are compared with the
    // saved file's prefix below.
    prompt.config_answer = {7, 2, "tajne"};
    auto set = DataSet();
    EXPECT_EQ(SaveResult::kSaved, SaveLogFile(Path(), prompt, [&](CLogData &log) {
                  ExportLogRange(*set, log, -1, -1);
              }, &failure));
    EXPECT_EQ(1, prompt.config_asked);
    EXPECT_EQ((std::vector<std::string>{"out.qdm"}), FolderNames(dir.path));
    CLogData saved;
    // Without the password the file must not open. The same object is then opened again, so a
    // failed Open has to leave it usable.
    EXPECT_THROW(saved.Open(Path().c_str(), QDB_OPEN_READ, nullptr), CLogDataException);
    qdb_params_t params;
    qdb_params_default(&params);
    params.password = "tajne";
    saved.Open(Path().c_str(), QDB_OPEN_READ, &params);
    EXPECT_EQ(7u, saved.prefix.check_kind);
    EXPECT_EQ(2u, saved.prefix.cipher_kind);
    // Bounds of -1 on both sides keep even the soft alarm series that the narrower range above
    // leaves out.
    EXPECT_EQ(EntryNames(*set), EntryNames(saved));
    EXPECT_EQ(4u, Records(saved, "t").size());
}

// A saved file has the mode of a file made there, or of the one it
// replaced.
TEST_F(SaveLog, TheFileGetsTheModeOfANewFileOrOfTheOneItReplaces) {
    auto set = DataSet();
    auto save = [&] {
        return SaveLogFile(Path(), prompt, [&](CLogData &log) { ExportLogRange(*set, log, -1, -1); }, &failure);
    };
    auto mode = [&] {
        struct stat st;
        EXPECT_EQ(0, stat(Path().c_str(), &st));
        return st.st_mode & 07777;
    };
    // A new file's 0666 under this mask gives 0640. The mask belongs to the whole process, so the
    // checks up to its restoration are EXPECTs, which cannot return early and leave it set for
    // later tests.
    const mode_t mask = umask(027);
    EXPECT_EQ(SaveResult::kSaved, save());
    EXPECT_EQ(0640u, mode());
    umask(mask);
    // 0604 differs from the 0640 of the first save, so finding it again shows that the mode came
    // from the replaced file.
    ASSERT_EQ(0, chmod(Path().c_str(), 0604));
    EXPECT_EQ(SaveResult::kSaved, save());
    EXPECT_EQ(0604u, mode());
    EXPECT_EQ((std::vector<std::string>{"out.qdm"}), FolderNames(dir.path));
}

TEST_F(SaveLog, CancelWritesNothingAndLeavesTheOldFile) {
    WriteOld();
    prompt.confirm_config = false;
    bool filled = false;
    EXPECT_EQ(SaveResult::kCancelled, SaveLogFile(Path(), prompt, [&](CLogData &) { filled = true; }, &failure));
    // The callback must not run at all, since the prompt comes first.
    EXPECT_FALSE(filled);
    EXPECT_EQ("kept", OldText());
    EXPECT_EQ((std::vector<std::string>{"out.qdm"}), FolderNames(dir.path));
}

TEST_F(SaveLog, AFailureWhileWritingKeepsTheOldFileAndNamesIt) {
    WriteOld();
    EXPECT_EQ(SaveResult::kFailed, SaveLogFile(Path(), prompt, [&](CLogData &log) {
                  // An entry is already written when the error is raised, so partial data exists
                  // at that moment. It must neither reach the old file nor stay behind as a second
                  // file in the folder.
                  log.WriteText("new", "%s", "partial");
                  log.Check(ERR_INVALID_DATA);
              }, &failure));
    EXPECT_EQ(1593, failure.id);
    // The message names the path the caller asked for.
    EXPECT_EQ(std::vector<std::string>{Path()}, failure.args);
    EXPECT_EQ("kept", OldText());
    EXPECT_EQ((std::vector<std::string>{"out.qdm"}), FolderNames(dir.path));
}

TEST_F(SaveLog, AMissingFolderIsAFailureWithItsCode) {
    std::string path = dir.file("missing/out.qdm");
    EXPECT_EQ(SaveResult::kFailed, SaveLogFile(path, prompt, [](CLogData &) {}, &failure));
    EXPECT_EQ(1315, failure.id);
    EXPECT_EQ(ERR_FILE_NOT_FOUND, failure.code);
    EXPECT_EQ(std::vector<std::string>{path}, failure.args);
    // The failure comes before the prompt, so nobody chooses a protection for a file that cannot
    // be made.
    EXPECT_EQ(0, prompt.config_asked);
}

}  // namespace
