// The command set against the simulator: status block, settings, alarms,
// memory operations, and the log memory's pages and read-out steps.
#include <gtest/gtest.h>

#include <atomic>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/err.h"
#include "tq423_fixture.h"

namespace {

// Stores the low 16 bits of v, low byte first; higher bits are dropped, which put32 relies on. 600
// (0x0258) becomes 0x58, 0x02.
void put16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// The low half goes first, so the four bytes are little-endian: 1000 (0x3E8) becomes E8 03 00 00.
// Negative values are passed in cast to uint32_t and keep their two's complement bytes.
void put32(uint8_t *p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Takes and empties the simulator's command log in one locked step, so the result names just the
// commands since the last drain. The tests also call it for the clearing alone, to keep the
// traffic of a set-up step out of the next comparison. It takes the simulator's lock itself and
// the mutex is not recursive: call it after the guarded block has closed.
std::vector<std::string> Commands(SimTq423 &sim) {
    std::lock_guard<std::mutex> guard(sim.Lock());
    std::vector<std::string> out = sim.commands;
    sim.commands.clear();
    return out;
}

// Plants raw bytes in the simulator, reads one status and compares the decoded fields. It then
// follows the cache through the exact list of commands each further status call sends: a cached
// call, a moved change counter, and a failed exchange.
TEST_F(Tq423Link, StatusBlockDecodesAndIsCached) {
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        device_.identity = 4711;
        device_.firmware = 3;
        device_.version_flags = 2;
        device_.month = 11;
        device_.year = 23;
        for (int i = 0; i < 16; ++i) device_.identity_block[i] = static_cast<uint8_t>(0xA0 + i);
        // 0x0205 has bits 0, 2 and 9 set; the decoded array below holds one flag per bit, so flags
        // 0, 2 and 9 are 1 and flag 1 is 0.
        device_.flag_word = 0x0205;
        device_.input_type[0] = 12;  // two channels of 2 and 3 bytes
        device_.input_type[1] = 1;
        device_.value[0][0] = 0x8000;     // top bit: no value
        device_.value[0][1] = 0x123456;
        device_.value[1][0] = 0x7FFF;
        put16(&device_.cf[10], 600);
        device_.cf[8] = 1;
        // Seven bytes are the six characters and the terminating zero, which the string comparison
        // of the session name needs.
        std::memcpy(&device_.cf[24], "Hall A", 7);
        device_.cf[128] = 1;
        // An alarm entry is six bytes from 129 on: A at 129 with the active bit on top and a 7-bit
        // value number, B at 130 with the input and the side, then the threshold in four bytes.
        // The next entry starts at 135.
        device_.cf[129] = 0x80 | 5;  // active, value 5
        device_.cf[130] = 2;         // input 2, bit 4 clear
        put32(&device_.cf[131], static_cast<uint32_t>(-250));
        device_.cf[255] = 1;
    }
    auto block = std::make_unique<tq423_block848_t>();
    uint8_t accept = 0;
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    // The order matters as well as the set: version, measurements, then settings.
    EXPECT_EQ((std::vector<std::string>{"VR", "MR", "CF"}), Commands(device_));
    const tq423_version_t &v = block->version;
    EXPECT_EQ(4711, v.identity);
    EXPECT_EQ(3, v.firmware);
    // version_flags was 2, so bit 0 gives flag0 = 0 and bit 1 gives flag1 = 1.
    EXPECT_EQ(0, v.flag0);
    EXPECT_EQ(1, v.flag1);
    // The device holds the year as two digits, 23, and the driver adds the century.
    EXPECT_EQ(2023, v.year);
    EXPECT_EQ(11, v.month);
    EXPECT_EQ(0xA5, v.identity_block[5]);
    EXPECT_EQ(1, v.valid);
    const tq423_measure_t &m = block->measure;
    EXPECT_EQ(1, m.flags[0]);
    EXPECT_EQ(1, m.flags[2]);
    EXPECT_EQ(1, m.flags[9]);
    EXPECT_EQ(0, m.flags[1]);
    EXPECT_EQ(12u, m.input_type[0]);
    // The raw word is still delivered beside the mark: 0x8000 sign-extended is -32768. A reader
    // has to look at no_value before it uses value.
    EXPECT_EQ(1, m.no_value[0][0]);
    EXPECT_EQ(-32768, m.value[0][0]);
    EXPECT_EQ(0, m.no_value[0][1]);
    EXPECT_EQ(0x123456, m.value[0][1]);
    // The quantities follow from the input type: type 12 gives 5 and 6 for its two channels, type
    // 1 gives 1. The third input, whose type is not set here, has quantity 0.
    EXPECT_EQ(5u, m.quantity[0][0]);
    EXPECT_EQ(6u, m.quantity[0][1]);
    EXPECT_EQ(32767, m.value[1][0]);
    EXPECT_EQ(1u, m.quantity[1][0]);
    EXPECT_EQ(0u, m.quantity[2][0]);
    const tq423_settings_t &s = block->settings;
    EXPECT_EQ(600, s.interval);
    EXPECT_EQ(1, s.logging_on);
    EXPECT_STREQ("Hall A", s.session);
    EXPECT_EQ(1, s.alarms.on);
    EXPECT_EQ(1, s.alarms.sound);
    EXPECT_EQ(5u, s.alarms.alarm[0].value_number);
    EXPECT_EQ(1, s.alarms.alarm[0].active);
    // The input is counted from 1 on the wire and from 0 in the record, so 2 reads back as 1. The
    // side is inverted: a clear bit 4 gives limit_side 1.
    EXPECT_EQ(1, s.alarms.alarm[0].input);
    EXPECT_EQ(1, s.alarms.alarm[0].limit_side);
    EXPECT_EQ(-250, s.alarms.alarm[0].threshold);

    // Cached: only the measurements are asked again, until the change
    // counter moves.
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    EXPECT_EQ((std::vector<std::string>{"MR"}), Commands(device_));
    EXPECT_STREQ("Hall A", block->settings.session);
    EXPECT_EQ(4711, block->version.identity);
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        // The counter is moved together with the name because the driver learns of new settings
        // from the counter alone; with the name changed by itself the next status would still show
        // "Hall A".
        ++device_.change_counter;
        std::memcpy(&device_.cf[24], "Hall B", 7);
    }
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    // No "VR" here: the version had already come from the cache when the measurements showed the
    // moved counter. The settings are then read afresh in the same call, so the new name is seen
    // at once.
    EXPECT_EQ((std::vector<std::string>{"MR", "CF"}), Commands(device_));
    EXPECT_STREQ("Hall B", block->settings.session);
    // The version taken from the emptied cache is asked once more, so that
    // another device behind a moved counter is seen.
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    EXPECT_EQ((std::vector<std::string>{"VR", "MR", "CF"}), Commands(device_));
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    EXPECT_EQ((std::vector<std::string>{"MR"}), Commands(device_));
    // A failed exchange empties the cache: everything is asked again.
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        // Spoils one answer. The clock request below still succeeds, because the driver repeats
        // the exchange, yet the failed attempt is enough to empty the cache.
        device_.wrong_sequence = 1;
    }
    tq423_clock_t clock{};
    ASSERT_EQ(0, Call(TQ423_CMD_GET_CLOCK, nullptr, &clock));
    // Discards the commands of the clock request and its repeat, so that the next comparison
    // covers the status call alone.
    Commands(device_);
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    EXPECT_EQ((std::vector<std::string>{"VR", "MR", "CF"}), Commands(device_));
}

// Firmware 4 passes and 0 and 5 are refused, unless the caller sets the accept byte, as the fourth
// case does for 5. A wrong model gives its own error, different from the one for the firmware.
TEST_F(Tq423Link, OtherModelAndUnknownFirmware) {
    struct Case {
        uint16_t model;
        uint16_t firmware;
        uint8_t accept;
        int result;
    } cases[] = {{424, 1, 0, ERR_OTHER_TYPE},       {423, 5, 0, ERR_FIRMWARE_VERSION},
                 {423, 0, 0, ERR_FIRMWARE_VERSION}, {423, 5, 1, 0},
                 {423, 4, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + "/" + std::to_string(c.firmware));
        {
            std::lock_guard<std::mutex> guard(device_.Lock());
            device_.model = c.model;
            device_.firmware = c.firmware;
        }
        // Drops what the driver remembers of the device. Without this the version cached by an
        // earlier case would be used and the new model and firmware would not be looked at.
        tq423_comm_forget(&comm_);
        auto block = std::make_unique<tq423_block848_t>();
        uint8_t accept = c.accept;
        EXPECT_EQ(c.result, Call(TQ423_CMD_STATUS, &accept, block.get()));
    }
}

// The TQ237 counterpart of the status test. It has a wider flag word and alarm entries of five
// bytes, with channel, active bit and side sharing the first byte.
TEST_F(Tq237Link, StatusBlockDecodes) {
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        device_.identity = 237;
        device_.version_flags = 1;
        // Bits 0 and 16: the upper one checks that the flag word is decoded beyond its first 16
        // bits.
        device_.flag_word = 0x10001;
        // Group values pass through as raw 32-bit words, so the check below expects the same
        // unsigned pattern and not -200.
        device_.group[0][0] = 0xFFFFFF38;  // -200
        device_.group[0][2] = 0x1234;
        device_.group[5][1] = 77;
        device_.device_value = 0xDEADBEEF;
        device_.cf[0] = 1;
        device_.cf[6] = 15;
        device_.cf[7] = 3;
        put16(&device_.cf[10], 30);
        // The low nibble has one bit for each channel: 0x04 is bit 2, hence channel 2. The
        // threshold follows in the next four bytes, so the second entry begins at 134.
        device_.cf[129] = 0x80 | 0x04;  // active, channel 2, bit 4 clear
        put32(&device_.cf[130], 500);
        device_.cf[134] = 0x10;         // no channel, other side
    }
    auto block = std::make_unique<tq237_block464_t>();
    uint8_t accept = 0;
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    EXPECT_EQ(1, block->valid);
    EXPECT_EQ(237, block->version.identity);
    EXPECT_EQ(1, block->version.flag0);
    EXPECT_EQ(0, block->version.flag1);
    EXPECT_EQ(1, block->version.words[1]);
    EXPECT_EQ(1, block->measure.flags[0]);
    EXPECT_EQ(1, block->measure.flags[16]);
    EXPECT_EQ(0xFFFFFF38u, block->measure.group[0].value[0]);
    EXPECT_EQ(0x1234u, block->measure.group[0].value[2]);
    EXPECT_EQ(77u, block->measure.group[5].value[1]);
    EXPECT_EQ(0xDEADBEEFu, block->measure.device_value);
    EXPECT_EQ(1, block->settings.resolution);
    EXPECT_EQ(15, block->settings.power_off);
    EXPECT_EQ(3, block->settings.backlight_off);
    EXPECT_EQ(30, block->settings.interval);
    EXPECT_EQ(2u, block->settings.alarms.alarm[0].channel);
    EXPECT_EQ(1, block->settings.alarms.alarm[0].active);
    EXPECT_EQ(1, block->settings.alarms.alarm[0].limit_side);
    EXPECT_EQ(500, block->settings.alarms.alarm[0].threshold);
    // No channel bit was set in 0x10, which the record holds as 255. Its bit 4 is set, so
    // limit_side is 0.
    EXPECT_EQ(255u, block->settings.alarms.alarm[1].channel);
    EXPECT_EQ(0, block->settings.alarms.alarm[1].limit_side);
    // The TQ237 knows firmware 1 only.
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        device_.firmware = 2;
    }
    // The first call cached the version with the old firmware number; it has to be forgotten for
    // the new number to be asked and refused.
    tq423_comm_forget(&comm_);
    EXPECT_EQ(ERR_FIRMWARE_VERSION, Call(TQ423_CMD_STATUS, &accept, block.get()));
}

// Writes settings, alarms and clock through the driver and reads them back through it, so packing
// and unpacking are checked against each other. It also checks that values out of range send
// nothing.
TEST_F(Tq423Link, SettingsAlarmsAndClockRoundTrip) {
    auto settings = std::make_unique<tq423_settings_t>();
    settings->logging_on = 1;
    settings->interval = 3600;
    settings->sound = 1;
    settings->overwrite = 1;
    settings->group = 9;
    std::strcpy(settings->session, "Cold store");
    settings->input_type[0] = 76;
    settings->input_type[2] = 4;
    settings->power_off = 20;
    settings->backlight_off = 2;
    ASSERT_EQ(0, Call(TQ423_CMD_SET_SETTINGS, settings.get(), nullptr));
    EXPECT_EQ((std::vector<std::string>{"IW", "AF", "RW"}), Commands(device_));

    auto alarms = std::make_unique<tq423_alarms_t>();
    alarms->on = 7;  // any non-zero value is "on"
    alarms->sound = 1;
    // The fields are value number, input, limit side, threshold and active. The first and last
    // entries of the table are used, so a wrong entry size or offset would show.
    alarms->alarm[0] = {3, 1, 0, -1000, 1};
    // 127 is the largest value number the seven bits beside the active bit can hold. An inactive
    // entry keeps its other fields.
    alarms->alarm[17] = {127, 2, 1, 123456, 0};
    ASSERT_EQ(0, Call(TQ423_CMD_SET_ALARMS, alarms.get(), nullptr));

    auto block = std::make_unique<tq423_block848_t>();
    uint8_t accept = 0;
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    const tq423_settings_t &s = block->settings;
    EXPECT_EQ(1, s.logging_on);
    EXPECT_EQ(3600, s.interval);
    EXPECT_EQ(9, s.group);
    EXPECT_STREQ("Cold store", s.session);
    EXPECT_EQ(76u, s.input_type[0]);
    EXPECT_EQ(4u, s.input_type[2]);
    EXPECT_EQ(20, s.power_off);
    EXPECT_EQ(1, s.alarms.on);
    EXPECT_EQ(3u, s.alarms.alarm[0].value_number);
    EXPECT_EQ(1, s.alarms.alarm[0].input);
    EXPECT_EQ(0, s.alarms.alarm[0].limit_side);
    EXPECT_EQ(-1000, s.alarms.alarm[0].threshold);
    EXPECT_EQ(1, s.alarms.alarm[0].active);
    EXPECT_EQ(127u, s.alarms.alarm[17].value_number);
    EXPECT_EQ(2, s.alarms.alarm[17].input);
    EXPECT_EQ(1, s.alarms.alarm[17].limit_side);
    EXPECT_EQ(123456, s.alarms.alarm[17].threshold);

    // Values the device's bytes cannot carry are refused before the wire.
    Commands(device_);
    // 128 would need the top bit, which marks the alarm as active; 256 for the input type below
    // does not fit a byte.
    alarms->alarm[4].value_number = 128;
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ423_CMD_SET_ALARMS, alarms.get(), nullptr));
    settings->input_type[1] = 256;
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ423_CMD_SET_SETTINGS, settings.get(), nullptr));
    // The error codes alone would not tell whether something was sent first; the empty command log
    // does.
    EXPECT_TRUE(Commands(device_).empty());

    // 9000 days and 5 seconds after the start of 2000. The odd seconds show that the time survives
    // the round trip to the second.
    tq423_clock_t clock = {TQ423_TIME_2000 + 86400 * 9000 + 5, 3};
    ASSERT_EQ(0, Call(TQ423_CMD_SET_CLOCK, &clock, nullptr));
    tq423_clock_t back{};
    ASSERT_EQ(0, Call(TQ423_CMD_GET_CLOCK, nullptr, &back));
    EXPECT_EQ(clock.time, back.time);
    EXPECT_EQ(3, back.flags);
    // The device counts from the start of 2000, so one second earlier has no representation.
    tq423_clock_t early = {TQ423_TIME_2000 - 1, 0};
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ423_CMD_SET_CLOCK, &early, nullptr));

    // The clock runs on from the time set.
    auto now = std::make_shared<std::atomic<int64_t>>(5000);
    device_.FollowClock([now] { return now->load(); });
    ASSERT_EQ(0, Call(TQ423_CMD_SET_CLOCK, &clock, nullptr));
    *now += 3725;
    ASSERT_EQ(0, Call(TQ423_CMD_GET_CLOCK, nullptr, &back));
    // 3725 seconds is 1:02:05, so the seconds, minutes and hours all have to move.
    EXPECT_EQ(clock.time + 3725, back.time);
}

// Byte B of an alarm entry names the input 1-based in its low nibble; 0 is
// no input, which the record holds as 255, both ways.
TEST_F(Tq423Link, AlarmEntriesWithoutAnInput) {
    // Pairs of record value and wire nibble: none is 255 against 0, input 0 is 1, input 2 is 3.
    // The same table serves the write, the settings read and the alarm memory read.
    const struct {
        uint8_t input;
        uint8_t nibble;
    } cases[] = {{TQ423_NO_INPUT, 0}, {0, 1}, {2, 3}};
    auto alarms = std::make_unique<tq423_alarms_t>();
    alarms->on = 1;
    // A zeroed entry would name input 0, a real input, so unused entries have to be marked as
    // having none.
    for (tq423_alarm_t &a : alarms->alarm) a.input = TQ423_NO_INPUT;
    // limit_side 1 leaves bit 4 of byte B clear, so the whole byte equals the nibble and can be
    // compared without a mask.
    for (uint32_t i = 0; i < 3; ++i) alarms->alarm[i] = {5, cases[i].input, 1, 10, 1};
    ASSERT_EQ(0, Call(TQ423_CMD_SET_ALARMS, alarms.get(), nullptr));
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(cases[i].nibble, device_.cf[130 + 6 * i]) << i;
        // Entry 17 was left with limit_side 0, which sets bit 4; the mask takes that away and
        // leaves the input nibble.
        EXPECT_EQ(0, device_.cf[130 + 6 * 17] & 0x0F);
        device_.am[0] = 3;
        // The alarm memory is filled by hand, with byte B of entry i at 2 + 6 * i after the count
        // in byte 0: 2, 8 and 14.
        for (uint32_t i = 0; i < 3; ++i) device_.am[2 + 6 * i] = cases[i].nibble;
    }
    auto block = std::make_unique<tq423_block848_t>();
    uint8_t accept = 0;
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    auto memory = std::make_unique<tq423_alarm_memory_t>();
    ASSERT_EQ(0, Call(TQ423_CMD_ALARM_MEMORY, nullptr, memory.get()));
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cases[i].input, block->settings.alarms.alarm[i].input) << i;
        EXPECT_EQ(cases[i].input, memory->entry[i].input) << i;
    }
    // What was read goes back unchanged; an input the device lacks does not.
    Commands(device_);
    ASSERT_EQ(0, Call(TQ423_CMD_SET_ALARMS, &block->settings.alarms, nullptr));
    // Inputs are numbered from 0, so TQ423_INPUTS is the first number past the last one.
    alarms->alarm[3].input = TQ423_INPUTS;
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ423_CMD_SET_ALARMS, alarms.get(), nullptr));
    // One "AW" for two calls: the second was refused before anything was sent.
    EXPECT_EQ((std::vector<std::string>{"AW"}), Commands(device_));
}

// The same round trip for the TQ237. Its settings write uses another set of commands, and its
// alarm record has the threshold before the limit side.
TEST_F(Tq237Link, SettingsAndAlarmsRoundTrip) {
    auto settings = std::make_unique<tq237_settings_t>();
    settings->interval = 10;
    settings->resolution = 1;
    settings->power_off = 5;
    std::strcpy(settings->session, "Lab");
    ASSERT_EQ(0, Call(TQ423_CMD_SET_SETTINGS, settings.get(), nullptr));
    EXPECT_EQ((std::vector<std::string>{"AF", "RS", "RW"}), Commands(device_));
    auto alarms = std::make_unique<tq237_alarms_t>();
    alarms->on = 1;
    alarms->alarm[0] = {3, -40, 0, 1};
    // An entry without a channel still carries its threshold, which is checked after the read.
    alarms->alarm[14] = {255, 99, 1, 0};
    ASSERT_EQ(0, Call(TQ423_CMD_SET_ALARMS, alarms.get(), nullptr));
    auto block = std::make_unique<tq237_block464_t>();
    uint8_t accept = 0;
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    EXPECT_EQ(1, block->settings.resolution);
    EXPECT_EQ(10, block->settings.interval);
    EXPECT_STREQ("Lab", block->settings.session);
    EXPECT_EQ(3u, block->settings.alarms.alarm[0].channel);
    EXPECT_EQ(-40, block->settings.alarms.alarm[0].threshold);
    EXPECT_EQ(0, block->settings.alarms.alarm[0].limit_side);
    EXPECT_EQ(1, block->settings.alarms.alarm[0].active);
    EXPECT_EQ(255u, block->settings.alarms.alarm[14].channel);
    EXPECT_EQ(99, block->settings.alarms.alarm[14].threshold);
    // Channels run from 0 to 3, one bit each in the low nibble; 4 would be bit 4, which is the
    // side. 255 for none is the other value accepted.
    alarms->alarm[2].channel = 4;
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ423_CMD_SET_ALARMS, alarms.get(), nullptr));
}

// The count byte comes from the device and can exceed the record's 18 entries. The driver has to
// cut it, or a caller looping up to count would run past the array.
TEST_F(Tq423Link, AlarmMemoryCountIsBoundedByTheRecord) {
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        // Claims 30 entries where the record has room for 18.
        device_.am[0] = 30;
        for (int i = 0; i < 18; ++i) {
            device_.am[1 + 6 * i] = static_cast<uint8_t>(i);
            device_.am[2 + 6 * i] = 3;
            // The times and numbers stand in a second table from 128 on, 12 bytes an entry, with
            // the first time at offset 0 and the number at offset 8. Entry 17 has them at 332 and
            // 340.
            put32(&device_.am[128 + 12 * i], 100u + i);
            put32(&device_.am[136 + 12 * i], 7u * i);
        }
    }
    auto memory = std::make_unique<tq423_alarm_memory_t>();
    ASSERT_EQ(0, Call(TQ423_CMD_ALARM_MEMORY, nullptr, memory.get()));
    EXPECT_EQ(18, memory->count);
    EXPECT_EQ(17u, memory->entry[17].value_number);
    EXPECT_EQ(2, memory->entry[17].input);
    // The device time of entry 17 is 100 + 17 seconds, moved to the driver's time scale by adding
    // TQ423_TIME_2000.
    EXPECT_EQ(TQ423_TIME_2000 + 117u, memory->entry[17].first);
    EXPECT_EQ(7u * 17, memory->entry[17].number);
    ASSERT_EQ(0, Call(TQ423_CMD_CLEAR_ALARMS, nullptr, nullptr));
    // Reads into the same record, still full of the old entries, so this shows that the earlier
    // contents are overwritten.
    ASSERT_EQ(0, Call(TQ423_CMD_ALARM_MEMORY, nullptr, memory.get()));
    EXPECT_EQ(0, memory->count);
    // An empty entry has time 0, not TQ423_TIME_2000: the offset is not added to a time that is
    // absent.
    EXPECT_EQ(0u, memory->entry[0].first);
}

// On the TQ237 an entry's place does not depend on the count: with a count of 1 the used entry is
// number 14, and it has to be decoded there. The entries before it read as having no channel.
TEST_F(Tq237Link, AlarmMemoryFillsEveryEntry) {
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        device_.am[0] = 1;
        // Entries are five bytes from 1 on, so entry 14 starts at 71. 0x12 is bit 1 for channel 1
        // and bit 4 for limit_side 0.
        device_.am[1 + 5 * 14] = 0x12;  // channel 1, other side
        put32(&device_.am[2 + 5 * 14], static_cast<uint32_t>(-7));
        put32(&device_.am[128 + 12 * 14], 50);
    }
    auto memory = std::make_unique<tq237_alarm_memory_t>();
    ASSERT_EQ(0, Call(TQ423_CMD_ALARM_MEMORY, nullptr, memory.get()));
    EXPECT_EQ(1, memory->count);
    EXPECT_EQ(255u, memory->entry[0].channel);
    EXPECT_EQ(1u, memory->entry[14].channel);
    EXPECT_EQ(0, memory->entry[14].limit_side);
    EXPECT_EQ(-7, memory->entry[14].threshold);
    EXPECT_EQ(TQ423_TIME_2000 + 50u, memory->entry[14].first);
}

// "MZ" and "DF" that the device never confirms are failures.
TEST_F(Tq423Link, UnconfirmedMemoryOperationsFail) {
    // The member pointers let one loop drive both commands: answer selects the byte the simulator
    // replies with, count the counter of its requests. An answer of 1 confirms after one request;
    // with another answer the driver asks three times in all and then fails.
    struct Case {
        uint32_t command;
        uint8_t SimTq423::*answer;
        uint32_t SimTq423::*count;
        uint8_t value;
        int result;
        uint32_t requests;
    } cases[] = {
        {TQ423_CMD_CLEAR_LOG, &SimTq423::mz_answer, &SimTq423::mz_requests, 0, ERR_GEN_FAILURE, 3},
        {TQ423_CMD_CLEAR_LOG, &SimTq423::mz_answer, &SimTq423::mz_requests, 1, 0, 1},
        {TQ423_CMD_DF, &SimTq423::df_answer, &SimTq423::df_requests, 2, ERR_GEN_FAILURE, 3},
        {TQ423_CMD_DF, &SimTq423::df_answer, &SimTq423::df_requests, 1, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + "/" + std::to_string(c.value));
        {
            std::lock_guard<std::mutex> guard(device_.Lock());
            // The dot binds tighter than .*, so this reads as device_.*(c.answer).
            device_.*c.answer = c.value;
            device_.*c.count = 0;
        }
        EXPECT_EQ(c.result, Call(c.command, nullptr, nullptr));
        // The lock is taken after Call has returned; held during the call, it would block the
        // simulator that has to answer.
        std::lock_guard<std::mutex> guard(device_.Lock());
        EXPECT_EQ(c.requests, device_.*c.count);
    }
}

// Each bad path or file has its own error, and the count of "UP" requests has to stay at 0 after
// all three, so the device is still in normal operation. The second half then makes the switch
// itself and looks at what was sent.
TEST_F(Tq423Link, FirmwareImageIsCheckedBeforeTheDeviceIsSwitched) {
    TestControls controls([](qvxs_test_controls_t &c) { c.bsl_pause_percent = 0; });
    tq423_firmware_path_t path{};
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ423_CMD_FIRMWARE, &path, nullptr));
    std::strcpy(path.path, "/nonexistent/tq423.txt");
    EXPECT_EQ(ERR_FILE_NOT_FOUND, Call(TQ423_CMD_FIRMWARE, &path, nullptr));
    // Exists and opens but holds no bytes, so the failure comes from the contents and not from the
    // file access.
    std::strcpy(path.path, "/dev/null");
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ423_CMD_FIRMWARE, &path, nullptr));
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        EXPECT_EQ(0u, device_.up_requests);
        for (int i = 0; i < 16; ++i) device_.identity_block[i] = static_cast<uint8_t>(0x30 + i);
    }
    // The switch into the loader: "UP" with the identity block.
    uint8_t accept = 0;
    auto block = std::make_unique<tq423_block848_t>();
    // Read after the identity block was planted, so the block holds the bytes that the payload is
    // compared with.
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    ASSERT_EQ(0, tq423_comm_enter_loader(&comm_));
    std::lock_guard<std::mutex> guard(device_.Lock());
    EXPECT_EQ(1u, device_.up_requests);
    ASSERT_EQ(16u, device_.last_payload.size());
    EXPECT_EQ(0, std::memcmp(device_.last_payload.data(), block->version.identity_block, 16));
    // The last byte planted was 0x30 + 15 = 0x3F, which ties the payload to the simulator's own
    // bytes and not just to the driver's copy.
    EXPECT_EQ(0x3F, device_.last_payload[15]);
}

// Page images written by hand: a page of type 1 with its items and its CRC.
struct Page {
    uint8_t bytes[TQ423_PAGE_SIZE];
    uint32_t pos = 1;
    Page() {
        std::memset(bytes, 0xFF, sizeof(bytes));
        bytes[0] = 1;
    }
    // Appends a time mark of 17 bytes: 128 as its tag, the time, the interval, a flag byte, three
    // input types and one word for each input. The words differ so that a mix-up between inputs
    // would show.
    void Mark423(uint32_t time, uint16_t interval, uint8_t t0, uint8_t t1 = 0, uint8_t t2 = 0) {
        uint8_t *m = bytes + pos;
        m[0] = 128;
        put32(m + 1, time);
        put16(m + 5, interval);
        m[7] = 0x21;
        m[8] = t0;
        m[9] = t1;
        m[10] = t2;
        put16(m + 11, 0x1111);
        put16(m + 13, 0x2222);
        put16(m + 15, 0x3333);
        pos += 17;
    }
    void Block(const std::vector<uint8_t> &data) {
        // The length byte counts itself, so two data bytes give 3. With 126 data bytes it reaches
        // 127; one more would give 128, the tag of a time mark.
        bytes[pos] = static_cast<uint8_t>(1 + data.size());
        std::memcpy(bytes + pos + 1, data.data(), data.size());
        pos += 1 + static_cast<uint32_t>(data.size());
    }
    // The CRC is stored high byte first, unlike the little-endian numbers in the items. A byte
    // changed below TQ423_ITEM_END after this makes the page invalid.
    void Seal() {
        uint16_t crc = tq423_crc(bytes, TQ423_ITEM_END);
        bytes[1022] = static_cast<uint8_t>(crc >> 8);
        bytes[1023] = static_cast<uint8_t>(crc);
    }
};

template <class Record = tq423_log_record_t>
std::vector<Record> Records(tq423_comm_t *c) {
    // Returns copies, so the result stays usable when the next read-out rebuilds the list. The
    // list holds untyped data: Record has to be the type of the connected device, which for the
    // TQ237 means naming it explicitly.
    std::vector<Record> out;
    list_node_t *cursor = list_begin(&c->records);
    while (cursor != nullptr) out.push_back(*static_cast<Record *>(list_next_data(&c->records, &cursor)));
    return out;
}

// Puts hand-made pages straight into the driver's copy of the memory and parses them without any
// traffic. Each page covers one rule, and the expected six records are three from page 0, one each
// from pages 1 and 3, and one from the current page.
TEST_F(Tq423Link, PagesParseIntoRecords) {
    // Page 0: type 12 samples of 2 + 3 bytes; the 2-byte values 0x8000
    // and 0xFFFF have no value, 0x7FFF is 32767.
    Page p0;
    p0.Mark423(1000, 60, 12);
    // Three samples of five bytes and one byte left over. The first is 0x8000 with 1, the second
    // 0xFFFF with 2, the third 0x7FFF with 0xFFFFFE, whose top bit means no value. The first two
    // follow at 1000 and 1060 by the interval of 60.
    p0.Block({0x00, 0x80, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x00,
              0xFF, 0x7F, 0xFE, 0xFF, 0xFF, 0x01});  // a last byte that does not make a sample
    p0.Seal();
    // Page 1: a later mark, one sample; then a mark older than that sample
    // ends the page.
    Page p1;
    p1.Mark423(5000, 10, 1);
    p1.Block({0x05, 0x00});
    // 4000 lies before the sample at 5000, so the value 6 after this mark must not appear in the
    // result.
    p1.Mark423(4000, 10, 1);
    p1.Block({0x06, 0x00});
    p1.Seal();
    // Page 2: a bad CRC: skipped. Page 3: a block running past the items'
    // end ends the page without reading past it.
    Page p2;
    p2.Mark423(6000, 10, 1);
    p2.Block({0x07, 0x00});
    p2.Seal();
    // Flipping one bit after Seal leaves the items intact, so the CRC is the sole reason to skip
    // the page.
    p2.bytes[1023] ^= 1;
    Page p3;
    p3.Mark423(7000, 10, 1);
    p3.Block({0x08, 0x00});
    // The position is moved by hand to three bytes before the items' end, where a block then
    // claims 127 bytes. Seal runs afterwards, so the page has a valid CRC and is not dismissed for
    // that.
    p3.pos = TQ423_ITEM_END - 3;
    p3.bytes[p3.pos] = 127;
    p3.bytes[p3.pos + 1] = 0x09;
    p3.Seal();
    std::memcpy(comm_.flash, p0.bytes, TQ423_PAGE_SIZE);
    std::memcpy(comm_.flash + TQ423_PAGE_SIZE, p1.bytes, TQ423_PAGE_SIZE);
    std::memcpy(comm_.flash + 2 * TQ423_PAGE_SIZE, p2.bytes, TQ423_PAGE_SIZE);
    std::memcpy(comm_.flash + 3 * TQ423_PAGE_SIZE, p3.bytes, TQ423_PAGE_SIZE);
    Page current;
    // The current page is still being filled and is left without a CRC, yet its record has to come
    // out, as the last one.
    current.Mark423(8000, 10, 1);
    current.Block({0x0A, 0x00});
    std::memcpy(comm_.current, current.bytes, TQ423_PAGE_SIZE);

    // Write page 4 and not wrapped: pages 0 to 3 are walked in order, then the current page.
    ASSERT_EQ(0, tq423_comm_parse_eeprom(&comm_, 4, 0));
    std::vector<tq423_log_record_t> r = Records(&comm_);
    ASSERT_EQ(6u, r.size());
    EXPECT_EQ(TQ423_TIME_2000 + 1000, r[0].time);
    EXPECT_EQ(0x21, r[0].flags);
    EXPECT_EQ(12u, r[0].input_type[0]);
    EXPECT_EQ(0u, r[0].input_type[1]);
    EXPECT_EQ(0x1111, r[0].words[0]);
    // The mark carried 0x2222 for the second input, but its type is 0, so the word is not taken
    // over.
    EXPECT_EQ(0, r[0].words[1]);
    EXPECT_EQ(static_cast<int32_t>(TQ423_NO_VALUE), r[0].value[0][0]);
    EXPECT_EQ(1, r[0].value[0][1]);
    EXPECT_EQ(1, r[0].present[0][0]);
    EXPECT_EQ(0, r[0].present[1][0]);
    EXPECT_EQ(5u, r[0].quantity[0][0]);
    EXPECT_EQ(6u, r[0].quantity[0][1]);
    EXPECT_EQ(TQ423_TIME_2000 + 1060, r[1].time);
    EXPECT_EQ(static_cast<int32_t>(TQ423_NO_VALUE), r[1].value[0][0]);
    EXPECT_EQ(2, r[1].value[0][1]);
    EXPECT_EQ(32767, r[2].value[0][0]);
    EXPECT_EQ(static_cast<int32_t>(TQ423_NO_VALUE), r[2].value[0][1]);
    EXPECT_EQ(TQ423_TIME_2000 + 5000, r[3].time);
    EXPECT_EQ(5, r[3].value[0][0]);
    EXPECT_EQ(TQ423_TIME_2000 + 7000, r[4].time);
    EXPECT_EQ(8, r[4].value[0][0]);
    EXPECT_EQ(TQ423_TIME_2000 + 8000, r[5].time);

    // Wrapped at write page 1: the walk starts at page 2.
    ASSERT_EQ(0, tq423_comm_parse_eeprom(&comm_, 1, 1));
    r = Records(&comm_);
    // Two records, not eight: the list is rebuilt and not added to. The samples of page 0, with
    // times from 1000 on, are older than 7000 and do not appear.
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(TQ423_TIME_2000 + 7000, r[0].time);
    EXPECT_EQ(TQ423_TIME_2000 + 8000, r[1].time);
}

// Fills just over 100 pages and follows the read-out step by step. One step reads at most 70
// pages, so the first leaves it unfinished and the second completes it; after that only news is
// fetched.
TEST_F(Tq423Link, ReadOutStepsOfSeventyPages) {
    SimTq423LogFormat format;
    format.interval = 30;
    format.types[0] = 76;  // 13 bytes a sample
    device_.StartLog(format, 100000);
    for (int32_t v = 0;; ++v) {
        {
            std::lock_guard<std::mutex> guard(device_.Lock());
            if (device_.write_page == 100 && device_.write_offset > 200) break;
        }
        // A value with its top bit set means "no value": seeds stay below it.
        device_.LogSample({v % 30000, (v * 7) % 30000, v, v * 100, v % 1000});
    }
    uint8_t accept = 0;
    auto block = std::make_unique<tq423_block848_t>();
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    EXPECT_EQ(100, block->measure.log_page);
    progress_.values.clear();
    ASSERT_EQ(0, Call(TQ423_CMD_READ_LOG, nullptr, nullptr));
    tq423_log_progress_t progress{};
    ASSERT_EQ(0, Call(TQ423_CMD_LOG_PROGRESS, nullptr, &progress));
    // The percentage is of the whole memory, not of the filled part: 70 * 100 / 2048 is 3. The
    // record count stays 0 until the read-out is complete.
    EXPECT_EQ(3, progress.percent);
    EXPECT_EQ(0, progress.count);
    EXPECT_EQ(1, progress.valid);
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        EXPECT_EQ(70u, device_.page_reads);
    }
    ASSERT_EQ(70u, progress_.values.size());
    EXPECT_EQ(0, progress_.values[0]);
    // The progress reported within a step is the page index over the step's pages: it starts at 0
    // and ends at 69 * 100 / 70 = 98.
    EXPECT_EQ(69 * 100 / 70, progress_.values.back());

    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    ASSERT_EQ(0, Call(TQ423_CMD_READ_LOG, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ423_CMD_LOG_PROGRESS, nullptr, &progress));
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        // page_reads runs on over both steps, so the 70 of the first are part of the sum.
        EXPECT_EQ(70u + 31 + 5, device_.page_reads);
    }
    std::vector<SimTq423Sample> held = device_.Held();
    std::vector<tq423_log_record_t> r = Records(&comm_);
    ASSERT_EQ(held.size(), r.size());
    EXPECT_EQ(held.size(), progress.count);
    // 0 stands for a finished read-out here, not for one that has not begun; ReadWholeLog relies
    // on this too.
    EXPECT_EQ(0, progress.percent);
    EXPECT_EQ(TQ423_TIME_2000 + 100000, progress.first);
    EXPECT_EQ(TQ423_TIME_2000 + held.back().time, progress.last);
    for (size_t i = 0; i < held.size(); ++i) {
        ASSERT_EQ(TQ423_TIME_2000 + held[i].time, r[i].time) << i;
        for (size_t j = 0; j < 5; ++j) ASSERT_EQ(held[i].values[j], r[i].value[0][j]) << i;
    }

    // Nothing moved: nothing is read. New samples in the current page: only
    // the current page is read.
    uint32_t reads;
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        reads = device_.page_reads;
    }
    // The driver goes by the last status. This call finds nothing new, and the sample logged below
    // is noticed only once the status has been read again.
    ASSERT_EQ(0, Call(TQ423_CMD_READ_LOG, nullptr, nullptr));
    device_.LogSample({1, 2, 3, 4, 5});
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    // Drops the command of the status call, so that "MM" alone is left to compare.
    Commands(device_);
    ASSERT_EQ(0, Call(TQ423_CMD_READ_LOG, nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"MM"}), Commands(device_));
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        // The count was taken before both read-out calls, so this shows that neither of them read
        // a stored page again.
        EXPECT_EQ(reads, device_.page_reads);
    }
    EXPECT_EQ(held.size() + 1, Records(&comm_).size());

    // The copy of the records for a request, and a memory clear that
    // empties them.
    list_t copy;
    // The caller provides the initialised list and disposes of it; the driver fills it with one
    // entry for each record. Disposing of the copy leaves the driver's own list as it was.
    list_zero(&copy);
    ASSERT_EQ(0, list_init(&copy, 1));
    ASSERT_EQ(0, Call(TQ423_CMD_LOG_RECORDS, nullptr, &copy));
    EXPECT_EQ(held.size() + 1, list_count(&copy));
    list_dispose(&copy);
    ASSERT_EQ(0, Call(TQ423_CMD_CLEAR_LOG, nullptr, nullptr));
    EXPECT_EQ(0u, list_count(&comm_.records));
    ASSERT_EQ(0, Call(TQ423_CMD_LOG_PROGRESS, nullptr, &progress));
    EXPECT_EQ(0, progress.valid);
}

// The device time of a clock set through the driver, and the whole minute
// a session switched on then takes its first sample at.
constexpr uint32_t kSetTime = TQ423_TIME_2000 + 86400 * 9000 + 30;
// Rounds up to a whole minute: 90 gives 149 / 60 * 60 = 120, while 120 gives 179 / 60 * 60 = 120
// and stays.
constexpr uint32_t kFirst = (kSetTime + 59) / 60 * 60;

// Reads the status, then the log memory in steps until the read-out is
// whole. The status is read twice: a moved change counter leaves the first
// read uncached, and the read-out waits for a cached one.
template <class Block>
void ReadWholeLog(Tq423Link &link, Block *block) {
    uint8_t accept = 0;
    tq423_log_progress_t progress{};
    // A full memory of 2048 pages takes 30 steps of 70, so 40 is enough and still ends the test if
    // the read-out gets stuck. A failed ASSERT leaves only this function, which is why the callers
    // wrap it in ASSERT_NO_FATAL_FAILURE.
    for (int step = 0; step < 40; ++step) {
        ASSERT_EQ(0, link.Call(TQ423_CMD_STATUS, &accept, block));
        ASSERT_EQ(0, link.Call(TQ423_CMD_STATUS, &accept, block));
        ASSERT_EQ(0, link.Call(TQ423_CMD_READ_LOG, nullptr, nullptr));
        ASSERT_EQ(0, link.Call(TQ423_CMD_LOG_PROGRESS, nullptr, &progress));
        if (progress.percent == 0) return;
    }
    FAIL() << "the read-out never ended";
}

// Logging switched on by the settings write: the session starts at the next
// whole minute on the clock set, logs the input's values at the interval
// written under a time mark of the attached devices and the group, and an
// active threshold sets the alarm flag and fills the alarm memory.
TEST_F(Tq423Link, LoggingSwitchedOnLogsTheInputsWithTheirAlarms) {
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        device_.input_type[0] = 10;  // RH and T in tenths
        device_.value[0][0] = 455;
        device_.value[0][1] = 215;
    }
    // The clock comes first because the session's start is worked out from it, and the alarms are
    // in place before the settings switch logging on, so the first sample is already checked.
    tq423_clock_t clock = {kSetTime, 0};
    ASSERT_EQ(0, Call(TQ423_CMD_SET_CLOCK, &clock, nullptr));
    auto alarms = std::make_unique<tq423_alarms_t>();
    alarms->on = 1;
    for (tq423_alarm_t &a : alarms->alarm) a.input = TQ423_NO_INPUT;
    alarms->alarm[0] = {1, 0, 0, 220, 1};  // T of input 1 above 22.0
    alarms->alarm[1] = {0, 0, 1, 300, 1};  // RH of input 1 below 30.0: never
    ASSERT_EQ(0, Call(TQ423_CMD_SET_ALARMS, alarms.get(), nullptr));
    auto settings = std::make_unique<tq423_settings_t>();
    settings->logging_on = 1;
    settings->interval = 120;
    settings->group = 3;
    settings->input_type[0] = 10;
    std::strcpy(settings->session, "Hala");
    ASSERT_EQ(0, Call(TQ423_CMD_SET_SETTINGS, settings.get(), nullptr));

    auto block = std::make_unique<tq423_block848_t>();
    uint8_t accept = 0;
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    EXPECT_EQ(1, block->settings.logging_on);
    EXPECT_EQ(120, block->settings.interval);
    EXPECT_STREQ("Hala", block->settings.session);
    EXPECT_EQ(0, block->measure.words[5]);  // nothing logged yet

    // The samples fall at kFirst, kFirst + 120 and kFirst + 240. T is 215 in all of them, below
    // the threshold of 220, so no alarm is expected yet.
    device_.AdvanceClock(kFirst - kSetTime + 2 * 120);  // three samples due
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    // This word is 1000 for a full memory, so three samples are far less than one unit; any use at
    // all is shown as at least 1.
    EXPECT_EQ(1, block->measure.words[5]);  // a sliver of the memory
    EXPECT_EQ(0, block->measure.flags_b[0][1]);
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        device_.value[0][1] = 225;
    }
    device_.AdvanceClock(120);
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    // flags_b is the high side and flags_a the low side, indexed by input and channel. 225 is
    // above 220, and RH at 455 stays above its low threshold of 300.
    EXPECT_EQ(1, block->measure.flags_b[0][1]);  // the high alarm of T
    EXPECT_EQ(0, block->measure.flags_a[0][1]);
    EXPECT_EQ(0, block->measure.flags_a[0][0]);

    ASSERT_NO_FATAL_FAILURE(ReadWholeLog(*this, block.get()));
    const std::vector<tq423_log_record_t> r = Records(&comm_);
    ASSERT_EQ(4u, r.size());
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kFirst + 120 * i, r[i].time);
        // The group number 3 from the settings comes back as the flags of the time mark.
        EXPECT_EQ(3, r[i].flags);
        EXPECT_EQ(10u, r[i].input_type[0]);
        EXPECT_EQ(455, r[i].value[0][0]);
        EXPECT_EQ(i < 3 ? 215 : 225, r[i].value[0][1]);
        EXPECT_EQ(0, r[i].present[1][0]);
    }
    auto memory = std::make_unique<tq423_alarm_memory_t>();
    ASSERT_EQ(0, Call(TQ423_CMD_ALARM_MEMORY, nullptr, memory.get()));
    ASSERT_EQ(1, memory->count);
    EXPECT_EQ(1u, memory->entry[0].value_number);
    EXPECT_EQ(0, memory->entry[0].input);
    EXPECT_EQ(0, memory->entry[0].limit_side);
    // The fourth sample, at 3 * 120 seconds, is the first above the threshold and so far the sole
    // one, so first and last are equal.
    EXPECT_EQ(kFirst + 360, memory->entry[0].first);
    EXPECT_EQ(kFirst + 360, memory->entry[0].last);
    EXPECT_EQ(225u, memory->entry[0].number);

    // Switched off, it logs no more.
    settings->logging_on = 0;
    ASSERT_EQ(0, Call(TQ423_CMD_SET_SETTINGS, settings.get(), nullptr));
    // Five intervals pass without a new sample: the session was ended, not just hidden from the
    // status.
    device_.AdvanceClock(600);
    ASSERT_NO_FATAL_FAILURE(ReadWholeLog(*this, block.get()));
    EXPECT_EQ(0, block->settings.logging_on);
    EXPECT_EQ(4u, Records(&comm_).size());
}

// The TQ237 logs its present channels, the temperatures in tenths at the
// normal resolution, in hundredths (three bytes) at the high one; a new
// interval or resolution written while it logs opens a new session under
// its own time mark, a new session name does not; a low threshold alarms.
TEST_F(Tq237Link, LoggingSwitchedOnLogsItsChannelsAndANewIntervalMarksAgain) {
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        // One bit for each present channel: 0x0F gives the four channels 0 to 3.
        device_.channel_flags[3] = 0x0F;
        device_.group[2][0] = 2154;
        // Temperatures in hundredths. At the normal resolution 2154 is logged as 215 and 2256 as
        // 226, so the pair tells rounding from cutting off. The other two channels are logged as
        // they are.
        device_.group[2][1] = 2256;
        device_.group[2][2] = 455;
        device_.group[2][3] = 10132;
    }
    tq423_clock_t clock = {kSetTime, 0};
    ASSERT_EQ(0, Call(TQ423_CMD_SET_CLOCK, &clock, nullptr));
    auto alarms = std::make_unique<tq237_alarms_t>();
    alarms->on = 1;
    for (tq237_alarm_t &a : alarms->alarm) a.channel = 255;
    // The fields are channel, threshold, limit side and active; 455 is below 500, so the alarm
    // holds from the first sample on.
    alarms->alarm[0] = {2, 500, 1, 1};  // RH below 50.0
    ASSERT_EQ(0, Call(TQ423_CMD_SET_ALARMS, alarms.get(), nullptr));
    auto settings = std::make_unique<tq237_settings_t>();
    settings->logging_on = 1;
    settings->interval = 60;
    ASSERT_EQ(0, Call(TQ423_CMD_SET_SETTINGS, settings.get(), nullptr));
    device_.AdvanceClock(kFirst - kSetTime + 60);  // two samples
    auto block = std::make_unique<tq237_block464_t>();
    uint8_t accept = 0;
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    EXPECT_EQ(1, block->measure.group_flags[0][2]);  // the low alarm of RH
    EXPECT_EQ(0, block->measure.group_flags[1][2]);

    // Five minutes on (five more samples), then every two minutes.
    device_.AdvanceClock(300);
    ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
    settings->interval = 120;
    ASSERT_EQ(0, Call(TQ423_CMD_SET_SETTINGS, settings.get(), nullptr));
    // The write falls exactly on a whole minute, and the new session starts at the next one,
    // kFirst + 420, not on the minute already sampled.
    const uint32_t second = kFirst + 7 * 60;  // the whole minute after the write
    // Moves the clock to second + 180, so two samples are due in the new session, at second and
    // second + 120: nine in all.
    device_.AdvanceClock(240);
    ASSERT_NO_FATAL_FAILURE(ReadWholeLog(*this, block.get()));
    EXPECT_EQ(120, block->settings.interval);
    const std::vector<tq237_log_record_t> r = Records<tq237_log_record_t>(&comm_);
    ASSERT_EQ(9u, r.size());
    for (uint32_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i < 7 ? kFirst + 60 * i : second + 120 * (i - 7), r[i].time);
        EXPECT_EQ(215, r[i].value[0]);
        EXPECT_EQ(226, r[i].value[1]);  // rounded
        EXPECT_EQ(455, r[i].value[2]);
        EXPECT_EQ(10132, r[i].value[3]);
        EXPECT_EQ(1, r[i].mask[3]);
        // Entry 4 of the mask is no channel: it is 0 at the normal resolution and 1 once the high
        // one is written.
        EXPECT_EQ(0, r[i].mask[4]);
    }
    auto memory = std::make_unique<tq237_alarm_memory_t>();
    ASSERT_EQ(0, Call(TQ423_CMD_ALARM_MEMORY, nullptr, memory.get()));
    EXPECT_EQ(1, memory->count);
    EXPECT_EQ(2u, memory->entry[0].channel);
    EXPECT_EQ(1, memory->entry[0].limit_side);
    EXPECT_EQ(kFirst, memory->entry[0].first);
    // The alarm runs on across the new session: the first time stays that of the first session,
    // and the last time follows the newest sample.
    EXPECT_EQ(second + 120, memory->entry[0].last);
    EXPECT_EQ(455u, memory->entry[0].number);

    // A new name goes on in the session (its sample at second + 240); the
    // high resolution, written then, opens the next one at the whole minute
    // after.
    std::strcpy(settings->session, "Hala");
    ASSERT_EQ(0, Call(TQ423_CMD_SET_SETTINGS, settings.get(), nullptr));
    // From second + 180 to second + 240, the next sample of the running session. A restart by the
    // new name would have put one at this minute too, but its interval would then count from here.
    device_.AdvanceClock(60);
    settings->resolution = 1;
    ASSERT_EQ(0, Call(TQ423_CMD_SET_SETTINGS, settings.get(), nullptr));
    device_.AdvanceClock(60);
    ASSERT_NO_FATAL_FAILURE(ReadWholeLog(*this, block.get()));
    const std::vector<tq237_log_record_t> more = Records<tq237_log_record_t>(&comm_);
    ASSERT_EQ(11u, more.size());
    EXPECT_EQ(second + 240, more[9].time);
    EXPECT_EQ(215, more[9].value[0]);
    // Only 60 seconds after the previous sample although the interval is 120, which shows that the
    // resolution opened a new session.
    EXPECT_EQ(second + 300, more[10].time);
    EXPECT_EQ(2154, more[10].value[0]);
    EXPECT_EQ(2256, more[10].value[1]);
    EXPECT_EQ(455, more[10].value[2]);
    EXPECT_EQ(1, more[10].mask[4]);
}

// A full memory wraps with overwrite; without it logging switches itself
// off with the last page full. Either way the read-out holds what the
// memory holds, up to the last sample.
TEST_F(Tq423Link, FullMemoryWrapsOrSwitchesLoggingOff) {
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        {
            std::lock_guard<std::mutex> guard(device_.Lock());
            for (int k = 0; k < 3; ++k) {
                device_.input_type[k] = 76;  // 13 bytes a sample each
                // Each input and channel gets its own value, such as 204 for the last channel of
                // the third input, so swapped fields would show.
                for (int j = 0; j < 5; ++j) device_.value[k][j] = 100 * k + j;
            }
        }
        ASSERT_EQ(0, Call(TQ423_CMD_CLEAR_LOG, nullptr, nullptr));
        tq423_clock_t clock = {kSetTime, 0};
        ASSERT_EQ(0, Call(TQ423_CMD_SET_CLOCK, &clock, nullptr));
        auto settings = std::make_unique<tq423_settings_t>();
        settings->logging_on = 1;
        settings->interval = 60;
        settings->overwrite = overwrite ? 1 : 0;
        ASSERT_EQ(0, Call(TQ423_CMD_SET_SETTINGS, settings.get(), nullptr));
        // Three samples a block of 118 bytes, eight blocks and one sample
        // more a page: 25 a page; 2048 pages, and 100 more.
        constexpr uint32_t kCapacity = 25 * 2048;
        // Runs 100 intervals past the moment the memory would be full, so the two modes have to
        // part.
        device_.AdvanceClock(kFirst - kSetTime + 60 * (kCapacity + 100));
        auto block = std::make_unique<tq423_block848_t>();
        ASSERT_NO_FATAL_FAILURE(ReadWholeLog(*this, block.get()));
        EXPECT_EQ(overwrite ? 1 : 0, block->settings.logging_on);
        EXPECT_EQ(overwrite ? 1 : 0, block->measure.wrapped);
        EXPECT_EQ(1000, block->measure.words[5]);
        const std::vector<SimTq423Sample> held = device_.Held();
        const std::vector<tq423_log_record_t> r = Records(&comm_);
        // With overwrite the number kept depends on how much of the oldest data was given up, so
        // it is compared with what the simulator holds and not with a fixed figure.
        ASSERT_EQ(held.size(), r.size());
        ASSERT_FALSE(r.empty());
        // Without overwrite the last sample is number 51200, at 60 * 51199 seconds after the
        // first. With it, logging goes on to the time the clock stands at.
        EXPECT_EQ(overwrite ? kFirst + 60 * (kCapacity + 100) : kFirst + 60 * (kCapacity - 1), r.back().time);
        if (!overwrite) {
            EXPECT_EQ(kCapacity, r.size());
            EXPECT_EQ(kFirst, r.front().time);
        }
        // The samples have to be one minute apart throughout, so a page missing, doubled or read
        // in the wrong order at the wrap would be caught.
        for (size_t i = 1; i < r.size(); ++i) ASSERT_EQ(r[i - 1].time + 60, r[i].time) << i;
        EXPECT_EQ(204, r.back().value[2][4]);
    }
}

}  // namespace
