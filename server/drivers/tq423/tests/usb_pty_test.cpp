// The standalone simulator program serves the USB recorders through the
// libusb simulator: the QVXSIM_USB setting it prints puts its terminal on
// the bus, where each model's driver detects its device.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/cfg_tree.h"
#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/comm/comm_usb.h"
#include "server/drivers/tq205/tq205_driver.h"
#include "server/drivers/tq423/tq423_driver.h"
#include "server/qvxs_group.h"
#include "sim/tests/pty_program.h"
#include "sim/tests/usb_port.h"

namespace {

#ifdef QVXSIM_PTY
TEST(UsbPtyProgram, ServesEachUsbRecorderToItsDriver) {
    const struct {
        const char *model;
        const char *type;
        qvxs_driver_entry driver;
    } cases[] = {{"tq205", "TQ205", tq205_model_driver},
                 {"tq226", "TQ226", tq226_model_driver},
                 {"tq423", "TQ423", tq423_model_driver},
                 {"tq237", "TQ237", tq237_model_driver}};
    const char kPath[] = "usb:libusb/2047/0A46////1/0/1/129/0";
    comm_registry_init();
    ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
    ASSERT_EQ(0, comm_register_driver(&comm_usb_driver));
    cfg_tree_t settings;
    cfg_zero(&settings);
    ASSERT_EQ(0, cfg_init(&settings));
    ASSERT_EQ(0, cfg_set(&settings, "device", "timeout", "2000"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        UsbBus bus;
        PtyProgram program;
        ASSERT_EQ(0, program.Start(QVXSIM_PTY, c.model));
        const std::string setting = program.NextLine();
        const std::string prefix = "QVXSIM_USB=";
        ASSERT_EQ(0u, setting.rfind(prefix, 0)) << setting;
        EXPECT_NE(std::string::npos, setting.find(program.Port())) << setting;
        ASSERT_EQ(1, qvxsim_usb_add_from(setting.c_str() + prefix.size()));

        qvxs_group_t group;
        ASSERT_EQ(0, qvxs_group_create(&group, kPath));
        qvxs_device_t *device = nullptr;
        ASSERT_EQ(0, qvxs_device_create(1, "recorder", c.type, &device));
        qvxs_device_create_args_t args = {c.type, &settings, "d1", &group.queue, &group.channel, group.path,
                                          nullptr};
        device->driver = c.driver;
        ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_CREATE, &args));
        ASSERT_NE(nullptr, device->context);
        qvxs_device_detect_args_t detect{};
        EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
        EXPECT_EQ(1, detect.answered);
        qvxs_device_call(device, QVXS_FN_DESTROY, nullptr);
        qvxs_device_free(device);
        free(device);
        qvxs_group_destroy(&group);
        int status = 0;
        ASSERT_TRUE(program.Stop(&status));
        EXPECT_TRUE(WIFEXITED(status));
    }
    cfg_free(&settings);
    comm_registry_free();
}
#endif

}  // namespace
