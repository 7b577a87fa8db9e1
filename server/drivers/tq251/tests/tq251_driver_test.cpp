// The TQ251 and TQ251v2 model drivers on a device group of their own:
// creation for their type names only, detection, the line set-up again,
// and the rights of their requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/err.h"
#include "common/records/tq251v2_records.h"
#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/ascii/tests/ascii_fixture.h"
#include "server/drivers/tq251/tq251_driver.h"
#include "server/qvxs_group.h"
#include "server/tests/group_fixture.h"
#include "server/tests/test_util.h"
#include "sim/sim_tq251.h"

namespace {

class Tq251Driver : public DeviceGroupTest {
protected:
    void SetUp() override {
        DeviceGroupTest::SetUp();
        if (HasFatalFailure()) return;
        controls_.Set(ascii_fast);
        Tune({{"timeout", "300"}, {"error_retries", "1"}});
    }
    qvxs_device_t *Add(SimDevice *sim, const char *type, bool *claimed) {
        EXPECT_EQ(0, line_.Start(sim));
        return Attach(type, claimed, 1, "recorder");
    }
    // The TQ251v2 polled to state 0 with the status word, then silent: its
    // failure count after each of `polls` further polls. Each exchange on
    // the silent line waits out its 300 ms time-out before it fails.
    std::vector<int> SilentPolls(const char *status_word, uint32_t reopen_ms, int polls) {
        controls_.Set([&](qvxs_test_controls_t &c) { c.ascii_driver.reopen_ms = reopen_ms; });
        v2_.SetRegister("ST", status_word);
        bool claimed = false;
        qvxs_device_t *device = Add(&v2_, "TQ251v2", &claimed);
        EXPECT_TRUE(claimed);
        qvxs_device_poll_args_t args;
        EXPECT_EQ(0, Poll(device, &args));
        EXPECT_EQ(QVXS_STATE_OK, qvxs_device_get_state(device));
        SimFaults silent;
        silent.silent = true;
        line_.SetFaults(silent);
        // A request, failing too, makes the next poll ask whatever the second.
        tq251v2_clock_t now{};
        bbuf_t answer;
        bbuf_zero(&answer);
        EXPECT_NE(0, Request(device, 2, wrap<tq251v2_clock_t, marshal_tq251v2_clock>, &now, &answer));
        bbuf_free(&answer);
        std::vector<int> failures;
        for (int i = 0; i < polls; ++i) {
            qvxs_device_set_failures(device, 0);
            Poll(device, &args);
            failures.push_back(qvxs_device_get_failures(device));
        }
        return failures;
    }

    // Members: the line's thread uses them until TearDown.
    SimTq251 v1_;
    SimTq251v2 v2_;
};

TEST_F(Tq251Driver, DetectionAnswersForItsOwnGeneration) {
    SimTq251 &sim = v1_;
    bool claimed = false;
    qvxs_device_t *device = Add(&sim, "TQ251", &claimed);
    ASSERT_TRUE(claimed);
    qvxs_device_detect_args_t detect = {7, 0};
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(1, detect.answered);
    EXPECT_EQ(1u, sim.Count("BH"));
    // Function 19: the line set-up with the baud switch once more; the
    // device, at its high speed already, does not hear the switch.
    const uint32_t ignored = sim.Ignored();
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_SPECIFIC, nullptr));
    EXPECT_LT(ignored, sim.Ignored());
    EXPECT_EQ(115200u, line_.Baud());
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_VARIABLES, nullptr));
    EXPECT_EQ(ERR_INVALID_PARAMETER, qvxs_device_call(device, 8, nullptr));
    struct Case {
        uint32_t code, rights;
    } rights[] = {{5, QVXS_RIGHT_READ}, {4, QVXS_RIGHT_WRITE}, {16, QVXS_RIGHT_SERVICE}, {24, QVXS_RIGHTS_UNDECLARED}};
    for (const Case &k : rights) {
        qvxs_device_rights_args_t r = {k.code, 0};
        ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_RIGHTS, &r));
        EXPECT_EQ(k.rights, r.needed) << k.code;
    }
}

TEST_F(Tq251Driver, DetectionRefusesTheOtherGenerationAndNewerFirmware) {
    SimTq251v2 &sim = v2_;
    bool claimed = false;
    qvxs_device_t *device = Add(&sim, "TQ251", &claimed);
    ASSERT_TRUE(claimed);
    qvxs_device_detect_args_t detect = {7, 0};
    EXPECT_EQ(ERR_CALL_NOT_IMPLEMENTED, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(0, detect.answered);
}

TEST_F(Tq251Driver, DetectionOfNewerFirmwareMarksTheState) {
    SimTq251v2 &sim = v2_;
    sim.SetGeneration(21);
    bool claimed = false;
    qvxs_device_t *device = Add(&sim, "TQ251v2", &claimed);
    ASSERT_TRUE(claimed);
    qvxs_device_detect_args_t detect = {7, 0};
    EXPECT_EQ(ERR_CALL_NOT_IMPLEMENTED, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(QVXS_STATE_FIRMWARE, qvxs_device_get_state(device));
    // Marked as communicating: the next detection answers without asking.
    const uint32_t asked = sim.Count("VS");
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(1, detect.answered);
    EXPECT_EQ(asked, sim.Count("VS"));
}

// A TQ251v2 whose last status showed status bit 16 and that has been
// silent longer than the reopen time (a short setting here) gets a failure
// count above the group's limit, so that the group opens its channel anew.
// The first silent poll still found it communicating; by the next, the
// silence has lasted two time-outs of 300 ms.
TEST_F(Tq251Driver, SilentRecorderWithBit16GetsItsChannelReopened) {
    const int reopen = QVXS_FAILURES_REOPEN + 1;
    EXPECT_EQ((std::vector<int>{0, reopen, reopen}), SilentPolls("00012000" "00", 100, 3));
}

TEST_F(Tq251Driver, SilentRecorderWithoutBit16KeepsItsChannel) {
    EXPECT_EQ((std::vector<int>{0, 0, 0}), SilentPolls("00002000" "00", 100, 3));
}

TEST_F(Tq251Driver, SilentRecorderWithinTheReopenTimeKeepsItsChannel) {
    EXPECT_EQ((std::vector<int>{0, 0}), SilentPolls("00012000" "00", 60000, 2));
}

TEST_F(Tq251Driver, OtherTypesAreDeclined) {
    qvxs_device_t *device = nullptr;
    ASSERT_EQ(0, qvxs_device_create(1, "x", "TQ251", &device));
    for (const char *type : {"TQ241", "tq251", "TQ251V2", "TQ251v"}) {
        qvxs_device_create_args_t args = {type, &settings_, "d1", &group_.queue, &group_.channel,
                                          group_.path, nullptr};
        for (qvxs_driver_entry entry : {tq251_model_driver, tq251v2_model_driver}) {
            device->context = nullptr;
            EXPECT_EQ(0, entry(device, QVXS_FN_CREATE, &args)) << type;
            EXPECT_EQ(nullptr, device->context) << type;
        }
    }
    qvxs_device_free(device);
    free(device);
}

}  // namespace
