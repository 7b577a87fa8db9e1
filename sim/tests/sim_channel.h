// A channel through the serial driver to a simulator's pseudo-terminal, for
// the tests of the protocol drivers and the channel layer. Fixtures keep
// the simulators the line answers with as their own members: TearDown stops
// the line's thread before any member goes.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "sim/sim_line.h"

class SimChannelTest : public ::testing::Test {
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
    // Starts the simulator on the line and creates the channel to it, not
    // yet open; with the line settings, if given.
    void CreateChannel(SimDevice *device, const char *settings = nullptr) {
        ASSERT_EQ(0, line_.Start(device));
        path_ = line_.ChannelPath(settings);
        ASSERT_EQ(0, comm_create(&channel_, path_.c_str()));
    }

    SimLine line_;
    comm_channel_t channel_;
    std::string path_;
};
