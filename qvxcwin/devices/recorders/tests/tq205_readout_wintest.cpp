// The TQ-205 read-out as a user starts it: the log of the simulated
// recorder opens in the log-data window.
#include <gtest/gtest.h>

#include "qvxcwin/devices/recorders/Tq205LogReadout.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/devices/recorders/tests/tq205_site_helper.h"
#include "qvxcwin/logview/tests/log_windows_helper.h"

namespace {

class Tq205ReadoutWindow : public LogWindows {
protected:
    void SetUp() override { site.Start(); }
    void TearDown() override { site.Stop(); }

    Tq205SimSite site;
};

TEST_F(Tq205ReadoutWindow, ReadOutOpensTheLogDataWindow) {
    ASSERT_TRUE(Tq205ReadLogToDocument(*site.device, false, &opener));
    PumpEvents();
    CViewLogData *view = DataView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ((std::vector<wxString>{"Opis", "Historia", wxString::FromUTF8("Alarmy wg historii pomiarów")}),
              TabTexts());
    CLogData *set = Document()->GetLogData();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ((std::vector<uint32_t>{120, 90, 80, 110, 115}), LogValues(*set, "T"));
    EXPECT_EQ(5u, LogRecords(*set, "T - alarm dolny").size());
    EXPECT_EQ((std::vector<LogEpisode>{{kFirst + 60, 60, "< 10.0"}}), LogEpisodes(*set, "T - alarm dolny"));
    EXPECT_TRUE(prompt.Messages().empty());

    // A second read-out of the same device adds nothing new to the set.
    ASSERT_TRUE(Tq205ReadLogToDocument(*site.device, false, &opener));
    PumpEvents();
    EXPECT_EQ(5u, LogRecords(*Document()->GetLogData(), "T").size());
    EXPECT_EQ(1u, LogEpisodes(*Document()->GetLogData(), "T - alarm dolny").size());
}

}  // namespace
