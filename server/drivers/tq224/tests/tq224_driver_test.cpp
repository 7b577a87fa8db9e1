// The TQ224 and TQ414 model drivers end to end: a device group on a
// simulator's pseudo-terminal, its poll thread, requests through the
// group's queue.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/err.h"
#include "common/time_calendar.h"
#include "server/drivers/tq224/tq224_driver.h"
#include "server/tests/group_fixture.h"
#include "sim/sim_tq224.h"
#include "sim/sim_tq414.h"
#include "tq224_fixture.h"

namespace {

// Builds a 128-byte log block for a logger that measures one temperature: 2 bytes a sample from
// offset 5, low byte first. Raw 2110 is 0x083E and is stored as 0x3E, 0x08. Hour and minute stay
// 0, so the block starts at midnight of the given March day. Keep `samples` at 60 or less: 5 + 2 *
// 60 = 125 is where the count bytes begin.
std::vector<uint8_t> tq224_block(int day, uint32_t samples, uint16_t raw) {
    std::vector<uint8_t> b(128, 0);
    // The top bit marks the block as in use; the low bits hold the year since 2000.
    b[0] = 0x80 | 26;
    b[1] = 3;
    b[2] = static_cast<uint8_t>(day);
    for (uint32_t s = 0; s < samples; ++s) {
        b[5 + 2 * s] = static_cast<uint8_t>(raw & 0xFF);
        b[6 + 2 * s] = static_cast<uint8_t>(raw >> 8);
    }
    // The sample count is kept in three copies. The decoder takes 10 from 10, 10, 0 but drops a
    // block with 7, 0, 0, so a usable block needs more than one copy filled in.
    b[125] = b[126] = b[127] = static_cast<uint8_t>(samples);
    return b;
}

// Notes the device state when a version query reaches the logger: the
// driver asks for the version only while it identifies the logger.
template <typename Base>
class Probed : public Base {
public:
    // The state is reset before the pointer is stored. In the other order, an Echo running at the
    // same time could record a state that the reset then wipes out. A null device ends the watch.
    void Watch(qvxs_device_t *device) {
        state_ = -1;
        device_ = device;
    }
    // Gives -1 as long as no version query has arrived since the last Watch, otherwise the state
    // at the latest one.
    int32_t StateAtIdentification() const { return state_; }

protected:
    // The state is noted before the base class handles the frame, so it is the one the driver held
    // while still waiting for its answer. The size check guards frame[2], the frame type.
    void Echo(SimLine &line, const std::vector<uint8_t> &frame) override {
        // Loaded once, so that a Watch(nullptr) between the test and the use cannot turn the
        // pointer null.
        qvxs_device_t *device = device_;
        if (device != nullptr && frame.size() > 2 && frame[2] == 2)
            state_ = qvxs_device_get_state(device);
        Base::Echo(line, frame);
    }

private:
    std::atomic<qvxs_device_t *> device_{nullptr};
    std::atomic<int32_t> state_{-1};
};

// Holds a simulator of each model with the same identifier text; a test puts one of them on the
// line with Add and then either starts the group's thread or polls by hand.
class Tq224Driver : public DeviceGroupTest {
protected:
    void SetUp() override {
        DeviceGroupTest::SetUp();
        controls_.Set(tq224_fast);
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // tuning would go on with a half-built group.
        if (HasFatalFailure()) return;
        // Short waits and a single retry let an error state show up soon after a fault is set.
        Tune({{"timeout", "300"},
              {"error_retries", "1"},
              {"data_error_delay", "1"},
              {"after_write_delay", "0"},
              {"mem_clear_timeout", "600"}});
        const char text[] = "Freezer 2";
        // The unused rest of the 256-byte text area is 0xFF. The text is copied without its
        // terminating zero, so the fill follows it directly and the reader has to end the string
        // there.
        std::vector<uint8_t> nv(256, 0xFF);
        memcpy(nv.data(), text, sizeof text - 1);
        sim224_.SetNv(256, nv);
        sim414_.SetNv(256, nv);
    }
    void TearDown() override {
        // The watches end before the base teardown, because Echo asks the watched device for its
        // state and must not do so once the group is being taken down.
        sim224_.Watch(nullptr);
        sim414_.Watch(nullptr);
        DeviceGroupTest::TearDown();
    }
    // Starts the simulator before the device is attached to its line. Polling does not begin here;
    // the caller starts the group or calls Poll. EXPECT is used because ASSERT cannot leave a
    // function that returns a value.
    qvxs_device_t *Add(SimDevice *sim, const char *type) {
        EXPECT_EQ(0, line_.Start(sim));
        return Attach(type);
    }
    // The marshal function is a template argument, so a call names both record and reader. Inside
    // ASSERT_TRUE such a call needs its own parentheses, or the macro splits it at the template's
    // comma.
    template <typename S, int (*F)(bbuf_t *, marshal_mode_t, S *)>
    bool ReadStatus(qvxs_device_t *device, S *status) {
        // Qualified because this template hides the base function of the same name.
        return DeviceGroupTest::ReadStatus(device, F, status);
    }

    // Another logger takes the first one's place on the line: the driver
    // drops the device to state 8, identifies the new logger in the same
    // poll and keeps its serial number.
    template <typename S, int (*F)(bbuf_t *, marshal_mode_t, S *), typename Sim>
    void ExpectAnotherLoggerIdentified(Sim &sim, const char *type, uint8_t build) {
        sim.SetSerial(100);
        qvxs_device_t *device = Add(&sim, type);
        ASSERT_EQ(0, qvxs_group_start(&group_));
        ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
        auto status = std::make_unique<S>();
        ASSERT_TRUE((ReadStatus<S, F>(device, status.get())));
        ASSERT_EQ(100, status->body.serial);
        ASSERT_STREQ("Freezer 2", status->ident.text);
        // Watching starts only after the first logger has been identified, so its own version
        // query is not taken for the second one's.
        sim.Watch(device);
        // Serial number last: whatever reads it sees the new logger whole.
        std::vector<uint8_t> text(256, 0xFF);
        memcpy(text.data(), "Cellar", 6);
        sim.SetNv(256, text);
        // The arguments are build, minor and major, so a build of 5 gives version 1.00.05.
        sim.SetVersion(build, 0, 1);
        sim.SetRam(904, {0x23, 0x01});
        sim.SetSerial(200);
        // The poll thread does the work, so the new serial number is waited for. As it was changed
        // last, the text, version and temperature checked below must already be the new logger's.
        ASSERT_TRUE(eventually([&] {
            return ReadStatus<S, F>(device, status.get()) && status->body.serial == 200;
        }));
        // Leaving -1 here would mean that no version query came at all; QVXS_STATE_OK would mean
        // the driver asked without first dropping the device.
        EXPECT_EQ(QVXS_STATE_ESTABLISHING, sim.StateAtIdentification());
        EXPECT_TRUE(WaitState(device, QVXS_STATE_OK));
        EXPECT_EQ(build, status->build);
        EXPECT_EQ(0, status->minor);
        EXPECT_EQ(1, status->major);
        EXPECT_STREQ("Cellar", status->ident.text);
        EXPECT_EQ(0x123, status->body.config.measured[0]);
        // Later status reads take the new logger for the known one.
        sim.Watch(device);
        // The second Watch set the note back to -1. Twelve more memory reads show that polling
        // went on, and the -1 still standing shows that it did so without another identification.
        const uint32_t reads = sim.FramesOfType(4);
        ASSERT_TRUE(eventually([&] { return sim.FramesOfType(4) >= reads + 12; }));
        EXPECT_EQ(-1, sim.StateAtIdentification());
        EXPECT_EQ(QVXS_STATE_OK, qvxs_device_get_state(device));
    }

    Probed<SimTq224> sim224_;
    Probed<SimTq414> sim414_;
};

TEST_F(Tq224Driver, Tq224PolledRequestsAndWrappedLog) {
    sim224_.SetSerial(2024);
    sim224_.SetRam(1152, {1, 0, 0, 0x01});  // every minute, temperature 1
    sim224_.SetRam(904, {0xC8, 0x00});
    qvxs_device_t *device = Add(&sim224_, "TQ224");
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
    // The driver sets the line speed itself; the TQ414 test expects 9600 at the same point.
    EXPECT_EQ(19200u, line_.Baud());
    auto status = std::make_unique<tq224_status_t>();
    ASSERT_TRUE((ReadStatus<tq224_status_t, marshal_tq224_status>(device, status.get())));
    EXPECT_EQ(1, status->major);
    EXPECT_EQ(7, status->build);
    EXPECT_EQ(2024, status->body.serial);
    EXPECT_EQ(200, status->body.config.measured[0]);
    EXPECT_STREQ("Freezer 2", status->ident.text);

    // Identifier text round trip through the requests.
    auto ident = std::make_unique<tq224_ident_t>();
    strcpy(ident->text, "Line one\r\nLine two");
    bbuf_t answer;
    bbuf_zero(&answer);
    ASSERT_EQ(0, Request(device, 101, wrap<tq224_ident_t, marshal_tq224_ident>, ident.get(), &answer));
    ASSERT_EQ(0, Request(device, 100, nullptr, nullptr, &answer));
    auto back = std::make_unique<tq224_ident_t>();
    // Reading starts at the buffer's current position, so it has to go back to the start first.
    bbuf_rewind(&answer);
    ASSERT_EQ(0, marshal_tq224_ident(&answer, MARSHAL_READ, back.get()));
    EXPECT_STREQ("Line one\r\nLine two", back->text);
    // The status text is refreshed by the poll thread, not by the write request, so it may lag
    // behind the answer just read.
    EXPECT_TRUE(eventually([&] {
        return ReadStatus<tq224_status_t, marshal_tq224_status>(device, status.get()) &&
               strcmp(status->ident.text, "Line one\r\nLine two") == 0;
    }));

    // A wrapped log: block 3 is the oldest, then blocks 0-1.
    sim224_.SetNv(512, tq224_block(5, 2, 2110));
    // The dates decide the order: block 3 is from 4 March, block 0 from 5 March and this one from
    // 6 March.
    sim224_.SetNv(512 + 128, tq224_block(6, 1, 2120));
    sim224_.SetNv(512 + 3 * 128, tq224_block(4, 1, 2100));
    bbuf_free(&answer);
    bbuf_zero(&answer);
    ASSERT_EQ(0, Request(device, 10, nullptr, nullptr, &answer));
    auto log = std::make_unique<tq224_log_t>();
    bbuf_rewind(&answer);
    ASSERT_EQ(0, marshal_tq224_log_records(&answer, MARSHAL_READ, log.get()));
    ASSERT_EQ(4, log->count);
    // Each value is the raw one less 2010: 2100 gives 90, the two samples of 2110 give 100 each,
    // and 2120 gives 110.
    const int16_t expected[] = {90, 100, 100, 110};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], log->records[i].value) << i;
    // Records 1 and 2 are the two samples of block 0, one logging interval of a minute apart.
    EXPECT_EQ(log->records[1].time + 60, log->records[2].time);
    // Commands used only by the poll are no requests.
    EXPECT_EQ(ERR_INVALID_PARAMETER, Request(device, 9, nullptr, nullptr, &answer));
    bbuf_free(&answer);
    // The needed rights start at 0, so the write right checked below can only come from the
    // driver's answer.
    qvxs_device_rights_args_t rights = {11, 0};
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_RIGHTS, &rights));
    EXPECT_EQ(QVXS_RIGHT_WRITE, rights.needed);
}

// The calendar second as the driver sees it, moved only by the test. It is a global because the
// hook's lambda captures nothing.
std::atomic<int64_t> g_second{1700000000};

// An identified logger's status is read at most once a calendar second:
// a second poll within it answers from the last read and comes back after
// a quarter second; the next second, or a request, reads again.
TEST_F(Tq224Driver, Tq224TwoPollsInOneSecondMakeOneStatusRead) {
    controls_.Set([](qvxs_test_controls_t &c) { c.second = [] { return g_second.load(); }; });
    // The group is not started in this test: the polls are called directly, so no background poll
    // can add to the frame counts.
    qvxs_device_t *device = Add(&sim224_, "TQ224");
    qvxs_device_poll_args_t args;
    ASSERT_EQ(0, Poll(device, &args));  // line set-up, identification, status
    ASSERT_EQ(QVXS_STATE_OK, qvxs_device_get_state(device));
    // The memory reads (frame type 4) of each poll.
    auto reads_of_poll = [&] {
        const uint32_t before = sim224_.FramesOfType(4);
        EXPECT_EQ(0, Poll(device, &args));
        return sim224_.FramesOfType(4) - before;
    };
    // The first poll has already read the status in this second, so the clock must move before a
    // full read can be counted.
    ++g_second;
    const uint32_t status_read = reads_of_poll();
    // Without a count above zero, the later comparisons with status_read could hold with no read
    // at all.
    ASSERT_LT(0u, status_read);
    EXPECT_EQ(0u, reads_of_poll());
    EXPECT_EQ(0u, args.interval_sec);
    EXPECT_EQ(250000u, args.interval_usec);
    ++g_second;
    EXPECT_EQ(status_read, reads_of_poll());
    EXPECT_EQ(0u, reads_of_poll());
    bbuf_t answer;
    bbuf_zero(&answer);
    ASSERT_EQ(0, Request(device, 8, nullptr, nullptr, &answer));
    bbuf_free(&answer);
    // The second has not moved since the last full read, so the request alone causes this one. The
    // poll after it is back to none.
    EXPECT_EQ(status_read, reads_of_poll());
    EXPECT_EQ(0u, reads_of_poll());
}

TEST_F(Tq224Driver, Tq224FaultsGiveTheirStates) {
    qvxs_device_t *device = Add(&sim224_, "TQ224");
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
    SimFaults silent;
    silent.silent = true;
    line_.SetFaults(silent);
    EXPECT_TRUE(WaitState(device, QVXS_STATE_TIMEOUT));
    line_.SetFaults(SimFaults());
    // Recovery is awaited after each of the first two faults, so the next error state can come
    // only from the next fault.
    EXPECT_TRUE(WaitState(device, QVXS_STATE_OK));
    SimTq224Faults bad;
    bad.bad_checksum = -1;
    sim224_.SetFaults(bad);
    EXPECT_TRUE(WaitState(device, QVXS_STATE_TRANSMISSION));
    sim224_.SetFaults(SimTq224Faults());
    EXPECT_TRUE(WaitState(device, QVXS_STATE_OK));
    // The version is asked for only during identification, so a new version alone would go
    // unnoticed; the changed serial number brings it on. The version is set first so that it is in
    // place when the driver sees the new number.
    sim224_.SetVersion(0, 0, 3);  // a firmware too new
    sim224_.SetSerial(999);       // another logger on the line
    EXPECT_TRUE(WaitState(device, QVXS_STATE_FIRMWARE));
}

TEST_F(Tq224Driver, Tq414PolledAndLogged) {
    sim414_.SetSerial(414);
    std::vector<uint8_t> blk(128, 0);
    blk[0] = 0x80 | 26;
    // New-mission flag 0x80 together with month 2.
    blk[1] = 0x82;
    blk[2] = 1;
    blk[8] = 0x20;
    // 0x1B splits into low three bits 3, the high part of the humidity, bit 3 for the counter
    // step, and upper nibble 1, the high part of the temperature.
    blk[9] = 0x1B;  // humidity 0x320, a counter step, temperature 0x100 - 2010
    blk[10] = 0x00;
    blk[125] = blk[126] = blk[127] = 1;
    sim414_.SetNv(512, blk);
    qvxs_device_t *device = Add(&sim414_, "TQ414");
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
    EXPECT_TRUE(sim414_.Awake());
    EXPECT_EQ(9600u, line_.Baud());
    auto status = std::make_unique<tq414_status_t>();
    ASSERT_TRUE((ReadStatus<tq414_status_t, marshal_tq414_status>(device, status.get())));
    EXPECT_EQ(414, status->body.serial);
    EXPECT_STREQ("Freezer 2", status->ident.text);
    bbuf_t answer;
    bbuf_zero(&answer);
    ASSERT_EQ(0, Request(device, 8, nullptr, nullptr, &answer));
    auto log = std::make_unique<tq414_log_t>();
    bbuf_rewind(&answer);
    ASSERT_EQ(0, marshal_tq414_log_records(&answer, MARSHAL_READ, log.get()));
    ASSERT_EQ(1, log->count);
    EXPECT_EQ(0x320, log->records[0].humidity);
    EXPECT_EQ(0x100 - 2010, log->records[0].temperature);
    // The block's start counter is 0, and the sample's step bit adds one before the record is
    // made.
    EXPECT_EQ(1u, log->records[0].counter);
    EXPECT_EQ(0x80, log->records[0].block_flag);
    // Request numbers belong to the model: 10 starts a mission here but reads the log on a TQ224,
    // while 8 reads the log here.
    ASSERT_EQ(0, Request(device, 10, nullptr, nullptr, &answer));
    EXPECT_TRUE(sim414_.Running());
    EXPECT_EQ(ERR_INVALID_PARAMETER, Request(device, 7, nullptr, nullptr, &answer));
    bbuf_free(&answer);
}

TEST_F(Tq224Driver, Tq224AnotherLoggerIsIdentifiedInTheSamePoll) {
    // The simulator begins as 1.00.07, so a version kept from the first logger would fail the
    // check for build 5.
    ExpectAnotherLoggerIdentified<tq224_status_t, marshal_tq224_status>(sim224_, "TQ224", 5);
}

TEST_F(Tq224Driver, Tq414AnotherLoggerIsIdentifiedInTheSamePoll) {
    ExpectAnotherLoggerIdentified<tq414_status_t, marshal_tq414_status>(sim414_, "TQ414", 0);
}

TEST_F(Tq224Driver, Tq414FaultsGiveTheirStates) {
    qvxs_device_t *device = Add(&sim414_, "TQ414");
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
    auto status = std::make_unique<tq414_status_t>();
    uint16_t marker = 1;
    // A status read after the change: a new value in the logger shows up.
    auto fresh = [&] {
        // The device may still be in QVXS_STATE_OK from before the change. Only a value not used
        // before, such as 2 on the first call, proves that a whole status read succeeded since.
        ++marker;
        sim414_.SetRam(904, {static_cast<uint8_t>(marker & 0xFF), static_cast<uint8_t>(marker >> 8)});
        return eventually([&] {
            return qvxs_device_get_state(device) == QVXS_STATE_OK &&
                   ReadStatus<tq414_status_t, marshal_tq414_status>(device, status.get()) &&
                   status->body.config.measured[0] == marker;
        });
    };
    // The returned function keeps its own copy of the faults, so the table entries do not depend
    // on the argument's lifetime.
    auto logger = [&](SimTq224Faults f) { return [this, f] { sim414_.SetFaults(f); }; };
    SimTq224Faults none, quiet, bad, longer, noise;
    quiet.silent = -1;
    bad.bad_checksum = -1;
    longer.wrong_size = -1;
    noise.noise = -1;
    SimFaults deaf;
    deaf.silent = true;
    // Raised for each case that stands for another logger: a number the driver already knows would
    // not lead to a new identification.
    uint16_t serial = 500;
    struct Case {
        const char *name;
        std::function<void()> apply;
        std::function<void()> clear;
        int32_t state;
    };
    // A state of QVXS_STATE_OK marks a disturbance the driver has to get over without an error.
    const Case cases[] = {
        {"line silent", [&] { line_.SetFaults(deaf); }, [&] { line_.SetFaults(SimFaults()); },
         QVXS_STATE_TIMEOUT},
        {"echo but no answer", logger(quiet), logger(none), QVXS_STATE_TIMEOUT},
        {"bad checksums", logger(bad), logger(none), QVXS_STATE_TRANSMISSION},
        {"answers a byte too long", logger(longer), logger(none), QVXS_STATE_TRANSMISSION},
        {"a TQ224 in its place",
         [&] {
             // The head changes before the serial number, so the identification set off by the
             // number meets the changed head. Clearing restores the head only; the new number
             // stays.
             sim414_.SetHead(0x05, 0x03, 0x00);
             sim414_.SetSerial(++serial);
         },
         [&] { sim414_.SetHead(0x07, 0x02, 0x06); }, QVXS_STATE_TRANSMISSION},
        {"firmware too new",
         [&] {
             // This is 1.00.02, already too new for a TQ414; clearing goes back to 1.00.01.
             sim414_.SetVersion(2, 0, 1);
             sim414_.SetSerial(++serial);
         },
         [&] { sim414_.SetVersion(1, 0, 1); }, QVXS_STATE_FIRMWARE},
        {"noise before answers", logger(noise), logger(none), QVXS_STATE_OK},
        {"line stops echoing", [&] { sim414_.SetEcho(false); }, [&] { sim414_.SetEcho(true); },
         QVXS_STATE_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.apply();
        // Waiting for the OK state would succeed at once here, since the device is already in it,
        // so a fresh reading is asked for instead.
        if (c.state == QVXS_STATE_OK) {
            EXPECT_TRUE(fresh());
        } else {
            EXPECT_TRUE(WaitState(device, c.state));
        }
        c.clear();
        // Proves recovery before the next case. The first two cases both expect a timeout, and the
        // second could otherwise pass on the state left by the first.
        EXPECT_TRUE(fresh());
    }
}

TEST_F(Tq224Driver, Tq414IdentifierRoundTrips) {
    qvxs_device_t *device = Add(&sim414_, "TQ414");
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
    // A line of the full 24 characters. The logger's form then has no line break after it: the
    // client's "Hall 2", break, a24 is kept as a24 directly followed by "Hall 2".
    const std::string a24(24, 'a');
    // The text as the client sees it (code page 1250) and as the logger
    // keeps it (lines in reverse order, Mazovia, at most 24 to a line).
    struct Case {
        std::string client;
        std::string logger;
    };
    const Case cases[] = {
        {"Cold room 3", "Cold room 3"},
        {"Line one\r\nLine two", "Line two\r\nLine one"},
        {"Ch\xB3odnia \xB9\xE6", "Ch\x92odnia \x86\x8D"},
        {"Hall 2\r\n" + a24, a24 + "Hall 2"},
        {"", ""},
    };
    auto status = std::make_unique<tq414_status_t>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.client);
        std::vector<uint8_t> stored(256, 0xFF);
        memcpy(stored.data(), c.logger.data(), c.logger.size());
        // Read: the logger's text becomes the client's.
        sim414_.SetNv(256, stored);
        auto back = std::make_unique<tq414_ident_t>();
        ASSERT_EQ(0, Answer(device, 100, marshal_tq414_ident, back.get()));
        EXPECT_EQ(c.client, back->text);
        // Write: the client's text is stored in the logger's form.
        sim414_.SetNv(256, std::vector<uint8_t>(256, 0xFF));
        // make_unique zeroes the record, which ends the text copied without a terminator.
        auto ident = std::make_unique<tq414_ident_t>();
        memcpy(ident->text, c.client.data(), c.client.size());
        bbuf_t answer;
        bbuf_zero(&answer);
        ASSERT_EQ(0, Request(device, 101, wrap<tq414_ident_t, marshal_tq414_ident>, ident.get(),
                             &answer));
        bbuf_free(&answer);
        // Compares the whole area, so the write must also leave 0xFF after the text.
        EXPECT_EQ(stored, sim414_.Nv(256, 256));
        // The poll reads the new text into the status record.
        EXPECT_TRUE(eventually([&] {
            return ReadStatus<tq414_status_t, marshal_tq414_status>(device, status.get()) &&
                   c.client == status->ident.text;
        }));
    }
}

// One hourly sample of a TQ414 log block: raw humidity and temperature
// fields and the counter step bit.
struct Tq414Sample {
    // Only 11 bits fit in the block; the builder drops anything higher.
    uint16_t humidity;
    // A 12-bit value, decoded by taking off 2010; raw 0 stands for no value.
    uint16_t temperature;
    // Adds one to the running counter, and the sample's own record already shows the new count.
    bool step;
};

struct Tq414Block {
    // Position in the log ring: block n lies at 512 + 128 * n, so block 2 is at 768.
    int index;
    int month, day, hour;
    bool new_mission;
    // The count before the block's first sample, stored in 24 bits.
    uint32_t counter;
    std::vector<Tq414Sample> samples;
    // Last and with a default, so the tables of blocks can leave it out.
    bool in_use = true;
};

// Packs the samples 3 bytes each from offset 8. At most 39 fit: 8 + 3 * 39 = 125, where the three
// count bytes begin.
std::vector<uint8_t> tq414_block(const Tq414Block &b) {
    std::vector<uint8_t> out(128, 0);
    out[0] = static_cast<uint8_t>((b.in_use ? 0x80 : 0) | 26);
    out[1] = static_cast<uint8_t>(b.month | (b.new_mission ? 0x80 : 0));
    out[2] = static_cast<uint8_t>(b.day);
    out[3] = static_cast<uint8_t>(b.hour);
    out[5] = static_cast<uint8_t>(b.counter & 0xFF);
    out[6] = static_cast<uint8_t>(b.counter >> 8 & 0xFF);
    out[7] = static_cast<uint8_t>(b.counter >> 16);
    for (size_t i = 0; i < b.samples.size(); ++i) {
        const Tq414Sample &s = b.samples[i];
        out[8 + 3 * i] = static_cast<uint8_t>(s.humidity & 0xFF);
        // The middle byte is shared. For humidity 560 (0x230), temperature 2230 (0x8B6) and a
        // step, it is 0x02 | 0x08 | 0x80 = 0x8A, and the sample is 0x30, 0x8A, 0xB6.
        out[9 + 3 * i] = static_cast<uint8_t>((s.humidity >> 8 & 0x07) | (s.step ? 0x08 : 0) |
                                              (s.temperature >> 8) << 4);
        out[10 + 3 * i] = static_cast<uint8_t>(s.temperature & 0xFF);
    }
    out[125] = out[126] = out[127] = static_cast<uint8_t>(b.samples.size());
    return out;
}

TEST_F(Tq224Driver, Tq414WrappedLogThroughTheServer) {
    // The logger wrote blocks 2 and 3, then wrapped to blocks 0 and 1;
    // block 4 was taken but holds no samples yet.
    const Tq414Block blocks[] = {
        {0, 4, 10, 0, false, 1000, {{550, 2225, false}, {560, 2230, true}, {1010, 2240, false}}},
        {1, 4, 10, 3, false, 1001, {{570, 0, true}, {580, 2250, false}}},
        {2, 4, 9, 6, true, 0, {{400, 2010, true}, {410, 4095, false}}},
        {3, 4, 9, 8, false, 1, {{420, 1000, true}}},
        {4, 4, 9, 9, false, 2, {}},
    };
    for (const Tq414Block &b : blocks) sim414_.SetNv(512 + 128 * b.index, tq414_block(b));
    // Thresholds a0-a3 in the logger's copy of the configuration.
    sim414_.SetRam(1162, {0x20, 0x03, 0x52, 0x03, 0x9C, 0xFF, 0x5E, 0x01});
    qvxs_device_t *device = Add(&sim414_, "TQ414");
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
    auto log = std::make_unique<tq414_log_t>();
    ASSERT_EQ(0, Answer(device, 8, marshal_tq414_log_records, log.get()));
    // Block headers hold local date and hour, so the expected times are built from local time too.
    auto at = [](int month, int day, int hour) {
        return static_cast<uint32_t>(time_make_local(2026, month, day, hour, 0, 0));
    };
    // In the order of blocks 2, 3, 0, 1; the empty block 4 adds nothing. Humidity 1010 and raw
    // temperature 0 come out as 0x7FFF, no value. Block 0 starts at counter 1000, its second
    // sample steps to 1001 and the third stays there.
    const tq414_log_entry_t expected[] = {
        {at(4, 9, 6), 400, 0, 1, 0x80},
        {at(4, 9, 7), 410, 2085, 1, 0},
        {at(4, 9, 8), 420, -1010, 2, 0},
        {at(4, 10, 0), 550, 215, 1000, 0},
        {at(4, 10, 1), 560, 220, 1001, 0},
        {at(4, 10, 2), 0x7FFF, 230, 1001, 0},
        {at(4, 10, 3), 570, 0x7FFF, 1002, 0},
        {at(4, 10, 4), 580, 240, 1002, 0},
    };
    const size_t n = sizeof expected / sizeof expected[0];
    // Fatal on a mismatch, so the loop below does not compare records the log does not have.
    ASSERT_EQ(n, log->count);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].time, log->records[i].time);
        EXPECT_EQ(expected[i].humidity, log->records[i].humidity);
        EXPECT_EQ(expected[i].temperature, log->records[i].temperature);
        EXPECT_EQ(expected[i].counter, log->records[i].counter);
        EXPECT_EQ(expected[i].block_flag, log->records[i].block_flag);
    }
    // Trailer: a0 = 1166, a1 = 1168, a2 = 1162, a3 = 1164.
    EXPECT_EQ(-100, log->a[0]);
    // The thresholds are signed pairs, low byte first: 0x9C, 0xFF at 1166 is -100 and 0x5E, 0x01
    // at 1168 is 350. The trailer thus starts with the second half of the stored bytes.
    EXPECT_EQ(350, log->a[1]);
    EXPECT_EQ(800, log->a[2]);
    EXPECT_EQ(850, log->a[3]);
}

}  // namespace
