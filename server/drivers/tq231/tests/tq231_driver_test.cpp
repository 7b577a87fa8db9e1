// The TQ231 model driver end to end, where it differs from the TQ241's:
// its log and its requests with their rights (what the two do alike is in
// the ASCII family's meter driver test).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "server/drivers/ascii/tests/ascii_meter_fixture.h"
#include "server/drivers/tq231/tests/tq231_log_helper.h"

namespace {

using Tq231Driver = AsciiMeterDriver<Tq231Meter>;

TEST_F(Tq231Driver, LogThroughTheServerEqualsTheSeeds) {
    const std::vector<Tq231Block> blocks = {
        Tq231Block{1, true, true, true, 0, 1690000000, 60, tq231_series(200, -30000, 70)},
        Tq231Block{2, false, false, false, 1, 1690100000, 10, tq231_series(300, 2000, -3)},
    };
    sim_.SetMemory(tq231_image_of(blocks));
    OpenPolled();
    AsciiCall call(132, QVXS_RIGHT_READ, 1, 8);
    ASSERT_EQ(0, call.Run());
    auto log = std::make_unique<tq231_log_t>();
    ASSERT_EQ(0, call.Read(wrap<tq231_log_t, marshal_tq231_log_records>, log.get()));
    tq231_expect_log(blocks, *log);
    EXPECT_FALSE(call.progress.Values().empty());
}

TEST_F(Tq231Driver, RequestsPassWithTheRightsTheyNeed) {
    OpenPolled();
    const uint32_t read = QVXS_RIGHT_READ, write = QVXS_RIGHT_READ | QVXS_RIGHT_WRITE;
    // The psychrometer: refused without write and never sent, then set and read back.
    tq231_psychro_t in = {1, 0x0321};
    AsciiCall refused(132, read | QVXS_RIGHT_SERVICE, 1, 24);
    refused.With(wrap<tq231_psychro_t, marshal_tq231_psychro>, &in);
    EXPECT_EQ(int(QVXS_ERR_ACCESS_DENIED), refused.Run());
    EXPECT_EQ(0u, sim_.Count("PS"));
    AsciiCall set(132, write, 1, 24);
    set.With(wrap<tq231_psychro_t, marshal_tq231_psychro>, &in);
    ASSERT_EQ(0, set.Run());
    AsciiCall get(132, read, 1, 23);
    ASSERT_EQ(0, get.Run());
    tq231_psychro_t back = {};
    ASSERT_EQ(0, get.Read(wrap<tq231_psychro_t, marshal_tq231_psychro>, &back));
    EXPECT_EQ(1, back.active);
    EXPECT_EQ(0x0321, back.constant);
    // The daylight digit reaches the clock.
    uint8_t digit = 1;
    AsciiCall daylight(132, write, 1, 30);
    daylight.With(wrap<uint8_t, marshal_tq231_byte>, &digit);
    ASSERT_EQ(0, daylight.Run());
    EXPECT_EQ(1, sim_.ClockDigit());

    struct row_t {
        uint32_t code, rights;
        int result;
    };
    const row_t rows[] = {
        {2, read, QVXS_ERR_ACCESS_DENIED},            // clock
        {13, read, QVXS_ERR_ACCESS_DENIED},           // panel mode
        {14, write, QVXS_ERR_ACCESS_DENIED},          // service settings
        {18, write, QVXS_ERR_ACCESS_DENIED},          // probe calibration
        {20, write, QVXS_ERR_ACCESS_DENIED},          // probe checksum
        {22, write, QVXS_ERR_ACCESS_DENIED},          // probe settings
        {28, write, QVXS_ERR_ACCESS_DENIED},          // memory test
        {6, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},  // not served
        {7, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},
        {27, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},
        {3, read, 0},
        {5, read, 0},
        {21, read, 0},
        {25, read, 0},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.code);
        AsciiCall call(132, row.rights, 1, row.code);
        EXPECT_EQ(row.result, call.Run());
    }
    for (const char *never : {"SW", "M3", "SP", "S3", "MT"}) EXPECT_EQ(0u, sim_.Count(never)) << never;
}

}  // namespace
