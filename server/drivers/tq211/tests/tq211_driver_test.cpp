// The TQ211 model driver end to end: a device group on the simulated
// reader's pseudo-terminal, its poll thread, requests through the queue.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/err.h"
#include "common/records/tq211_records.h"
#include "server/drivers/tq211/tq211_driver.h"
#include "server/tests/group_fixture.h"
#include "sim/sim_line.h"
#include "sim/sim_tq211.h"

namespace {

class Tq211Driver : public DeviceGroupTest {
protected:
    void SetUp() override {
        DeviceGroupTest::SetUp();
        if (HasFatalFailure()) return;
        Tune({{"timeout", "300"}});
        chip_.SetMemory(0x218, {23});
        ASSERT_EQ(0, line_.Start(&chip_));
    }

    SimTq211 chip_;
};

TEST_F(Tq211Driver, PolledAndALongNameIsCut) {
    qvxs_device_t *device = Attach("TQ211");
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));

    bbuf_t out;
    bbuf_zero(&out);
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_GET_DATA, &out));
    bbuf_rewind(&out);
    auto status = std::make_unique<tq211_status_t>();
    ASSERT_EQ(0, marshal_tq211_status(&out, MARSHAL_READ, status.get()));
    bbuf_free(&out);
    EXPECT_EQ(23, status->rom_id.version);

    // A 40-character name keeps its first 32, without NUL or description.
    tq211_name_t name = {};
    const std::string forty(40, 'N');
    memcpy(name.name, forty.c_str(), 32);
    strcpy(name.description, "lost");
    ASSERT_EQ(0, Request(device, 101, wrap<tq211_name_t, marshal_tq211_name>, &name, nullptr));
    bbuf_t answer;
    bbuf_zero(&answer);
    ASSERT_EQ(0, Request(device, 100, nullptr, nullptr, &answer));
    bbuf_rewind(&answer);
    tq211_name_t back = {};
    ASSERT_EQ(0, marshal_tq211_name(&answer, MARSHAL_READ, &back));
    bbuf_free(&answer);
    EXPECT_EQ(forty.substr(0, 32), back.name);
    EXPECT_STREQ("", back.description);
    EXPECT_EQ(ERR_INVALID_PARAMETER, Request(device, 7, nullptr, nullptr, nullptr));
}

}  // namespace
