// The TQ211 model driver end to end: a device group on the simulated
// reader's pseudo-terminal, its poll thread, requests through the queue.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/cfg_tree.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "common/records/tq211_records.h"
#include "server/drivers/tq211/tq211_driver.h"
#include "server/qvxs_group.h"
#include "sim/sim_line.h"
#include "sim/sim_tq211.h"

namespace {

bool eventually(const std::function<bool()> &done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

template <typename T, int (*F)(bbuf_t *, marshal_mode_t, T *)>
int wrap(bbuf_t *s, marshal_mode_t m, void *r) {
    return F(s, m, static_cast<T *>(r));
}

class Tq211Driver : public ::testing::Test {
protected:
    void SetUp() override {
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        qvxs_group_timing_t fast = {20, 5, 5, 20, 5};
        qvxs_group_set_timing(&fast);
        cfg_zero(&settings_);
        ASSERT_EQ(0, cfg_init(&settings_));
        ASSERT_EQ(0, cfg_set(&settings_, "device", "timeout", "300"));
        chip_.SetMemory(0x218, {23});
        ASSERT_EQ(0, line_.Open());
        ASSERT_EQ(0, qvxs_group_create(&group_, line_.ChannelPath().c_str()));
        ASSERT_EQ(0, line_.Start(&chip_));
    }
    void TearDown() override {
        qvxs_group_stop(&group_);
        qvxs_group_destroy(&group_);
        line_.Stop();
        cfg_free(&settings_);
        qvxs_group_set_timing(nullptr);
        comm_registry_free();
    }
    int Request(qvxs_device_t *device, uint32_t code, marshal_fn_t in_fn, void *in, bbuf_t *answer) {
        bbuf_t input;
        bbuf_zero(&input);
        if (in_fn != nullptr) {
            bbuf_alloc(&input, static_cast<uint32_t>(in_fn(&input, MARSHAL_SIZE, in)));
            EXPECT_EQ(0, in_fn(&input, MARSHAL_WRITE, in));
        }
        qvxs_device_request_args_t args = {code,    &input,  answer,        nullptr,
                                           nullptr, nullptr, &group_.queue, QVXS_RIGHTS_ALL};
        int rc = qvxs_device_call(device, QVXS_FN_REQUEST, &args);
        bbuf_free(&input);
        return rc;
    }

    SimLine line_;
    SimTq211 chip_;
    cfg_tree_t settings_;
    qvxs_group_t group_;
};

TEST_F(Tq211Driver, PolledAndALongNameIsCut) {
    qvxs_device_t *device = nullptr;
    ASSERT_EQ(0, qvxs_device_create(1, "logger", "TQ211", &device));
    qvxs_device_create_args_t args = {"TQ211", &settings_, "d1", &group_.queue, &group_.channel,
                                      group_.path, nullptr};
    bool claimed = false;
    ASSERT_EQ(0, qvxs_driver_offer(device, &args, &claimed));
    ASSERT_TRUE(claimed);
    ASSERT_EQ(0, qvxs_group_attach(&group_, device));
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(eventually([&] { return qvxs_device_get_state(device) == QVXS_STATE_OK; }));

    bbuf_t out;
    bbuf_zero(&out);
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_GET_DATA, &out));
    bbuf_rewind(&out);
    auto status = std::make_unique<tq211_status_t>();
    ASSERT_EQ(0, marshal_tq211_status(&out, MARSHAL_READ, status.get()));
    bbuf_free(&out);
    EXPECT_EQ(23, status->rom_id.version);

    // A 40-character name keeps its first 32, without NUL or description.
    tq211_name_t name = {};
    const std::string forty(40, 'N');
    memcpy(name.name, forty.c_str(), 32);
    strcpy(name.description, "lost");
    ASSERT_EQ(0, Request(device, 101, wrap<tq211_name_t, marshal_tq211_name>, &name, nullptr));
    bbuf_t answer;
    bbuf_zero(&answer);
    ASSERT_EQ(0, Request(device, 100, nullptr, nullptr, &answer));
    bbuf_rewind(&answer);
    tq211_name_t back = {};
    ASSERT_EQ(0, marshal_tq211_name(&answer, MARSHAL_READ, &back));
    bbuf_free(&answer);
    EXPECT_EQ(forty.substr(0, 32), back.name);
    EXPECT_STREQ("", back.description);
    EXPECT_EQ(ERR_INVALID_PARAMETER, Request(device, 7, nullptr, nullptr, nullptr));
}

}  // namespace
