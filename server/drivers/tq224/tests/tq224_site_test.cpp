// The TQ224 and TQ414 through the server library's single entry.
#include <gtest/gtest.h>

#include "server/drivers/tq224/tests/tq224_fixture.h"
#include "server/tests/sim_site.h"
#include "sim/sim_tq224.h"
#include "sim/sim_tq414.h"

namespace {

class LoggerSite : public LineSiteTest {
protected:
    void SetUp() override {
        LineSiteTest::SetUp();
        controls_.Set(tq224_fast);
    }

    SimTq224 tq224_;
    SimTq414 tq414_;
};

// Closing the server never waits for a logger that has fallen silent.
TEST_F(LoggerSite, CloseWhileTheTq224IsSilent) {
    Open(&tq224_, "TQ224");
    CloseWhileSilent(line_);
}

TEST_F(LoggerSite, CloseWhileTheTq414IsSilent) {
    Open(&tq414_, "TQ414");
    CloseWhileSilent(line_);
}

}  // namespace
