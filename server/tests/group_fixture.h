// A model driver end to end without the site: a device group on a
// simulator's pseudo-terminal, its poll thread, requests through the
// group's queue.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "common/bbuf.h"
#include "common/cfg_tree.h"
#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "common/marshal.h"
#include "server/drivers/qvxs_driver.h"
#include "server/qvxs_group.h"
#include "server/tests/test_controls.h"
#include "server/tests/test_util.h"
#include "sim/sim_line.h"

// Fixtures keep the simulators the line answers with as their own members:
// this TearDown stops the line's thread before any member goes.
class DeviceGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        controls_.Set([](qvxs_test_controls_t &c) { c.group = {20, 5, 5, 20, 5}; });
        cfg_zero(&settings_);
        ASSERT_EQ(0, cfg_init(&settings_));
        ASSERT_EQ(0, line_.Open());
        path_ = GroupPath();
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, qvxs_group_create(&group_, path_.c_str()));
    }
    // The path the group opens, asked once the line is open: the line's
    // own, or that of a channel a fixture puts the line behind.
    virtual std::string GroupPath() { return line_.ChannelPath(); }
    void TearDown() override {
        qvxs_group_stop(&group_);
        qvxs_group_destroy(&group_);
        line_.Stop();
        cfg_free(&settings_);
        comm_registry_free();
    }
    // The devices' settings, each key of the "device" section with its value.
    void Tune(std::initializer_list<std::pair<const char *, const char *>> settings) {
        for (const auto &kv : settings) ASSERT_EQ(0, cfg_set(&settings_, "device", kv.first, kv.second));
    }
    // A device of the type offered to the drivers and put in the group:
    // claimed, or whether it was in *claimed.
    qvxs_device_t *Attach(const char *type, bool *claimed = nullptr, uint32_t number = 1,
                          const char *name = "logger") {
        qvxs_device_t *device = nullptr;
        EXPECT_EQ(0, qvxs_device_create(number, name, type, &device));
        qvxs_device_create_args_t args = {type, &settings_, "d1", &group_.queue, &group_.channel,
                                          group_.path, nullptr};
        bool own = false;
        EXPECT_EQ(0, qvxs_driver_offer(device, &args, claimed != nullptr ? claimed : &own));
        if (claimed == nullptr) {
            EXPECT_TRUE(own);
        }
        EXPECT_EQ(0, qvxs_group_attach(&group_, device));
        return device;
    }
    bool WaitState(qvxs_device_t *device, int32_t state) {
        return eventually([&] { return qvxs_device_get_state(device) == state; });
    }
    // Request with an input record (or none); answer stream out.
    int Request(qvxs_device_t *device, uint32_t code, marshal_fn_t in_fn, void *in, bbuf_t *answer,
                qvxs_progress_fn progress = nullptr, void *progress_context = nullptr) {
        bbuf_t input;
        bbuf_zero(&input);
        if (in_fn != nullptr) {
            bbuf_alloc(&input, static_cast<uint32_t>(in_fn(&input, MARSHAL_SIZE, in)));
            EXPECT_EQ(0, in_fn(&input, MARSHAL_WRITE, in));
        }
        qvxs_device_request_args_t args = {code,    &input,           answer,        progress,
                                           progress_context, nullptr, &group_.queue, QVXS_RIGHTS_ALL};
        int rc = qvxs_device_call(device, QVXS_FN_REQUEST, &args);
        bbuf_free(&input);
        return rc;
    }
    // A request without input, its answer read as a record.
    template <typename T>
    int Answer(qvxs_device_t *device, uint32_t code, int (*read)(bbuf_t *, marshal_mode_t, T *), T *out) {
        bbuf_t answer;
        bbuf_zero(&answer);
        int rc = Request(device, code, nullptr, nullptr, &answer);
        bbuf_rewind(&answer);
        if (rc == 0) rc = read(&answer, MARSHAL_READ, out);
        bbuf_free(&answer);
        return rc;
    }
    // The device's last status, as the poll stored it.
    template <typename S>
    bool ReadStatus(qvxs_device_t *device, int (*read)(bbuf_t *, marshal_mode_t, S *), S *status) {
        bbuf_t out;
        bbuf_zero(&out);
        int rc = qvxs_device_call(device, QVXS_FN_GET_DATA, &out);
        bbuf_rewind(&out);
        if (rc == 0) rc = out.length == 0 ? ERR_NOT_FOUND : read(&out, MARSHAL_READ, status);
        bbuf_free(&out);
        return rc == 0;
    }
    // One poll of the device as the group's thread makes it.
    int Poll(qvxs_device_t *device, qvxs_device_poll_args_t *args) {
        *args = {&group_.queue, &group_.poll_waiter, 1, 0, &group_.channel};
        return qvxs_device_call(device, QVXS_FN_POLL, args);
    }

    TestControls controls_;
    SimLine line_;
    std::string path_;
    cfg_tree_t settings_;
    qvxs_group_t group_;
};
