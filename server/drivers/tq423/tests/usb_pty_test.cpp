// The standalone simulator program serves the USB recorders through the
// libusb simulator: the QVXSIM_USB setting it prints puts its terminal on
// the bus, where each model's driver detects its device, and the
// recorder's boot loader beside it, which takes a firmware update.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/cfg_tree.h"
#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/comm/comm_usb.h"
#include "common/records/tq205_records.h"
#include "common/records/tq423_records.h"
#include "common/tests/test_folder.h"
#include "server/drivers/tq205/tq205_driver.h"
#include "server/drivers/tq423/tq423_driver.h"
#include "server/qvxs_group.h"
#include "server/tests/test_controls.h"
#include "sim/tests/pty_program.h"
#include "sim/tests/usb_port.h"

namespace {

// The input of a model's firmware request: the image's path in its record.
template <typename Record, int (*Marshal)(bbuf_t *, marshal_mode_t, Record *)>
int firmware_input(bbuf_t *input, const std::string &path) {
    // The record starts zeroed, and snprintf cuts a path longer than the field but still ends it
    // with a zero.
    Record record{};
    std::snprintf(record.path, sizeof record.path, "%s", path.c_str());
    // Marshal runs twice over the same record: MARSHAL_SIZE gives the length to allocate,
    // MARSHAL_WRITE then fills the buffer. The buffer stays with the caller, who frees it.
    int rc = bbuf_alloc(input, static_cast<uint32_t>(Marshal(input, MARSHAL_SIZE, &record)));
    if (rc == 0) rc = Marshal(input, MARSHAL_WRITE, &record);
    return rc;
}

#ifdef QVXSIM_PTY
// Each model gets one full round: program started, devices put on the bus, driver created,
// recorder detected, firmware request sent, driver destroyed. Settings, image and path are shared
// by the rounds; bus, program, group and device are made anew in each.
TEST(UsbPtyProgram, ServesEachUsbRecorderToItsDriver) {
    const struct {
        const char *model;
        const char *type;
        qvxs_driver_entry driver;
        // The request number goes with the record layout: 11 for the TQ205 and TQ226, 13 for the
        // TQ423 and TQ237.
        uint32_t firmware_request;
        int (*firmware)(bbuf_t *, const std::string &);
    } cases[] = {
        {"tq205", "TQ205", tq205_model_driver, 11, firmware_input<tq205_firmware_path_t, marshal_tq205_firmware_path>},
        {"tq226", "TQ226", tq226_model_driver, 11, firmware_input<tq205_firmware_path_t, marshal_tq226_firmware_path>},
        {"tq423", "TQ423", tq423_model_driver, 13, firmware_input<tq423_firmware_path_t, marshal_tq423_firmware_path>},
        {"tq237", "TQ237", tq237_model_driver, 13, firmware_input<tq423_firmware_path_t, marshal_tq237_firmware_path>},
    };
    TestControls controls([](qvxs_test_controls_t &c) { c.bsl_pause_percent = 0; });
    TestFolder folder;
    // A jump to itself and the reset vector.
    const std::string image = folder.File("test_firmware.txt");
    {
        // The inner scope closes the stream, so the image is completely written before a driver
        // opens it.
        std::ofstream out(image, std::ios::binary);
        out << "@4400\r\n3F 40 00 44 30 40 00 44\r\n@FFFE\r\n00 44\r\nq\r\n";
    }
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
        // Declared before the program, so at the end of a round the program is destroyed first and
        // the bus after it.
        UsbBus bus;
        PtyProgram program;
        ASSERT_EQ(0, program.Start(QVXSIM_PTY, c.model));
        const std::string setting = program.NextLine();
        const std::string prefix = "QVXSIM_USB=";
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the line begins with the prefix.
        ASSERT_EQ(0u, setting.rfind(prefix, 0)) << setting;
        EXPECT_NE(std::string::npos, setting.find(program.Port())) << setting;
        ASSERT_EQ(2, qvxsim_usb_add_from(setting.c_str() + prefix.size()));

        qvxs_group_t group;
        ASSERT_EQ(0, qvxs_group_create(&group, kPath));
        qvxs_device_t *device = nullptr;
        ASSERT_EQ(0, qvxs_device_create(1, "recorder", c.type, &device));
        // The device works on the group's queue and channel and on the shared settings by pointer,
        // so these have to outlive it.
        qvxs_device_create_args_t args = {c.type, &settings, "d1", &group.queue, &group.channel, group.path,
                                          nullptr};
        device->driver = c.driver;
        ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_CREATE, &args));
        ASSERT_NE(nullptr, device->context);
        // Two separate results: the call itself succeeds, and answered tells whether a recorder
        // replied.
        qvxs_device_detect_args_t detect{};
        EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
        EXPECT_EQ(1, detect.answered);
        bbuf_t input, answer;
        bbuf_zero(&input);
        bbuf_zero(&answer);
        ASSERT_EQ(0, c.firmware(&input, image));
        qvxs_device_request_args_t update = {c.firmware_request, &input,  &answer,       nullptr,
                                             nullptr,            nullptr, &group.queue, QVXS_RIGHTS_ALL};
        // EXPECT, not ASSERT: after a failed update the buffers, the device and the group below
        // are still released.
        EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_REQUEST, &update));
        bbuf_free(&input);
        bbuf_free(&answer);
        // The order matters: the driver drops its context first, then the device goes, and last
        // the group whose queue and channel it was using.
        qvxs_device_call(device, QVXS_FN_DESTROY, nullptr);
        qvxs_device_free(device);
        free(device);
        qvxs_group_destroy(&group);
        int status = 0;
        ASSERT_TRUE(program.Stop(&status));
        // A normal exit is wanted; a program ended by a signal fails here.
        EXPECT_TRUE(WIFEXITED(status));
    }
    cfg_free(&settings);
    comm_registry_free();
}
#endif

}  // namespace
