// The TQ205 and TQ226 through the server library's single entry, on the
// libusb simulator's bus.
#include <gtest/gtest.h>

#include "server/tests/sim_site.h"
#include "sim/sim_tq205.h"
#include "tq205_fixture.h"

namespace {

class RecorderSite : public LineSiteTest {
protected:
    // The recorder of the model on the bus, and the server open on it.
    void Open(const char *type, uint16_t model, const char *product) {
        SimTq205Head head;
        head.model = model;
        head.type[0] = 1;
        head.value[0] = 2150;
        sim_.SetHead(head);
        ASSERT_LE(0, usb_plug_recorder(line_, "QELTRO", product));
        LineSiteTest::Open(&sim_, type, kPath);
    }

    UsbBus bus_;
    SimTq205 sim_;
};

// Closing the server never waits for a recorder that has fallen silent.
TEST_F(RecorderSite, CloseWhileTheTq205IsSilent) {
    Open("TQ205", 205, "QELTRO TQ-205");
    CloseWhileSilent(line_);
}

TEST_F(RecorderSite, CloseWhileTheTq226IsSilent) {
    Open("TQ226", 226, "QELTRO TQ-226");
    CloseWhileSilent(line_);
}

}  // namespace
