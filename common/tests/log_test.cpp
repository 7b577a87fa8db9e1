/*
 * Checks the log writer of common/log.h by writing lines and reading back the file or the captured
 * standard error. The fixture gives a test a fresh folder and a reset, closed writer; a test opens
 * it, sets its levels, logs, and compares the lines with their time stamps removed. Further tests
 * cover the default writer used for null calls, the one-shot write that needs no open writer,
 * rotation, and many threads sharing one writer.
 */
#include "common/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/err.h"

namespace {

namespace fs = std::filesystem;

// Matches 20 characters: 10 for the date, 8 for the time and a space after each. The tests cut
// lines at 20 for that reason.
const std::regex kStamp(R"(^\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2} )");

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/logtest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/qvxs.log";
        log_reset(&log_);
    }
    void TearDown() override {
        // Closing a writer that is not open returns an error, so the flag is checked first.
        if (log_.open) log_close(&log_);
        // The default is a plain pointer to the fixture's writer and must not outlive it.
        log_set_default(nullptr);
        fs::remove_all(dir_);
    }
    std::vector<std::string> lines(const std::string &path) const {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    // The lines of the log file without their time stamps (checked here).
    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        for (const std::string &l : lines(path_)) {
            EXPECT_TRUE(std::regex_search(l, kStamp)) << l;
            // A line shorter than the stamp is kept whole, because substr() throws when the start
            // lies past the end.
            out.push_back(l.size() >= 20 ? l.substr(20) : l);
        }
        return out;
    }
    // Levels are set after opening because a newly opened writer stands at LOG_LEVEL_OFF and would
    // drop the lines.
    void open_file(int32_t level, int32_t debug_level = LOG_DEBUG_OFF) {
        ASSERT_EQ(log_open(&log_, path_.c_str(), "qvxs"), 0);
        log_set_level(&log_, level);
        log_set_debug_level(&log_, debug_level);
    }
    std::string dir_, path_;
    log_t log_;
};

// Takes the system text from err_text(), so the expected lines do not depend on its wording.
// Trailing dots and line ends go, as they do not appear inside the log's brackets.
std::string text_of(int code) {
    char buf[256];
    err_text(nullptr, code, buf, sizeof buf);
    std::string s = buf;
    while (!s.empty() && (s.back() == '.' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

TEST_F(LogTest, LineGrammarTagTrimAndErrorSuffix) {
    open_file(LOG_LEVEL_INFO);
    // Dots and line ends at the end of a message are trimmed before the writer adds its own line
    // end, and an empty or null tag drops the "tag: " part.
    EXPECT_EQ(log_print(&log_, LOG_LEVEL_INFO, "qvxs", "started %d.\n", 3), 0);
    EXPECT_EQ(log_print(&log_, LOG_LEVEL_INFO, "", "no tag"), 0);
    EXPECT_EQ(log_print(&log_, LOG_LEVEL_INFO, nullptr, "null tag...\r\n"), 0);
    EXPECT_EQ(log_error(&log_, LOG_LEVEL_ERROR, 0, 5, "qvxs", "open failed."), 0);
    // 0x12345 is 74565 and has no system text, so the suffix shows only the number in both forms.
    // Code 0, in the next call, adds no suffix.
    EXPECT_EQ(log_error(&log_, LOG_LEVEL_ERROR, 0, 0x12345, "m", "odd"), 0);
    EXPECT_EQ(log_error(&log_, LOG_LEVEL_ERROR, 0, 0, "m", "no code."), 0);
    EXPECT_EQ(log_print(&log_, LOG_LEVEL_INFO, "m", nullptr), ERR_INVALID_PARAMETER);
    ASSERT_FALSE(text_of(5).empty());
    EXPECT_EQ(bodies(), (std::vector<std::string>{
                            "qvxs: started 3",
                            "no tag",
                            "null tag",
                            "qvxs: open failed (" + text_of(5) + " [#5/0x5])",
                            "m: odd (error #74565/0x12345)",
                            "m: no code",
                        }));
}

TEST_F(LogTest, LongLineIsCutAndStillEnded) {
    open_file(LOG_LEVEL_INFO);
    std::string big(600, 'x');
    log_print(&log_, LOG_LEVEL_INFO, "t", "%s", big.c_str());
    log_print(&log_, LOG_LEVEL_INFO, "t", "after");
    std::vector<std::string> l = lines(path_);
    ASSERT_EQ(l.size(), 2u);
    // A line holds at most 254 characters before its line end. The stamp takes 20 and "t: " takes
    // 3, which leaves 231 of the 600 letters.
    EXPECT_EQ(l[0].size(), 254u);
    EXPECT_EQ(l[0].substr(20), "t: " + std::string(254 - 23, 'x'));
    EXPECT_EQ(l[1].substr(20), "t: after");
}

TEST_F(LogTest, LevelFilters) {
    // A plain line is written when its level is not above the writer's: info is 6 and warning 4,
    // so a warning writer drops it. A debug line must pass two tests: the writer's level must be
    // debug, and its debug level must reach that of the line.
    struct Case {
        int32_t writer_level, writer_debug;
        bool debug_line;  // log_debug with line_level as debug level
        int32_t line_level;
        bool written;
    };
    const Case cases[] = {
        {LOG_LEVEL_WARNING, LOG_DEBUG_OFF, false, LOG_LEVEL_INFO, false},
        {LOG_LEVEL_WARNING, LOG_DEBUG_OFF, false, LOG_LEVEL_WARNING, true},
        {LOG_LEVEL_WARNING, LOG_DEBUG_OFF, false, LOG_LEVEL_ERROR, true},
        {LOG_LEVEL_OFF, LOG_DEBUG_OFF, false, LOG_LEVEL_FAIL, false},
        {LOG_LEVEL_DEBUG, LOG_DEBUG_OFF, false, LOG_LEVEL_DEBUG, true},
        {LOG_LEVEL_INFO, LOG_DEBUG_DATA, true, LOG_DEBUG_INFO, false},
        {LOG_LEVEL_DEBUG, LOG_DEBUG_PARAM, true, LOG_DEBUG_PARAM, true},
        {LOG_LEVEL_DEBUG, LOG_DEBUG_PARAM, true, LOG_DEBUG_FLOW, false},
        {LOG_LEVEL_DEBUG, LOG_DEBUG_OFF, true, LOG_DEBUG_INFO, false},
    };
    open_file(LOG_LEVEL_INFO);
    std::vector<std::string> expected;
    int i = 0;
    for (const Case &c : cases) {
        log_set_level(&log_, c.writer_level);
        log_set_debug_level(&log_, c.writer_debug);
        // A filtered line is not an error, so the call returns 0 either way.
        if (c.debug_line) EXPECT_EQ(log_debug(&log_, c.line_level, "d", "case %d", i), 0);
        else EXPECT_EQ(log_print(&log_, c.line_level, "p", "case %d", i), 0);
        if (c.written) expected.push_back(std::string(c.debug_line ? "d" : "p") + ": case " +
                                          std::to_string(i));
        i++;
    }
    EXPECT_EQ(bodies(), expected);
}

TEST_F(LogTest, LevelNamesIgnoreCase) {
    // Log levels and debug levels have separate name tables: "info" is 6 in one and 0 in the
    // other, "data" exists only for debug levels and "debug" only for log levels.
    struct Case {
        const char *name;
        bool debug;
        int rc;
        int32_t value;
    };
    const Case cases[] = {
        {"WARNING", false, 0, 4}, {"off", false, 0, -1},  {"Fail", false, 0, 2},
        {"error", false, 0, 3},   {"Info", false, 0, 6},  {"DEBUG", false, 0, 7},
        {"data", false, 87, 99},  {"CALL", true, 0, 1},   {"Off", true, 0, -1},
        {"info", true, 0, 0},     {"param", true, 0, 2},  {"Flow", true, 0, 3},
        {"VAR", true, 0, 4},      {"data", true, 0, 5},   {"debug", true, 87, 99},
        {"", false, 87, 99},
    };
    for (const Case &c : cases) {
        // For an unknown name the output must stay untouched, which the 99 shows.
        int32_t v = 99;
        int rc = c.debug ? log_debug_level_from_name(c.name, &v) : log_level_from_name(c.name, &v);
        EXPECT_EQ(rc, c.rc) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }
}

TEST_F(LogTest, OpenAndCloseStates) {
    // A failed open leaves the writer closed, so the same object can be tried again with another
    // target.
    EXPECT_EQ(log_open(&log_, ":syslog", "x"), ERR_INVALID_PARAMETER);
    EXPECT_EQ(log_.open, 0);
    EXPECT_EQ(log_open(&log_, nullptr, "x"), ERR_INVALID_PARAMETER);
    EXPECT_EQ(log_close(&log_), ERR_CALL_NOT_IMPLEMENTED);
    EXPECT_EQ(log_open(&log_, (dir_ + "/missing/x.log").c_str(), "x"), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(log_.open, 0);
    ASSERT_EQ(log_open(&log_, path_.c_str(), "x"), 0);
    // An open writer refuses a second open and stays usable; it has to be closed first.
    EXPECT_EQ(log_open(&log_, ":stderr", "x"), ERR_CALL_NOT_IMPLEMENTED);
    EXPECT_EQ(log_.level, LOG_LEVEL_OFF);
    EXPECT_EQ(log_close(&log_), 0);
    EXPECT_EQ(log_.open, 0);
    EXPECT_EQ(log_.file_name, nullptr);
    // A closed writer writes nothing and reports nothing.
    EXPECT_EQ(log_print(&log_, LOG_LEVEL_FAIL, "x", "y"), 0);
}

TEST_F(LogTest, FileIsAppendedTo) {
    open_file(LOG_LEVEL_INFO);
    log_print(&log_, LOG_LEVEL_INFO, "a", "one");
    log_close(&log_);
    // Opening an existing log continues at its end and does not empty it.
    open_file(LOG_LEVEL_INFO);
    log_print(&log_, LOG_LEVEL_INFO, "a", "two");
    EXPECT_EQ(bodies(), (std::vector<std::string>{"a: one", "a: two"}));
}

TEST_F(LogTest, DefaultWriterServesNullCalls) {
    // Without a default writer a null call is dropped quietly and still returns 0.
    EXPECT_EQ(log_print(nullptr, LOG_LEVEL_FAIL, "x", "nobody"), 0);
    open_file(LOG_LEVEL_WARNING);
    log_set_default(&log_);
    EXPECT_EQ(log_get_default(), &log_);
    log_print(nullptr, LOG_LEVEL_WARNING, "avl", "avl_find error");
    // The default writer's own level applies to null calls: info does not pass a warning writer.
    log_error(nullptr, LOG_LEVEL_INFO, 0, 5, "x", "filtered");
    log_set_default(nullptr);
    log_print(nullptr, LOG_LEVEL_FAIL, "x", "nobody");
    EXPECT_EQ(bodies(), (std::vector<std::string>{"avl: avl_find error"}));
}

TEST_F(LogTest, StandardErrorAndDebuggerTargets) {
    // The debugger target ends up on standard error as well, so both give the same line.
    for (const char *target : {":stderr", ":win32ods"}) {
        ASSERT_EQ(log_open(&log_, target, "x"), 0);
        log_set_level(&log_, LOG_LEVEL_INFO);
        testing::internal::CaptureStderr();
        log_print(&log_, LOG_LEVEL_INFO, "tag", "hello.");
        std::string out = testing::internal::GetCapturedStderr();
        // regex_match() must cover the whole output, so an additional line or a missing line end
        // would fail.
        EXPECT_TRUE(std::regex_match(out, std::regex(R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2} tag: hello\n)")))
            << target << ": " << out;
        log_close(&log_);
    }
}

TEST_F(LogTest, EventLogGoesToSyslog) {
    ASSERT_EQ(log_open(&log_, ":eventlog", "qvxs-test"), 0);
    log_set_level(&log_, LOG_LEVEL_INFO);
    EXPECT_EQ(log_print(&log_, LOG_LEVEL_ERROR, "qvxs", "test line"), 0);
    EXPECT_EQ(log_close(&log_), 0);
    EXPECT_EQ(log_open(&log_, ":eventlog", nullptr), ERR_INVALID_PARAMETER);
    EXPECT_EQ(log_.open, 0);
    struct Case {
        int32_t level, type;
    };
    // Levels 2 and 3 map to type 1 and level 4 to type 2; the other values tried, including -1,
    // map to 4.
    for (Case c : {Case{-1, 4}, Case{1, 4}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{5, 4},
                   Case{7, 4}})
        EXPECT_EQ(log_event_type(c.level), c.type) << c.level;
    log_eventlog_t sink;
    // A zeroed sink counts as not open: reporting to it fails, but closing it is fine.
    log_eventlog_zero(&sink);
    EXPECT_EQ(log_eventlog_report(&sink, LOG_EVENT_ERROR, "x"), ERR_INVALID_HANDLE);
    EXPECT_EQ(log_eventlog_close(&sink), 0);
}

TEST_F(LogTest, WriteOnce) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The file name without a folder is resolved in the working folder and gets ".log" added, so
    // the test moves there and returns before checking anything.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    int rc1 = log_write_once(LOG_KIND_FILE, LOG_LEVEL_ERROR, 0, 5, "errors", "cannot %s.", "start");
    int rc6 = log_write_once(LOG_KIND_FILE_ALT, LOG_LEVEL_ERROR, 0, 0x12345, "errors", "again");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(rc1, 0);
    EXPECT_EQ(rc6, 0);
    std::vector<std::string> l = lines(dir_ + "/errors.log");
    ASSERT_EQ(l.size(), 2u);
    EXPECT_TRUE(std::regex_search(l[0], kStamp));
    // The one-shot form differs from the writer's lines: no tag, the final dot stays, and the
    // square and round brackets of the suffix change places.
    EXPECT_EQ(l[0].substr(20), "cannot start. [" + text_of(5) + " (#5/0x5)]");
    EXPECT_EQ(l[1].substr(20), "again [error #74565/0x12345]");

    // A path with a folder is taken as it is.
    EXPECT_EQ(log_write_once(LOG_KIND_FILE, 3, 0, 0, path_.c_str(), "plain"), 0);
    EXPECT_EQ(bodies(), (std::vector<std::string>{"plain"}));
    EXPECT_EQ(log_write_once(LOG_KIND_FILE, 3, 0, 0, (dir_ + "/no/x").c_str(), "x"),
              ERR_FILE_NOT_FOUND);
    EXPECT_EQ(log_write_once(LOG_KIND_SYSLOG, 3, 0, 0, "x", "x"), ERR_INVALID_PARAMETER);
    EXPECT_EQ(log_write_once(LOG_KIND_EVENTLOG, 3, 0, 0, "qvxs-test", "x"), 0);
    // An unknown kind is ignored and returns 0.
    EXPECT_EQ(log_write_once(9, 3, 0, 0, "x", "x"), 0);
    testing::internal::CaptureStderr();
    // The debugger kind writes the bare message, without a time stamp.
    log_write_once(LOG_KIND_DEBUGGER, 3, 0, 0, nullptr, "alone");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "alone\n");
}

TEST_F(LogTest, RotationKeepsTheOldFile) {
    open_file(LOG_LEVEL_INFO);
    log_set_rotation(&log_, 0, 100);
    for (int i = 0; i < 4; i++) log_print(&log_, LOG_LEVEL_INFO, "r", "line %d %s", i, std::string(30, 'z').c_str());
    // Lines are 61 bytes: every second one goes past 100 and moves the file
    // aside, so .old holds lines 2 and 3 and the log is empty again.
    std::vector<std::string> old = lines(path_ + ".old");
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[0].substr(20, 9), "r: line 2");
    EXPECT_EQ(bodies().size(), 0u);
}

// Lines of many threads never interleave and none is lost.
TEST_F(LogTest, SixteenThreadsWriteWholeLines) {
    open_file(LOG_LEVEL_INFO);
    constexpr int kThreads = 16, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([this, t] {
            // A failed ASSERT leaves just this lambda, so the other threads carry on.
            for (int i = 0; i < kLines; i++)
                ASSERT_EQ(log_print(&log_, LOG_LEVEL_INFO, "worker", "thread %d line %d payload %s.",
                                    t, i, "abcdefghijklmnopqrstuvwxyz0123456789"),
                          0);
        });
    // The file is read only after the threads have finished; before that, lines could still be
    // missing.
    for (auto &th : threads) th.join();
    const std::regex line(R"(^\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2} worker: thread (\d+) line (\d+) payload abcdefghijklmnopqrstuvwxyz0123456789$)");
    // Holds the line number expected next from each thread. Threads may mix in the file, but the
    // lines of one thread must appear in the order it wrote them.
    std::vector<int> next(kThreads, 0);
    int total = 0;
    for (const std::string &l : lines(path_)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        int t = std::stoi(m[1]), i = std::stoi(m[2]);
        // Guards the index into next, so this must stop the test and not merely record a failure.
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
        total++;
    }
    // 16 threads with 300 lines make 4800. The order check alone would miss lines lost at a
    // thread's end.
    EXPECT_EQ(total, kThreads * kLines);
}
