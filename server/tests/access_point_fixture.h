// The server with one access point on a free loopback port, a TEST device
// and two users ("anna", all rights, password "pw"; "rita", read only,
// empty password); the sessions' waits are recorded instead of waited.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/comm/comm_tcp.h"
#include "common/tests/login_util.h"
#include "server/qvxs_client.h"
#include "server/qvxs_client_limits.h"
#include "server/tests/peer.h"
#include "server/tests/site_fixture.h"

// The client manager opened again with one access point on the loopback
// port.
inline void serve_on_port(int port, qvxs_call_fn handler) {
    qvxs_client_manager_close();
    cfg_tree_t settings;
    cfg_zero(&settings);
    cfg_init(&settings);
    cfg_set(&settings, "server", ("tcp:" + std::to_string(port)).c_str(), "1");
    ASSERT_EQ(0, qvxs_client_manager_open(&settings, handler));
    cfg_free(&settings);
}

class AccessPointFixture : public SiteFixture {
protected:
    void SetUp() override {
        SiteFixture::SetUp();
        comm_register_driver(&comm_tcp_driver);
        ASSERT_EQ(0, rebuild("/site\nname s\n/device/1\nname d1\ntype TEST\npath test:a\n"
                             "/user/1\nlogin anna\npassword " + md5_hex("pw") + "\nrights a\n"
                             "/user/2\nlogin rita\npassword " + md5_hex("") + "\nrights r\n"));
        port = free_port();
        ASSERT_GT(port, 0);
        banner = qvxs_get_banner();
        qvxs_login_failures_clear();
        qvxs_turned_away_flush();
        delays().clear();
        qvxs_client_set_wait_hook(record_delay);
        open_manager(qvxs_call);
    }
    void TearDown() override {
        SiteFixture::TearDown();
        qvxs_client_set_limits(nullptr);
        qvxs_client_set_wait_hook(nullptr);
    }
    // The waits of the sessions (delays after failed logins), in order.
    static std::vector<uint32_t> &delays() {
        static std::vector<uint32_t> list;
        return list;
    }
    static void record_delay(uint32_t ms) {
        std::lock_guard<std::mutex> lock(delay_lock());
        delays().push_back(ms);
    }
    static std::mutex &delay_lock() {
        static std::mutex m;
        return m;
    }
    std::vector<uint32_t> delays_now() {
        std::lock_guard<std::mutex> lock(delay_lock());
        return delays();
    }
    // The manager again with limits changed by the test.
    void limit(const std::function<void(qvxs_client_limits_t *)> &change,
               qvxs_call_fn handler = qvxs_call) {
        qvxs_client_limits_t limits;
        qvxs_client_limits_default(&limits);
        change(&limits);
        qvxs_client_set_limits(&limits);
        open_manager(handler);
    }
    void open_manager(qvxs_call_fn handler) { serve_on_port(port, handler); }
    // A connected peer past the greeting (from source: see Peer).
    std::unique_ptr<Peer> greeted(const char *source = nullptr) {
        auto peer = std::make_unique<Peer>(port, 0, source);
        EXPECT_TRUE(peer->connected());
        EXPECT_EQ(banner + "\r\n\r\n", peer->receive(banner.size() + 4));
        return peer;
    }
    int port = 0;
    std::string banner;
};

