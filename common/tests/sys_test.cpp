#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/cstr.h"
#include "common/err.h"
#include "common/event.h"
#include "common/sys.h"

namespace {

class WarsawTime : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
    }
};

std::string stamp(int64_t t) {
    struct tm tm;
    if (time_localtime(&tm, &t) != 0) return "error";
    char buf[32];
    cstr_format(buf, sizeof buf, "%04d.%02d.%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

TEST_F(WarsawTime, LocalCalendarFields) {
    struct Case {
        int64_t t;
        const char *text;
    } cases[] = {
        {0, "1970.01.01 01:00:00"},
        {1656676800, "2022.07.01 14:00:00"},  // summer time
        {1670587200, "2022.12.09 13:00:00"},
        {4102444800LL, "2100.01.01 01:00:00"},  // past 2038
    };
    for (const Case &c : cases) EXPECT_EQ(stamp(c.t), c.text) << c.t;
    struct tm tm;
    int64_t unset = -1;
    EXPECT_EQ(time_localtime(&tm, &unset), ERR_INVALID_PARAMETER);
}

TEST_F(WarsawTime, UtcOffsetIsStandardTime) { EXPECT_EQ(time_utc_offset(), 3600); }

TEST(SysTime, NowHasWholeMilliseconds) {
    // The wall clock, read between two readings of it. Not time(): that
    // reads a coarser copy, which can still show the last second for a
    // few milliseconds after the clock has passed it.
    const auto ms = [](const timespec &t) { return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    timespec before, after;
    sys_time_t now;
    clock_gettime(CLOCK_REALTIME, &before);
    ASSERT_EQ(sys_time_now(&now), 0);
    clock_gettime(CLOCK_REALTIME, &after);
    EXPECT_EQ(now.usec % 1000, 0);
    EXPECT_GE(now.usec, 0);
    EXPECT_LT(now.usec, 1000000);
    const int64_t now_ms = now.sec * 1000 + now.usec / 1000;
    EXPECT_GE(now_ms, ms(before));
    EXPECT_LE(now_ms, ms(after));
}

TEST(SysTick, SixtyFourBitAndMonotonicAcrossThreads) {
    // The count is 64-bit from the start: nothing to extend, nothing wraps.
    static_assert(sizeof(sys_tick_count64()) == 8);
    std::vector<std::thread> threads;
    std::vector<int> backwards(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &backwards] {
            uint64_t last = sys_tick_count64();
            for (int i = 0; i < 20000; ++i) {
                uint64_t now = sys_tick_count64();
                if (now < last) backwards[t]++;
                last = now;
            }
        });
    }
    for (auto &th : threads) th.join();
    for (int b : backwards) EXPECT_EQ(b, 0);
    EXPECT_GT(sys_tick_count64(), 0u);
    EXPECT_LE(sys_uptime_seconds(), sys_tick_count64() / 1000 + 1);
}

TEST(SysSleep, ZeroReturnsAtOnce) { EXPECT_EQ(sys_sleep(0), 0); }

TEST(SysNames, HostSystemAndOs) {
    char host[256], expect[256] = {};
    ASSERT_EQ(sys_host_name(host, sizeof host), 0);
    gethostname(expect, sizeof expect - 1);
    EXPECT_STREQ(host, expect);
    char tiny[2];
    ASSERT_EQ(sys_host_name(tiny, sizeof tiny), 0);
    EXPECT_EQ(tiny[1], '\0');

    char type[8];
    ASSERT_EQ(sys_system_type(type, sizeof type), 0);
    EXPECT_STREQ(type, "PC");
    char *alloc = nullptr;
    ASSERT_EQ(sys_system_type(&alloc, 0), 0);
    ASSERT_NE(alloc, nullptr);
    EXPECT_STREQ(alloc, "PC");
    free(alloc);

    alloc = nullptr;
    ASSERT_EQ(sys_os_name(&alloc, 0), 0);
    ASSERT_NE(alloc, nullptr);
    EXPECT_GT(strlen(alloc), 2u);
    char os[8];
    ASSERT_EQ(sys_os_name(os, sizeof os), 0);
    EXPECT_EQ(std::string(alloc).substr(0, 7), os);
    free(alloc);
}

TEST(SysDecimalSeparator, FollowsTheLocale) {
    const char *old = getenv("LC_ALL");
    std::string saved = old ? old : "";
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(sys_decimal_separator(), '.');
    if (old) setenv("LC_ALL", saved.c_str(), 1);
    else unsetenv("LC_ALL");
}

TEST(SysWaitHandle, NoHandleAndUnsignalled) {
    sys_handle_t none;
    sys_handle_zero(&none);
    uint8_t signalled = 7;
    EXPECT_EQ(sys_wait_handle(&none, 0, &signalled), ERR_INVALID_PARAMETER);

    event_t ev;
    ASSERT_EQ(event_create(&ev, 1, 0, nullptr), 0);
    EXPECT_EQ(sys_wait_handle(&ev.handle, 0, &signalled), 0);
    EXPECT_EQ(signalled, 0);
    event_signal(&ev);
    EXPECT_EQ(sys_wait_handle(&ev.handle, SYS_INFINITE, &signalled), 0);
    EXPECT_EQ(signalled, 1);
    EXPECT_EQ(sys_handle_close(&ev.handle), 0);
    EXPECT_EQ(ev.handle.object, nullptr);
    EXPECT_EQ(sys_handle_close(&ev.handle), 0);
}

TEST(SysRunProgram, WaitsAndReportsExitCodes) {
    struct Case {
        const char *line;
        uint32_t exit_code;
    } cases[] = {
        {"true", 0},
        {"false", 1},
        {"sh -c \"exit 3\"", 3},
        {"test \"a b\" = \"a b\"", 0},   // quotes group blanks into one word
        {"sh -c \"kill -9 $$\"", 137},   // killed by a signal
    };
    for (const Case &c : cases) {
        uint32_t code = 999;
        EXPECT_EQ(sys_run_program(c.line, 1, &code), 0) << c.line;
        EXPECT_EQ(code, c.exit_code) << c.line;
    }
}

TEST(SysRunProgram, FailedStartIsAFailure) {
    uint32_t code = 999;
    EXPECT_EQ(sys_run_program("/nonexistent/program", 1, &code), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(code, 999u);
    // No shell reads the line: ';' is part of the program's name.
    EXPECT_EQ(sys_run_program("true;false", 1, &code), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(sys_run_program("", 0, nullptr), ERR_INVALID_PARAMETER);
    EXPECT_EQ(sys_run_program("true", 0, nullptr), 0);
}

TEST(SysRunElevated, ResultCarriesTheStart) {
    int result = -1;
    EXPECT_EQ(sys_run_elevated("true", "", "/", &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sys_run_elevated("/nonexistent/TeamViewer", nullptr, "/", &result), 0);
    EXPECT_EQ(result, ERR_FILE_NOT_FOUND);
    EXPECT_EQ(sys_run_elevated("true", nullptr, "/nonexistent-folder", &result), 0);
    EXPECT_NE(result, 0);
}

}  // namespace
