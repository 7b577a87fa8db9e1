/*
 * Runs the TQ251 driver's commands one at a time against a simulated recorder and checks both the
 * decoded records and the requests that the simulator received. A test connects with Open, puts
 * values, registers, faults or a memory image into the simulator and sends commands through Call.
 * Open has to come first, because it clears the communication state and with it the caches. For
 * the log, image_of encodes Blocks into the ring of 256 pages of 256 bytes, and expect_log
 * compares the read-out with the same Blocks. The last test hands a memory image made by hand
 * straight to the decoder, without a line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/err.h"
#include "server/drivers/ascii/tests/ascii_fixture.h"
#include "server/drivers/tq251/tests/plausible_values.h"
#include "server/drivers/tq251/tq251_comm.h"
#include "sim/sim_tq251.h"

namespace {

constexpr uint32_t kEpoch2000 = 946684800;
// Lies outside the range of the 14, 15 and 22 bit samples, so it cannot be mistaken for a measured
// value. In the memory the mark depends on the width: 0x4000, 15000 or 0x400000.
constexpr int32_t kNone = 0x7FFFFFFF;

// One header of the log memory and its sample sets; a quantity that is not
// logged has no values. Values are as the decoding gives them (kNone: the
// memory holds the no-value mark).
struct Block {
    // The flag takes one bit of the header and the group shares its byte with the flow bit, so
    // flag must be 0 or 1 and group below 128; larger values would run into the neighbouring bits.
    uint8_t group = 0, flag = 0;
    bool internal = false, pressure = false, temperature = false, wide = false, humidity = false,
         flow = false;
    // Must not lie before 2000: the header holds the difference to 2000 as an unsigned number.
    uint32_t time = kEpoch2000;  // since 1970
    uint16_t interval = 60;
    // Per set: internal, pressure, temperature, humidity, flow.
    std::vector<std::array<int32_t, 5>> sets;
};

// Writes blocks from first_page on (marker 0x00 at byte 0); what does not
// fit goes on at byte 1 of the next page. When the ring is full the sets
// that did not fit are dropped from blocks.
std::vector<uint8_t> image_of(std::vector<Block> &blocks, uint32_t first_page = 0) {
    // 0xFF stands for unwritten memory. Pages never reached, and the rest of a page too short for
    // the next item, keep it.
    std::vector<uint8_t> image(SimTq251::kMemorySize, 0xFF);
    // Byte 0 of a page is its marker, so data starts at byte 1 on the first page and on each
    // following one.
    uint32_t page = first_page, pos = 1;
    bool full = false;
    image[page * 256] = 0;
    // Makes sure that n bytes fit into one page, going on to the next page if needed; neither a
    // header nor a sample set is split. At position 248 a header of 8 bytes still fits (256), at
    // 249 it moves on. Gives false when the next page would be the first one again, which is the
    // full ring.
    auto room = [&](uint32_t n) {
        if (pos + n <= 256) return true;
        if ((page + 1) % 256 == first_page) return false;
        page = (page + 1) % 256;
        pos = 1;
        image[page * 256] = 0;
        return true;
    };
    auto put = [&](uint32_t b) { image[page * 256 + pos++] = static_cast<uint8_t>(b); };
    // Writes 14 bits in two's complement, high byte first: -2 becomes 0x3FFE. Bit 14 alone is the
    // no-value mark. The top bit of the first byte stays clear in both cases, which tells a sample
    // from a header with its 0x80.
    auto put14 = [&](int32_t v) {
        uint32_t raw = v == kNone ? 0x4000 : static_cast<uint32_t>(v) & 0x3FFF;
        put(raw >> 8);
        put(raw & 0xFF);
    };
    for (size_t n = 0; n < blocks.size(); ++n) {
        Block &b = blocks[n];
        // Blocks that were not written are removed, so that the caller's comparison expects just
        // what the image holds. A block whose header fitted but none of whose sets did remains,
        // with no sets and so no entries.
        if (full || !room(8)) {
            blocks.resize(n);
            break;
        }
        // The top bit makes it a header, the others name the logged quantities in the order of
        // their samples: internal alone gives 0xA0, pressure alone 0x90. Flow has its bit in the
        // second byte, above the group.
        put(0x80 | b.flag << 6 | b.internal << 5 | b.pressure << 4 | b.temperature << 3 | b.wide << 2 |
            b.humidity << 1);
        put(b.flow << 7 | b.group);
        // Four bytes, highest first: 100 s after 2000 is written as 00 00 00 64.
        const uint32_t t = b.time - kEpoch2000;
        for (int shift : {24, 16, 8, 0}) put(t >> shift & 0xFF);
        put(b.interval >> 8);
        put(b.interval & 0xFF);
        // Bytes of one sample set; the flags count as 0 or 1. Internal, pressure and wide
        // temperature give 2 * 2 + 3 = 7.
        const uint32_t size = 2 * (b.internal + b.pressure + b.humidity + b.flow) + (b.temperature ? (b.wide ? 3 : 2) : 0);
        for (size_t i = 0; i < b.sets.size(); ++i) {
            // The whole set must fit, so the space is asked for once per set. A set that moves to
            // the next page gets no new header and still belongs to this block. Once the ring is
            // full, the block is cut here and the outer loop drops the blocks after it.
            if (!room(size)) {
                b.sets.resize(i);
                full = true;
                break;
            }
            const auto &s = b.sets[i];
            if (b.internal) put14(s[0]);
            if (b.pressure) put14(s[1]);
            if (b.temperature) {
                if (b.wide) {
                    // Wide temperatures are 22 bits in two's complement: -2000 becomes 0x3FF830.
                    // The mark is bit 22, above them.
                    uint32_t raw = s[2] == kNone ? 0x400000 : static_cast<uint32_t>(s[2]) & 0x3FFFFF;
                    put(raw >> 16);
                    put(raw >> 8 & 0xFF);
                    put(raw & 0xFF);
                } else {
                    // Narrow temperatures have 15 bits, and their mark, 15000, is itself a number
                    // within that range. A real sample must therefore not have this value.
                    uint32_t raw = s[2] == kNone ? 15000 : static_cast<uint32_t>(s[2]) & 0x7FFF;
                    put(raw >> 8);
                    put(raw & 0xFF);
                }
            }
            if (b.humidity) put14(s[3]);
            if (b.flow) put14(s[4]);
        }
    }
    return image;
}

// Taken for constant blocks and for lists written in place, as in image_of({a}). The trimming
// happens on the copy, where the caller does not see it, so this form is for logs that fit. A
// plain variable goes to the overload above and is trimmed.
std::vector<uint8_t> image_of(const std::vector<Block> &blocks, uint32_t first_page = 0) {
    std::vector<Block> copy = blocks;
    return image_of(copy, first_page);
}

// The read-out must give exactly the blocks' entries, in their order.
void expect_log(const std::vector<Block> &blocks, const tq251_log_t &log) {
    // One list for each quantity, numbered as in a Block's sets: internal, pressure, temperature,
    // humidity, flow.
    std::vector<tq251_sample_t> want[5];
    std::vector<tq251_record_entry_t> records;
    for (const Block &b : blocks) {
        const bool logged[5] = {b.internal, b.pressure, b.temperature, b.humidity, b.flow};
        for (size_t i = 0; i < b.sets.size(); ++i) {
            // The sets of a block are one interval apart, beginning at the header's time: with 30
            // s the third set is 60 s later.
            const uint32_t at = b.time + b.interval * static_cast<uint32_t>(i);
            // Each set gives one record, whichever quantities it holds. A sample with the no-value
            // mark is expected as an entry with kNone; it is not left out.
            records.push_back({at, static_cast<int8_t>(b.group), static_cast<int8_t>(b.flag)});
            for (int q = 0; q < 5; ++q)
                if (logged[q]) want[q].push_back({at, b.sets[i][static_cast<size_t>(q)]});
        }
    }
    const tq251_sample_t *parts[5] = {log.area->internal, log.area->pressure, log.area->temperature,
                                      log.area->humidity, log.area->flow};
    const uint16_t counts[5] = {log.internal_count, log.pressure_count, log.temperature_count,
                                log.humidity_count, log.flow_count};
    for (int q = 0; q < 5; ++q) {
        // The counts are compared before the elements, so the loop does not read beyond what the
        // log filled. A failure here leaves this function but not the test that called it.
        ASSERT_EQ(want[q].size(), counts[q]) << q;
        for (size_t i = 0; i < want[q].size(); ++i) {
            EXPECT_EQ(want[q][i].time, parts[q][i].time) << q << " " << i;
            EXPECT_EQ(want[q][i].value, parts[q][i].value) << q << " " << i;
        }
    }
    ASSERT_EQ(records.size(), log.record_count);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].time, log.area->records[i].time) << i;
        EXPECT_EQ(records[i].group, log.area->records[i].group) << i;
        EXPECT_EQ(records[i].flag, log.area->records[i].flag) << i;
    }
}

// A log record with its area, as the model driver reserves it.
struct Log {
    // Owns the sample arrays and starts zeroed; log.area only points to them and is valid as long
    // as this object lives. The tests use a new Log for each reading, so that no counts are left
    // from the one before.
    std::unique_ptr<tq251_log_area_t> area{new tq251_log_area_t()};
    tq251_log_t log{};
    Log() { log.area = area.get(); }
};

class Tq251Test : public AsciiLineTest {
protected:
    void SetUp() override {
        AsciiLineTest::SetUp();
        // Shortens the pause to 1 ms for the tests that make the simulator spoil page echoes.
        controls_.Set([](qvxs_test_controls_t &c) { c.ascii.page_echo_pause_ms = 1; });
        sim_.SetClock(1700000000, 0);
    }
    void Open(SimDevice *device = nullptr) {
        // Has to precede Connect, which sets up the base part. Zeroing also marks the caches as
        // invalid, and it undoes settings such as base.attempts, so tests change those after Open.
        memset(&c_, 0, sizeof c_);
        Connect(device != nullptr ? device : &sim_, &c_.base, &tq251_member, true);
    }
    // Sends one command through the driver's entry; in or out is null where the command has none.
    // The cast only suits the request's pointer type. Progress goes to progress_, which can also
    // cancel the command.
    int Call(uint32_t command, const void *in, void *out) {
        qvxs_comm_request_t r{command, const_cast<void *>(in), out, ProgressLog::Callback, &progress_};
        return tq251_comm_call(&c_, &r);
    }
    // The requests that begin with a command's two letters, in the order sent and with their data.
    // Callers that take element 0 rely on the command having been sent.
    std::vector<std::string> Of(const char *command) {
        std::vector<std::string> out;
        for (const std::string &r : sim_.Requests())
            if (r.compare(0, 2, command) == 0) out.push_back(r);
        return out;
    }

    SimTq251 sim_;
    SimTq251v2 v2_;  // the other generation on the line
    tq251_comm_t c_;
};

TEST_F(Tq251Test, VersionWithItsGenerationChecksAndCache) {
    Open();
    EXPECT_EQ(115200u, LineBaud());
    tq251_version_t v{};
    ASSERT_EQ(0, Call(TQ251_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ('P', v.variant);
    EXPECT_EQ(1, v.major);
    EXPECT_EQ(2, v.minor);
    EXPECT_EQ(10, v.vs);
    // Served from the cache until a service command drops it.
    ASSERT_EQ(0, Call(TQ251_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(1u, sim_.Count("VR"));
    ASSERT_EQ(0, Call(TQ251_CMD_STORE_CHECKSUM, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ251_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(2u, sim_.Count("VR"));

    struct Case {
        // Generation 20 is the other type whatever accept says. 11 is refused as a firmware
        // version unless the caller accepts it, and 10 is served without that.
        uint32_t generation;
        uint8_t accept;
        int result;
    } cases[] = {
        {20, 1, ERR_OTHER_TYPE}, {20, 0, ERR_OTHER_TYPE}, {11, 0, ERR_FIRMWARE_VERSION}, {11, 1, 0}, {10, 0, 0},
    };
    for (const Case &k : cases) {
        // Drops the version read so far, so that each case gets its answer from the simulator as
        // now set.
        ASSERT_EQ(0, Call(TQ251_CMD_CLEAR_CACHES, nullptr, nullptr));
        sim_.SetGeneration(k.generation);
        EXPECT_EQ(k.result, Call(TQ251_CMD_GET_VERSION, &k.accept, &v)) << k.generation;
    }
    // A well-formed answer with another model number: 241 in place of 251 gives the wrong device,
    // not the other generation.
    sim_.SetRegister("VR", "TQ-241P.12");
    ASSERT_EQ(0, Call(TQ251_CMD_CLEAR_CACHES, nullptr, nullptr));
    EXPECT_EQ(ERR_WRONG_DEVICE, Call(TQ251_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(12, nullptr, nullptr));
}

// What the simulated meter measures is what a meter in a room gives: each
// channel in its quantity's range, between its minimum and maximum.
TEST_F(Tq251Test, SimulatedReadingsArePlausible) {
    // No values are set in this test, so the simulator's own defaults are measured. The ranges are
    // in the order of the status channels and in their units: {9000, 10800} is 900.0 to 1080.0
    // hPa.
    Open();
    // RH 0.1 %, temperature 0.01 °C, internal temperature, dew point 0.1 °C,
    // pressure 0.1 hPa, air flow 0.01 m/s, wet-bulb 0.1 °C.
    const PlausibleRange ranges[7] = {{100, 950}, {1000, 3500}, {100, 350}, {-200, 300}, {9000, 10800}, {0, 500}, {-100, 350}};
    tq251_status_body_t s{};
    ASSERT_EQ(0, Call(TQ251_CMD_GET_STATUS, nullptr, &s));
    ExpectPlausible(ranges, s.values);
}

TEST_F(Tq251Test, StatusBodyInChannelOrder) {
    Open();
    // Wire: pressure, internal, temperature, flow, humidity, dew point, wet bulb.
    sim_.SetValues(0, 10132, 10200, 9900, 10100);
    // The arguments are the wire channel, then current, maximum, minimum and average. 0xFF38 is
    // 65336 - 65536 = -200 and 0xFF00 is -256. The wire's channel 1 arrives at index 2.
    sim_.SetValues(1, 0xFF38, 300, 0xFF00, 250);        // -20.0 internal minimum
    sim_.SetValues(2, 0xFFF830, 2600, 0xFFFF00, 2100);  // -20.00 temperature (24 bits)
    sim_.SetValues(3, 0xFFFE, 10, 0, 5);                // air flow is signed: -2
    // 0xF000 must come out as 61440; read as a signed number it would be -4096.
    sim_.SetValues(4, 0xF000, 800, 100, 450);           // humidity is unsigned
    sim_.SetValues(5, 600, 601, 602, 603);
    sim_.SetValues(6, 700, 701, 702, 703);
    // 0x4D sets bits 0, 2, 3 and 6. They follow neither the order of the values on the wire nor
    // that of the status, so the driver needs a mapping of their own for the errors.
    sim_.SetRegister("TA", "004D");  // errors: internal, temperature, humidity, wet bulb
    // The interval 0x003C is 60 and the memory fill 0x0064 is 100, both checked below.
    sim_.SetRegister("IR", "003C" "01" "01" "3A80" "0064");  // logging on
    tq251_status_body_t s{};
    ASSERT_EQ(0, Call(TQ251_CMD_GET_STATUS, nullptr, &s));
    EXPECT_EQ(10132, s.values.current[4]);
    EXPECT_EQ(10200, s.values.max[4]);
    EXPECT_EQ(9900, s.values.min[4]);
    EXPECT_EQ(10100, s.values.average[4]);
    EXPECT_EQ(-200, s.values.current[2]);
    EXPECT_EQ(-256, s.values.min[2]);
    EXPECT_EQ(-2000, s.values.current[1]);
    EXPECT_EQ(-256, s.values.min[1]);
    EXPECT_EQ(2100, s.values.average[1]);
    EXPECT_EQ(-2, s.values.current[5]);
    EXPECT_EQ(0xF000, s.values.current[0]);
    // Index 3 is the dew point and index 5 the air flow, while on the wire they are 5 and 3.
    EXPECT_EQ(600, s.values.current[3]);  // wire 5
    EXPECT_EQ(700, s.values.current[6]);  // wire 6
    const uint8_t errors[7] = {1, 1, 1, 0, 0, 0, 1};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(errors[k], s.values.error[k]) << k;
    EXPECT_EQ(1700000000u, s.values.reset_time);
    EXPECT_EQ(1, s.flags.probe_connected);
    EXPECT_EQ(1, s.flags.probe_type_valid);
    EXPECT_EQ(1, s.flags.resolution_001);
    EXPECT_EQ(0, s.flags.low_voltage);
    EXPECT_EQ(1, s.probe.present);
    EXPECT_EQ(0x123, s.probe.serial);
    EXPECT_EQ(4, s.probe.type);
    EXPECT_EQ(2023, s.probe.temperature_calibration.year);
    EXPECT_EQ(5, s.probe.flow_calibration.month);
    EXPECT_EQ(1, s.alarms.active);
    EXPECT_EQ(1, s.alarms.low_triggered[4]);
    EXPECT_EQ(9500, s.alarms.low[4]);
    EXPECT_EQ(10500, s.alarms.high[4]);
    EXPECT_EQ(-100, s.alarms.low[2]);
    EXPECT_EQ(60, s.log_settings.interval);
    EXPECT_EQ(1, s.log_settings.logging_on);
    EXPECT_EQ(1, s.log_settings.log_flow);
    EXPECT_EQ(1, s.log_settings.log_internal);
    EXPECT_EQ(100, s.log_settings.memory_fill);
    EXPECT_EQ(1700000000u, s.clock.time);

    // The probe type decides which channels are present.
    struct Case {
        const char *type;
        // In status order: humidity, temperature, internal, dew point, pressure, air flow, wet
        // bulb. Internal temperature and pressure are present with all of these types, and with
        // "07" they are the only ones.
        uint8_t present[7];
    } cases[] = {
        {"01", {0, 1, 1, 0, 1, 0, 0}}, {"02", {0, 1, 1, 0, 1, 1, 0}}, {"03", {1, 1, 1, 1, 1, 0, 1}},
        {"04", {1, 1, 1, 1, 1, 1, 1}}, {"07", {0, 0, 1, 0, 1, 0, 0}},
    };
    for (const Case &k : cases) {
        ASSERT_EQ(0, Call(TQ251_CMD_CLEAR_CACHES, nullptr, nullptr));
        // Serial number, two calibration dates and the type. In a date the year is hexadecimal
        // from 2000 on: 0x17 with 03 is March 2023, 0x18 with 05 is May 2024.
        sim_.SetRegister("S1", std::string("0123" "1703" "1805") + k.type);
        ASSERT_EQ(0, Call(TQ251_CMD_GET_STATUS, nullptr, &s));
        for (int ch = 0; ch < 7; ++ch) EXPECT_EQ(k.present[ch], s.values.present[ch]) << k.type << " " << ch;
    }
    // Without a probe "S1" is not sent and only the panel's channels are present.
    sim_.SetRegister("ST", "0000");
    // The counts below are to cover just the next status. The caches are deliberately not dropped
    // here: the last round of the loop has filled them.
    sim_.ClearRequests();
    ASSERT_EQ(0, Call(TQ251_CMD_GET_STATUS, nullptr, &s));
    EXPECT_EQ(0u, sim_.Count("S1"));
    EXPECT_EQ(0, s.probe.present);
    const uint8_t panel[7] = {0, 0, 1, 0, 1, 0, 0};
    for (int ch = 0; ch < 7; ++ch) EXPECT_EQ(panel[ch], s.values.present[ch]) << ch;
    // Alarms and log settings came from their caches.
    EXPECT_EQ(0u, sim_.Count("A0"));
    EXPECT_EQ(0u, sim_.Count("IR"));
}

TEST_F(Tq251Test, CachesAndTheirDropping) {
    Open();
    tq251_alarms_t a{};
    ASSERT_EQ(0, Call(TQ251_CMD_GET_ALARMS, nullptr, &a));
    ASSERT_EQ(0, Call(TQ251_CMD_GET_ALARMS, nullptr, &a));
    EXPECT_EQ(1u, sim_.Count("A0"));
    // Writing the alarms drops their cache, so the following get asks the device and makes the
    // second "A0".
    ASSERT_EQ(0, Call(TQ251_CMD_SET_ALARMS, &a, nullptr));
    ASSERT_EQ(0, Call(TQ251_CMD_GET_ALARMS, nullptr, &a));
    EXPECT_EQ(2u, sim_.Count("A0"));
    tq251_version_t v{};
    ASSERT_EQ(0, Call(TQ251_CMD_GET_VERSION, nullptr, &v));
    // A query that fails for good drops every cache, the version's too.
    SimAsciiFaults f;
    f.ignore = -1;
    sim_.SetFaults(f);
    // Fewer attempts mean fewer timeouts to wait for. It has to be set after Open, which zeroes
    // the whole state.
    c_.base.attempts = 2;
    tq251_settings_t s{};
    EXPECT_EQ(ERR_TIMEOUT, Call(TQ251_CMD_GET_SETTINGS, nullptr, &s));
    EXPECT_EQ(0, c_.version_valid);
    EXPECT_EQ(0, c_.alarms_valid);
    sim_.SetFaults(SimAsciiFaults{});
    // Only the alarms cache was dropped by the failed settings query, not the device's alarms; the
    // driver must ask for "A0" a third time.
    ASSERT_EQ(0, Call(TQ251_CMD_GET_ALARMS, nullptr, &a));
    EXPECT_EQ(3u, sim_.Count("A0"));
}

TEST_F(Tq251Test, BadAnswerIsAskedForAgain) {
    Open();
    // The rest of the bad answer is purged before the second attempt.
    SimAsciiFaults f;
    // Spoils one answer: the first "OR" fails its check and the second succeeds, so the caller
    // sees no error, just two requests.
    f.bad_crc = 1;
    sim_.SetFaults(f);
    tq251_settings_t s{};
    ASSERT_EQ(0, Call(TQ251_CMD_GET_SETTINGS, nullptr, &s));
    EXPECT_EQ(2u, sim_.Count("OR"));
    EXPECT_EQ(10, s.minutes);
    EXPECT_EQ(1, s.enabled);
}

TEST_F(Tq251Test, SettingsRoundTrip) {
    Open();
    tq251_alarms_t a{};
    a.active = 0;
    a.low[2] = -150;   // internal temperature, signed
    a.high[4] = 10600; // pressure, unsigned
    a.high[5] = 2500;  // air flow
    a.low[1] = -4000;  // temperature
    // What goes out, in hexadecimal: 10600 is 2968, -150 is FF6A, -4000 is F060 and 2500 is 09C4.
    // The thresholds left at zero are sent as well, since the command writes the whole set.
    // Temperature thresholds take 16 bits although the measured temperature has 24.
    ASSERT_EQ(0, Call(TQ251_CMD_SET_ALARMS, &a, nullptr));
    // Group 0 carries alarming active only; thresholds in wire order, low then high.
    EXPECT_EQ("0000" "0000" "2968" "FF6A" "0000" "F060" "0000" "0000" "09C4", Of("A1")[0].substr(2, 36));
    tq251_alarms_t back{};
    ASSERT_EQ(0, Call(TQ251_CMD_GET_ALARMS, nullptr, &back));
    EXPECT_EQ(0, back.active);
    EXPECT_EQ(1, back.low_triggered[4]);  // the device's own flag stays
    EXPECT_EQ(-150, back.low[2]);
    EXPECT_EQ(10600, back.high[4]);
    EXPECT_EQ(-4000, back.low[1]);
    EXPECT_EQ(2500, back.high[5]);

    tq251_log_settings_t l{};
    l.interval = 10;
    l.group = 3;
    l.sound = 1;
    l.overwrite = 1;
    l.log_temperature = l.log_humidity = 1;
    l.memory_fill = 999;  // not sent
    ASSERT_EQ(0, Call(TQ251_CMD_SET_LOG_SETTINGS, &l, nullptr));
    // 000A is the interval 10 and 03 the group. In 0A00 the byte 0x0A is made of the bits 0x08 and
    // 0x02, which a log header uses for temperature and humidity.
    EXPECT_EQ("IW000A03820A00:", Of("IW")[0]);
    tq251_log_settings_t lb{};
    ASSERT_EQ(0, Call(TQ251_CMD_GET_LOG_SETTINGS, nullptr, &lb));
    EXPECT_EQ(10, lb.interval);
    EXPECT_EQ(3, lb.group);
    EXPECT_EQ(1, lb.sound);
    EXPECT_EQ(1, lb.overwrite);
    EXPECT_EQ(0, lb.logging_on);
    EXPECT_EQ(1, lb.log_temperature);
    EXPECT_EQ(0, lb.log_pressure);
    EXPECT_EQ(100, lb.memory_fill);

    tq251_settings_t off{1, 25};
    ASSERT_EQ(0, Call(TQ251_CMD_SET_SETTINGS, &off, nullptr));
    tq251_settings_t offb{};
    ASSERT_EQ(0, Call(TQ251_CMD_GET_SETTINGS, nullptr, &offb));
    EXPECT_EQ(25, offb.minutes);
    off = {0, 0};
    ASSERT_EQ(0, Call(TQ251_CMD_SET_SETTINGS, &off, nullptr));
    ASSERT_EQ(0, Call(TQ251_CMD_GET_SETTINGS, nullptr, &offb));
    EXPECT_EQ(0, offb.enabled);

    // Auto stop and resolution are read back through the status. The resolution was 1 by default,
    // so the 0 there shows that the command took effect.
    uint16_t stop = 3600;
    ASSERT_EQ(0, Call(TQ251_CMD_SET_AUTO_STOP, &stop, nullptr));
    uint8_t resolution = 0;
    ASSERT_EQ(0, Call(TQ251_CMD_SET_RESOLUTION, &resolution, nullptr));
    tq251_status_body_t s{};
    ASSERT_EQ(0, Call(TQ251_CMD_GET_STATUS, nullptr, &s));
    EXPECT_EQ(3600, s.values.auto_stop);
    EXPECT_EQ(0, s.flags.resolution_001);

    tq251_service_settings_t service{};
    service.date = {2025, 7};
    service.serial = 4321;
    service.clock_correction = -12;
    ASSERT_EQ(0, Call(TQ251_CMD_SET_SERVICE, &service, nullptr));
    // The year is sent as hexadecimal from 2000 on: 2025 gives 0x19, followed by the month 07. One
    // service command writes date, serial number and clock correction; they are read back below
    // with two separate queries.
    EXPECT_EQ("DW1907:", Of("DW")[0]);
    tq251_status_body_t id{};
    ASSERT_EQ(0, Call(TQ251_CMD_GET_SERIAL, nullptr, &id));
    EXPECT_EQ(4321, id.serial);
    EXPECT_EQ(2025, id.panel_calibration.year);
    EXPECT_EQ(7, id.panel_calibration.month);
    int16_t correction = 0;
    ASSERT_EQ(0, Call(TQ251_CMD_GET_CLOCK_CORRECTION, nullptr, &correction));
    EXPECT_EQ(-12, correction);

    tq251_probe_t probe{};
    probe.type = 2;
    probe.serial = 0xBEEF;
    ASSERT_EQ(0, Call(TQ251_CMD_SET_PROBE, &probe, nullptr));
    EXPECT_EQ("S302:", Of("S3")[0]);
    // The new serial number and type stand around the old dates: the dates left zero in probe were
    // not written.
    EXPECT_EQ("BEEF" "1703" "1805" "02", sim_.Register("S1"));
}

TEST_F(Tq251Test, ClockAndItsModeDigit) {
    Open();
    tq251_clock_t t{};
    t.time = 1750000000;
    ASSERT_EQ(0, Call(TQ251_CMD_SET_TIME, &t, nullptr));
    EXPECT_EQ(1750000000u, sim_.Clock());
    EXPECT_EQ(2, sim_.ClockDigit());
    // The digit goes out together with a time, so the driver has to send the device's clock back
    // along with it; that accounts for the second added below.
    uint8_t mode = 5;
    ASSERT_EQ(0, Call(TQ251_CMD_SET_CLOCK_MODE, &mode, nullptr));
    // The device's own time, one second on, with the new digit.
    EXPECT_EQ(1750000001u, sim_.Clock());
    EXPECT_EQ(5, sim_.ClockDigit());
    // The mode is a single digit on the wire; 12 does not fit and is refused.
    mode = 12;
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ251_CMD_SET_CLOCK_MODE, &mode, nullptr));
    t.time = 1000;  // before 2000
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ251_CMD_SET_TIME, &t, nullptr));
}

TEST_F(Tq251Test, CalibrationBlocksAndServiceCommands) {
    Open();
    tq251_calibration_t block{};
    // 64 different bytes, 0x40 to 0x7F, so that a wrong order or a shifted block shows in the
    // comparison.
    for (int i = 0; i < 64; ++i) block.bytes[i] = static_cast<uint8_t>(0x40 + i);
    tq251_version_t v{};
    // Fills the version cache first; otherwise finding it invalid after the writing would prove
    // nothing.
    ASSERT_EQ(0, Call(TQ251_CMD_GET_VERSION, nullptr, &v));
    ASSERT_EQ(0, Call(TQ251_CMD_SET_PROBE_CALIBRATION, &block, nullptr));
    // Address i holds byte 63 - i; a completed writing drops every cache.
    EXPECT_EQ(0x40 + 63, sim_.Calibration(1)[0]);
    EXPECT_EQ(0x40, sim_.Calibration(1)[63]);
    EXPECT_EQ(0, c_.version_valid);
    // One report for each of the 64 bytes, made before the byte counts as done: the last is 63 *
    // 100 / 64 = 98, not 100.
    auto values = progress_.Values();
    ASSERT_EQ(64u, values.size());
    EXPECT_EQ(0, values.front());
    EXPECT_EQ(98, values.back());
    tq251_calibration_t back{};
    ASSERT_EQ(0, Call(TQ251_CMD_GET_PROBE_CALIBRATION, nullptr, &back));
    // The meter reads its highest address first: the block comes back as written.
    EXPECT_EQ(0, memcmp(block.bytes, back.bytes, 64));
    ASSERT_EQ(0, Call(TQ251_CMD_SET_PANEL_CALIBRATION, &block, nullptr));
    ASSERT_EQ(0, Call(TQ251_CMD_GET_PANEL_CALIBRATION, nullptr, &back));
    EXPECT_EQ(0, memcmp(block.bytes, back.bytes, 64));
    for (uint32_t cmd : {TQ251_CMD_STORE_CHECKSUM, TQ251_CMD_STORE_PROBE_CHECKSUM, TQ251_CMD_RESET_STATISTICS,
                         TQ251_CMD_CLEAR_MEMORY})
        EXPECT_EQ(0, Call(cmd, nullptr, nullptr)) << cmd;
    EXPECT_EQ(1u, sim_.Count("SP"));
    EXPECT_EQ(1u, sim_.Count("MZ"));
    EXPECT_EQ(0, Call(TQ251_CMD_MEMORY_TEST, nullptr, nullptr));
    // The test passed with the simulator's default answer; with 'F' the command itself is
    // answered, and the bad result becomes the error.
    sim_.SetMemoryTest('F');
    EXPECT_EQ(ERR_UNKNOWN, Call(TQ251_CMD_MEMORY_TEST, nullptr, nullptr));
}

TEST_F(Tq251Test, LogEqualsTheSeedsFromTheOldestPageOn) {
    Open();
    // Seeded blocks fill the ring from page 200 on, through page 0 up to 199.
    std::mt19937 random(251);
    // Gives kNone for about one sample in 17, otherwise a value from low to high, both included:
    // draw(5000, 11000) takes the remainder by 6001.
    auto draw = [&](int32_t low, int32_t high) {
        if (random() % 17 == 0) return kNone;
        return low + static_cast<int32_t>(random() % static_cast<uint32_t>(high - low + 1));
    };
    std::vector<Block> blocks;
    uint32_t time = 1600000000;
    // More than the ring can hold: a set takes about 7 bytes on average, and 80 * 150 sets come to
    // some 85000 bytes against 65536. The different divisors mix the quantities and both
    // temperature widths. The narrow temperatures end at 1400, far from their mark 15000.
    for (int n = 0; n < 80; ++n) {
        Block b;
        b.group = static_cast<uint8_t>(n % 8);
        b.flag = n % 3 == 0;
        b.internal = n % 2 == 0;
        b.pressure = n % 3 != 1;
        b.temperature = true;
        b.wide = n % 4 < 2;
        b.humidity = n % 5 != 0;
        b.flow = n % 3 == 2;
        b.time = time;
        b.interval = static_cast<uint16_t>(10 + n);
        // The braces fix the order of the draws from left to right, which the repeatable sequence
        // depends on. All five quantities are drawn even if not logged; image_of and expect_log
        // pass over those.
        for (int i = 0; i < 150; ++i) {
            b.sets.push_back({draw(-400, 850), draw(5000, 11000), b.wide ? draw(-2000, 5500) : draw(-400, 1400),
                              draw(1, 1000), draw(-3000, 3000)});
        }
        // The next block starts 600 s after the end of this one, so the times rise through the
        // whole ring and the oldest page is well defined.
        time += 150 * b.interval + 600;
        blocks.push_back(b);
    }
    // Passes the variable itself, so blocks is cut to what the ring holds before expect_log uses
    // it.
    auto image = image_of(blocks, 200);
    ASSERT_LT(10u, blocks.size());
    // Page 199 is the last one before the ring closes at page 200. Its marker shows that the
    // memory is really full, which the count of 256 pages below relies on.
    ASSERT_NE(0xFF, image[199 * 256]);
    sim_.SetMemory(image);
    Log log;
    ASSERT_EQ(0, Call(TQ251_CMD_GET_LOG, nullptr, &log.log));
    EXPECT_EQ(256u, sim_.PagesRead().size());
    expect_log(blocks, log.log);
    EXPECT_EQ(1, log.log.alarms.active);
}

TEST_F(Tq251Test, LogReadSkipsSingleEmptyPagesAndEndsAtTheThird) {
    Open();
    Block a;
    a.internal = true;
    a.time = 1600000000;
    a.sets = {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}};
    Block b = a;
    b.time = 1600001000;
    b.sets = {{3, 0, 0, 0, 0}};
    Block late = a;
    late.time = 1600002000;
    auto image = image_of({a});
    auto second = image_of({b}, 2);  // page 1 empty between
    // Bytes 512 to 767 are page 2. Only this page is taken over, so page 1 stays erased.
    std::copy(second.begin() + 512, second.begin() + 768, image.begin() + 512);
    auto third = image_of({late}, 6);  // after pages 3-5 empty: never read
    std::copy(third.begin() + 6 * 256, third.begin() + 7 * 256, image.begin() + 6 * 256);
    sim_.SetMemory(image);
    Log log;
    ASSERT_EQ(0, Call(TQ251_CMD_GET_LOG, nullptr, &log.log));
    // Page 1 is empty, but page 2 holds data and starts the count of empty pages anew. Pages 3, 4
    // and 5 are then three in a row, and page 6 is not asked for.
    std::vector<uint32_t> want = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(want, sim_.PagesRead());
    expect_log({a, b}, log.log);
}

TEST_F(Tq251Test, PageGivenUpKeepsTheRunOfEmptyPages) {
    Open();
    const Block a{.temperature = true, .time = 1650000000, .interval = 30, .sets = {{0, 0, 215, 0, 0}, {0, 0, -40, 0, 0}}};
    sim_.SetMemory(image_of({a}));
    // Page 2 is given up after its five tries between the empty pages 1 and
    // 3: it neither counts as empty nor ends the run, so page 4 is the last.
    sim_.SetFaults251({.bad_page = 2});
    Log log;
    ASSERT_EQ(0, Call(TQ251_CMD_GET_LOG, nullptr, &log.log));
    // The empty pages are 1, 3 and 4. Had page 2 counted as empty, the read would end at page 3;
    // had it broken the run, page 5 would follow.
    const std::vector<uint32_t> want = {0, 1, 2, 2, 2, 2, 2, 3, 4};
    EXPECT_EQ(want, sim_.PagesRead());
    expect_log({a}, log.log);
}

TEST_F(Tq251Test, LogPageFaults) {
    Open();
    Block a;
    a.pressure = true;
    a.time = 1600000000;
    a.sets = {{0, 9000, 0, 0, 0}};
    sim_.SetMemory(image_of({a}));
    // A page whose status stays bad is left empty and the read goes on.
    SimTq251Faults f;
    // Five bad answers use up all five tries of page 0, whose sample is therefore missing although
    // the command succeeds.
    f.page_status = 5;
    sim_.SetFaults251(f);
    Log skipped;
    ASSERT_EQ(0, Call(TQ251_CMD_GET_LOG, nullptr, &skipped.log));
    EXPECT_EQ(0, skipped.log.pressure_count);
    EXPECT_EQ(8u, sim_.PagesRead().size());  // 5 tries of page 0, then 1-3
    f = {};
    // Four spoiled echoes still leave the fifth try, so the page is read. With five, further down,
    // the whole command fails, unlike a bad status, which costs just the page.
    f.page_echo = 4;
    sim_.SetFaults251(f);
    Log ok;
    ASSERT_EQ(0, Call(TQ251_CMD_GET_LOG, nullptr, &ok.log));
    EXPECT_EQ(1, ok.log.pressure_count);
    f.page_echo = 5;
    sim_.SetFaults251(f);
    Log bad;
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ251_CMD_GET_LOG, nullptr, &bad.log));
    // Cancelled through the progress callback.
    progress_.cancel_at = 0;
    Log cancelled;
    // The driver must give up with 995, the Windows code for an aborted operation, instead of
    // returning a partial log as a success.
    EXPECT_EQ(995, Call(TQ251_CMD_GET_LOG, nullptr, &cancelled.log));
}

TEST_F(Tq251Test, CheckForTheSecondGeneration) {
    Open(&v2_);
    // The TQ251 line set-up left the line at 115200: nothing answers there.
    tq251_version_t v{};
    c_.base.attempts = 1;
    EXPECT_EQ(ERR_TIMEOUT, Call(TQ251_CMD_GET_VERSION, nullptr, &v));
    // This error is the positive finding: the check moves the line to the second generation's
    // speed, gets its answer and reports the other type. The line stays at that speed.
    EXPECT_EQ(ERR_OTHER_TYPE, Call(TQ251_CMD_CHECK_V2, nullptr, nullptr));
    EXPECT_EQ(460800u, LineBaud());
}

TEST_F(Tq251Test, PanelModeLineAt9600) {
    Open();
    c_.base.panel_mode = 1;
    ASSERT_EQ(0, tq251_comm_line_setup(&c_, true));
    EXPECT_EQ(9600u, LineBaud());
    // The one "BH" comes from Open. Panel mode runs at 9600, and the second set-up must not send
    // another switch.
    EXPECT_EQ(1u, sim_.Count("BH"));  // no further baud switch
}

TEST(Tq251Decode, EdgesStayWithinThePage) {
    std::vector<uint8_t> image(SimTq251::kMemorySize, 0xFF);
    // Page 0: a header without quantities, then sample bytes: no entries.
    image[0] = 0;
    // 0x80 is a header with no quantity bit, so its sample sets have size zero. The decoder must
    // get past it and the two bytes after it without making entries.
    const uint8_t empty_header[8] = {0x80, 0x01, 0, 0, 0, 40, 0, 60};
    memcpy(&image[1], empty_header, 8);
    image[9] = 0x01;
    image[10] = 0x02;
    // Page 1: internal temperature up to byte 248, then a header that would
    // reach past the page's end.
    uint8_t *p1 = &image[256];
    p1[0] = 0;
    // Internal temperature only, group 5, 30 s after 2000, one sample a minute.
    const uint8_t later[8] = {0xA0, 0x05, 0, 0, 0, 30, 0, 60};
    memcpy(p1 + 1, later, 8);
    // Fills bytes 9 to 248 with (249 - 9) / 2 = 120 samples of the value 3.
    for (uint32_t pos = 9; pos < 249; pos += 2) p1[pos + 1] = 0x03, p1[pos] = 0;
    // Starts like a header, but its 8 bytes would take 249 to 256 and the page ends at 255. It
    // must give neither entries nor an access to the next page.
    p1[249] = 0xA0;
    // Page 2 (the oldest): sample sets up to one cut by the page's end.
    uint8_t *p2 = &image[512];
    p2[0] = 0;
    const uint8_t header[8] = {0xA0, 0x02, 0, 0, 0, 20, 0, 60};
    memcpy(p2 + 1, header, 8);
    // The last whole sample starts at byte 253, which makes (253 - 9) / 2 + 1 = 123 samples of the
    // value 7. Byte 255 is then half a sample and must be dropped.
    for (uint32_t pos = 9; pos + 2 <= 255; pos += 2) p2[pos + 1] = 0x07, p2[pos] = 0;
    p2[255] = 0x00;
    Log log;
    tq251_log_decode(image.data(), &log.log);
    // The headers are 40, 30 and 20 s after 2000, so the decoding starts at page 2 and reaches
    // page 1 last, after the erased pages and page 0. Entries 0 to 122 come from page 2 and entry
    // 123 is the first of page 1.
    ASSERT_EQ(123 + 120, log.log.internal_count);
    EXPECT_EQ(123 + 120, log.log.record_count);
    EXPECT_EQ(7, log.area->internal[0].value);
    EXPECT_EQ(2, log.area->records[0].group);
    EXPECT_EQ(kEpoch2000 + 20 + 60 * 122, log.area->internal[122].time);
    EXPECT_EQ(3, log.area->internal[123].value);
    EXPECT_EQ(kEpoch2000 + 30, log.area->internal[123].time);
}

}  // namespace
