// A 1-Wire context on the channel of a simulated serial line master.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "server/drivers/onewire/ow.h"
#include "sim/sim_line.h"
#include "sim/sim_onewire.h"
#include "sim/tests/sim_channel.h"

class OwLineTest : public SimChannelTest {
protected:
    void Connect(const ow_variant_t *variant, int32_t interface_mode) {
        CreateChannel(&master_);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, ow_open(&c_, variant, &channel_, path_.c_str(), false));
        c_.interface_mode = interface_mode;
        c_.timeout_ms = 300;
    }

    SimOneWireMaster master_;
    ow_context_t c_;
};
