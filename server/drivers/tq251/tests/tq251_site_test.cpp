// Both recorders through the server library's single entry: a site built
// by qvxs_open from a configuration file whose device paths are the
// simulators' pseudo-terminals, device states (133) and device requests
// (132) with the callers' rights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/err.h"
#include "server/drivers/ascii/tests/ascii_fixture.h"
#include "server/drivers/tq251/tq251_comm.h"
#include "server/drivers/tq251/tq251v2_comm.h"
#include "server/tests/sim_site.h"
#include "sim/sim_tq251.h"

namespace {

// Seconds from 1970 to 2000-01-01 UTC, 10957 days of 86400 s. Log headers in the memory count from
// 2000, while the read-out gives times since 1970.
constexpr uint32_t kEpoch2000 = 946684800;

using Call = SiteCall<>;

// One device of a states answer. At most one of the two records is set, and both stay null unless
// the state is OK, so a test checks the pointer before it looks inside, or waits for the OK state
// first.
struct Entry {
    uint32_t number = 0;
    uint32_t state = 0;
    std::unique_ptr<tq251_status_t> v1;
    std::unique_ptr<tq251v2_status_t> v2;
};

// Device 1 on the first line, device 2 on the second, of the given types.
class RecorderSite : public SimSiteTest {
protected:
    // The lines are opened here, before Start, because the configuration text needs their channel
    // paths. Both simulated clocks begin at 1700000000, which the status must later give as the
    // reset time.
    void SetUp() override {
        SimSiteTest::SetUp();
        controls_.Set(ascii_fast_pages);
        v1_.SetClock(1700000000, 0);
        v2_.SetClock(1700000000, 0);
        ASSERT_EQ(0, line1_.Open());
        ASSERT_EQ(0, line2_.Open());
    }
    // Attaches the simulators first and opens the site last, so that they are on their lines when
    // the server begins to use them. The type names go into the configuration as given and need
    // not match the simulators. States goes by type_, which the caller sets beforehand.
    void Start(SimDevice *one, const char *type1, SimDevice *two, const char *type2) {
        ASSERT_EQ(0, line1_.Start(one));
        ASSERT_EQ(0, line2_.Start(two));
        OpenSite(std::string("/site\nname recorders\n") +
                 "/device\ntimeout 2000\nerror_retries 2\ndata_error_delay 1\nafter_write_delay 0\n" +
                 "mem_clear_timeout 600\n" +
                 "/device/1\nname hall\ntype " + type1 + "\npath " + line1_.ChannelPath() + "\n" +
                 "/device/2\nname duct\ntype " + type2 + "\npath " + line2_.ChannelPath() + "\n");
    }
    // The base fixture is torn down while both simulators are still on their lines; the lines stop
    // after that.
    void TearDown() override {
        SimSiteTest::TearDown();
        line1_.Stop();
        line2_.Stop();
    }
    // Asks for the states once and replaces the contents of entries, which ends the life of the
    // records from an earlier call. A status is read from the answer only for state OK, with the
    // marshaller of the configured type. A status that cannot be read makes the callback return
    // false.
    bool States(std::vector<Entry> *entries) {
        entries->clear();
        return site_states([&](const SiteEntryHead &head, bbuf_t *answer) {
            Entry e;
            e.number = head.number;
            e.state = head.state;
            if (e.state == QVXS_STATE_OK) {
                int rc;
                // Device numbers start at 1 and type_ at 0: device 2 is decoded by type_[1]. With
                // the wrong type the answer would be read in the other generation's layout.
                if (type_[e.number - 1] == "TQ251") {
                    e.v1 = std::make_unique<tq251_status_t>();
                    rc = marshal_tq251_status(answer, MARSHAL_READ, e.v1.get());
                } else {
                    e.v2 = std::make_unique<tq251v2_status_t>();
                    rc = marshal_tq251v2_status(answer, MARSHAL_READ, e.v2.get());
                }
                if (rc != 0) return false;
            }
            entries->push_back(std::move(e));
            return true;
        });
    }
    // Makes a new states request at each call, so it can be repeated by eventually. A failed
    // request or a missing entry counts as "not in this state". Entries are taken to come in the
    // order of their device numbers.
    bool StateIs(uint32_t number, uint32_t state) {
        std::vector<Entry> entries;
        return States(&entries) && entries.size() >= number && entries[number - 1].state == state;
    }
    void Both() {
        type_[0] = "TQ251";
        type_[1] = "TQ251v2";
        Start(&v1_, "TQ251", &v2_, "TQ251v2");
    }

    SimTq251 v1_;
    SimTq251v2 v2_;
    SimLine line1_, line2_;
    // The configured type of each device, at its number less 1; it must be set before States is
    // used.
    std::string type_[2];
};

TEST_F(RecorderSite, PolledToStateZeroWithTheSimulatorsValues) {
    // Both calls come before the site opens, so that the clocks are held and the polls counted
    // from the first poll on.
    controls_.HoldClocks();
    controls_.CountPolls();
    // The TQ251 simulator takes its wire channel: wire 0 is the pressure, which the status gives
    // at index 4. 10132 is 1013.2 hPa.
    v1_.SetValues(0, 10132, 10200, 9900, 10100);
    v2_.SetValues(1, 2150, 2000, 2100, 2300);
    Both();
    ASSERT_TRUE(eventually([&] { return StateIs(1, 0) && StateIs(2, 0); }));
    // The two generations run at different speeds, so each line shows that its own driver has set
    // it up.
    EXPECT_EQ(115200u, line1_.Baud());
    EXPECT_EQ(460800u, line2_.Baud());
    std::vector<Entry> entries;
    ASSERT_TRUE(States(&entries));
    ASSERT_EQ(2u, entries.size());
    const tq251_status_t &s1 = *entries[0].v1;
    EXPECT_EQ('P', s1.version.variant);
    EXPECT_EQ(10, s1.version.vs);
    EXPECT_EQ(1234, s1.body.serial);
    EXPECT_EQ(2022, s1.body.panel_calibration.year);
    EXPECT_EQ(10132, s1.body.values.current[4]);
    EXPECT_EQ(1, s1.body.probe.present);
    EXPECT_EQ(1700000000u, s1.body.values.reset_time);
    EXPECT_EQ(0, s1.panel_mode.on);
    EXPECT_EQ(1, s1.panel_mode.counter);
    const tq251v2_status_t &s2 = *entries[1].v2;
    EXPECT_EQ(251, s2.version.model);
    EXPECT_EQ(1234, s2.version.serial);
    EXPECT_EQ(2150, s2.body.values.current[1]);
    EXPECT_EQ(10145u, s2.body.settings.sea_level_pressure);
    EXPECT_EQ(1, s2.body.probe.present);
    // Polls keep to one exchange a calendar second: within one, the serial
    // number is asked once however often the device is polled.
    ASSERT_TRUE(controls_.PollsPass(1, 0));
    const uint32_t before = v1_.Count("SR");
    ASSERT_TRUE(controls_.PollsPass(1, 3));
    EXPECT_EQ(before, v1_.Count("SR"));
    // With the clocks stepped on, the next poll falls into a new second and may exchange again:
    // one poll, one more "SR".
    controls_.StepClocks(1, 1000);
    ASSERT_TRUE(controls_.PollsPass(1, 1));
    EXPECT_EQ(before + 1, v1_.Count("SR"));
}

TEST_F(RecorderSite, RequestsWithTheirRightsAndLogs) {
    // A short TQ251 log, and a TQ251v2 log whose derived channels the
    // server computes.
    std::vector<uint8_t> image(SimTq251::kMemorySize, 0xFF);
    // Page marker 0x00, then the header: 0x90 is a header with pressure only, 0x01 group 1,
    // 0x00000064 is 100 s after 2000, 0x003C an interval of 60 s. The two samples follow: 0x2794
    // is 10132 and 0x2795 is 10133. The 0xFF filling after them ends the log.
    const uint8_t page[] = {0x00, 0x90, 0x01, 0x00, 0x00, 0x00, 0x64, 0x00, 0x3C, 0x27, 0x94, 0x27, 0x95};
    std::copy(std::begin(page), std::end(page), image.begin());
    v1_.SetMemory(image);
    std::vector<uint8_t> image2(SimTq251v2::kMemorySize, 0xFF);
    // Temperature (3 bytes) and humidity: 20.00 degrees, 50.0 %.
    const uint8_t page2[] = {0x00, 0xA6, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x1E, 0x00, 0x07, 0xD0, 0x01, 0xF4};
    // The last five bytes are the sample set: 0x0007D0 is 2000 and 0x01F4 is 500, the values
    // expected below in channels 1 and 4.
    std::copy(std::begin(page2), std::end(page2), image2.begin());
    v2_.SetMemory(image2);
    Both();
    ASSERT_TRUE(eventually([&] { return StateIs(1, 0) && StateIs(2, 0); }));

    // The arguments are the request, the caller's rights, the device and its code. The log is code
    // 7 on the TQ251 but code 6 on the TQ251v2; device 1 refuses code 6 at the end of this test.
    Call log1(132, QVXS_RIGHT_READ, 1, 7);
    ASSERT_EQ(0, log1.Run());
    auto area = std::make_unique<tq251_log_area_t>();
    tq251_log_t l1{};
    // The samples are stored in an area that the caller supplies, so the pointer must be set
    // before the answer is read.
    l1.area = area.get();
    ASSERT_EQ(0, log1.Read(wrap<tq251_log_t, marshal_tq251_log_records>, &l1));
    ASSERT_EQ(2, l1.pressure_count);
    EXPECT_EQ(10132, area->pressure[0].value);
    EXPECT_EQ(10133, area->pressure[1].value);
    // Header time 100 s plus one interval of 60 s: a sample carries no time of its own, it follows
    // from its place after the header.
    EXPECT_EQ(kEpoch2000 + 100 + 60, area->pressure[1].time);
    EXPECT_EQ(1, area->records[0].group);

    Call log2(132, QVXS_RIGHT_READ, 2, 6);
    ASSERT_EQ(0, log2.Run());
    tq251v2_log_t l2{};
    // This log is kept in lists instead of a fixed area. They must be initialised before the
    // reading and are disposed of after the last look at their data.
    list_init(&l2.records, 1);
    for (auto &l : l2.channels) list_init(&l, 1);
    ASSERT_EQ(0, log2.Read(wrap<tq251v2_log_t, marshal_tq251v2_log_records>, &l2));
    EXPECT_EQ(1u, list_count(&l2.records));
    // Takes the first sample without asking whether there is one, so it is for channels that have
    // entries; the empty channel 7 is checked by its count.
    auto first = [&](int j) { return *static_cast<tq251_sample_t *>(list_first_data(&l2.channels[j])); };
    EXPECT_EQ(2000, first(1).value);
    EXPECT_EQ(500, first(4).value);
    // Dew point 9.3 degrees (Magnus: 9.26), 20.00 degrees and 50 %.
    EXPECT_NEAR(93, first(5).value, 1);
    EXPECT_EQ(0u, list_count(&l2.channels[7]));  // no pressure logged
    list_dispose(&l2.records);
    for (auto &l : l2.channels) list_dispose(&l);

    // Changing the alarms needs write.
    auto alarms = std::make_unique<tq251_alarms_t>();
    alarms->active = 1;
    alarms->high[4] = 10800;
    // The same code and data as the accepted call below; only the write right differs, so the
    // refusal can come from nothing else.
    Call refused(132, QVXS_RIGHT_READ, 1, 4);
    refused.With(wrap<tq251_alarms_t, marshal_tq251_alarms>, alarms.get());
    EXPECT_EQ(int(QVXS_ERR_ACCESS_DENIED), refused.Run());
    Call set(132, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE, 1, 4);
    set.With(wrap<tq251_alarms_t, marshal_tq251_alarms>, alarms.get());
    ASSERT_EQ(0, set.Run());
    Call get(132, QVXS_RIGHT_READ, 1, 3);
    ASSERT_EQ(0, get.Run());
    // A fresh zeroed record, so the 10800 checked below must have come from the answer.
    auto back = std::make_unique<tq251_alarms_t>();
    ASSERT_EQ(0, get.Read(wrap<tq251_alarms_t, marshal_tq251_alarms>, back.get()));
    EXPECT_EQ(10800, back->high[4]);

    // The TQ251v2 Bluetooth settings round trip.
    auto bt = std::make_unique<tq251v2_bluetooth_t>();
    bt->on = 1;
    bt->pin = 0x4321;
    bt->printer_pin = 0x0042;
    Call setbt(132, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE, 2, 22);
    setbt.With(wrap<tq251v2_bluetooth_t, marshal_tq251v2_bluetooth>, bt.get());
    ASSERT_EQ(0, setbt.Run());
    Call getbt(132, QVXS_RIGHT_READ, 2, 21);
    ASSERT_EQ(0, getbt.Run());
    auto btback = std::make_unique<tq251v2_bluetooth_t>();
    ASSERT_EQ(0, getbt.Read(wrap<tq251v2_bluetooth_t, marshal_tq251v2_bluetooth>, btback.get()));
    EXPECT_EQ(0x4321u, btback->pin);
    // The address was left zero in the record sent, yet the device's own comes back: setting the
    // pins does not overwrite it. The comparison covers exactly the 12 characters and needs no
    // terminator.
    EXPECT_EQ(0, memcmp(btback->address, "0011AABBCCDD", 12));

    // Codes that are not served give 87 without device traffic.
    struct Case {
        uint32_t device, code;
    } unserved[] = {{1, 6}, {1, 24}, {1, 30}, {2, 18}, {2, 32}};
    for (const Case &k : unserved) {
        // All rights are given, so that the refusal is about the code and not about the caller.
        Call c(132, QVXS_RIGHTS_ALL, k.device, k.code);
        EXPECT_EQ(ERR_INVALID_PARAMETER, c.Run()) << k.device << " " << k.code;
    }
}

TEST_F(RecorderSite, TheOtherGenerationOnThePathGives22) {
    type_[0] = "TQ251";
    type_[1] = "TQ251v2";
    // The simulators are swapped, not the types: device 1 is configured as a TQ251 but a TQ251v2
    // answers on its line, and the other way round for device 2.
    Start(&v2_, "TQ251", &v1_, "TQ251v2");
    EXPECT_TRUE(eventually([&] { return StateIs(1, QVXS_STATE_OTHER_TYPE); }));
    EXPECT_TRUE(eventually([&] { return StateIs(2, QVXS_STATE_OTHER_TYPE); }));
}

TEST_F(RecorderSite, PanelModeOnRequestAndAtLowVoltage) {
    controls_.CountPolls();
    Both();
    ASSERT_TRUE(eventually([&] { return StateIs(1, 0) && StateIs(2, 0); }));
    // The same mode changes nothing; a new value switches to the panel.
    tq251_panel_mode_t same{0, 1};
    Call keep(132, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE, 1, 12);
    keep.With(wrap<tq251_panel_mode_t, marshal_tq251_panel_mode>, &same);
    ASSERT_EQ(0, keep.Run());
    // The members are on and counter. After the start the device stands at off with counter 1,
    // which the request before repeated; counter 2 makes this one a new request.
    tq251_panel_mode_t panel{1, 2};
    Call on(132, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE, 1, 12);
    on.With(wrap<tq251_panel_mode_t, marshal_tq251_panel_mode>, &panel);
    ASSERT_EQ(0, on.Run());
    std::vector<Entry> entries;
    ASSERT_TRUE(eventually([&] {
        return States(&entries) && entries[0].v1 != nullptr && entries[0].v1->panel_mode.on == 1;
    }));
    // Refers into entries, so it holds only until the next call of States; the low voltage part
    // below reads entries afresh.
    const tq251_status_t &s = *entries[0].v1;
    EXPECT_EQ(2, s.panel_mode.counter);
    EXPECT_EQ('P', s.version.variant);  // the identity stays
    // In panel mode the measured values are zero. The TQ251's serial number is part of the status
    // body and goes to zero with them, while the variant is part of the version and stays.
    EXPECT_EQ(0, s.body.values.current[4]);
    EXPECT_EQ(0, s.body.serial);
    EXPECT_EQ(9600u, line1_.Baud());
    // Nothing is exchanged as a panel.
    ASSERT_TRUE(controls_.PollsPass(1, 0));
    // Two more polls must pass without a single request reaching the simulator.
    const size_t before = v1_.Requests().size();
    ASSERT_TRUE(controls_.PollsPass(1, 2));
    EXPECT_EQ(before, v1_.Requests().size());

    // Low supply voltage on the TQ251v2: it goes to panel mode by itself.
    v2_.SetRegister("ST", "00002004" "00");
    ASSERT_TRUE(eventually([&] {
        return States(&entries) && entries[1].v2 != nullptr && entries[1].v2->panel_mode.on == 1;
    }));
    // The values are cleared as on the TQ251, but here the serial number belongs to the version
    // and therefore stays.
    EXPECT_EQ(0, entries[1].v2->body.values.current[0]);
    EXPECT_EQ(1234, entries[1].v2->version.serial);
    // Back out of panel mode by request: the voltage is still low, but the
    // driver switches by itself at most once every 1200 s.
    tq251v2_panel_mode_t off{0, 5};
    Call back(132, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE, 2, 12);
    back.With(wrap<tq251v2_panel_mode_t, marshal_tq251v2_panel_mode>, &off);
    ASSERT_EQ(0, back.Run());
    // Waiting for counter 5 and a value other than zero makes sure that this status was measured
    // after the return; the record from panel mode would not do for the checks below.
    ASSERT_TRUE(eventually([&] {
        return States(&entries) && entries[1].v2 != nullptr && entries[1].v2->panel_mode.counter == 5 &&
               entries[1].v2->body.values.current[0] != 0;
    }));
    EXPECT_EQ(0, entries[1].v2->panel_mode.on);
    EXPECT_EQ(1, entries[1].v2->body.flags.flag[TQ251V2_LOW_VOLTAGE]);
    // The voltage flag is still set at this point. Two further "ST" queries give the driver the
    // chance to switch again, and the mode must still be off after them.
    const uint32_t polls = v2_.Count("ST");
    ASSERT_TRUE(eventually([&] { return v2_.Count("ST") >= polls + 2; }));
    ASSERT_TRUE(States(&entries));
    ASSERT_NE(nullptr, entries[1].v2);
    EXPECT_EQ(0, entries[1].v2->panel_mode.on);
}

TEST_F(RecorderSite, AnotherRecorderOnThePath) {
    Both();
    ASSERT_TRUE(eventually([&] { return StateIs(1, 0); }));
    // Both parts are hexadecimal: 0x0929 is 2345, and 0x16 with 03 is the calibration in March
    // 2022. The first recorder was already polled to state 0, so its identity had been read before
    // the change.
    v1_.SetRegister("SR", "0929" "1603");  // serial 2345
    ASSERT_TRUE(eventually([&] {
        std::vector<Entry> entries;
        return States(&entries) && entries[0].v1 != nullptr && entries[0].v1->body.serial == 2345;
    }));
    // Once at the start and at least once after the change; further readings are allowed.
    EXPECT_LE(2u, v1_.Count("VR"));  // the identity read again
}

// Closing the server never waits for a recorder that has fallen silent.
TEST_F(RecorderSite, CloseWhileATq251IsSilent) {
    Both();
    // The line and the device number must belong together: line1_ carries device 1, line2_ device
    // 2.
    CloseWhileSilent(line1_, 1);
}

TEST_F(RecorderSite, CloseWhileATq251v2IsSilent) {
    Both();
    CloseWhileSilent(line2_, 2);
}

}  // namespace
