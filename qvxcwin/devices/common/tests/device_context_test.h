// A device's readout context of its own, away from any site, as the poll
// thread leaves it: the test sets its link state and its status record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "qvxcwin/client/qvxc.h"

class DeviceContextTest : public ::testing::Test {
protected:
    // Device 1 of the server's kind name, its link up.
    void OpenContext(const char *name, const char *kind) {
        std::memset(&context, 0, sizeof context);
        ASSERT_EQ(0, qvxc_device_open(&context, 1, name, kind, "1"));
        Link(0);
    }
    void TearDown() override { qvxc_device_close(&context); }
    void Link(int32_t state) {
        qvxc_device_lock(&context);
        context.link_state = state;
        qvxc_device_unlock(&context);
    }

    qvxc_device_t context;
};
