/*
 * Runs the TQ246 command set against a simulated meter on a test line, and its log decoder on
 * memory images built by hand. The fixture sends each command through Call; the tests then compare
 * the returned records, the simulator's registers and the request lines it received. A connection
 * starts with empty caches after Open, and tests that depend on the firmware read the version
 * next, because the expected answer lengths follow it. image_of lays out log blocks page by page,
 * for the simulator's memory as well as for direct decoding.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/err.h"
#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/ascii/tests/ascii_fixture.h"
#include "server/drivers/humid.h"
#include "server/drivers/tq246/tq246_comm.h"
#include "server/tests/test_util.h"
#include "sim/sim_tq246.h"

namespace {

// 2000-01-01 00:00 UTC in Unix seconds. Block headers count from there, while Block::time counts
// from 1970.
constexpr uint32_t kEpoch2000 = 946684800;

// One block of the log memory: the channels stored and one value per
// stored channel and sample, in channel order.
struct Block {
    // Goes into the header word unmasked, so it must stay below 32: bit 5 already belongs to
    // channel 14.
    uint8_t code;
    // Must be 0 or 1, as it is shifted to bit 14 and a 2 would land on bit 15.
    uint8_t flag;
    std::vector<uint32_t> channels;
    uint32_t time;  // since 1970
    uint16_t interval;
    std::vector<std::vector<uint16_t>> samples;
};

// The header bit of each channel. The channels with -1 are derived ones with no place in the
// memory; a Block must not list them, because image_of would shift by a negative count.
const int kBit[15] = {13, 11, 7, 12, 9, -1, -1, 6, 10, -1, -1, -1, -1, -1, 5};

// Writes blocks from first_page on (marker byte 0x00 at byte 0).
std::vector<uint8_t> image_of(const std::vector<Block> &blocks, uint32_t first_page = 0) {
    // Pages that are not written stay at 0xFF, which is how an empty page looks to the log read.
    std::vector<uint8_t> image(SimTq246::kMemorySize, 0xFF);
    uint32_t page = first_page, pos = 1;
    image[page * 1024] = 0;
    // Makes sure the next n bytes fit on the current page and otherwise opens the next one, with
    // page 2047 followed by 0. Byte 0 is the marker, so a page has 1023 bytes for data. The unused
    // end of the old page stays 0xFF.
    auto room = [&](uint32_t n) {
        if (pos + n <= 1024) return;
        page = (page + 1) % 2048;
        pos = 1;
        image[page * 1024] = 0;
    };
    auto put = [&](uint32_t b) { image[page * 1024 + pos++] = static_cast<uint8_t>(b); };
    for (const Block &b : blocks) {
        // Word, time and interval take 2 + 4 + 2 bytes and are kept on one page.
        room(8);
        // Code 2 with flag 1 and channel 0 gives 0x8000 + 0x4000 + 0x2000 + 2 = 0xE002.
        uint32_t word = 0x8000 | b.code | (static_cast<uint32_t>(b.flag) << 14);
        for (uint32_t ch : b.channels) word |= 1u << kBit[ch];
        put(word >> 8);
        put(word & 0xFF);
        uint32_t t = b.time - kEpoch2000;
        put(t >> 24);
        put(t >> 16 & 0xFF);
        put(t >> 8 & 0xFF);
        put(t & 0xFF);
        put(b.interval >> 8);
        put(b.interval & 0xFF);
        for (const auto &s : b.samples) {
            // A sample is never split between pages: if its values do not all fit, the whole
            // sample moves on.
            room(2 * static_cast<uint32_t>(s.size()));
            for (uint16_t v : s) {
                // The mask keeps bit 15 clear in sample values, while a header word has it set. A
                // value of -500 is 0xFE0C and is stored as 0x7E0C.
                put(v >> 8 & 0x7F);
                put(v & 0xFF);
            }
        }
    }
    return image;
}

using Log = ascii_owned_lists<tq246_log_t, &tq246_log_t::events>;

// The fixture owns the simulator and the connection record. c_ has no usable contents until Open
// has run, so a test calls Open before Call.
class Tq246Test : public AsciiLineTest {
protected:
    void SetUp() override {
        AsciiLineTest::SetUp();
        // Shortens the pause around page numbers to 1 ms, so that the tests that read the log do
        // not wait for it.
        controls_.Set([](qvxs_test_controls_t &c) { c.ascii.page_echo_pause_ms = 1; });
        sim_.SetClock(1700000000, 0);
    }
    void Open() {
        // Zeroing comes before Connect, as it would wipe what Connect sets up. It also leaves
        // every cache mark of the record invalid.
        memset(&c_, 0, sizeof c_);
        Connect(&sim_, &c_.base, &tq246_member, true);
    }
    int Call(uint32_t command, const void *in, void *out) {
        // The request has one pointer type for input, so const has to be cast away here.
        qvxs_comm_request_t r{command, const_cast<void *>(in), out, ProgressLog::Callback, &progress_};
        return tq246_comm_call(&c_, &r);
    }
    // Requests start with the two-letter command, so the data of a returned line begins at index
    // 2. They come in the order they were sent.
    std::vector<std::string> Of(const char *command) {
        std::vector<std::string> out;
        for (const std::string &r : sim_.Requests())
            if (r.compare(0, 2, command) == 0) out.push_back(r);
        return out;
    }
    // Called for its effect on c_, which then holds the meter's firmware; the record itself is
    // dropped. A failed ASSERT leaves only this helper, so the calling test is marked failed but
    // carries on.
    void Version() {
        tq246_version_t v{};
        ASSERT_EQ(0, Call(TQ246_CMD_GET_VERSION, nullptr, &v));
    }

    SimTq246 sim_;
    tq246_comm_t c_;
};

TEST_F(Tq246Test, VersionRecordAndItsChecks) {
    Open();
    EXPECT_EQ(460800u, LineBaud());
    tq246_version_t v{};
    ASSERT_EQ(0, Call(TQ246_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(4321, v.serial);
    // Years and months are hex fields ("1603": 0x16, 0x03).
    EXPECT_EQ(2022, v.panel_calibration.year);
    EXPECT_EQ(3, v.panel_calibration.month);
    EXPECT_EQ(2023, v.date2.year);
    EXPECT_EQ(6, v.date3.month);
    EXPECT_EQ(246, v.model);
    EXPECT_EQ(1, v.barometer);
    EXPECT_EQ(1, v.hygrometer);
    EXPECT_EQ(0, v.bluetooth);
    EXPECT_EQ(3, v.humidity_characteristic);
    EXPECT_EQ(0xABCD, v.further);
    EXPECT_EQ(12, v.firmware);
    // Read afresh every time.
    ASSERT_EQ(0, Call(TQ246_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(2u, Of("SR").size());

    // The model is checked as well as the firmware. Firmware 30 is taken without consent, and 31
    // only when the accept byte given as input is 1.
    struct Case {
        uint16_t model, firmware;
        uint8_t accept;
        int result;
    } cases[] = {
        {241, 12, 0, ERR_WRONG_DEVICE}, {246, 30, 0, 0}, {246, 31, 0, ERR_FIRMWARE_VERSION}, {246, 31, 1, 0},
    };
    for (const Case &k : cases) {
        sim_.SetIdentity(77, k.model, k.firmware);
        EXPECT_EQ(k.result, Call(TQ246_CMD_GET_VERSION, &k.accept, &v)) << k.model << " " << k.firmware;
        // Cached before the checks.
        EXPECT_EQ(1, c_.version_valid);
        EXPECT_EQ(77, c_.version.serial);
    }
    // Code 12 is the panel mode, which the driver serves itself, so the command set refuses it.
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(12, nullptr, nullptr));
}

TEST_F(Tq246Test, AnswerLengthsFollowTheFirmware) {
    Open();
    // 19 and 20 lie on the two sides of the change: the longer answers begin with firmware 20.
    for (uint16_t firmware : {19, 20}) {
        const bool fresh = firmware >= 20;
        sim_.SetIdentity(1, 246, firmware);
        // The command set goes by the firmware it has read, so the version must be read again
        // after each change of identity.
        Version();
        tq246_settings_t s{};
        ASSERT_EQ(0, Call(TQ246_CMD_GET_SETTINGS, nullptr, &s));
        EXPECT_EQ(10, s.power_off_minutes);
        EXPECT_EQ(1, s.power_off_enabled);
        EXPECT_EQ(1, s.resolution);
        // The short answer has no backlight or printer fields, and they must come out as 0 instead
        // of leftovers.
        EXPECT_EQ(fresh ? 5 : 0, s.backlight_minutes);
        EXPECT_EQ(fresh ? 1 : 0, s.backlight_exists);
        tq246_bluetooth_t b{};
        ASSERT_EQ(0, Call(TQ246_CMD_GET_BLUETOOTH, nullptr, &b));
        EXPECT_EQ(1, b.on);
        EXPECT_EQ(0x04D2, b.pin);
        EXPECT_EQ(fresh ? 0x1234 : 0, b.printer_pin);
        EXPECT_EQ(0, memcmp(b.address, "0011AABBCCDD", 12));
        tq246_status_body_t body{};
        ASSERT_EQ(0, Call(TQ246_CMD_GET_STATUS, nullptr, &body));
        EXPECT_EQ(fresh ? 1 : 0, body.flags[18]);
        EXPECT_EQ(fresh ? 1 : 0, body.flags[TQ246_FLAG_FURTHER_EXISTS]);
        // Without this the second round could be answered with settings held from the first.
        ASSERT_EQ(0, Call(TQ246_CMD_CLEAR_CACHES, nullptr, nullptr));
    }
    // The host expects the long forms; a device sending the short ones fails.
    sim_.SetIdentity(1, 246, 19);
    tq246_settings_t s{};
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ246_CMD_GET_SETTINGS, nullptr, &s));
    // Whatever is left of the failed exchange must not be taken for the next answer.
    Drain();
    tq246_bluetooth_t b{};
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ246_CMD_GET_BLUETOOTH, nullptr, &b));
}

// What the simulated meter measures is what a meter in a room gives: each
// channel in its quantity's range, between its minimum and maximum, and a
// charged battery unless the test flattens it.
TEST_F(Tq246Test, SimulatedReadingsArePlausible) {
    Open();
    // Firmware 20 is needed because the older one does not report the further flag that is read as
    // the battery level below.
    sim_.SetIdentity(1, 246, 20);
    Version();
    // Temperatures in 0.01 °C, pressure in 0.1 hPa, RH in 0.1 %.
    const struct {
        int lo, hi;
    } ranges[TQ246_CHANNELS] = {{1000, 3500}, {1000, 3500}, {1000, 3500}, {9000, 10800}, {100, 950},
                                {-2000, 3000}, {-1000, 3500}, {-1000, 3500}, {1000, 5000}, {1000, 3500},
                                {1000, 3500}, {-500, 500}, {0, 3000}, {-500, 500}, {0, 500}};
    tq246_status_body_t s{};
    ASSERT_EQ(0, Call(TQ246_CMD_GET_STATUS, nullptr, &s));
    for (uint32_t ch = 0; ch < TQ246_CHANNELS; ++ch) {
        SCOPED_TRACE(ch);
        // Each channel holds four values: present, minimum, average and maximum. The average is
        // checked against the extremes only, as the present value may lie on either side of it.
        const int16_t *v = s.values.value[ch];
        EXPECT_LE(ranges[ch].lo, v[0]);
        EXPECT_GE(ranges[ch].hi, v[0]);
        EXPECT_LE(v[1], v[0]);  // minimum
        EXPECT_LE(v[1], v[2]);  // average
        EXPECT_GE(v[3], v[0]);  // maximum
        EXPECT_GE(v[3], v[2]);
    }
    EXPECT_LT(0, s.flags[TQ246_FLAG_FURTHER]);
    EXPECT_GE(100, s.flags[TQ246_FLAG_FURTHER]);
    sim_.SetBattery(0);
    // The caches go first so that no held answer can hide the new battery level.
    ASSERT_EQ(0, Call(TQ246_CMD_CLEAR_CACHES, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ246_CMD_GET_STATUS, nullptr, &s));
    EXPECT_EQ(0, s.flags[TQ246_FLAG_FURTHER]);
}

TEST_F(Tq246Test, StatusBodyAndItsCaches) {
    Open();
    Version();
    // Alarms on; channels 0 and 1 flagged.
    sim_.SetRegister("A", "01" "0003" "0000" + std::string(112, '0'));
    // Character 7: flags 0-3; 6: 4-7; 5: 11,12,13,8; 4: 14,9,10,15; 3: 16.
    sim_.SetStatus("00012F5F");
    // 003C is an interval of 60 s, 01 the group and 01 logging on. 001F has bits 0 to 4 set, so
    // channel 4 is logged and channel 5 is not.
    sim_.SetRegister("I", "003C0101001F0000");  // logging on
    sim_.SetValue(0, 0, static_cast<uint16_t>(-150));
    // A pattern with the top bit set must pass unchanged, so it is compared after the cast to the
    // signed type of the record.
    sim_.SetValue(3, 1, 0xF000);
    sim_.SetValue(0, 1, 2001);
    sim_.SetValue(14, 3, 3403);
    tq246_status_body_t s{};
    ASSERT_EQ(0, Call(TQ246_CMD_GET_STATUS, nullptr, &s));
    const uint8_t flags[19] = {1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 19; ++i) EXPECT_EQ(flags[i], s.flags[i]) << i;
    // Probe 2 away: flag 6 cleared and its settings zeros.
    EXPECT_EQ(1, s.probe1.present);
    EXPECT_EQ(0x65, s.probe1.serial);
    EXPECT_EQ(2023, s.probe1.year);
    EXPECT_EQ(4, s.probe1.month);
    EXPECT_EQ(1, s.probe1.kind);
    EXPECT_EQ(7, s.probe1.ntc);
    EXPECT_EQ(0, s.probe2.present);
    EXPECT_EQ(0, s.probe2.serial);
    // Values: flag 2 (low voltage) marks every channel in error.
    EXPECT_EQ(1, s.values.present[14]);
    EXPECT_EQ(1, s.values.error[0]);
    EXPECT_EQ(-150, s.values.value[0][0]);
    EXPECT_EQ(static_cast<int16_t>(0xF000), s.values.value[3][1]);
    EXPECT_EQ(2001, s.values.value[0][1]);
    EXPECT_EQ(3403, s.values.value[14][3]);
    EXPECT_EQ(static_cast<int32_t>(1700000000), s.values.reset_time);
    EXPECT_EQ(0x0102, s.values.further);
    EXPECT_EQ(10, s.settings.power_off_minutes);
    EXPECT_EQ(1, s.alarms.active);
    EXPECT_EQ(1, s.alarms.enable[0]);
    EXPECT_EQ(1, s.alarms.enable[1]);
    EXPECT_EQ(0, s.alarms.enable[2]);
    EXPECT_EQ(60, s.log_settings.interval);
    EXPECT_EQ(1, s.log_settings.group);
    EXPECT_EQ(1, s.log_settings.logging_on);
    EXPECT_EQ(1, s.log_settings.logged[4]);
    EXPECT_EQ(0, s.log_settings.logged[5]);
    EXPECT_EQ(1700000000u, s.clock.time);

    // Second read: only the status flags, values and clock are asked again.
    sim_.ClearRequests();
    // Clears the probe flag as well. The record must then show no probe 1, although its settings
    // were read a moment ago.
    sim_.SetStatus("00000000");
    ASSERT_EQ(0, Call(TQ246_CMD_GET_STATUS, nullptr, &s));
    std::vector<std::string> want = {"ST:", "TE:", "TR:"};
    // Compares the whole list in order, so a setting read again instead of taken from its cache
    // would show up as an extra request.
    EXPECT_EQ(want, sim_.Requests());
    EXPECT_EQ(0, s.values.error[0]);
    EXPECT_EQ(0, s.probe1.present);
}

TEST_F(Tq246Test, SettingWrites) {
    Open();
    sim_.SetIdentity(1, 246, 20);
    Version();
    // Enables channels 0 and 1 beforehand, to show that writing the thresholds leaves these bits
    // alone.
    sim_.SetRegister("A", "01" "0003" "0000" + std::string(112, '0'));
    tq246_alarms_t a{};
    a.active = 1;
    a.lower[0] = -1000;
    a.upper[0] = 5000;
    a.lower[3] = static_cast<int16_t>(0xFFFE);
    a.upper[13] = 77;
    ASSERT_EQ(0, Call(TQ246_CMD_SET_ALARMS, &a, nullptr));
    // After the command letters come 01 for active, then FC18 for -1000 and 1388 for 5000: the
    // lower limit goes out before the upper one.
    EXPECT_EQ("01" "FC18" "1388", Of("A1")[0].substr(2, 10));
    tq246_alarms_t back{};
    ASSERT_EQ(0, Call(TQ246_CMD_GET_ALARMS, nullptr, &back));
    EXPECT_EQ(-1000, back.lower[0]);
    EXPECT_EQ(static_cast<int16_t>(0xFFFE), back.lower[3]);
    EXPECT_EQ(77, back.upper[13]);
    EXPECT_EQ(1, back.enable[0]);  // the per-channel flags stay

    tq246_settings_t s{};
    s.resolution = 2;
    s.power_off_minutes = 15;
    s.backlight_minutes = 3;
    ASSERT_EQ(0, Call(TQ246_CMD_SET_SETTINGS, &s, nullptr));
    EXPECT_EQ("02", sim_.Register("R"));
    // Values go out as two hex digits, so 15 minutes are 0F.
    EXPECT_EQ("0F", sim_.Register("O"));
    EXPECT_EQ("03", sim_.Register("L"));

    tq246_log_settings_t l{};
    l.interval = 10;
    l.group = 2;
    l.logging_on = 1;
    l.sound = 1;
    l.logged[0] = l.logged[14] = 1;
    ASSERT_EQ(0, Call(TQ246_CMD_SET_LOG_SETTINGS, &l, nullptr));
    // 000A is 10 s and 02 the group. 81 joins logging on in bit 0 with sound in bit 7, and 4001
    // has the bits of channels 0 and 14.
    EXPECT_EQ("000A02814001", Of("IW")[0].substr(2, 12));
    tq246_log_settings_t lb{};
    ASSERT_EQ(0, Call(TQ246_CMD_GET_LOG_SETTINGS, nullptr, &lb));
    EXPECT_EQ(1, lb.sound);
    EXPECT_EQ(1, lb.logged[14]);
    EXPECT_EQ(0, lb.overwrite);

    tq246_display_t d{};
    // Thirty different codes, so two swapped positions could not go unnoticed in the comparison.
    for (int i = 0; i < 30; ++i) d.codes[i / 3][i % 3] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(0, Call(TQ246_CMD_SET_DISPLAY, &d, nullptr));
    tq246_display_t db{};
    ASSERT_EQ(0, Call(TQ246_CMD_GET_DISPLAY, nullptr, &db));
    EXPECT_EQ(0, memcmp(&d, &db, sizeof d));

    tq246_probe_settings_t p{};
    p.kind = 2;
    p.ntc = 0x1A;
    p.serial = 0x0BCD;
    ASSERT_EQ(0, Call(TQ246_CMD_SET_PROBE2, &p, nullptr));
    // Kind and ntc travel together as 02 and 1A, the serial number in a command of its own.
    EXPECT_EQ("S6021A:", Of("S6")[0]);
    EXPECT_EQ("S40BCD:", Of("S4")[0]);
    // The probe service dialog's third kind goes out as it is; a kind of
    // three digits never reaches the meter cut to two.
    p.kind = 3;
    ASSERT_EQ(0, Call(TQ246_CMD_SET_PROBE1, &p, nullptr));
    // The latest S2 line is taken, as the probe's kind is what changed in this write.
    EXPECT_EQ("S2031A", Of("S2").back().substr(0, 6));
    sim_.ClearRequests();
    for (uint8_t kind : {100, 102}) {
        p.kind = kind;
        EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ246_CMD_SET_PROBE1, &p, nullptr)) << int(kind);
        EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ246_CMD_SET_PROBE2, &p, nullptr)) << int(kind);
    }
    // The refusal comes before anything is sent, so no part of the probe's settings, the serial
    // number included, is changed.
    EXPECT_TRUE(sim_.Requests().empty());

    tq246_service_settings_t v{};
    v.version.bluetooth = 1;
    v.version.humidity_characteristic = 9;
    v.version.panel_calibration = {2024, 11};
    v.version.serial = 999;
    v.clock_correction = -3;
    ASSERT_EQ(0, Call(TQ246_CMD_SET_SERVICE, &v, nullptr));
    // The write changes fields of the version record, so the cached copy must go; the read below
    // then brings the new serial number.
    EXPECT_EQ(0, c_.version_valid);
    tq246_version_t vb{};
    ASSERT_EQ(0, Call(TQ246_CMD_GET_VERSION, nullptr, &vb));
    EXPECT_EQ(999, vb.serial);
    EXPECT_EQ(1, vb.bluetooth);
    // The service write carries the whole record. The barometer field was left at 0 here and
    // replaces the 1 that the simulator starts with.
    EXPECT_EQ(0, vb.barometer);
    EXPECT_EQ(2024, vb.panel_calibration.year);
    int16_t correction = 0;
    ASSERT_EQ(0, Call(TQ246_CMD_GET_CLOCK_CORRECTION, nullptr, &correction));
    EXPECT_EQ(-3, correction);

    tq246_service_bluetooth_t bi{};
    ASSERT_EQ(0, Call(TQ246_CMD_GET_SERVICE_BLUETOOTH, nullptr, &bi));
    EXPECT_EQ('b', bi.text[120]);
    EXPECT_EQ(999, bi.serial);
}

TEST_F(Tq246Test, BluetoothWriteWaitsForTheModule) {
    Open();
    Version();
    tq246_bluetooth_t b{};
    b.on = 1;
    b.pin = 0x2222;
    b.after_power_off = 1;
    // The busy state comes first. Character 3 holds flag 16, so the 1 in that place makes the
    // module busy.
    for (const char *status : {"00010000", "00000000"}) {
        const bool busy = status[3] == '1';
        sim_.SetStatus(status);
        tq246_status_body_t s{};
        // Reading the status gives the command set the module's state before the write.
        ASSERT_EQ(0, Call(TQ246_CMD_GET_STATUS, nullptr, &s));
        EXPECT_EQ(busy ? 1 : 0, s.flags[TQ246_FLAG_BLUETOOTH_BUSY]);
        sim_.ClearRequests();
        ASSERT_EQ(0, Call(TQ246_CMD_SET_BLUETOOTH, &b, nullptr));
        // While the module is busy BW is held back, yet the call still returns 0 and B2 goes out.
        // The result alone does not tell a caller that the main settings were skipped.
        EXPECT_EQ(busy ? 0u : 1u, Of("BW").size());
        ASSERT_EQ(1u, Of("B2").size());
        EXPECT_EQ("B201:", Of("B2")[0]);
    }
    EXPECT_EQ("2222", sim_.Register("P"));
}

TEST_F(Tq246Test, CalibrationBlocksAndChecksums) {
    Open();
    Version();
    tq246_probe_calibration_t p{};
    // The bytes run from 0xA0 to 0xCF without a repeat, so a wrong order on the meter is visible.
    for (int i = 0; i < 48; ++i) p.bytes[i] = static_cast<uint8_t>(0xA0 + i);
    ASSERT_EQ(0, Call(TQ246_CMD_SET_PROBE1_CALIBRATION, &p, nullptr));
    // Address i holds byte 47 - i.
    EXPECT_EQ(0xA0 + 47, sim_.Calibration(1)[0]);
    EXPECT_EQ(0xA0, sim_.Calibration(1)[47]);
    // Writing probe 1 must not reach the block of probe 2.
    EXPECT_TRUE(sim_.Calibration(2) == std::vector<uint8_t>(48, 0));
    auto progress = progress_.Values();
    ASSERT_FALSE(progress.empty());
    tq246_probe_calibration_t back{};
    ASSERT_EQ(0, Call(TQ246_CMD_GET_PROBE1_CALIBRATION, nullptr, &back));
    // Read back as it was written.
    EXPECT_EQ(0, memcmp(p.bytes, back.bytes, sizeof p.bytes));
    tq246_panel_calibration_t panel{};
    panel.bytes[0] = 0x11;
    ASSERT_EQ(0, Call(TQ246_CMD_SET_CALIBRATION, &panel, nullptr));
    // The panel block is reversed like the probe blocks, but it is 64 bytes long, so byte 0 lands
    // at address 63.
    EXPECT_EQ(0x11, sim_.Calibration(0)[63]);
    EXPECT_EQ(1, c_.version_valid);  // a completed panel writing keeps the version
    for (uint32_t cmd : {TQ246_CMD_STORE_CHECKSUM, TQ246_CMD_STORE_PROBE1_CHECKSUM, TQ246_CMD_STORE_PROBE2_CHECKSUM,
                         TQ246_CMD_SET_DEFAULTS, TQ246_CMD_RESET_STATISTICS, TQ246_CMD_CLEAR_MEMORY}) {
        EXPECT_EQ(0, Call(cmd, nullptr, nullptr)) << cmd;
    }
    EXPECT_EQ(1u, Of("S7").size());
    EXPECT_EQ(0, Call(TQ246_CMD_MEMORY_TEST, nullptr, nullptr));
    // An F from the meter reports a failed test, which the caller sees as an error even though the
    // exchange itself went well.
    sim_.SetMemoryTest('F');
    EXPECT_EQ(ERR_UNKNOWN, Call(TQ246_CMD_MEMORY_TEST, nullptr, nullptr));
}

TEST_F(Tq246Test, LogReadJumpsOverEmptyGroups) {
    Open();
    Version();
    // Pages 0-1 hold data, 2-4 empty (then on at page 64), 64 holds data,
    // 65-67 empty (then on at 128), 128-130 empty: six in a row end it.
    std::vector<uint8_t> image(SimTq246::kMemorySize, 0xFF);
    std::vector<Block> blocks = {{1, 0, {0}, kEpoch2000 + 1000, 10, {}}};
    // With two bytes per sample, the 1015 bytes left after the header hold 507 samples. The other
    // 93 go to page 1 without a header of their own, so the decoder has to carry the block across
    // pages.
    for (int i = 0; i < 600; ++i) blocks[0].samples.push_back({static_cast<uint16_t>(i)});
    image = image_of(blocks);  // pages 0 and 1
    std::vector<uint8_t> later = image_of({{2, 1, {0}, kEpoch2000 + 90000, 5, {{7}, {8}}}}, 64);
    // The second image is a whole memory too, so only its page 64 is copied; copying more would
    // erase the first block.
    std::copy(later.begin() + 64 * 1024, later.begin() + 65 * 1024, image.begin() + 64 * 1024);
    sim_.SetMemory(image);
    Log log;
    ASSERT_EQ(0, Call(TQ246_CMD_GET_LOG, nullptr, &log.log));
    std::vector<uint32_t> want = {0, 1, 2, 3, 4, 64, 65, 66, 67, 128, 129, 130};
    // Checks which pages were asked for, as the decoded data would be the same if all of them had
    // been read.
    EXPECT_EQ(want, sim_.PagesRead());
    auto t1 = list_items<tq246_channel_entry_t>(log.log.channels[0]);
    ASSERT_EQ(602u, t1.size());
    EXPECT_EQ(1000u + kEpoch2000, t1[0].time);
    EXPECT_EQ(599, t1[599].value);
    // The last sample of the first block lies 599 intervals of 10 s after its start.
    EXPECT_EQ(1000u + kEpoch2000 + 5990, t1[599].time);
    EXPECT_EQ(8, t1[601].value);
    EXPECT_EQ(602u, list_count(&log.log.events));
    // The last event belongs to the second block, so it must carry that block's code and flag, not
    // those of the first.
    auto *last = static_cast<tq246_event_t *>(list_last_data(&log.log.events));
    EXPECT_EQ(2, last->code);
    EXPECT_EQ(1, last->flag);
    EXPECT_EQ(1, log.log.alarms.active);
}

TEST_F(Tq246Test, LogReadFailsAfterFiveWrongPageNumbers) {
    Open();
    Version();
    SimTq246Faults f;
    // Four wrong page numbers are survived by asking again; the fifth ends the read with an error.
    f.page_echo = 4;
    sim_.SetFaults246(f);
    Log ok;
    ASSERT_EQ(0, Call(TQ246_CMD_GET_LOG, nullptr, &ok.log));
    f.page_echo = 5;
    sim_.SetFaults246(f);
    Log bad;
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ246_CMD_GET_LOG, nullptr, &bad.log));
}

TEST(Tq246Decode, DerivedChannelsAndMissingValues) {
    std::vector<Block> blocks = {
        // T1, T2, T3, pressure, RH, natural wet-bulb, black globe.
        {3, 0, {0, 1, 2, 3, 4, 7, 8}, kEpoch2000 + 50, 60,
         {{2150, 2500, 2000, 10130, 455, 1800, 3000}, {15000, 2500, 2000, 0x4000, 455, 1800, 3000}}},
        // Only T1: the dew point needs RH as well.
        {0, 0, {0}, kEpoch2000 + 500, 60, {{2000}}},
    };
    // Starting at page 2000 makes the decoder find the first written page itself instead of
    // assuming page 0.
    auto image = image_of(blocks, 2000);
    uint8_t logged[15] = {};
    // Only derived channels are chosen here. The stored ones are decoded from the block header, so
    // channel 0 has its three rows without being marked.
    for (int ch : {5, 6, 9, 10, 11, 12, 13}) logged[ch] = 1;
    Log log;
    ASSERT_EQ(0, tq246_log_decode(image.data(), logged, &log.log));
    auto ch = [&](int n) { return list_items<tq246_channel_entry_t>(log.log.channels[n]); };
    ASSERT_EQ(3u, ch(0).size());
    EXPECT_EQ(0x7FFF, ch(0)[1].value);  // 15000 and above: no value
    EXPECT_EQ(10130, ch(3)[0].value);
    EXPECT_EQ(0x7FFF, ch(3)[1].value);  // bit 14 on the unsigned channels
    int32_t dp = 0;
    // The function takes the temperature in 0.1 degrees, so 2150 is given as 215; RH is already in
    // 0.1 %.
    humid_dew_point(215, 455, &dp, nullptr, nullptr);
    ASSERT_EQ(2u, ch(5).size());
    EXPECT_EQ(dp, ch(5)[0].value);
    EXPECT_EQ(0x7FFF, ch(5)[1].value);
    ASSERT_EQ(2u, ch(6).size());
    EXPECT_EQ(147, ch(6)[0].value);  // 14.7 degC at 21.50 degC and 45.5 %
    EXPECT_EQ(0x7FFF, ch(6)[1].value);
    // Gives (12600 + 9000) / 10 = 2160 from the natural wet bulb and the globe. Channel 10
    // replaces a tenth of the globe's share with T1 and gives 2075, so it needs T1 as well.
    EXPECT_EQ((7 * 1800 + 3 * 3000) / 10, ch(9)[0].value);
    EXPECT_EQ((7 * 1800 + 2 * 3000 + 2150) / 10, ch(10)[0].value);
    EXPECT_EQ(0x7FFF, ch(10)[1].value);
    // T2 less T1, 2500 - 2150. Channel 13 below is T2 less T3, 2500 - 2000.
    EXPECT_EQ(350, ch(11)[0].value);
    // The dew point is in 0.1 degrees and the channels in 0.01, hence the factor of 10.
    EXPECT_EQ(static_cast<int16_t>(2500 - 10 * dp), ch(12)[0].value);
    EXPECT_EQ(0x7FFF, ch(12)[1].value);
    EXPECT_EQ(500, ch(13)[0].value);
    // The second sample is 60 s after the block's start at 50. It has a row here although its T1
    // is missing, because this channel does not use T1.
    EXPECT_EQ(kEpoch2000 + 110, ch(13)[1].time);
    EXPECT_EQ(2u, list_count(&log.log.channels[7]));
    // One event for each sample, over both blocks, whichever channels the sample has.
    EXPECT_EQ(3u, list_count(&log.log.events));
}

// Wet-bulb temperatures worked out by hand from the psychrometric sum and
// its table (Magnus pressure times RH, plus 0.7396725 t, plus 50, times 80,
// placed between the whole degrees), in 0.1 degC.
TEST(Tq246Decode, WetBulbChannelAgainstHandWorkedValues) {
    struct row_t {
        uint16_t t1, rh;
        int16_t wet_bulb;
    };
    // For the first row, 0.7396725 * 21.5 is 15.90 and pressure times RH is 11.66; with 50 added
    // and times 80 that makes 6205.
    const row_t rows[] = {
        {2150, 455, 147},                             // sum 6205
        {1000, 800, 84},                              // sum 5377
        {static_cast<uint16_t>(-500), 500, -70},      // sum 3872: -7.04 degC
        {9000, 900, 0x7FFF},                          // sum above the table
        {2150, 0x4000, 0x7FFF},                       // no humidity value
    };
    std::vector<Block> blocks;
    uint32_t time = kEpoch2000 + 100;
    for (const row_t &r : rows) {
        // Each row gets a block of its own, so a row without a result cannot shift the others, and
        // the start times 1000 s apart tell which row a value came from.
        blocks.push_back({0, 0, {0, 4}, time, 60, {{r.t1, r.rh}}});
        time += 1000;
    }
    auto image = image_of(blocks);
    uint8_t logged[15] = {};
    logged[6] = 1;
    Log log;
    ASSERT_EQ(0, tq246_log_decode(image.data(), logged, &log.log));
    auto wet = list_items<tq246_channel_entry_t>(log.log.channels[6]);
    // Rows without a wet bulb value still produce an entry, so the sizes must agree before the
    // entries are compared by index.
    ASSERT_EQ(std::size(rows), wet.size());
    for (size_t i = 0; i < wet.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].wet_bulb, wet[i].value);
        EXPECT_EQ(kEpoch2000 + 100 + 1000 * i, wet[i].time);
    }
    EXPECT_EQ(0u, list_count(&log.log.channels[5]));  // not logged: not derived
}

}  // namespace
