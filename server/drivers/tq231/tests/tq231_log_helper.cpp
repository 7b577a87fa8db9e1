#include "server/drivers/tq231/tests/tq231_log_helper.h"

#include <gtest/gtest.h>

#include "server/drivers/ascii/tests/ascii_log_image.h"

std::vector<uint8_t> tq231_image_of(const std::vector<Tq231Block> &blocks, uint32_t first_page) {
    AsciiLogImage image(first_page);
    auto temperature = [&](int32_t v, bool high) {
        const uint32_t u = static_cast<uint32_t>(v);
        if (high) {
            if (v == kTq231None) return image.Put(0x40), image.Put(0), image.Put(0);
            return image.Put(u >> 16 & 0x3F), image.Put(u >> 8 & 0xFF), image.Put(u & 0xFF);
        }
        if (v == kTq231None) return image.Put(0x40), image.Put(0);
        return image.Put(u >> 8 & 0x3F), image.Put(u & 0xFF);
    };
    for (const Tq231Block &b : blocks) {
        image.Header(0x80 | b.code | (b.high ? 0x08 : 0) | (b.humidity ? 0x10 : 0) | (b.t2 ? 0x20 : 0) | (b.flag << 6),
                     b.time, b.interval);
        const uint32_t width = b.high ? 3 : 2;
        for (const auto &s : b.samples) {
            image.Room(width + (b.t2 ? width : 0) + (b.humidity ? 2 : 0));
            temperature(s[0], b.high);
            if (b.t2) temperature(s[1], b.high);
            if (b.humidity) {
                if (s[2] == 0x7FFF) image.Put(0x40), image.Put(0);
                else image.Put(s[2] >> 8 & 0x3F), image.Put(s[2] & 0xFF);
            }
        }
    }
    return image.Image();
}

void tq231_expect_log(const std::vector<Tq231Block> &blocks, const tq231_log_t &log) {
    uint32_t n1 = 0, n2 = 0, nh = 0, ne = 0;
    for (const Tq231Block &b : blocks) {
        for (size_t i = 0; i < b.samples.size(); ++i) {
            const auto &s = b.samples[i];
            const uint32_t at = b.time + b.interval * static_cast<uint32_t>(i);
            ASSERT_LT(ne, log.event_count);
            EXPECT_EQ(at, log.events[ne].time);
            EXPECT_EQ(b.code, log.events[ne].code);
            EXPECT_EQ(b.flag, log.events[ne++].flag);
            ASSERT_LT(n1, log.t1_count);
            EXPECT_EQ(at, log.t1[n1].time);
            EXPECT_EQ(b.high, log.t1[n1].high_resolution);
            EXPECT_EQ(s[0], log.t1[n1++].value);
            if (b.t2) {
                ASSERT_LT(n2, log.t2_count);
                EXPECT_EQ(s[1], log.t2[n2].value);
                EXPECT_EQ(b.high, log.t1_t2[n2].high_resolution);
                EXPECT_EQ(s[0] == kTq231None || s[1] == kTq231None ? kTq231None : s[0] - s[1], log.t1_t2[n2++].value);
            }
            if (b.humidity) {
                ASSERT_LT(nh, log.rh_count);
                EXPECT_EQ(at, log.rh[nh].time);
                EXPECT_EQ(s[2], log.rh[nh++].value);
            }
        }
    }
    EXPECT_EQ(n1, log.t1_count);
    EXPECT_EQ(n2, log.t2_count);
    EXPECT_EQ(n2, log.t1_t2_count);
    EXPECT_EQ(nh, log.rh_count);
    EXPECT_EQ(ne, log.event_count);
}

std::vector<std::array<int32_t, 3>> tq231_series(int count, int32_t t1, int32_t step) {
    std::vector<std::array<int32_t, 3>> out;
    for (int i = 0; i < count; ++i)
        out.push_back({t1 + step * i, -500 - i, 300 + i % 500});
    return out;
}

