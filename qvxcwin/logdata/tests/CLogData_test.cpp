/*
 * Tests the log-data class from both sides: logs are written through it, then read back through it
 * or through the bare file engine. Most tests build a small log in memory or in a temporary
 * folder, act on it, and compare entry names, record values, titles or the message a failure
 * gives. The `LogFile` fixture writes one enciphered file that its tests open again, damage, or
 * try with wrong passwords. Imports go into a data set held by the caller, and the failing ones
 * check that its earlier contents stay as they were. The last tests register a memory of key-check
 * patterns to open logs marked with a different pattern.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "common/err.h"
#include "common/qdb/qdb_format.h"
#include "common/qdb/tests/qdb_test_util.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

TEST(CLogDataException, MessageForEachCode) {
    struct Case {
        int32_t code;
        LogDataMessage message;
    };
    // Codes 86, 1006 and 13 have messages of their own and report code 0 with the flag off. Codes
    // 2 and 8 share message 1315, which passes the code on and sets the flag, so the two stay
    // distinguishable.
    const Case cases[] = {
        {86, {1591, {"a.qdm"}, 0, false}},
        {1006, {1592, {"a.qdm"}, 0, false}},
        {13, {1593, {"a.qdm"}, 0, false}},
        {2, {1315, {"a.qdm"}, 2, true}},
        {8, {1315, {"a.qdm"}, 8, true}},
    };
    for (const Case &c : cases) EXPECT_EQ(c.message, CLogDataException(c.code, "a.qdm").GetMessage()) << c.code;
}

TEST(CLogData, FailuresCarryTheLogsName) {
    auto log = MemoryLog();
    try {
        // The null here is the address of the entry pointer, not an empty entry pointer. That is
        // refused as an invalid parameter, while a pointer that is itself null is how a new series
        // starts in `SetUp`.
        log->AppendRecord(nullptr, "t", "q1|||0|4|||", qdm_cell_t{1, 1});
        FAIL() << "no exception";
    } catch (const CLogDataException &e) {
        EXPECT_EQ(ERR_INVALID_PARAMETER, e.m_code);
        EXPECT_EQ("test", e.m_fileName);
    }
    // A name that is not found is an ordinary result, given as null and not as an exception.
    EXPECT_EQ(nullptr, log->FindEntry(QDM_RECORDS, "missing"));
}

// Two guards on one handle from one thread must not block each other, so the handle lock has to be
// recursive. The inner guard is unlocked by hand before its destructor runs, and neither the
// repeated call nor the destructor may give back a level that belongs to the outer guard.
TEST(CLogData, LockGuardNestsAndReleases) {
    auto log = MemoryLog();
    {
        CLogDataLock outer(log.get());
        CLogDataLock inner(log.get());
        inner.Unlock();
        inner.Unlock();  // a second unlock does nothing
    }
    // Every lock was given back: the handle lock can be taken again.
    EXPECT_EQ(0, qdb_lock(log.get()));
    EXPECT_EQ(0, qdb_unlock(log.get()));
}

// A file written through the desktop program's log-data code, protected
// and checked, with every kind of entry.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("log.qdm");
        // The answer holds the check kind, the cipher kind and the password. The engine test finds
        // the same 7 and 2 in the file's prefix.
        prompt.config_answer = {7, 2, "tajne"};  // SHA-1, Blowfish
        CLogData log;
        ASSERT_TRUE(log.CreateWithDialog(path.c_str(), prompt));
        AddIdentity(log, "QELTRO TQ205", "1234");
        log.WriteText("time_start", "%lu", 1700000000ul);
        // The pointers live outside the loop and start null. Their addresses go to each append, so
        // one series keeps one pointer for all its records.
        qdb_entry_t *t = nullptr;
        qdb_entry_t *rh = nullptr;
        qdb_entry_t *u = nullptr;
        for (uint32_t i = 0; i < kRecords; i++) {
            uint32_t time = 1700000000u + 60 * i;
            // `i` is unsigned, so `i % 500 - 250` wraps for the lower half of the range. The cast
            // to int16_t brings it back to -250..249, and the cast to uint16_t keeps the bit
            // pattern the record stores: i = 0 gives -250, stored as 65286, and i = 499 gives 249.
            log.AppendRecord(&t, "t", kX31, {time, static_cast<uint16_t>(static_cast<int16_t>(i % 500 - 250))});
            log.AppendRecord(&rh, "rh", "w3.1|%|888.8|5|4|0000|03e8|ffff|7", {time, i % 1000});
            log.AppendRecord(&u, "v", "u4.3|V|8888.888|31|4|||ffffffff|4", {time, 1000000u + i});
        }
        AddAlarm(log, "t", 1700000600u, 120, "> 25,0");
        // The final `true` files this one as a soft alarm. The two calls therefore end up in
        // different entry types, one alarm entry and one soft alarm entry, though both are named
        // "t".
        AddAlarm(log, "t", 1700001600u, 60, "< 0,0", true);
        CLogDataHistogram h(3);
        std::strcpy(h.m_header.type, "x3.1");
        std::strcpy(h.m_header.amount_unit, "min");
        h.m_header.start = 1700000000u;
        h.m_header.stop = 1700003600u;
        // Bin i starts at 10 * i and holds i + 1, so the last bin has lower bound 20 and amount 3,
        // the values checked after reopening.
        for (int i = 0; i < 3; i++) h.m_bins[i] = {i * 10, 10, static_cast<uint32_t>(i + 1)};
        log.WriteHistogram("hist", h);
        // Written last, so the file's last block is this entry's data.
        std::vector<std::pair<uint32_t, uint32_t>> tail;
        for (uint32_t i = 0; i < 200; i++) tail.push_back({1700000000u + i, i});
        AddRecords(log, "tail", kX31, tail);
        // The tests open the same path by themselves and one rewrites its bytes, so the log has to
        // be closed before `SetUp` returns.
        log.Close();
    }

    static constexpr uint32_t kRecords = 1500;
    TempDir dir;
    std::string path;
    ScriptedLogDataPrompt prompt;
};

// Reads the file without CLogData, so an error that the class made in the same way when writing
// and reading would still show up here.
TEST_F(LogFile, TheEngineAloneReadsEveryEntryBack) {
    qdb_params_t params;
    qdb_params_default(&params);
    params.password = "tajne";
    qdb_t db;
    // The handle is a plain local variable with undefined contents, so it is cleared before the
    // engine is given it.
    qdb_zero(&db);
    ASSERT_EQ(0, qdb_open(&db, path.c_str(), QDB_OPEN_READ, &params));
    EXPECT_EQ(7u, db.prefix.check_kind);
    EXPECT_EQ(2u, db.prefix.cipher_kind);
    qdb_entry_t *t = qdb_entry_find(&db, QDM_RECORDS, "t");
    qdb_entry_t *v = qdb_entry_find(&db, QDM_RECORDS, "v");
    ASSERT_NE(nullptr, t);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(kRecords, t->count);
    // An element is a 4-byte time followed by the value: 2 bytes for the "x3.1" series make 6, and
    // 4 bytes for the "u4.3" series make 8.
    EXPECT_EQ(6u, t->elem_size);
    EXPECT_EQ(8u, v->elem_size);
    EXPECT_STREQ(kX31, t->text);
    // Sized for the larger of the two elements read into it; the 6-byte one leaves the last two
    // bytes unused.
    uint8_t raw[8];
    ASSERT_EQ(0, qdb_read_element(&db, t, 1499, raw));
    // Bytes are stored lowest first. The top byte is cast before the shift because it would
    // otherwise be promoted to a signed int, where a value of 128 or more shifted by 24 does not
    // fit. Record 1499 has the time 1700000000 + 89940 = 1700089940.
    EXPECT_EQ(1700000000u + 60 * 1499, raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<uint32_t>(raw[3]) << 24);
    // 1499 % 500 is 499, so the value is 249.
    EXPECT_EQ(static_cast<int16_t>(1499 % 500 - 250), static_cast<int16_t>(raw[4] | raw[5] << 8));
    ASSERT_EQ(0, qdb_read_element(&db, v, 7, raw));
    EXPECT_EQ(1000007u, raw[4] | raw[5] << 8 | raw[6] << 16 | static_cast<uint32_t>(raw[7]) << 24);
    std::string text;
    ASSERT_EQ(0, qdm_text_read(&db, qdb_entry_find(&db, QDM_TEXT, "type"), &text));
    EXPECT_EQ("QELTRO TQ205", text);
    EXPECT_EQ(1u, qdb_entry_count_type(&db, QDM_ALARMS));
    EXPECT_EQ(1u, qdb_entry_count_type(&db, QDM_SOFT_ALARMS));
    EXPECT_EQ(1u, qdb_entry_count_type(&db, QDM_HISTOGRAM));
    qdb_close(&db);
}

TEST_F(LogFile, ReopensReadOnlyWithEveryValue) {
    ScriptedLogDataPrompt ask;
    ask.passwords = {"tajne"};
    std::unique_ptr<CLogData> set;
    // An empty result means success; a failure comes back as a message and not as an exception.
    // `set` is null at this point, and the import creates the data set itself.
    ASSERT_EQ(std::nullopt, CLogData::ImportIntoGlobal(set, path.c_str(), &ask, LogDataOptions()));
    EXPECT_EQ(std::vector<std::string>{path}, ask.asked_files);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ("Zbi\xf3r danych", set->m_name);
    EXPECT_TRUE(set->m_captionsFromProducer);
    auto t = Records(*set, "t");
    auto rh = Records(*set, "rh");
    auto v = Records(*set, "v");
    ASSERT_EQ(kRecords, t.size());
    ASSERT_EQ(kRecords, rh.size());
    ASSERT_EQ(kRecords, v.size());
    for (uint32_t i = 0; i < kRecords; i++) {
        ASSERT_EQ(1700000000u + 60 * i, t[i].time);
        // Records come back as raw stored bits without the sign applied, so the expected value
        // goes through the same two casts as in `SetUp`.
        ASSERT_EQ(static_cast<uint16_t>(static_cast<int16_t>(i % 500 - 250)), t[i].value);
        ASSERT_EQ(i % 1000, rh[i].value);
        ASSERT_EQ(1000000u + i, v[i].value);
    }
    EXPECT_STREQ("u4.3|V|8888.888|31|4|||ffffffff|4", set->FindEntry(QDM_RECORDS, "v")->text);
    auto alarms = Alarms(*set, "t");
    ASSERT_EQ(1u, alarms.size());
    EXPECT_EQ(120u, alarms[0].duration);
    EXPECT_STREQ("> 25,0", alarms[0].text);
    ASSERT_EQ(1u, Alarms(*set, "t", QDM_SOFT_ALARMS).size());
    CLogDataHistogram h;
    set->ReadHistogram(set->FindEntry(QDM_HISTOGRAM, "hist"), &h);
    ASSERT_EQ(3u, h.m_bins.size());
    EXPECT_EQ(20, h.m_bins[2].lower);
    EXPECT_EQ(3u, h.m_bins[2].amount);
    EXPECT_EQ(1700003600u, h.m_header.stop);
    EXPECT_EQ("1234", Text(*set, "sn"));
}

TEST_F(LogFile, WrongPasswordTwiceLeavesTheLogClosed) {
    ScriptedLogDataPrompt ask;
    ask.passwords = {"zle"};
    CLogData log;
    try {
        log.Open(path.c_str(), QDB_OPEN_READ, nullptr, &ask);
        FAIL() << "opened";
    } catch (const CLogDataException &e) {
        // 1591 is the message that belongs to code 86.
        EXPECT_EQ(1591, e.GetMessage().id);
    }
    // One wrong answer ends the attempt: the user is asked once per opening and not in a loop.
    EXPECT_EQ(1u, ask.asked_files.size());
    // A failed opening leaves the object closed and reusable, which the next two calls on the same
    // `log` depend on.
    EXPECT_FALSE(log.IsOpen());
    // Given with the parameters, a wrong password is not asked again.
    qdb_params_t params;
    qdb_params_default(&params);
    params.password = "zle";
    EXPECT_THROW(log.Open(path.c_str(), QDB_OPEN_READ, &params, &ask), CLogDataException);
    EXPECT_EQ(1u, ask.asked_files.size());
    // Cancel keeps 86.
    EXPECT_THROW(log.Open(path.c_str(), QDB_OPEN_READ, nullptr, &ask), CLogDataException);
    EXPECT_FALSE(log.IsOpen());
}

TEST_F(LogFile, DamagedFileGivesItsMessageAndChangesNothing) {
    // A data set holding another device's data already.
    std::unique_ptr<CLogData> set = CLogData::CreateGlobal(LogDataOptions());
    AddIdentity(*set, "QELTRO TQ226", "77");
    // The name "t" also exists in the file, with 1500 records. If a merge began before the damage
    // was found, the count of one checked at the end would change.
    AddRecords(*set, "t", kX31, {{100, 1}});
    auto before = EntryNames(*set);

    std::vector<uint8_t> bytes = read_file_bytes(path);
    // XOR with a nonzero value is certain to change the byte, whatever it held before.
    bytes[bytes.size() - 100] ^= 0x55;  // inside the last block: "tail"'s data
    write_file_bytes(path, bytes);
    ScriptedLogDataPrompt ask;
    ask.passwords = {"tajne"};
    auto message = CLogData::ImportIntoGlobal(set, path.c_str(), &ask, LogDataOptions());
    ASSERT_TRUE(message.has_value());
    // The damage sits in "tail", an entry written after the others, yet the whole import is
    // refused with the message of code 13. Nothing from the intact entries is kept.
    EXPECT_EQ((LogDataMessage{1593, {path}, 0, false}), *message);
    EXPECT_EQ(before, EntryNames(*set));
    EXPECT_EQ(1u, Records(*set, "t").size());
    EXPECT_EQ("77", Text(*set, "sn"));
}

TEST(CLogDataOpen, FilesThatCannotBeRead) {
    TempDir dir;
    std::string other = dir.file("other.qdm");
    // The file exists and can be read but is not in the log format, so it gives 1592. The missing
    // file below fails in the system instead, and gives 1315 with error code 2.
    write_file_bytes(other, std::vector<uint8_t>(4096, 'x'));
    std::unique_ptr<CLogData> set;
    auto message = CLogData::ImportIntoGlobal(set, other.c_str(), nullptr, LogDataOptions());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(1592, message->id);
    message = CLogData::ImportIntoGlobal(set, dir.file("missing.qdm").c_str(), nullptr, LogDataOptions());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ((LogDataMessage{1315, {dir.file("missing.qdm")}, 2, true}), *message);
}

// Neither a FIFO nor a folder is a log: refused at once with 1592 (the
// child is killed when the opening waits longer than the limit).
TEST(CLogDataOpen, OnlyRegularFilesAndWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir.file("x.qdm");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string &path : {fifo, dir.path}) {
        // The opening runs in a child process because a blocked open could not be ended from
        // within the test itself.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The alarm signal's default action kills the child. The parent then sees a child that
            // did not exit normally, which is how a hang becomes a failed assertion.
            alarm(10);
            std::unique_ptr<CLogData> set;
            auto message = CLogData::ImportIntoGlobal(set, path.c_str(), nullptr, LogDataOptions());
            // `_exit` skips the exit handlers and the flushing of output buffers copied from the
            // parent. The status is 0 just when the message matches and the data set holds no
            // entries.
            _exit(message == LogDataMessage{1592, {path}, 0, false} && qdb_dir_count(set.get()) == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        // The exit status has a meaning only after a normal exit, so this must be asserted before
        // it is read.
        ASSERT_TRUE(WIFEXITED(status)) << path << ": still waiting at the time limit";
        EXPECT_EQ(0, WEXITSTATUS(status)) << path;
    }
}

// A file built by the engine, then its first series pointed at the blocks
// of the second: each fits the file, together they claim twice what it
// holds. Refused as damaged before anything is merged.
TEST(CLogDataOpen, SeriesSharingBlocksAreDamage) {
    TempDir dir;
    const std::string path = dir.file("shared.qdm");
    qdb_entry_t t{};
    uint32_t dir_block = 0;
    {
        CLogData log;
        log.Open(path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, nullptr);
        std::vector<std::pair<uint32_t, uint32_t>> records;
        for (uint32_t i = 0; i < 1000; i++) records.push_back({1700000000u + 60 * i, i});
        // "rh" is added first to take the directory's first slot, and gets a single record. After
        // the patch it claims the 1000 records of "t" as well.
        AddRecords(log, "rh", kX31, {{1700000000u, 1}});
        AddRecords(log, "t", kX31, records);
        AddIdentity(log, "QELTRO TQ205", "1234");
        // A copy of the entry, not a pointer, because the log is closed at the end of this block
        // while the values are needed afterwards.
        t = *log.FindEntry(QDM_RECORDS, "t");
        dir_block = log.header.dir.blocks[0];
    }
    // "rh" is the directory's first entry: count, size and block offsets.
    std::vector<uint8_t> bytes = read_file_bytes(path);
    qdb_put32(&bytes[dir_block + 180], t.count);
    qdb_put32(&bytes[dir_block + 196], t.size);
    // Writes the four block offsets at 200, 204, 208 and 212, counted from the start of the
    // directory block.
    for (int i = 0; i < 4; i++) qdb_put32(&bytes[dir_block + 200 + 4 * i], t.blocks[i]);
    write_file_bytes(path, bytes);

    std::unique_ptr<CLogData> set = CLogData::CreateGlobal(LogDataOptions());
    AddIdentity(*set, "QELTRO TQ226", "77");
    const auto before = EntryNames(*set);
    auto message = CLogData::ImportIntoGlobal(set, path.c_str(), nullptr, LogDataOptions());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ((LogDataMessage{1593, {path}, 0, false}), *message);
    EXPECT_EQ(before, EntryNames(*set));
}

TEST(CLogDataCreate, CancelledProtectionCreatesNoFile) {
    TempDir dir;
    ScriptedLogDataPrompt ask;
    ask.confirm_config = false;
    CLogData log;
    // Cancelling is an ordinary outcome, reported by `false` and not by an exception.
    EXPECT_FALSE(log.CreateWithDialog(dir.file("new.qdm").c_str(), ask));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(0u, file_length(dir.file("new.qdm")));
    EXPECT_EQ(1, ask.config_asked);
}

class Header : public ::testing::Test {
protected:
    LogDataOptions options;
};

TEST_F(Header, TitlesAndCaptionsOfASingleDevice) {
    auto log = MemoryLog();
    log->m_captionsFromProducer = true;
    AddIdentity(*log, "QELTRO TQ237", "1234", "Lab\nsecond");
    log->WriteText("description", "%s", "opis ");
    log->WriteText("time_start", "%s", "1700000000");
    // The prefix "1/" names the first device, so this stop time pairs with the unprefixed start
    // time and the log still counts as a single device's.
    log->WriteText("1/time_stop", "%s", "1700003600");
    log->ReadHeader(options);
    // The second line of the name gets a tab to line up under the first. Times are local, one hour
    // ahead of UTC here: 1700000000 is 22:13:20 UTC and is shown as 23:13:20. The literals are
    // split after `\xf3` because the following "d" would be read as another hex digit.
    EXPECT_EQ("\x8fr\xf3" "d\xb3o:\tQELTRO TQ237 sn 1234\nNazwa:\tLab\n\tsecond\nOpis:\topis \n"
              "Dane:\tod 2023.11.14 23:13:20 do 2023.11.15 00:13:20",
              log->m_fullTitle);
    // The short title drops the dates, and with them the blank at the end of the description,
    // which the full title keeps.
    EXPECT_EQ("\x8fr\xf3" "d\xb3o:\tQELTRO TQ237 sn 1234\nNazwa:\tLab\n\tsecond\nOpis:\topis", log->m_shortTitle);
    // Whatever series it is asked for, a single device's log names itself.
    EXPECT_EQ(log->m_shortTitle, log->SourceTitle({"t", "rh"}));
    // It was set to true above, so reading the header must clear it: the captions now come from
    // the device type.
    EXPECT_FALSE(log->m_captionsFromProducer);
    const char *expected[] = {"T1", "T1 HI", "T2", "T2 HI", "RH", "P", ""};
    for (int i = 0; i < 7; i++) EXPECT_EQ(expected[i], log->m_captions[i]);
}

TEST_F(Header, SourceLineForms) {
    struct Case {
        const char *type;
        const char *sn;
        const char *title;
    };
    const Case cases[] = {
        {"QELTRO TQ205", "", "\x8fr\xf3" "d\xb3o:\tQELTRO TQ205"},
        {"", "55", "\x8fr\xf3" "d\xb3o:\tsn 55"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        auto log = MemoryLog();
        if (c.type[0] != '\0') log->WriteText("type", "%s", c.type);
        if (c.sn[0] != '\0') log->WriteText("sn", "%s", c.sn);
        log->m_captions[0] = "mine";
        log->ReadHeader(options);
        EXPECT_EQ(c.title, log->m_fullTitle);
        // Captions are replaced when the log names a device type; without one, the caller's own
        // caption stays.
        EXPECT_EQ(c.type[0] != '\0' ? "T" : "mine", log->m_captions[0]);
    }
}

TEST_F(Header, MergedDataSetHasNoTitles) {
    auto log = MemoryLog();
    AddIdentity(*log, "QELTRO TQ205", "1");
    // A second device number makes the log a merged one even though both types are equal. Titles
    // come out empty and captions are left alone, since no single device can speak for the log.
    log->WriteText("2/type", "%s", "QELTRO TQ205");
    log->m_captions[0] = "mine";
    log->ReadHeader(options);
    EXPECT_EQ("", log->m_fullTitle);
    EXPECT_EQ("", log->m_shortTitle);
    EXPECT_EQ("mine", log->m_captions[0]);
    // A slash without a device number is part of the name, not a device.
    auto single = MemoryLog();
    AddIdentity(*single, "QELTRO TQ205", "1");
    AddRecords(*single, "alarm/rh", kX31, {{1, 1}});
    single->ReadHeader(options);
    EXPECT_NE("", single->m_fullTitle);
}

TEST_F(Header, TimesFollowTheOptionsForm) {
    // A caller's own form replaces the fixed date form in the titles.
    options.date_time_text = [](int64_t t) { return "T" + std::to_string(t); };
    auto log = MemoryLog();
    log->WriteText("time_start", "1");
    log->WriteText("time_stop", "2");
    log->ReadHeader(options);
    EXPECT_EQ("Dane:\tod T1 do T2", log->m_fullTitle);
}

TEST_F(Header, Lines) {
    struct Case {
        const char *key;
        const char *value;
        bool shown;
        const char *new_key;
        const char *new_value;
    };
    const Case cases[] = {
        {"domain", "site - dev", false, "", ""},
        {"type", "QELTRO TQ205", true, "Typ urz\xb9" "dzenia:", "QELTRO TQ-205"},
        {"type", "QELTRO TQ-205 QELTRO TQ1", true, "Typ urz\xb9" "dzenia:", "QELTRO TQ-205 QELTRO TQ1"},
        {"2/name", " Lab ", true, "2/Nazwa:", "Lab"},
        {"sn", "0", false, "", ""},
        {"sn", "12", true, "Nr seryjny:", "12"},
        {"version", "1.2", true, "Wersja:", "1.2"},
        {"description", "   ", false, "", ""},
        {"sample_rate", "1 min", true, "Okres pomiaru:", "1 min"},
        {"time_start", "0", true, "Dane od:", "1970.01.01 01:00:00"},
        {"2/time_stop", "1700000000", true, "2/Dane do:", "2023.11.14 23:13:20"},
        {"interval", "60", false, "", ""},
        {"log_alarm", "2", true, "Alarmy:", "Wyst\xb9pi\xb3y alarmy"},
        {"log_alarm", "0", true, "Alarmy:", "Nie wyst\xb9pi\xb3y alarmy"},
        {"2/log_info", " info ", true, "2/", "info"},
        // Only blanks are trimmed: line breaks stay the value's lines.
        {"description", " a\r\nb\n", true, "Opis:", "a\r\nb\n"},
        {"session", "x", false, "", ""},
    };
    for (const Case &c : cases) {
        // The function rewrites key and value in place, so each case works on fresh copies. For
        // "2/name" with " Lab " the device prefix stays, the key becomes "2/Nazwa:" and the blanks
        // go.
        std::string key = c.key;
        std::string value = c.value;
        EXPECT_EQ(c.shown, CLogData::FormatHeaderLine(&key, &value, options)) << c.key;
        // For a line that is not shown, the contents of key and value are not checked.
        if (!c.shown) continue;
        EXPECT_EQ(c.new_key, key) << c.key;
        EXPECT_EQ(c.new_value, value) << c.key;
    }
}

TEST(Presets, Ranges) {
    auto log = MemoryLog();
    // This one record sets the start of the log, which preset 0 returns as `from`; the end still
    // comes from the caller.
    AddRecords(*log, "t", kX31, {{Local(2024, 3, 1, 8), 1}});
    struct Case {
        const char *what;
        int preset;
        uint32_t now;
        uint32_t from;
        uint32_t to;
    };
    const uint32_t now = Local(2024, 3, 13, 10, 20);  // a Wednesday
    // The given range is 4 to 5, so those numbers in a row mean that the bound was passed through.
    // Weeks run from Monday to Monday: on Wednesday 13 March the previous one is 4 to 11 March,
    // and Sunday the 17th still gives the same. Presets 10 and 4 count back in plain seconds,
    // 2419200 being 28 days.
    const Case cases[] = {
        {"whole log", 0, now, Local(2024, 3, 1, 8), 5},
        {"as given", 1, now, 4, 5},
        {"until now", 3, now, 4, now},
        {"last hour", 4, now, now - 3600, now},
        {"last 4 weeks", 10, now, now - 2419200, now},
        {"previous week", 9, now, Local(2024, 3, 4), Local(2024, 3, 11)},
        {"previous week, on Monday", 9, Local(2024, 3, 11, 0, 5), Local(2024, 3, 4), Local(2024, 3, 11)},
        {"previous week, on Sunday", 9, Local(2024, 3, 17, 23), Local(2024, 3, 4), Local(2024, 3, 11)},
        {"previous month, in January", 11, Local(2024, 1, 10), Local(2023, 12, 1), Local(2024, 1, 1)},
        {"previous month, on the 1st", 11, Local(2024, 3, 1, 0, 30), Local(2024, 2, 1), Local(2024, 3, 1)},
        {"today at 00:30", 12, Local(2024, 3, 13, 0, 30), Local(2024, 3, 13), Local(2024, 3, 14)},
        {"today, spring forward", 12, Local(2024, 3, 31, 10), Local(2024, 3, 31), Local(2024, 4, 1)},
        {"today, fall back", 12, Local(2024, 10, 27, 23, 30), Local(2024, 10, 27), Local(2024, 10, 28)},
        {"yesterday, on the 1st", 13, Local(2024, 3, 1, 0, 30), Local(2024, 2, 29), Local(2024, 3, 1)},
        {"yesterday, after spring forward", 13, Local(2024, 4, 1, 1), Local(2024, 3, 31), Local(2024, 4, 1)},
        {"unknown", 14, now, 4, 5},
    };
    for (const Case &c : cases) {
        int64_t from = 0;
        int64_t to = 0;
        // An unknown preset also returns 0 and hands back the given range.
        EXPECT_EQ(0, log->GetPresetRange(c.preset, 4, 5, &from, &to, c.now)) << c.what;
        EXPECT_EQ(int64_t{c.from}, from) << c.what;
        EXPECT_EQ(int64_t{c.to}, to) << c.what;
    }
    // The two daylight-saving days are 23 and 25 hours long.
    int64_t from = 0;
    int64_t to = 0;
    log->GetPresetRange(12, 0, 0, &from, &to, Local(2024, 3, 31, 10));
    // The end has to come from the calendar's next midnight. Adding 86400 seconds to the start
    // would be an hour too long on this day and an hour too short on the October one.
    EXPECT_EQ(23 * 3600, to - from);
    log->GetPresetRange(12, 0, 0, &from, &to, Local(2024, 10, 27, 10));
    EXPECT_EQ(25 * 3600, to - from);
    // "Until now" keeps a later end.
    log->GetPresetRange(3, 4, int64_t{now} + 10, &from, &to, now);
    EXPECT_EQ(int64_t{now} + 10, to);
    // A negative current time is refused as an invalid parameter.
    EXPECT_EQ(ERR_INVALID_PARAMETER, log->GetPresetRange(12, 0, 0, &from, &to, -1));
}

}  // namespace

namespace {

// The client's memory of other programs' patterns, in force for one test.
class PatternMemory : public KeyCheckPatterns {
public:
    // Registers itself for the whole process and the destructor sets the registration back to
    // null, not to an earlier object. One instance at a time is therefore the rule, and it must
    // outlive the openings it is meant to see.
    PatternMemory() { SetKeyCheckPatterns(this); }
    ~PatternMemory() override { SetKeyCheckPatterns(nullptr); }
    std::vector<Pattern> Known() const override { return known; }
    void Remember(const Pattern &p) override { known.push_back(p); }
    std::vector<Pattern> known;
};

constexpr KeyCheckPatterns::Pattern kOtherProgram = {'O', 'T', 'H', 'E', 'R', 'L', 'O', 'G'};

// A log written by another program: the same file format with its own
// key-check pattern (here the engine is given that constant).
void WriteOtherProgramsLog(const std::string &path, uint32_t check, uint32_t cipher, const char *password) {
    qdb_params_t p;
    qdb_params_default(&p);
    p.check_kind = check;
    p.cipher_kind = cipher;
    p.password = password;
    p.new_key_check = kOtherProgram.data();
    CLogData log;
    log.Open(path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, &p);
    qdb_entry_t *t = nullptr;
    for (uint32_t i = 0; i < 10; i++) log.AppendRecord(&t, "t", "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7", {1700000000u + 60 * i, i});
    log.Close();
}

// Opens the log afresh on each call, so each call is a complete opening with its own pattern check
// and password question. Failures pass through to the caller as exceptions, and a log without a
// "t" series counts as 0.
uint32_t RecordCount(const std::string &path, LogDataPrompt *prompt) {
    CLogData log;
    log.Open(path.c_str(), QDB_OPEN_READ, nullptr, prompt);
    const qdb_entry_t *t = log.FindEntry(QDM_RECORDS, "t");
    return t != nullptr ? t->count : 0;
}

}  // namespace

TEST(CLogData, AnotherProgramsPlainFileOpensAndItsPatternIsRemembered) {
    PatternMemory memory;
    TempDir dir;
    const std::string path = dir.file("other.qdm");
    WriteOtherProgramsLog(path, 2, 0, nullptr);
    // No prompt is given: without a cipher there is no password to ask for.
    EXPECT_EQ(10u, RecordCount(path, nullptr));
    ASSERT_EQ(1u, memory.known.size());
    EXPECT_EQ(kOtherProgram, memory.known[0]);
    // Known now: not remembered twice; our own files add nothing.
    EXPECT_EQ(10u, RecordCount(path, nullptr));
    EXPECT_EQ(1u, memory.known.size());
    const std::string own = dir.file("own.qdm");
    {
        CLogData log;
        log.Open(own.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, nullptr);
    }
    // The file has no series, so the count is of no interest; the call is there for the opening,
    // which must not add a pattern.
    RecordCount(own, nullptr);
    EXPECT_EQ(1u, memory.known.size());
}

TEST(CLogData, AnotherProgramsEncipheredFileTakesTheRightPasswordOnly) {
    // Without check values the pattern, once known, proves the password;
    // unknown, the header's consistency does. A wrong one is still refused.
    for (bool known : {true, false}) {
        SCOPED_TRACE(known);
        // Created anew for each turn, so that a pattern from the first turn cannot make the second
        // one pass.
        PatternMemory memory;
        if (known) memory.known.push_back(kOtherProgram);
        TempDir dir;
        const std::string path = dir.file("secret.qdm");
        WriteOtherProgramsLog(path, 0, 2, "tajne");
        ScriptedLogDataPrompt prompt;
        prompt.passwords = {"tajne"};
        EXPECT_EQ(10u, RecordCount(path, &prompt));
        EXPECT_EQ(1u, prompt.asked_files.size());
        // Refills the script for the second opening, which asks again because a password accepted
        // earlier is not carried over.
        prompt.passwords = {"jawne"};
        try {
            RecordCount(path, &prompt);
            FAIL() << "a wrong password opened the file";
        } catch (const CLogDataException &e) {
            EXPECT_EQ(1591, e.GetMessage().id);
        }
        // An enciphered file teaches nothing.
        EXPECT_EQ(known ? 1u : 0u, memory.known.size());
    }
}
