// Which samples of a ring log fall in a time range, and the wrapped read.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "server/drivers/proto_util.h"

namespace {

struct WindowCase {
    const char *name;
    int64_t count;
    bool rollover;
    int64_t from, to;
    bool found;
    int64_t first, last;
};

// A ring of 8 samples at 0x10..0x17, one a minute from t=1000.
TEST(ProtoRing, WindowTable) {
    const WindowCase cases[] = {
        {"all of a short log", 5, false, 0, 100000, true, 0, 4},
        {"from between samples rounds up", 5, false, 1001, 100000, true, 1, 4},
        {"to between samples rounds down", 5, false, 0, 1119, true, 0, 1},
        {"before the start", 5, false, 0, 999, false, 0, 0},
        {"after the last sample", 5, false, 1241, 5000, false, 0, 0},
        {"range inside one interval", 5, false, 1001, 1059, false, 0, 0},
        {"full ring without rollover keeps the first", 20, false, 0, 100000, true, 0, 7},
        {"rollover keeps the newest", 20, true, 0, 100000, true, 12, 19},
        {"rollover, range before what is kept", 20, true, 0, 1600, false, 0, 0},
        {"empty log", 0, true, 0, 100000, false, 0, 0},
    };
    for (const auto &c : cases) {
        int64_t first = -1, last = -1;
        bool found = proto_ring_window(1000, 60, c.count, 0x10, 0x17, c.rollover, c.from, c.to,
                                       &first, &last);
        EXPECT_EQ(c.found, found) << c.name;
        if (found && c.found) {
            EXPECT_EQ(c.first, first) << c.name;
            EXPECT_EQ(c.last, last) << c.name;
        }
    }
}

int ReadBytes(void *context, uint32_t a, uint32_t b, uint8_t *out) {
    auto *calls = static_cast<std::vector<std::pair<uint32_t, uint32_t>> *>(context);
    calls->emplace_back(a, b);
    for (uint32_t i = a; i <= b; ++i) out[i - a] = static_cast<uint8_t>(i);
    return 0;
}

TEST(ProtoRing, ReadWrapsInTwoReads) {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    uint8_t out[5] = {};
    // Samples 14..18 of an 8-byte ring: addresses 0x16, 0x17, 0x10, 0x11, 0x12.
    ASSERT_EQ(0, proto_ring_read(ReadBytes, &calls, 0x10, 0x17, 14, 18, out));
    const uint8_t want[] = {0x16, 0x17, 0x10, 0x11, 0x12};
    EXPECT_EQ(0, memcmp(want, out, sizeof want));
    ASSERT_EQ(2u, calls.size());
    calls.clear();
    ASSERT_EQ(0, proto_ring_read(ReadBytes, &calls, 0x10, 0x17, 2, 4, out));
    EXPECT_EQ(1u, calls.size());
    EXPECT_EQ(0x12, out[0]);
}

}  // namespace
