// The model drivers on a device group of their own: type names they claim,
// detection, the empty record list, and the tenths text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/cfg_tree.h"
#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "server/drivers/tq423/tq423_comm.h"
#include "server/drivers/tq423/tq423_driver.h"
#include "server/qvxs_group.h"
#include "sim/sim_line.h"
#include "sim/sim_tq423.h"
#include "sim/tests/usb_port.h"

namespace {

constexpr const char *kPath = "usb:libusb/2047/0A46////1/0/1/129/0";

class Tq423Driver : public ::testing::Test {
protected:
    void SetUp() override {
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        ASSERT_EQ(0, comm_register_driver(&comm_usb_driver));
        cfg_zero(&settings_);
        ASSERT_EQ(0, cfg_init(&settings_));
        ASSERT_EQ(0, cfg_set(&settings_, "device", "timeout", "2000"));
        ASSERT_EQ(0, line_.Open());
        ASSERT_EQ(0, line_.Start(&sim_));
        ASSERT_LE(0, usb_plug_recorder(line_));
        ASSERT_EQ(0, qvxs_group_create(&group_, kPath));
    }
    void TearDown() override {
        for (qvxs_device_t *device : devices_) {
            if (device->context != nullptr) qvxs_device_call(device, QVXS_FN_DESTROY, nullptr);
            qvxs_device_free(device);
            free(device);
        }
        qvxs_group_destroy(&group_);
        line_.Stop();
        cfg_free(&settings_);
        comm_registry_free();
    }
    // Offers the type to one model driver; the device, claimed or not.
    qvxs_device_t *Offer(qvxs_driver_entry driver, const char *type) {
        qvxs_device_t *device = nullptr;
        EXPECT_EQ(0, qvxs_device_create(1, "recorder", type, &device));
        devices_.push_back(device);
        qvxs_device_create_args_t args = {type, &settings_, "d1", &group_.queue, &group_.channel,
                                          group_.path, nullptr};
        device->driver = driver;
        EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_CREATE, &args));
        return device;
    }
    uint32_t Frames() {
        std::lock_guard<std::mutex> guard(sim_.Lock());
        return sim_.frames;
    }

    UsbBus bus_;
    SimTq423 sim_{423};
    SimLine line_;
    cfg_tree_t settings_;
    qvxs_group_t group_;
    std::vector<qvxs_device_t *> devices_;
};

TEST_F(Tq423Driver, ClaimsOnlyItsOwnTypeName) {
    struct Case {
        qvxs_driver_entry driver;
        const char *type;
        bool claimed;
    } cases[] = {{tq423_model_driver, "TQ423 ", false}, {tq423_model_driver, "TQ237", false},
                 {tq237_model_driver, "TQ423", false},  {tq423_model_driver, "tq423", false},
                 {tq423_model_driver, "TQ423", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        qvxs_device_t *device = Offer(c.driver, c.type);
        EXPECT_EQ(c.claimed, device->context != nullptr);
        if (device->context != nullptr) qvxs_device_call(device, QVXS_FN_DESTROY, nullptr);
    }
}

TEST_F(Tq423Driver, DetectionAndAnIncompatibleFirmware) {
    qvxs_device_t *device = Offer(tq423_model_driver, "TQ423");
    ASSERT_NE(nullptr, device->context);
    qvxs_device_detect_args_t detect{};
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(1, detect.answered);
    // Another model answers: not present.
    qvxs_device_t *other = Offer(tq237_model_driver, "TQ237");
    ASSERT_NE(nullptr, other->context);
    detect = {};
    EXPECT_EQ(ERR_CALL_NOT_IMPLEMENTED, qvxs_device_call(other, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(0, detect.answered);

    {
        std::lock_guard<std::mutex> guard(sim_.Lock());
        sim_.firmware = 9;
    }
    qvxs_device_t *incompatible = Offer(tq423_model_driver, "TQ423");
    ASSERT_NE(nullptr, incompatible->context);
    detect = {};
    EXPECT_EQ(ERR_CALL_NOT_IMPLEMENTED, qvxs_device_call(incompatible, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(0, detect.answered);
    EXPECT_EQ(QVXS_STATE_FIRMWARE, qvxs_device_get_state(incompatible));
    // Known to be incompatible: present, without asking the device again.
    uint32_t frames = Frames();
    detect = {};
    ASSERT_EQ(0, qvxs_device_call(incompatible, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(1, detect.answered);
    EXPECT_EQ(frames, Frames());
}

TEST_F(Tq423Driver, EmptyRecordListIsFourZeroBytes) {
    qvxs_device_t *device = Offer(tq237_model_driver, "TQ237");
    ASSERT_NE(nullptr, device->context);
    bbuf_t input, answer;
    bbuf_zero(&input);
    bbuf_zero(&answer);
    qvxs_device_request_args_t args = {5,       &input,  &answer,       nullptr,
                                       nullptr, nullptr, &group_.queue, QVXS_RIGHTS_ALL};
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_REQUEST, &args));
    ASSERT_EQ(4u, answer.length);
    EXPECT_EQ(0, std::memcmp(answer.start, "\0\0\0\0", 4));
    bbuf_free(&answer);
    bbuf_free(&input);
}

TEST_F(Tq423Driver, TimeOutAndAttemptsFromTheSettings) {
    ASSERT_EQ(0, cfg_set(&settings_, "device", "timeout", "700"));
    ASSERT_EQ(0, cfg_set(&settings_, "device", "error_retries", "1"));
    qvxs_device_t *device = Offer(tq423_model_driver, "TQ423");
    ASSERT_NE(nullptr, device->context);
    auto clock = [&] {
        bbuf_t input, answer;
        bbuf_zero(&input);
        bbuf_zero(&answer);
        qvxs_device_request_args_t args = {1,       &input,  &answer,       nullptr,
                                           nullptr, nullptr, &group_.queue, QVXS_RIGHTS_ALL};
        int rc = qvxs_device_call(device, QVXS_FN_REQUEST, &args);
        bbuf_free(&answer);
        bbuf_free(&input);
        return rc;
    };
    ASSERT_EQ(0, clock());  // a success lifts the short wait after open
    {
        std::lock_guard<std::mutex> guard(sim_.Lock());
        sim_.silent = 1;
        sim_.commands.clear();
    }
    const int before = qvxsim_usb_transfers(nullptr, 0);
    EXPECT_EQ(ERR_TIMEOUT, clock());
    std::lock_guard<std::mutex> guard(sim_.Lock());
    EXPECT_EQ(1u, sim_.commands.size());  // one attempt
    // The 700 ms wait goes to the library in slices of at most 500 ms.
    std::vector<qvxsim_usb_transfer> record(4096);
    int n = qvxsim_usb_transfers(record.data(), static_cast<int>(record.size()));
    ASSERT_LE(n, static_cast<int>(record.size()));
    unsigned waited = 0;
    for (int i = before; i < n; ++i)
        if (record[i].endpoint & 0x80) waited += record[i].timeout;
    EXPECT_EQ(700u, waited);
}

TEST(Tq423Text, TenthsOfAValue) {
    struct Case {
        int32_t value;
        const char *text;
    } cases[] = {{0x7FFFFFFF, "----"}, {0, "0.0"},     {123, "12.3"},
                 {-15, "-1.5"},        {-5, "-0.5"}, {-2147483647 - 1, "-214748364.8"}};
    for (const Case &c : cases) {
        char text[32];
        tq423_format_tenths(text, sizeof(text), c.value);
        EXPECT_STREQ(c.text, text) << c.value;
    }
}

}  // namespace
