// The TQ211 through the server library's single entry.
#include <gtest/gtest.h>

#include "server/tests/sim_site.h"
#include "sim/sim_tq211.h"

namespace {

// Closing the server never waits for a logger that has fallen silent.
TEST_F(LineSiteTest, CloseWhileTheTq211IsSilent) {
    SimTq211 chip;
    chip.SetMemory(0x218, {23});
    Open(&chip, "TQ211");
    CloseWhileSilent(line_);
    line_.Stop();
}

}  // namespace
