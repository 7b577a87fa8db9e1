// A TQ217 behind an FTDI converter: the "usb:ftd2xx/" path of a fake sysfs
// tree whose tty node leads to the simulator's pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "common/comm/comm_serial.h"
#include "common/comm/comm_usb.h"
#include "common/time_calendar.h"
#include "ftdi_tree_helper.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/qvxs_group.h"
#include "sim/sim_tq217.h"
#include "tq217_fixture.h"

namespace {

// Polls one logger step by step, without a site: channel drivers are registered, a group is made
// from the path, a device is offered to the device drivers and attached to the group, and a single
// poll runs on it. The status then comes out marshalled, and the simulator's serial number in it
// shows that the whole chain carried the data.
TEST(Tq217Ftdi, PolledThroughAConverter) {
    TestControls controls(tq217_fast);
    SimLine line;
    SimTq217 sim;
    ASSERT_EQ(0, line.Open());
    sim.SetEcho(true);
    sim.SetSerial(31337);
    ASSERT_EQ(0, line.Start(&sim));
    FtdiTree tree;
    tree.AddDevice("1-1", "QELTRO TQ-217", "FT17", {{"ttyUSB0", line.SlavePath()}});
    tree.Use();
    comm_usb_set_delays(0, 0);
    comm_registry_init();
    ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
    ASSERT_EQ(0, comm_register_driver(&comm_usb_driver));

    qvxs_group_t group;
    const char *path = "usb:ftd2xx/QELTRO TQ-217/0:9600/8/N/1/N";
    ASSERT_EQ(0, qvxs_group_create(&group, path));
    qvxs_device_t *device = nullptr;
    ASSERT_EQ(0, qvxs_device_create(1, "logger", "TQ217", &device));
    qvxs_device_create_args_t args = {"TQ217", nullptr, nullptr, &group.queue, &group.channel,
                                      group.path, nullptr};
    // A zero from the offer is not enough: whether a driver took the device is told by this flag
    // alone, so it starts false and is checked separately.
    bool claimed = false;
    ASSERT_EQ(0, qvxs_driver_offer(device, &args, &claimed));
    ASSERT_TRUE(claimed);
    ASSERT_EQ(0, qvxs_group_attach(&group, device));
    qvxs_device_poll_args_t poll = {&group.queue, &group.poll_waiter, 1, 0, &group.channel};
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_POLL, &poll));
    EXPECT_EQ(QVXS_STATE_OK, qvxs_device_get_state(device));
    // The path names 9600, so 115200 here shows that the poll switched the line.
    EXPECT_EQ(115200u, line.Baud());
    bbuf_t out;
    bbuf_zero(&out);
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_GET_DATA, &out));
    auto status = std::make_unique<tq217_status_t>();
    // The buffer was just written, so reading has to start again from its beginning.
    bbuf_rewind(&out);
    ASSERT_EQ(0, marshal_tq217_status(&out, MARSHAL_READ, status.get()));
    EXPECT_EQ(31337, status->block.serial_number);
    bbuf_free(&out);

    // The group uses the channel on the simulator's line, so it goes before the line and the
    // registry.
    qvxs_group_stop(&group);
    qvxs_group_destroy(&group);
    line.Stop();
    comm_registry_free();
    comm_usb_set_delays(1000, 500);
}

}  // namespace
