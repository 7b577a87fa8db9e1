// The Kapsel loggers through the server library's single entry, behind
// the simulated reader and line master.
#include <gtest/gtest.h>

#include <vector>

#include "server/tests/sim_site.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_ds1922.h"
#include "sim/sim_ds1923.h"
#include "sim/sim_onewire.h"

namespace {

class KapselSite : public LineSiteTest {
protected:
    void SetUp() override {
        LineSiteTest::SetUp();
        master_.SetReader(true, 0x4711);
    }
    // The part alone on the line.
    void Open(SimOneWirePart *part, const char *type) {
        master_.AddPart(part);
        LineSiteTest::Open(&master_, type);
    }
    // Register pages of a DS1922 or DS1923 with its configuration.
    static std::vector<uint8_t> Registers(uint8_t configuration) {
        std::vector<uint8_t> registers(64, 0);
        registers[0x26] = configuration;
        return registers;
    }

    SimOneWireMaster master_;
    // Parts live as long as the line thread that answers for them.
    SimDs1921 ds1921_;
    SimDs1922 ds1922_;
    SimDs1923 ds1923_;
};

// Closing the server never waits for a logger that has fallen silent.
TEST_F(KapselSite, CloseWhileADs1921IsSilent) {
    Open(&ds1921_, "KAPSEL_21");
    CloseWhileSilent(line_);
}

TEST_F(KapselSite, CloseWhileADs1922IsSilent) {
    ds1922_.SetMemory(0x200, Registers(0x40));
    Open(&ds1922_, "KAPSEL_22");
    CloseWhileSilent(line_);
}

TEST_F(KapselSite, CloseWhileADs1923IsSilent) {
    ds1923_.SetMemory(0x200, Registers(0x20));
    Open(&ds1923_, "KAPSEL_23");
    CloseWhileSilent(line_);
}

}  // namespace
