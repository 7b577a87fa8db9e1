#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/err.h"

namespace {

std::string text_of(int code, size_t size = 256) {
    std::vector<char> buf(size);
    err_text(nullptr, code, buf.data(), buf.size());
    return buf.data();
}

TEST(ErrText, CodesAndTheirTexts) {
    struct Case {
        int code;
        const char *text;
    } cases[] = {
        {ERR_INTERNAL, "internal error"},
        {ERR_RESOURCES, "out of system resources"},
        {ERR_SYSTEM, "system error"},
        {ERR_UNKNOWN, "unknown error"},
        {ERR_TAPI, "TAPI subsystem error"},
        {ERR_APPLICATION, "application error"},
        {0x30000005, ""},          // server and client codes have texts of their own
        {ERR_CLOSED, ""},
        {ERR_USER_CANCELLED, ""},
        {ERR_NO_DEVICE, ""},
        {-5, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(text_of(c.code), c.text) << std::hex << c.code;
}

TEST(ErrText, SystemCodesHaveTextsWithoutLineEnds) {
    for (int code : {2, 5, 8, 13, 87, 995, 1117, 1460}) {
        std::string t = text_of(code);
        EXPECT_FALSE(t.empty()) << code;
        EXPECT_EQ(t.find_first_of("\r\n"), std::string::npos) << code;
    }
    EXPECT_EQ(text_of(5), "access denied");
}

TEST(ErrText, BufferLimits) {
    char one[1] = {'x'};
    EXPECT_EQ(err_text(nullptr, ERR_INTERNAL, one, 1), 0u);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(text_of(ERR_INTERNAL, 5), "inte");
}

TEST(ErrFromSystem, MappingOfSystemNumbers) {
    struct Case {
        int system;
        int code;
    } cases[] = {
        {4, ERR_RESOURCES}, {6, ERR_INVALID_PARAMETER}, {14, ERR_NOT_ENOUGH_MEMORY},
        {31, ERR_IO_DEVICE}, {123, ERR_FILE_NOT_FOUND}, {5, 5}, {1460, 1460}, {0, 0},
    };
    for (const Case &c : cases) {
        err_set_system(c.system);
        EXPECT_EQ(err_from_system(), c.code) << c.system;
    }
}

TEST(ErrFromSystem, ErrnoValues) {
    struct Case {
        int e;
        int code;
    } cases[] = {
        {ENOENT, 2}, {EACCES, 5}, {ENOMEM, 8}, {EINVAL, 87}, {EMFILE, ERR_RESOURCES},
        {EBADF, 87}, {EIO, ERR_IO_DEVICE}, {ETIMEDOUT, 1460}, {EBUSY, 170}, {EEXIST, 183},
    };
    for (const Case &c : cases) {
        errno = c.e;
        EXPECT_EQ(err_from_system(), c.code) << strerror(c.e);
    }
    // A later system error replaces what err_set_system left.
    err_set_system(31);
    errno = EACCES;
    EXPECT_EQ(err_from_system(), 5);
}

TEST(ErrState, RecordAndRead) {
    err_set(ERR_TIMEOUT, 7, 9, "port %s: %d", "serial:/dev/ttyS0", 42);
    int code = 0, cause = 0, extra = 0;
    const char *text = nullptr;
    err_get(&code, &cause, &extra, &text);
    EXPECT_EQ(code, ERR_TIMEOUT);
    EXPECT_EQ(cause, 7);
    EXPECT_EQ(extra, 9);
    EXPECT_STREQ(text, "port serial:/dev/ttyS0: 42");

    err_get(nullptr, nullptr, nullptr, nullptr);  // nothing to deliver, nothing changes
    int only_cause = -1;
    code = -1;
    err_get(nullptr, &only_cause, nullptr, nullptr);
    EXPECT_EQ(only_cause, 7);
    EXPECT_EQ(code, -1);

    err_set(ERR_INTERNAL, 0, 0, nullptr);
    err_get(&code, nullptr, nullptr, &text);
    EXPECT_EQ(code, ERR_INTERNAL);
    EXPECT_STREQ(text, "");
}

TEST(ErrState, LongMessageKeepsFirst255Characters) {
    std::string long_text(600, 'a');
    long_text[254] = 'b';
    long_text[255] = 'c';
    err_set(1, 0, 0, "%s", long_text.c_str());
    const char *text = nullptr;
    err_get(nullptr, nullptr, nullptr, &text);
    ASSERT_EQ(strlen(text), 255u);
    EXPECT_EQ(text[254], 'b');
}

TEST(ErrState, EachThreadKeepsItsOwn) {
    constexpr int kThreads = 16;
    err_set(ERR_INTERNAL, 0, 0, "main");
    std::vector<std::thread> threads;
    std::vector<int> bad(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &bad] {
            int code = -1;
            err_get(&code, nullptr, nullptr, nullptr);
            if (code != 0) bad[t]++;  // a new thread starts clean
            for (int i = 0; i < 2000; ++i) {
                err_set(1000 + t, t, i, "thread %d step %d", t, i);
                int c, cause, extra;
                const char *text;
                err_get(&c, &cause, &extra, &text);
                char expect[64];
                snprintf(expect, sizeof expect, "thread %d step %d", t, i);
                if (c != 1000 + t || cause != t || extra != i || strcmp(text, expect) != 0) bad[t]++;
            }
        });
    }
    for (auto &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
    int code;
    const char *text;
    err_get(&code, nullptr, nullptr, &text);
    EXPECT_EQ(code, ERR_INTERNAL);
    EXPECT_STREQ(text, "main");
}

}  // namespace
