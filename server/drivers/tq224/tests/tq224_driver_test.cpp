// The TQ224 and TQ414 model drivers end to end: a device group on a
// simulator's pseudo-terminal, its poll thread, requests through the
// group's queue.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "common/cfg_tree.h"
#include "common/err.h"
#include "server/drivers/tq224/tq224_driver.h"
#include "server/qvxs_group.h"
#include "sim/sim_tq224.h"
#include "sim/sim_tq414.h"
#include "tq224_fixture.h"

namespace {

bool eventually(const std::function<bool()> &done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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

std::vector<uint8_t> tq224_block(int day, uint32_t samples, uint16_t raw) {
    std::vector<uint8_t> b(128, 0);
    b[0] = 0x80 | 26;
    b[1] = 3;
    b[2] = static_cast<uint8_t>(day);
    for (uint32_t s = 0; s < samples; ++s) {
        b[5 + 2 * s] = static_cast<uint8_t>(raw & 0xFF);
        b[6 + 2 * s] = static_cast<uint8_t>(raw >> 8);
    }
    b[125] = b[126] = b[127] = static_cast<uint8_t>(samples);
    return b;
}

class Tq224Driver : public ::testing::Test {
protected:
    void SetUp() override {
        tq224_fast_timing();
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        qvxs_group_timing_t fast = {20, 5, 5, 20, 5};
        qvxs_group_set_timing(&fast);
        cfg_zero(&settings_);
        ASSERT_EQ(0, cfg_init(&settings_));
        const char *tuning[][2] = {{"timeout", "300"},          {"error_retries", "1"},
                                   {"data_error_delay", "1"},   {"after_write_delay", "0"},
                                   {"mem_clear_timeout", "600"}};
        for (auto &kv : tuning) ASSERT_EQ(0, cfg_set(&settings_, "device", kv[0], kv[1]));
        ASSERT_EQ(0, line_.Open());
        path_ = line_.ChannelPath();
        ASSERT_EQ(0, qvxs_group_create(&group_, path_.c_str()));
        const char text[] = "Freezer 2";
        std::vector<uint8_t> nv(256, 0xFF);
        memcpy(nv.data(), text, sizeof text - 1);
        sim224_.SetNv(256, nv);
        sim414_.SetNv(256, nv);
    }
    void TearDown() override {
        qvxs_group_stop(&group_);
        qvxs_group_destroy(&group_);
        line_.Stop();
        cfg_free(&settings_);
        qvxs_group_set_timing(nullptr);
        comm_registry_free();
        tq224_default_timing();
    }
    qvxs_device_t *Add(SimDevice *sim, const char *type) {
        EXPECT_EQ(0, line_.Start(sim));
        qvxs_device_t *device = nullptr;
        EXPECT_EQ(0, qvxs_device_create(1, "logger", type, &device));
        qvxs_device_create_args_t args = {type, &settings_, "d1", &group_.queue, &group_.channel,
                                          group_.path, nullptr};
        bool claimed = false;
        EXPECT_EQ(0, qvxs_driver_offer(device, &args, &claimed));
        EXPECT_TRUE(claimed);
        EXPECT_EQ(0, qvxs_group_attach(&group_, device));
        return device;
    }
    bool WaitState(qvxs_device_t *device, int32_t state) {
        return eventually([&] { return qvxs_device_get_state(device) == state; });
    }
    int Request(qvxs_device_t *device, uint32_t code, marshal_fn_t in_fn, void *in, bbuf_t *answer) {
        bbuf_t input;
        bbuf_zero(&input);
        if (in_fn != nullptr) {
            bbuf_alloc(&input, static_cast<uint32_t>(in_fn(&input, MARSHAL_SIZE, in)));
            EXPECT_EQ(0, in_fn(&input, MARSHAL_WRITE, in));
        }
        qvxs_device_request_args_t args = {code,    &input,        answer, nullptr, nullptr,
                                           nullptr, &group_.queue, QVXS_RIGHTS_ALL};
        int rc = qvxs_device_call(device, QVXS_FN_REQUEST, &args);
        bbuf_free(&input);
        return rc;
    }
    template <typename S, int (*F)(bbuf_t *, marshal_mode_t, S *)>
    bool ReadStatus(qvxs_device_t *device, S *status) {
        bbuf_t out;
        bbuf_zero(&out);
        int rc = qvxs_device_call(device, QVXS_FN_GET_DATA, &out);
        bbuf_rewind(&out);
        if (rc == 0) rc = out.length == 0 ? ERR_NOT_FOUND : F(&out, MARSHAL_READ, status);
        bbuf_free(&out);
        return rc == 0;
    }

    SimLine line_;
    std::string path_;
    cfg_tree_t settings_;
    qvxs_group_t group_;
    SimTq224 sim224_;
    SimTq414 sim414_;
};

TEST_F(Tq224Driver, Tq224PolledRequestsAndWrappedLog) {
    sim224_.SetSerial(2024);
    sim224_.SetRam(1152, {1, 0, 0, 0x01});  // every minute, temperature 1
    sim224_.SetRam(904, {0xC8, 0x00});
    qvxs_device_t *device = Add(&sim224_, "TQ224");
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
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
    bbuf_rewind(&answer);
    ASSERT_EQ(0, marshal_tq224_ident(&answer, MARSHAL_READ, back.get()));
    EXPECT_STREQ("Line one\r\nLine two", back->text);
    EXPECT_TRUE(eventually([&] {
        return ReadStatus<tq224_status_t, marshal_tq224_status>(device, status.get()) &&
               strcmp(status->ident.text, "Line one\r\nLine two") == 0;
    }));

    // A wrapped log: block 3 is the oldest, then blocks 0-1.
    sim224_.SetNv(512, tq224_block(5, 2, 2110));
    sim224_.SetNv(512 + 128, tq224_block(6, 1, 2120));
    sim224_.SetNv(512 + 3 * 128, tq224_block(4, 1, 2100));
    bbuf_free(&answer);
    bbuf_zero(&answer);
    ASSERT_EQ(0, Request(device, 10, nullptr, nullptr, &answer));
    auto log = std::make_unique<tq224_log_t>();
    bbuf_rewind(&answer);
    ASSERT_EQ(0, marshal_tq224_log_records(&answer, MARSHAL_READ, log.get()));
    ASSERT_EQ(4, log->count);
    const int16_t expected[] = {90, 100, 100, 110};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], log->records[i].value) << i;
    EXPECT_EQ(log->records[1].time + 60, log->records[2].time);
    // Commands used only by the poll are no requests.
    EXPECT_EQ(ERR_INVALID_PARAMETER, Request(device, 9, nullptr, nullptr, &answer));
    bbuf_free(&answer);
    qvxs_device_rights_args_t rights = {11, 0};
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_RIGHTS, &rights));
    EXPECT_EQ(QVXS_RIGHT_WRITE, rights.needed);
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
    EXPECT_TRUE(WaitState(device, QVXS_STATE_OK));
    SimTq224Faults bad;
    bad.bad_checksum = -1;
    sim224_.SetFaults(bad);
    EXPECT_TRUE(WaitState(device, QVXS_STATE_TRANSMISSION));
    sim224_.SetFaults(SimTq224Faults());
    EXPECT_TRUE(WaitState(device, QVXS_STATE_OK));
    sim224_.SetVersion(0, 0, 3);  // a firmware too new
    sim224_.SetSerial(999);       // another logger on the line
    EXPECT_TRUE(WaitState(device, QVXS_STATE_FIRMWARE));
}

TEST_F(Tq224Driver, Tq414PolledAndLogged) {
    sim414_.SetSerial(414);
    std::vector<uint8_t> blk(128, 0);
    blk[0] = 0x80 | 26;
    blk[1] = 0x82;
    blk[2] = 1;
    blk[8] = 0x20;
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
    EXPECT_EQ(1u, log->records[0].counter);
    EXPECT_EQ(0x80, log->records[0].block_flag);
    ASSERT_EQ(0, Request(device, 10, nullptr, nullptr, &answer));
    EXPECT_TRUE(sim414_.Running());
    EXPECT_EQ(ERR_INVALID_PARAMETER, Request(device, 7, nullptr, nullptr, &answer));
    bbuf_free(&answer);
}

}  // namespace
