/*
 * Turns blocks of samples into the bytes of a log memory, and checks a decoded log against the
 * same blocks. Both functions walk blocks and samples in the same order, so one list of seeds
 * serves as input and as expectation. Dew point and wet bulb are worked out again here with the
 * humid functions, and a reading without a value is expected as 0x7FFF.
 */
#include "server/drivers/tq241/tests/tq241_log_helper.h"

#include <gtest/gtest.h>

#include <cmath>

#include "server/drivers/ascii/tests/ascii_log_image.h"
#include "server/drivers/humid.h"

std::vector<uint8_t> tq241_image_of(const std::vector<Tq241Block> &blocks, uint32_t first_page) {
    AsciiLogImage image(first_page);
    for (const Tq241Block &b : blocks) {
        // Bit 7 marks a header. The code must stay below 16 and the flag be 0 or 1, or they run
        // into the other bits; code 3 with T2 alone gives 0xA3.
        image.Header(0x80 | b.code | (b.humidity ? 0x10 : 0) | (b.t2 ? 0x20 : 0) | (b.flag << 6), b.time, b.interval);
        for (const auto &s : b.samples) {
            image.Room(2 + (b.t2 ? 2 : 0) + (b.humidity ? 2 : 0));
            // Clearing bit 7 keeps a sample from looking like a header: -300 is 0xFED4 and goes
            // out as 0x7E 0xD4.
            image.Put(s[0] >> 8 & 0x7F);
            image.Put(s[0] & 0xFF);
            if (b.t2) {
                image.Put(s[1] >> 8 & 0x7F);
                image.Put(s[1] & 0xFF);
            }
            if (b.humidity) {
                image.Put(s[2] >> 8 & 0xFF);
                image.Put(s[2] & 0xFF);
            }
        }
    }
    return image.Image();
}

void tq241_expect_log(const std::vector<Tq241Block> &blocks, const tq241_log_t &log) {
    uint32_t n1 = 0, n2 = 0, nh = 0, ne = 0;
    for (const Tq241Block &b : blocks) {
        for (size_t i = 0; i < b.samples.size(); ++i) {
            const auto &s = b.samples[i];
            uint32_t at = b.time + b.interval * static_cast<uint32_t>(i);
            int16_t t1 = s[0] >= 12000 ? 0x7FFF : s[0];
            // A failed ASSERT leaves only this function, before the index runs past the list; the
            // calling test goes on.
            ASSERT_LT(n1, log.t1_count);
            EXPECT_EQ(at, log.t1[n1].time);
            EXPECT_EQ(t1, log.t1[n1++].value);
            ASSERT_LT(ne, log.event_count);
            EXPECT_EQ(b.code, log.events[ne].code);
            EXPECT_EQ(b.flag, log.events[ne++].flag);
            if (b.t2) {
                ASSERT_LT(n2, log.t2_count);
                EXPECT_EQ(s[1], log.t2[n2].value);
                EXPECT_EQ(t1 == 0x7FFF ? 0x7FFF : t1 - s[1], log.t1_t2[n2++].value);
            }
            if (b.humidity) {
                ASSERT_LT(nh, log.rh_count);
                int16_t rh = (s[2] & 0x4000) ? 0x7FFF : s[2];
                EXPECT_EQ(rh, log.rh[nh].value);
                int32_t dew = 0x7FFF;
                // T1 goes in divided by ten and rounded, 1793 as 179, while the wet bulb below
                // takes T1 unchanged and RH times ten.
                if (t1 != 0x7FFF && rh != 0x7FFF) humid_dew_point(static_cast<int32_t>(std::lround(t1 / 10.0)), rh, &dew, nullptr, nullptr);
                EXPECT_EQ(dew, log.dew_point[nh].value);
                EXPECT_EQ(at, log.dew_point[nh].time);
                int32_t wet = 0x7FFF;
                if (t1 != 0x7FFF && rh != 0x7FFF) {
                    double wb = humid_wet_bulb(t1, rh * 10);
                    if (humid_wet_bulb_valid(wb)) wet = static_cast<int32_t>(std::lround(wb * 10.0));
                }
                EXPECT_EQ(wet, log.wet_bulb[nh++].value);
            }
        }
    }
    // Equal totals also catch entries the read-out added beyond the seeds.
    EXPECT_EQ(n1, log.t1_count);
    EXPECT_EQ(n2, log.t2_count);
    EXPECT_EQ(n2, log.t1_t2_count);
    EXPECT_EQ(nh, log.rh_count);
    EXPECT_EQ(nh, log.dew_point_count);
    EXPECT_EQ(nh, log.wet_bulb_count);
    EXPECT_EQ(ne, log.event_count);
}

std::vector<std::array<int16_t, 3>> tq241_series(int count, int16_t t1, int16_t step) {
    std::vector<std::array<int16_t, 3>> out;
    for (int i = 0; i < count; ++i)
        out.push_back({static_cast<int16_t>(t1 + step * i), static_cast<int16_t>(-500 + i), static_cast<int16_t>(300 + i % 500)});
    return out;
}
