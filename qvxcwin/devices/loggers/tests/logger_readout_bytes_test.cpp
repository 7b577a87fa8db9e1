// The loggers' read-outs from the log memory as the logger holds it: the
// bytes written from the memory's block layout, the server's decoding,
// the answer across the marshaller, the read-out's series and episodes,
// and the ".qdm" file written and read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/records/tq217_records.h"
#include "common/records/tq224_records.h"
#include "common/records/tq414_records.h"
#include "common/records/tq421a_records.h"
#include "qvxcwin/devices/loggers/Tq217Readout.h"
#include "qvxcwin/devices/loggers/Tq224Readout.h"
#include "qvxcwin/devices/loggers/Tq414Readout.h"
#include "qvxcwin/devices/loggers/Tq421aReadout.h"
#include "qvxcwin/devices/recorders/tests/readout_bytes_helper.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "server/drivers/tq217/tests/tq217_fixture.h"
#include "server/drivers/tq224/tq224_comm.h"
#include "server/drivers/tq421a/tq421a_comm.h"

namespace {

constexpr int64_t k_now = 1767225600;
// 2026-01-10 10:00 in Warsaw (CET), the time of a block header's minute.
constexpr uint32_t k_t0 = 1768035600;
constexpr uint32_t k_blocks = 508;

// A history of a block of two records and the memory's last block full:
// the two-record block's place, and whether the full block holds the older
// records (the memory wrapped).
struct WrapCase {
    const char *name;
    uint32_t part_block;
    bool wrapped;
};

// The decoded answer handed to the read-out, saved into a file and read back.
template <typename Record>
::testing::AssertionResult SaveAnswer(SavedReadout &saved, LogReadout &readout,
                                      int (*marshal)(bbuf_t *, marshal_mode_t, Record *), Record &decoded) {
    if (::testing::AssertionResult handed = HandAnswer(readout, marshal, decoded); !handed) return handed;
    return saved.Save(readout);
}

std::vector<uint32_t> Times(CLogData &log, const std::string &name) {
    std::vector<uint32_t> times;
    for (const qdm_cell_t &cell : LogRecords(log, name)) times.push_back(cell.time);
    return times;
}

// The log memory in blocks of 128 bytes: 508 on the TQ-224 and TQ-414,
// 509 on the ZO-421V. A block header: in use and year - 2000, month (with
// the new-mission bit on the TQ-224 and TQ-414), day, hour, minute; the
// sample count three times in bytes 125-127.
struct LogMemory {
    explicit LogMemory(uint32_t blocks = k_blocks) : bytes(blocks * 128, 0) {}
    std::vector<uint8_t> bytes;

    // A block whose first sample is minutes after k_t0.
    uint8_t *Block(uint32_t index, uint32_t minutes, uint8_t samples, bool mission = false) {
        const uint32_t at = 10 * 60 + minutes;
        uint8_t *h = bytes.data() + 128 * index;
        h[0] = 0x80 | 26;
        h[1] = static_cast<uint8_t>(1 | (mission ? 0x80 : 0));
        h[2] = static_cast<uint8_t>(10 + at / 1440);
        h[3] = static_cast<uint8_t>(at % 1440 / 60);
        h[4] = static_cast<uint8_t>(at % 60);
        h[125] = h[126] = h[127] = samples;
        return h;
    }
};

// The TQ-224 with temperatures 1 and 2 and input 1 measured: four bytes a
// sample (two 12-bit raw temperatures packed into three bytes, then the
// input's byte), 30 samples fill the block's 120 data bytes.
struct Tq224Sample {
    uint16_t t1, t2;  // raw: value + 1010 on the newer firmware
    uint8_t in1;
};

void put_tq224(uint8_t *block, uint32_t s, const Tq224Sample &v) {
    uint8_t *p = block + 5 + 4 * s;
    p[0] = static_cast<uint8_t>(v.t1);
    p[1] = static_cast<uint8_t>((v.t1 >> 8 & 0x0F) | (v.t2 >> 8 & 0x0F) << 4);
    p[2] = static_cast<uint8_t>(v.t2);
    p[3] = v.in1;
}

Tq224Status tq224_status() {
    Tq224Status s;
    s.r.major = 1;
    s.r.minor = 0;
    s.r.build = 9;
    s.r.body.serial = 224;
    tq224_config_t &c = s.r.body.config;
    c.interval = 1;
    c.channels.temp_measured[0] = c.channels.temp_measured[1] = 1;
    c.channels.input_measured[0] = 1;
    c.alarms.lower[0] = 50;
    c.alarms.upper[0] = 300;
    c.alarms.lower[1] = -500;
    c.alarms.upper[1] = 1000;
    return s;
}

}  // namespace

// Two histories: one whose newest block is the memory's last block, full
// to its last data byte (its last sample is the answer's last record), and
// one wrapped, whose oldest block is the memory's last.
TEST(LoggerReadoutBytes, Tq224MemoryToSeriesEpisodesAndFile) {
    struct Case {
        const char *name;
        uint32_t first_block, second_block;  // 32 samples: 2, then 30 filling the second block
        bool wrapped;                         // the second block's samples are the older ones
    };
    const Case cases[] = {{"newest block last", 506, 507, false}, {"wrapped at the end", 0, 507, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Minute m of the history: T1 10.0 degrees, below 5.0 from minute
        // 1 to 30, back to 10.0 at minute 31; T2 20.0 + m tenths, none at
        // minute 1 (raw 2); input 1 alternating.
        auto sample = [](uint32_t m) {
            const uint16_t t1 = m >= 1 && m <= 30 ? 1010 + 40 : 1010 + 100;
            const uint16_t t2 = m == 1 ? 2 : static_cast<uint16_t>(1010 + 200 + m);
            return Tq224Sample{t1, t2, static_cast<uint8_t>(m & 1)};
        };
        LogMemory memory;
        // The two-sample block holds minutes 0-1 and the full one 2-31, or
        // (wrapped) the full one minutes 0-29 and the short one 30-31.
        const uint32_t full = c.second_block, part = c.first_block;
        const uint32_t full_from = c.wrapped ? 0 : 2, part_from = c.wrapped ? 30 : 0;
        uint8_t *f = memory.Block(full, full_from, 30, c.wrapped);
        for (uint32_t s = 0; s < 30; ++s) put_tq224(f, s, sample(full_from + s));
        uint8_t *p = memory.Block(part, part_from, 2, !c.wrapped);
        for (uint32_t s = 0; s < 2; ++s) put_tq224(p, s, sample(part_from + s));

        const Tq224Status status = tq224_status();
        auto decoded = std::make_unique<tq224_log_t>();
        tq224_decode_log(memory.bytes.data(), &status.r.body.config, true, decoded.get());
        Tq224Readout readout(status, "lab", "Hala", k_now);
        SavedReadout saved;
        ASSERT_TRUE(SaveAnswer(saved, readout, marshal_tq224_log_records, *decoded));
        CLogData &file = saved.file;

        std::vector<uint32_t> times, t1, t2, in1;
        for (uint32_t m = 0; m < 32; ++m) {
            times.push_back(k_t0 + 60 * m);
            t1.push_back(m >= 1 && m <= 30 ? 40 : 100);
            t2.push_back(m == 1 ? 0x7FFF : 200 + m);
            in1.push_back(m & 1);
        }
        EXPECT_EQ(times, Times(file, "TQ-224 T1"));
        EXPECT_EQ(t1, LogValues(file, "TQ-224 T1"));
        EXPECT_EQ(t2, LogValues(file, "TQ-224 T2"));
        EXPECT_EQ(times, Times(file, "TQ-224 IN1"));
        EXPECT_EQ(in1, LogValues(file, "TQ-224 IN1"));
        EXPECT_TRUE(LogValues(file, "TQ-224 T3").empty());
        // Below 5.0 from minute 1 until the last sample, back inside.
        EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 60, 30 * 60, "< 5.0"}}),
                  LogEpisodes(file, "TQ-224 T1 Alarm dolny"));
        EXPECT_TRUE(LogEpisodes(file, "TQ-224 T1 Alarm g\xF3rny").empty());
        EXPECT_EQ("1", LogTexts(file)["log_alarm"]);
        EXPECT_EQ("QELTRO TQ224", LogTexts(file)["type"]);
    }
}

namespace {

// A TQ-414 sample: humidity in the low 11 bits of b1:b0 (1010 none), the
// hour counter's step in bit 3 of b1, temperature + 2010 in the high
// nibble of b1 and b2 (raw 0 none). 39 samples of three bytes from byte 8
// fill a block up to byte 124.
void put_tq414(uint8_t *block, uint32_t s, uint16_t humidity, uint16_t temperature_raw, bool step) {
    uint8_t *p = block + 8 + 3 * s;
    p[0] = static_cast<uint8_t>(humidity);
    p[1] = static_cast<uint8_t>((humidity >> 8 & 0x07) | (step ? 0x08 : 0) | (temperature_raw >> 8) << 4);
    p[2] = static_cast<uint8_t>(temperature_raw);
}

Tq414Status tq414_status() {
    Tq414Status s;
    s.r.major = 2;
    s.r.minor = 1;
    s.r.build = 5;
    s.r.body.serial = 414;
    tq414_alarms_t &a = s.r.body.config.alarms;
    a.a[0] = -100;  // temperature low
    a.a[1] = 300;   // temperature high
    a.a[2] = 100;   // humidity low
    a.a[3] = 800;   // humidity high
    return s;
}

}  // namespace

// The hourly history: a block of two samples, then the memory's last block
// full with 39 samples to its byte 124 (its last sample is the answer's
// last record), or wrapped with the full block first.
TEST(LoggerReadoutBytes, Tq414MemoryToSeriesEpisodesAndFile) {
    const WrapCase cases[] = {{"newest block last", 506, false}, {"wrapped at the end", 0, true}};
    for (const WrapCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Hour h: humidity 50.0 % but above 80.0 % in hours 38-40 and none
        // in hour 3; temperature 20.0 + h tenths; the counter steps in
        // every hour from 1000.
        auto put = [](uint8_t *block, uint32_t s, uint32_t h) {
            const uint16_t rh = h == 3 ? 1010 : (h >= 38 ? 850 : 500);
            put_tq414(block, s, rh, static_cast<uint16_t>(2010 + 200 + h), true);
        };
        LogMemory memory;
        const uint32_t full_from = c.wrapped ? 0 : 2, part_from = c.wrapped ? 39 : 0;
        uint8_t *f = memory.Block(507, full_from * 60, 39, c.wrapped);
        PutLe(memory.bytes, 507 * 128 + 5, 1000 + full_from, 3);
        for (uint32_t s = 0; s < 39; ++s) put(f, s, full_from + s);
        uint8_t *p = memory.Block(c.part_block, part_from * 60, 2, !c.wrapped);
        PutLe(memory.bytes, c.part_block * 128 + 5, 1000 + part_from, 3);
        for (uint32_t s = 0; s < 2; ++s) put(p, s, part_from + s);

        const Tq414Status status = tq414_status();
        auto decoded = std::make_unique<tq414_log_t>();
        tq414_decode_log(memory.bytes.data(), &status.r.body.config, decoded.get());
        Tq414Readout readout(status, "lab", "Komora", k_now);
        SavedReadout saved;
        ASSERT_TRUE(SaveAnswer(saved, readout, marshal_tq414_log_records, *decoded));
        CLogData &file = saved.file;

        std::vector<uint32_t> times, rh, t, counter;
        for (uint32_t h = 0; h < 41; ++h) {
            times.push_back(k_t0 + 3600 * h);
            rh.push_back(h == 3 ? 0x7FFF : (h >= 38 ? 850 : 500));
            t.push_back(200 + h);
            counter.push_back(1000 + h + 1);
        }
        EXPECT_EQ(times, Times(file, "TQ-414 RH"));
        EXPECT_EQ(rh, LogValues(file, "TQ-414 RH"));
        EXPECT_EQ(t, LogValues(file, "TQ-414 T"));
        EXPECT_EQ(counter, LogValues(file, "TQ-414 Mh"));
        // Above 80.0 % from hour 38 to the last record; no humidity in hour
        // 3: a gap from hour 2 to hour 4.
        EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 38 * 3600, 2 * 3600, "> 80.0"}}),
                  LogEpisodes(file, "TQ-414 RH Alarm g\xF3rny"));
        EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 2 * 3600, 3600, "Brak danych"}}),
                  LogEpisodes(file, "TQ-414 RH Brak danych"));
        EXPECT_TRUE(LogEpisodes(file, "TQ-414 T Alarm g\xF3rny").empty());
        EXPECT_EQ("QELTRO TQ414", LogTexts(file)["type"]);
    }
}

namespace {

// "Kanał A " and "Kanał B " in CP1250.
const std::string k_channel_a = "Kana\xB3 A ";
const std::string k_channel_b = "Kana\xB3 B ";

// A ZO-421V record with a two-thermometer probe on channel A (type 1: two
// packed 12-bit values + 2010 in three bytes) and a PAR probe on channel B
// (type 0x13: one little-endian word): five bytes, 24 records fill a
// block's bytes 5-124.
void put_tq421a(uint8_t *block, uint32_t r, uint16_t t1_raw, uint16_t t2_raw, uint16_t par) {
    uint8_t *p = block + 5 + 5 * r;
    p[0] = static_cast<uint8_t>(t1_raw);
    p[1] = static_cast<uint8_t>((t1_raw >> 8 & 0x0F) | (t2_raw >> 8 & 0x0F) << 4);
    p[2] = static_cast<uint8_t>(t2_raw);
    p[3] = static_cast<uint8_t>(par);
    p[4] = static_cast<uint8_t>(par >> 8);
}

}  // namespace

// Records five minutes apart: a block of two, then the memory's last block
// (509th) with 24 records to its byte 124, or wrapped with the full block
// first.
TEST(LoggerReadoutBytes, Tq421aMemoryToSeriesEpisodesAndFile) {
    const WrapCase cases[] = {{"newest block last", 507, false}, {"wrapped at the end", 0, true}};
    for (const WrapCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Record n: T1 15.0 but 5.0 (below 10.0) from record 1 to 24; T2
        // 20.0 + n tenths, none (raw 3) at record 12; PAR 100 + n.
        auto put = [](uint8_t *block, uint32_t r, uint32_t n) {
            const uint16_t t1 = static_cast<uint16_t>(2010 + (n >= 1 && n <= 24 ? 50 : 150));
            const uint16_t t2 = n == 12 ? 3 : static_cast<uint16_t>(2010 + 200 + n);
            put_tq421a(block, r, t1, t2, static_cast<uint16_t>(100 + n));
        };
        LogMemory memory(509);
        const uint32_t full_from = c.wrapped ? 0 : 2, part_from = c.wrapped ? 24 : 0;
        uint8_t *f = memory.Block(508, full_from * 5, 24);
        for (uint32_t r = 0; r < 24; ++r) put(f, r, full_from + r);
        uint8_t *p = memory.Block(c.part_block, part_from * 5, 2);
        for (uint32_t r = 0; r < 2; ++r) put(p, r, part_from + r);

        Tq421aStatus status;
        status.r.head.version[2] = 1;
        status.r.config.serial = 421;
        tq421a_alarms_t config{};
        config.interval_min = 5;
        config.type_a = 1;
        config.type_b = 0x13;
        config.alarm_low_a[0] = 100;
        config.alarm_high_a[0] = 300;
        std::vector<tq421a_log_record_t> room(k_tq421a_log_capacity);
        tq421a_log_records_t decoded{};
        decoded.records = room.data();
        decoded.capacity = k_tq421a_log_capacity;
        ASSERT_EQ(0, tq421A_log_decode(memory.bytes.data(), memory.bytes.size(), &config, &decoded));
        Tq421aReadout readout(status, "lab", "Szklarnia", k_now);
        SavedReadout saved;
        ASSERT_TRUE(SaveAnswer(saved, readout, marshal_tq421a_log_records, decoded));
        CLogData &file = saved.file;

        std::vector<uint32_t> times, t1, t2, par;
        for (uint32_t n = 0; n < 26; ++n) {
            times.push_back(k_t0 + 300 * n);
            t1.push_back(n >= 1 && n <= 24 ? 50 : 150);
            t2.push_back(n == 12 ? 0x7FFF : 200 + n);
            par.push_back(100 + n);
        }
        EXPECT_EQ(times, Times(file, k_channel_a + "TQ404 T1"));
        EXPECT_EQ(t1, LogValues(file, k_channel_a + "TQ404 T1"));
        EXPECT_EQ(t2, LogValues(file, k_channel_a + "TQ404 T2"));
        EXPECT_EQ(times, Times(file, k_channel_b + "TQ604 PR"));
        EXPECT_EQ(par, LogValues(file, k_channel_b + "TQ604 PR"));
        // Below 10.0 from record 1 until record 25, back inside.
        EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 300, 24 * 300, "< 10.0"}}),
                  LogEpisodes(file, k_channel_a + "TQ404 T1 Alarm dolny"));
        EXPECT_EQ("QELTRO TQ421A", LogTexts(file)["type"]);
    }
}

namespace {

// The TQ-217's humidity variant over the simulated line.
class Tq217ReadoutBytes : public Tq217LineTest {
protected:
    void SetUp() override {
        Tq217LineTest::SetUp();
        if (HasFatalFailure()) return;
        device.SetFirmware(1, 5, 0);  // variant 2: three-byte records
        Connect(&device);
        c_.echo_state = TQ217_ECHO_NONE;
    }
    SimTq217 device;
};

// A record of the humidity variant: temperature raw (value + 410) in 11
// bits: b0 bits 0-2 its bits 8-10, b0 bit 3 its bit 7, b1 its bits 0-6;
// humidity raw (tenths) in 10 bits: b0 bits 4-5 its bits 8-9, b0 bit 6 its
// bit 7, b2 its bits 0-6.
std::vector<uint8_t> tq217_record(uint32_t t_raw, uint32_t rh) {
    return {static_cast<uint8_t>((t_raw >> 8 & 7) | (t_raw & 0x80 ? 0x08 : 0) | (rh >> 8 & 3) << 4 |
                                 (rh & 0x80 ? 0x40 : 0)),
            static_cast<uint8_t>(t_raw & 0x7F), static_cast<uint8_t>(rh & 0x7F)};
}

}  // namespace

// The log area 992-65503 holds 21504 records of three bytes, read in
// frames that records cross. A mission of exactly that many records (the
// last one the area's last three bytes), and one rolled over by 100 (read
// from record 100's place to the area's end, then from its start).
TEST_F(Tq217ReadoutBytes, HumidityVariantMemoryToSeriesEpisodesAndFile) {
    constexpr uint32_t capacity = (65503 - 992 + 1) / 3;
    const struct {
        const char *name;
        uint32_t count;
        uint8_t config13;  // 0x08: rollover
    } cases[] = {{"the area full to its last byte", capacity, 0}, {"rolled over", capacity + 100, 0x08}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Record k: 20.0 degrees but 35.0 for the last two and none (raw 2)
        // in record 1000; humidity 40.0 + k % 500 tenths.
        auto t_of = [&](uint32_t k) -> int32_t { return k + 2 >= c.count ? 350 : (k == 1000 ? -408 : 200); };
        std::vector<std::vector<uint8_t>> records;
        for (uint32_t k = 0; k < c.count; ++k)
            records.push_back(tq217_record(static_cast<uint32_t>(t_of(k) + 410), 400 + k % 500));
        device.SetMission(k_t0, c.count, 992, 3, records);
        device.SetConfigByte(13, c.config13);
        device.SetConfigByte(14, 1);  // every minute

        Tq217Status status;
        status.r.head = {2, 3, 2};
        status.r.block.t_low = -50;
        status.r.block.t_high = 300;
        status.r.block.rh_low = 0;
        status.r.block.rh_high = 1000;
        status.r.block.serial_number = 2170;
        status.r.block.rate_min = 1;
        status.r.block.record_count = c.count;
        Tq217Readout readout(status, "lab", "Piwnica");
        const DeviceRequest request = readout.Request(false);
        ASSERT_EQ(9u, request.code);
        auto decoded = std::make_unique<tq217_log_samples_ext_t>();
        qvxs_comm_request_t call = {request.code, request.request, decoded.get(), nullptr, nullptr};
        ASSERT_EQ(0, tq217_comm_call(&c_, &call));
        SavedReadout saved;
        ASSERT_TRUE(SaveAnswer(saved, readout, marshal_tq217_log_samples_ext, *decoded));
        CLogData &file = saved.file;

        std::vector<uint32_t> times, t, rh;
        for (uint32_t k = c.count - capacity; k < c.count; ++k) {
            times.push_back(k_t0 + 60 * k);
            t.push_back(k == 1000 ? 0x7FFF : static_cast<uint32_t>(t_of(k)));
            rh.push_back(400 + k % 500);
        }
        EXPECT_EQ(times, Times(file, "T"));
        EXPECT_EQ(t, LogValues(file, "T"));
        EXPECT_EQ(rh, LogValues(file, "RH"));
        EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 60 * (c.count - 2), 60, "> 30.0"}}),
                  LogEpisodes(file, "T - g\xF3rny"));
    }
}
