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

class OwLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        comm_zero(&channel_);
        ASSERT_EQ(0, line_.Open());
    }
    void TearDown() override {
        comm_close(&channel_);
        comm_destroy(&channel_);
        line_.Stop();
        comm_registry_free();
    }
    void Connect(const ow_variant_t *variant, int32_t interface_mode) {
        ASSERT_EQ(0, line_.Start(&master_));
        path_ = line_.ChannelPath();
        ASSERT_EQ(0, comm_create(&channel_, path_.c_str()));
        ASSERT_EQ(0, ow_open(&c_, variant, &channel_, path_.c_str(), false));
        c_.interface_mode = interface_mode;
        c_.timeout_ms = 300;
    }

    SimLine line_;
    SimOneWireMaster master_;
    comm_channel_t channel_;
    ow_context_t c_;
    std::string path_;
};
