// The standalone simulator program serves both loggers on a pseudo-terminal
// that the protocol drivers reach as a "serial:" path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "server/drivers/tq224/tq224_comm.h"
#include "sim/tests/pty_program.h"
#include "tq224_fixture.h"

namespace {

#ifdef QVXSIM_PTY
TEST(Tq224PtyProgram, ServesBothLoggers) {
    struct Case {
        const char *name;
        bool tq414;
        int16_t serial;
    } cases[] = {{"tq224", false, 224}, {"tq414", true, 414}};
    // There is no fixture here, so the test shortens the protocol waits itself.
    TestControls controls(tq224_fast);
    comm_registry_init();
    // The serial driver has to be registered before comm_create meets a "serial:" path.
    ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PtyProgram program;
        ASSERT_EQ(0, program.Start(QVXSIM_PTY, c.name));
        const std::string path = "serial:" + program.Port();
        comm_channel_t channel;
        comm_zero(&channel);
        ASSERT_EQ(0, comm_create(&channel, path.c_str()));
        tq224_comm_t proto;
        // A fresh context for each logger keeps what was learnt about one, such as its echo state,
        // from reaching the other.
        memset(&proto, 0, sizeof proto);
        auto call = c.tq414 ? tq414_comm_call : tq224_comm_call;
        ASSERT_EQ(0, c.tq414 ? tq414_comm_open(&proto, &channel, path.c_str(), false)
                             : tq224_comm_open(&proto, &channel, path.c_str(), false));
        proto.data_error_delay_ms = 1;
        ASSERT_EQ(0, c.tq414 ? tq414_comm_line_setup(&proto) : tq224_comm_line_setup(&proto));
        uint8_t accept = 1, version[3] = {};
        // The TQ224 version command is sent to both models, while the serial number command below
        // is chosen by model. The accept byte lets a firmware version above the driver's limit
        // pass.
        qvxs_comm_request_t get_version = {TQ224_CMD_GET_VERSION, &accept, version, nullptr,
                                           nullptr};
        EXPECT_EQ(0, call(&proto, &get_version));
        int16_t serial = 0;
        qvxs_comm_request_t get_sn = {c.tq414 ? uint32_t(TQ414_CMD_GET_SN) : uint32_t(TQ224_CMD_GET_SN),
                                      nullptr, &serial, nullptr, nullptr};
        EXPECT_EQ(0, call(&proto, &get_sn));
        EXPECT_EQ(c.serial, serial);
        // The channel is closed while the program still holds its end of the line.
        comm_close(&channel);
        comm_destroy(&channel);

        int status = 0;
        ASSERT_TRUE(program.Stop(&status));
        // The program has to exit by itself with code 0; an end by a signal fails here.
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
    comm_registry_free();
}
#endif

}  // namespace
