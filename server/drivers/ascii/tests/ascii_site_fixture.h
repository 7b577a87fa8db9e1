// Meters of the ASCII family through the server library's single entry: a
// site opened by qvxs_open from a configuration whose device paths are the
// simulators' pseudo-terminals; device states (133) and device requests
// (132) with the caller's rights.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "common/err.h"
#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/ascii/tests/ascii_fixture.h"
#include "server/qvxs_site.h"
#include "server/tests/sim_site.h"
#include "sim/sim_ascii.h"
#include "sim/sim_line.h"

using AsciiCall = SiteCall<ProgressLog>;

// A meter simulator that notes the device's state whenever `command` comes
// in while a device is being watched.
template <typename Sim>
class WatchedSim : public Sim {
public:
    explicit WatchedSim(const char *command) : command_(command) {}
    std::atomic<qvxs_device_t *> device{nullptr};
    std::vector<int32_t> states;  // under mutex_

    std::vector<int32_t> States() {
        std::lock_guard<std::mutex> lock(this->mutex_);
        return states;
    }

protected:
    bool Answer(const std::string &command, const std::string &data, SimAsciiAnswer *out) override {
        qvxs_device_t *d = device.load();
        if (command == command_ && d != nullptr) states.push_back(qvxs_device_get_state(d));
        return Sim::Answer(command, data, out);
    }

private:
    std::string command_;
};

// One device's part of the 133 answer, its status record still marshalled.
struct AsciiEntry {
    uint32_t number = 0;
    uint32_t state = 0;
    uint8_t model = 0;
    std::vector<uint8_t> status;
};

// A site of one meter (device number 1) on a simulator line.
class AsciiSiteTest : public SimSiteTest {
protected:
    void SetUp() override {
        SimSiteTest::SetUp();
        controls_.Set(ascii_fast);
        ASSERT_EQ(0, line_.Open());
    }
    void TearDown() override {
        SimSiteTest::TearDown();
        line_.Stop();
    }
    // Starts the simulator and opens the site with the meter of the type.
    void Open(SimDevice *sim, const char *type, uint32_t timeout_ms = 2000) {
        ASSERT_EQ(0, line_.Start(sim));
        // By default a long time-out for a loaded machine, for tests that
        // inject no fault.
        OpenSite(std::string("/site\nname meters\n") + "/device\ntimeout " + std::to_string(timeout_ms) +
                 "\nerror_retries 2\ndata_error_delay 1\n" + "after_write_delay 0\nmem_clear_timeout 4000\n" +
                 "/device/1\nname meter\ntype " + type + "\npath " + line_.ChannelPath() + "\n");
    }
    qvxs_device_t *Device() { return qvxs_site_find_device(qvxs_get_site(), 1); }
    // The meter's entry of the 133 answer.
    bool State(AsciiEntry *e) {
        bool seen = false;
        return site_states([&](const SiteEntryHead &head, bbuf_t *answer) {
                   e->number = head.number;
                   e->state = head.state;
                   e->model = head.model;
                   e->status = site_rest(answer);
                   seen = true;
                   return true;
               }) &&
               seen;
    }
    bool WaitState(uint32_t state) {
        return eventually([&] {
            AsciiEntry e;
            return State(&e) && e.state == state;
        });
    }
    // The status record of the 133 answer, once the meter is in state 0.
    template <typename S>
    bool Status(int (*read)(bbuf_t *, marshal_mode_t, S *), S *status) {
        AsciiEntry e;
        if (!State(&e) || e.state != 0 || e.status.empty()) return false;
        bbuf_t b;
        bbuf_zero(&b);
        bbuf_set(&b, e.status.data(), static_cast<uint32_t>(e.status.size()));
        bbuf_rewind(&b);
        int rc = read(&b, MARSHAL_READ, status);
        bbuf_free(&b);
        return rc == 0;
    }

    SimLine line_;
};
