// What the TQ231 and TQ241 model drivers do alike, for each of them: the
// poll to state 0 at most once a calendar second, the serial number again
// only after 15 s, another meter behind the path, the panel mode at low
// voltage and on request, the entry's own checks and a close while the
// meter is silent. The drivers' clocks are held and stepped by the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "server/drivers/ascii/tests/ascii_meter_fixture.h"

namespace {

using Meters = ::testing::Types<Tq231Meter, Tq241Meter>;
TYPED_TEST_SUITE(AsciiMeterDriver, Meters, AsciiMeterName);

TYPED_TEST(AsciiMeterDriver, PolledToStateZeroWithTheMetersValues) {
    using M = TypeParam;
    this->controls_.HoldClocks();
    this->controls_.CountPolls();
    M::Prepare(this->sim_);
    this->OpenPolled();
    EXPECT_EQ(115200u, this->line_.Baud());
    auto s = std::make_unique<typename M::status_t>();
    ASSERT_TRUE(this->Status(s.get()));
    EXPECT_EQ(M::kFirmware.major, s->version.major);
    EXPECT_EQ(M::kFirmware.minor, s->version.minor);
    EXPECT_EQ(M::kFirmware.variant, s->version.variant);
    EXPECT_EQ(2022, s->date.year);  // "16" in hex
    EXPECT_EQ(3, s->date.month);
    EXPECT_EQ(1234, s->body.serial);  // "04D2"
    EXPECT_EQ(0, s->body.flags[M::kLowVoltage]);
    EXPECT_EQ(0, s->panel_mode.on);
    EXPECT_EQ(1, s->panel_mode.counter);
    M::ExpectStatus(*s);
    AsciiEntry e;
    ASSERT_TRUE(this->State(&e));
    EXPECT_EQ(1u, e.number);

    // One status read a calendar second, however often the meter is
    // polled; the serial number again only once more than 15 s have passed.
    ASSERT_TRUE(this->controls_.PollsPass(1, 0));
    const uint32_t status = this->sim_.Count("ST");
    EXPECT_EQ(1u, this->sim_.Count("SR"));
    ASSERT_TRUE(this->controls_.PollsPass(1, 2));
    EXPECT_EQ(status, this->sim_.Count("ST"));
    this->controls_.StepClocks(1, 15000);
    ASSERT_TRUE(this->controls_.PollsPass(1, 1));
    EXPECT_EQ(status + 1, this->sim_.Count("ST"));
    EXPECT_EQ(1u, this->sim_.Count("SR"));
    this->controls_.StepClocks(1, 1);
    ASSERT_TRUE(this->controls_.PollsPass(1, 1));
    EXPECT_EQ(status + 2, this->sim_.Count("ST"));
    EXPECT_EQ(2u, this->sim_.Count("SR"));
}

TYPED_TEST(AsciiMeterDriver, AnotherSerialNumberGivesStateEightAndANewIdentity) {
    using M = TypeParam;
    this->controls_.Set([](qvxs_test_controls_t &c) { c.ascii_driver = {0, 15000, 1200000, 10000}; });
    this->OpenPolled();
    const uint32_t versions = this->sim_.Count("VR");
    const uint32_t dates = this->sim_.Count("DR");
    // The meter behind the path is replaced: another firmware, another
    // number (the firmware first, so that the number's change finds it).
    this->sim_.SetFirmware(M::kOther.text, M::kOther.vs);
    this->sim_.device = this->Device();
    this->sim_.SetRegister("S", "1A2B");
    // The next exchanging poll finds the new number, marks the device
    // establishing, reads the identity again and is back to 0.
    ASSERT_TRUE(eventually([&] { return !this->sim_.States().empty(); }));
    EXPECT_EQ(QVXS_STATE_ESTABLISHING, this->sim_.States().front());
    EXPECT_TRUE(this->WaitState(QVXS_STATE_OK));
    auto s = std::make_unique<typename M::status_t>();
    ASSERT_TRUE(eventually([&] { return this->Status(s.get()) && s->version.variant == M::kOther.variant; }));
    EXPECT_EQ(M::kOther.major, s->version.major);
    EXPECT_EQ(M::kOther.minor, s->version.minor);
    EXPECT_EQ(0x1A2B, s->body.serial);
    EXPECT_EQ(versions + 1, this->sim_.Count("VR"));
    EXPECT_EQ(dates + 1, this->sim_.Count("DR"));
}

TYPED_TEST(AsciiMeterDriver, LowVoltagePutsThePanelModeUntilTheClientEndsIt) {
    using M = TypeParam;
    this->controls_.HoldClocks();
    this->controls_.CountPolls();
    this->OpenPolled();
    this->sim_.SetStatus(0, 4);  // low supply voltage
    this->controls_.StepClocks(1, 1000);
    auto s = std::make_unique<typename M::status_t>();
    // The polls after the switching one store the identity and an empty body.
    ASSERT_TRUE(eventually([&] { return this->Status(s.get()) && s->panel_mode.on == 1 && s->body.values.t1 == 0; }));
    EXPECT_EQ(M::kFirmware.variant, s->version.variant);
    EXPECT_EQ(2022, s->date.year);
    EXPECT_EQ(1, s->panel_mode.counter);
    EXPECT_EQ(0, s->body.serial);
    // In panel mode the polls leave the meter alone, whatever the time.
    ASSERT_TRUE(this->controls_.PollsPass(1, 0));
    const size_t lines = this->sim_.Requests().size();
    this->controls_.StepClocks(1, 1000);
    ASSERT_TRUE(this->controls_.PollsPass(1, 2));
    EXPECT_EQ(lines, this->sim_.Requests().size());
    ASSERT_TRUE(this->Status(s.get()));
    EXPECT_EQ(1, s->panel_mode.on);

    // The same mode and counter again change nothing.
    ASSERT_EQ(0, this->SetPanel(1, 1));
    ASSERT_TRUE(this->Status(s.get()));
    EXPECT_EQ(1, s->panel_mode.counter);
    // A new counter with the same mode is taken.
    ASSERT_EQ(0, this->SetPanel(1, 5));
    ASSERT_TRUE(eventually([&] { return this->Status(s.get()) && s->panel_mode.counter == 5; }));
    EXPECT_EQ(1, s->panel_mode.on);
    EXPECT_EQ(lines, this->sim_.Requests().size());
    // The client ends it with the next counter: polling resumes, and the
    // voltage still low does not switch again within 1200 s of the switch.
    ASSERT_EQ(0, this->SetPanel(0, 6));
    ASSERT_TRUE(eventually([&] {
        return this->Status(s.get()) && s->panel_mode.on == 0 && s->body.values.t1 == M::kT1;
    }));
    EXPECT_EQ(6, s->panel_mode.counter);
    EXPECT_EQ(1, s->body.flags[M::kLowVoltage]);
    // The switch was 1 s before: 1200 s after it, to the millisecond.
    const uint32_t st = this->sim_.Count("ST");
    this->controls_.StepClocks(1, 1199000);
    ASSERT_TRUE(this->controls_.PollsPass(1, 1));
    EXPECT_EQ(st + 1, this->sim_.Count("ST"));
    ASSERT_TRUE(this->Status(s.get()));
    EXPECT_EQ(0, s->panel_mode.on);
    // Past 1200 s it does.
    this->controls_.StepClocks(1, 1);
    EXPECT_TRUE(eventually([&] { return this->Status(s.get()) && s->panel_mode.on == 1; }));
}

TYPED_TEST(AsciiMeterDriver, EntryDeclinesOtherTypesAndUnknownFunctions) {
    using M = TypeParam;
    qvxs_device_t *device = nullptr;
    ASSERT_EQ(0, qvxs_device_create(1, "m", M::kOtherType, &device));
    qvxs_device_create_args_t args = {M::kOtherType, nullptr, nullptr, nullptr, nullptr, "/dev/null", nullptr};
    device->context = reinterpret_cast<void *>(1);
    EXPECT_EQ(0, M::driver(device, QVXS_FN_CREATE, &args));
    EXPECT_EQ(nullptr, device->context);
    for (uint32_t f : {0u, 8u, 17u, 21u}) EXPECT_EQ(ERR_INVALID_PARAMETER, M::driver(device, f, nullptr));
    qvxs_device_rights_args_t rights = {14, 0};  // service settings
    ASSERT_EQ(0, M::driver(device, QVXS_FN_RIGHTS, &rights));
    EXPECT_EQ(QVXS_RIGHT_SERVICE, rights.needed);
    qvxs_device_free(device);
    free(device);
}

// Closing the server never waits for a meter that has fallen silent.
TYPED_TEST(AsciiMeterDriver, CloseWhileTheMeterIsSilent) {
    this->OpenPolled();
    this->CloseWhileSilent(this->line_);
}

}  // namespace
