// Both recorders through the server library's single entry: a site built by
// qvxs_open from a configuration file whose device paths name the
// simulators behind the libusb simulator; device states (133) and device
// requests (132) with the callers' rights.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/comm/comm_usb.h"
#include "common/err.h"
#include "server/drivers/tq423/tq423_comm.h"
#include "server/drivers/tq423/tq423_driver.h"
#include "server/tests/sim_site.h"
#include "sim/sim_line.h"
#include "sim/sim_tq423.h"
#include "sim/usb/libusb_sim.h"

namespace {

constexpr const char *k423Path = "usb:libusb/2047/0A46/QELTRO/QELTRO TQ-423//1/0/1/129/0";
constexpr const char *k237Path = "usb:libusb/2047/0A46/QELTRO/QELTRO TQ-237//1/0/1/129/0";

using Call = SiteCall<>;

struct Entry {
    uint32_t number = 0;
    uint32_t state = 0;
    std::unique_ptr<tq423_status_t> tq423;
    std::unique_ptr<tq237_status_t> tq237;
};

class RecorderSite : public SimSiteTest {
protected:
    RecorderSite() : tq423_(423), tq237_(237) {}
    void SetUp() override {
        SimSiteTest::SetUp();
        qvxsim_usb_clear();
        comm_usb_set_delays(0, 0);
        controls_.Set([](qvxs_test_controls_t &c) { c.tq423 = {50, 0}; });

        // TQ423: a type 12 device on input 1 and a type 1 on input 3.
        tq423_.identity = 4230;
        tq423_.firmware = 2;
        tq423_.input_type[0] = 12;
        tq423_.input_type[2] = 1;
        tq423_.value[0][0] = 215;
        tq423_.value[0][1] = 1013;
        tq423_.value[2][0] = -45 & 0x7FFF;
        tq423_.cf[8] = 1;
        tq423_.cf[10] = 60;
        std::memcpy(&tq423_.cf[24], "Warehouse", 10);
        tq423_.clock = 86400 * 9500;
        // TQ237: two groups, resolution set, session name.
        tq237_.identity = 2370;
        tq237_.group[0][0] = 2345;
        tq237_.group[1][1] = 6789;
        tq237_.cf[0] = 1;
        tq237_.cf[10] = 120;
        std::memcpy(&tq237_.cf[24], "Office", 7);
        tq237_.clock = 86400 * 9600;

        ASSERT_EQ(0, line423_.Open());
        ASSERT_EQ(0, line237_.Open());
        ASSERT_EQ(0, line423_.Start(&tq423_));
        ASSERT_EQ(0, line237_.Start(&tq237_));
        qvxsim_usb_config c423{0x2047, 0x0A46, "QELTRO", "QELTRO TQ-423", "", 1, 5, 1, 0, 1, 0x81,
                               line423_.SlavePath()};
        qvxsim_usb_config c237{0x2047, 0x0A46, "QELTRO", "QELTRO TQ-237", "", 1, 6, 1, 0, 1, 0x81,
                               line237_.SlavePath()};
        ASSERT_LE(0, qvxsim_usb_add(&c423));
        ASSERT_LE(0, qvxsim_usb_add(&c237));

        // A long time-out for a loaded machine: these tests inject no fault.
        WriteSite(std::string("/site\nname recorders\n") + "/device\ntimeout 3000\nerror_retries 2\n" +
                  "/device/1\nname hub\ntype TQ423\npath " + k423Path + "\n" +
                  "/device/2\nname desk\ntype TQ237\npath " + k237Path + "\n");
    }
    void TearDown() override {
        SimSiteTest::TearDown();
        line423_.Stop();
        line237_.Stop();
        qvxsim_usb_clear();
        comm_usb_set_delays(1000, 500);
    }

    bool States(std::vector<Entry> *entries) {
        entries->clear();
        return site_states([&](const SiteEntryHead &head, bbuf_t *answer) {
            Entry e;
            e.number = head.number;
            e.state = head.state;
            if (e.state == QVXS_STATE_OK) {
                int rc;
                if (e.number == 1) {
                    e.tq423 = std::make_unique<tq423_status_t>();
                    rc = marshal_tq423_status(answer, MARSHAL_READ, e.tq423.get());
                } else {
                    e.tq237 = std::make_unique<tq237_status_t>();
                    rc = marshal_tq237_status(answer, MARSHAL_READ, e.tq237.get());
                }
                if (rc != 0) return false;
            }
            entries->push_back(std::move(e));
            return true;
        });
    }
    uint32_t State(uint32_t number) {
        std::vector<Entry> entries;
        if (!States(&entries)) return 0xFFFFFFFF;
        for (const Entry &e : entries)
            if (e.number == number) return e.state;
        return 0xFFFFFFFF;
    }
    bool AllOk() { return State(1) == QVXS_STATE_OK && State(2) == QVXS_STATE_OK; }
    // The log progress of a device's last status.
    bool Progress(uint32_t number, tq423_log_progress_t *progress) {
        std::vector<Entry> entries;
        if (!States(&entries)) return false;
        for (const Entry &e : entries) {
            if (e.number != number || e.state != QVXS_STATE_OK) continue;
            *progress = number == 1 ? e.tq423->progress : e.tq237->progress;
            return true;
        }
        return false;
    }

    SimTq423 tq423_;
    SimTq423 tq237_;
    SimLine line423_, line237_;
};

TEST_F(RecorderSite, PollsToStateZeroWithTheSimulatorsValues) {
    OpenSite();
    ASSERT_TRUE(eventually([&] { return AllOk(); }));
    std::vector<Entry> entries;
    ASSERT_TRUE(States(&entries));
    ASSERT_EQ(2u, entries.size());
    ASSERT_NE(nullptr, entries[0].tq423);
    const tq423_status_t &a = *entries[0].tq423;
    EXPECT_EQ(TQ423_TIME_2000 + 86400u * 9500, a.clock.time);
    EXPECT_EQ(4230, a.block.version.identity);
    EXPECT_EQ(2, a.block.version.firmware);
    EXPECT_EQ(1, a.block.version.valid);
    EXPECT_EQ(12u, a.block.measure.input_type[0]);
    EXPECT_EQ(215, a.block.measure.value[0][0]);
    EXPECT_EQ(1013, a.block.measure.value[0][1]);
    EXPECT_EQ(6u, a.block.measure.quantity[0][1]);
    EXPECT_EQ(-45 & 0x7FFF, a.block.measure.value[2][0]);
    EXPECT_EQ(1, a.block.settings.logging_on);
    EXPECT_EQ(60, a.block.settings.interval);
    EXPECT_STREQ("Warehouse", a.block.settings.session);
    // Both batteries charged, as a recorder on the desk has them.
    EXPECT_EQ(85, a.block.measure.words[0]);
    EXPECT_EQ(395, a.block.measure.words[1]);
    ASSERT_NE(nullptr, entries[1].tq237);
    const tq237_status_t &b = *entries[1].tq237;
    EXPECT_EQ(TQ423_TIME_2000 + 86400u * 9600, b.clock.time);
    EXPECT_EQ(2370, b.block.version.identity);
    EXPECT_EQ(1, b.block.valid);
    EXPECT_EQ(2345u, b.block.measure.group[0].value[0]);
    EXPECT_EQ(6789u, b.block.measure.group[1].value[1]);
    EXPECT_EQ(1, b.block.settings.resolution);
    EXPECT_EQ(120, b.block.settings.interval);
    EXPECT_STREQ("Office", b.block.settings.session);
    EXPECT_EQ(85, b.block.measure.words[0]);
    EXPECT_EQ(395, b.block.measure.words[1]);
    EXPECT_EQ(230, b.block.measure.words[4]);

    // Request 4 answers the status block as well.
    Call status(132, QVXS_RIGHT_READ, 2, 4);
    ASSERT_EQ(0, status.Run());
    auto block = std::make_unique<tq237_block464_t>();
    ASSERT_EQ(0, status.Read(wrap<tq237_block464_t, marshal_tq237_block464>, block.get()));
    EXPECT_STREQ("Office", block->settings.session);
}

TEST_F(RecorderSite, RequestsAndTheirRights) {
    OpenSite();
    ASSERT_TRUE(eventually([&] { return AllOk(); }));
    const uint32_t read = QVXS_RIGHT_READ, write = QVXS_RIGHT_READ | QVXS_RIGHT_WRITE;
    auto settings = std::make_unique<tq423_settings_t>();
    settings->interval = 900;
    std::strcpy(settings->session, "Night");
    Call refused(132, read, 1, 3);
    refused.With(wrap<tq423_settings_t, marshal_tq423_settings>, settings.get());
    EXPECT_EQ(int(QVXS_ERR_ACCESS_DENIED), refused.Run());
    Call set(132, write, 1, 3);
    set.With(wrap<tq423_settings_t, marshal_tq423_settings>, settings.get());
    ASSERT_EQ(0, set.Run());
    ASSERT_TRUE(eventually([&] {
        std::vector<Entry> entries;
        return States(&entries) && entries[0].tq423 != nullptr &&
               std::strcmp(entries[0].tq423->block.settings.session, "Night") == 0;
    }));

    tq423_clock_t clock = {TQ423_TIME_2000 + 1000000, 1};
    Call set_clock(132, write, 2, 2);
    set_clock.With(wrap<tq423_clock_t, marshal_tq237_clock>, &clock);
    ASSERT_EQ(0, set_clock.Run());
    Call get_clock(132, read, 2, 1);
    ASSERT_EQ(0, get_clock.Run());
    tq423_clock_t back{};
    ASSERT_EQ(0, get_clock.Read(wrap<tq423_clock_t, marshal_tq237_clock>, &back));
    EXPECT_EQ(clock.time, back.time);

    tq423_firmware_path_t path{};
    std::strcpy(path.path, "/nonexistent/tq423.txt");
    struct Row {
        uint32_t device, code, rights;
        int result;
    } rows[] = {
        {1, 13, write, QVXS_ERR_ACCESS_DENIED},           // firmware is a service function
        {1, 13, read | QVXS_RIGHT_SERVICE, ERR_FILE_NOT_FOUND},  // checked before "UP"
        {2, 13, write, QVXS_ERR_ACCESS_DENIED},
        {1, 6, read, QVXS_ERR_ACCESS_DENIED},
        {2, 12, read, QVXS_ERR_ACCESS_DENIED},
        {1, 9, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},   // the poll's own commands
        {2, 8, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},
        {1, 9, write, QVXS_ERR_ACCESS_DENIED},  // undeclared: every right
        {1, 12, write, 0},
        {2, 11, read, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.device) + "/" + std::to_string(row.code));
        Call call(132, row.rights, row.device, row.code);
        if (row.code == 13) call.With(wrap<tq423_firmware_path_t, marshal_tq423_firmware_path>, &path);
        EXPECT_EQ(row.result, call.Run());
    }
    std::lock_guard<std::mutex> guard(tq423_.Lock());
    EXPECT_EQ(0u, tq423_.up_requests);
}

TEST_F(RecorderSite, OtherModelAndUnknownFirmwareGiveTheirStates) {
    controls_.CountPolls();
    OpenSite();
    ASSERT_TRUE(eventually([&] { return AllOk(); }));
    auto change = [&](uint16_t model, uint16_t firmware) {
        std::lock_guard<std::mutex> guard(tq423_.Lock());
        tq423_.model = model;
        tq423_.firmware = firmware;
        ++tq423_.change_counter;  // the version is asked again
    };
    change(424, 1);
    EXPECT_TRUE(eventually([&] { return State(1) == QVXS_STATE_OTHER_TYPE; }));
    change(423, 5);
    EXPECT_TRUE(eventually([&] { return State(1) == QVXS_STATE_FIRMWARE; }));
    // Left alone until a request: the device is not read meanwhile, not
    // even when its firmware has become one the driver takes.
    ASSERT_TRUE(controls_.PollsPass(1, 0));
    uint32_t frames;
    {
        std::lock_guard<std::mutex> guard(tq423_.Lock());
        frames = tq423_.frames;
        tq423_.firmware = 1;
    }
    ASSERT_TRUE(controls_.PollsPass(1, 3));
    {
        std::lock_guard<std::mutex> guard(tq423_.Lock());
        EXPECT_EQ(frames, tq423_.frames);
    }
    EXPECT_EQ(uint32_t(QVXS_STATE_FIRMWARE), State(1));
    Call clock(132, QVXS_RIGHT_READ, 1, 1);
    ASSERT_EQ(0, clock.Run());
    EXPECT_TRUE(eventually([&] { return State(1) == QVXS_STATE_OK; }));
}

// The samples a simulator holds against the records of request 5.
template <typename Record>
void ExpectRecords(const std::vector<SimTq423Sample> &held, const std::vector<Record> &records,
                   const std::function<int32_t(const Record &, size_t)> &value) {
    ASSERT_EQ(held.size(), records.size());
    for (size_t i = 0; i < held.size(); ++i) {
        ASSERT_EQ(TQ423_TIME_2000 + held[i].time, records[i].time) << i;
        for (size_t j = 0; j < held[i].values.size(); ++j)
            ASSERT_EQ(held[i].values[j], value(records[i], j)) << i << "/" << j;
    }
}

template <typename Record>
std::vector<Record> ReadRecords(uint32_t device, marshal_fn_t read) {
    Call call(132, QVXS_RIGHT_READ, device, 5);
    EXPECT_EQ(0, call.Run());
    list_t list;
    list_zero(&list);
    list_init(&list, 1);
    EXPECT_EQ(0, call.Read(read, &list));
    std::vector<Record> out;
    list_node_t *cursor = list_begin(&list);
    while (cursor != nullptr) out.push_back(*static_cast<Record *>(list_next_data(&list, &cursor)));
    list_dispose(&list);
    return out;
}

TEST_F(RecorderSite, FullWrappedReadOutEqualsTheSeeds) {
    // Three five-channel devices: 39 bytes a sample, some 25 samples a page.
    SimTq423LogFormat format;
    format.interval = 10;
    format.types[0] = format.types[1] = format.types[2] = 76;
    format.words[1] = 0x4242;
    tq423_.StartLog(format, 5000000);
    uint32_t n = 0;
    for (;; ++n) {
        {
            std::lock_guard<std::mutex> guard(tq423_.Lock());
            if (tq423_.wrapped && tq423_.write_page == 40) break;
        }
        int32_t v = static_cast<int32_t>(n);
        tq423_.LogSample({v % 30000, v % 7, v % 100000, v, v % 300, 1, 2, 3, 4, 5,
                          v % 20000, v % 11, v % 1000, v * 3, v % 50});
    }
    std::vector<SimTq423Sample> held = tq423_.Held();
    ASSERT_GT(held.size(), 2048u * 20);
    OpenSite();
    tq423_log_progress_t progress{};
    ASSERT_TRUE(eventually(
        [&] { return Progress(1, &progress) && progress.valid && progress.count == held.size(); },
        120));
    EXPECT_EQ(0, progress.percent);
    EXPECT_EQ(static_cast<uint16_t>(std::min<size_t>(held.size(), 0xFFFF)), progress.count);
    EXPECT_EQ(TQ423_TIME_2000 + held.front().time, progress.first);
    EXPECT_EQ(TQ423_TIME_2000 + held.back().time, progress.last);
    std::vector<tq423_log_record_t> records =
        ReadRecords<tq423_log_record_t>(1, wrap<list_t, marshal_tq423_log_records>);
    ExpectRecords<tq423_log_record_t>(held, records, [](const tq423_log_record_t &r, size_t j) {
        return r.value[j / 5][j % 5];
    });
    EXPECT_EQ(0x4242, records.front().words[1]);
    EXPECT_EQ(76u, records.back().input_type[2]);
    EXPECT_EQ(21u, records.back().quantity[0][3]);
}

TEST_F(RecorderSite, IdentityChangeDuringAReadOutStartsItAgain) {
    SimTq423LogFormat format;
    format.interval = 60;
    format.mask = 0x1F;  // four channels, the first two three bytes wide
    format.word = 7;
    tq237_.StartLog(format, 9000000);
    for (int32_t v = 0;; ++v) {
        {
            std::lock_guard<std::mutex> guard(tq237_.Lock());
            if (tq237_.write_page == 1500) break;
        }
        tq237_.LogSample({v % 100000, v % 3, v % 500, 9});
    }
    OpenSite();
    tq423_log_progress_t progress{};
    ASSERT_TRUE(eventually([&] { return Progress(2, &progress) && progress.percent >= 6; }, 120));
    // Another device on the same path: new identity, other settings, a
    // shorter log of earlier samples.
    {
        std::lock_guard<std::mutex> guard(tq237_.Lock());
        tq237_.identity = 2371;
        ++tq237_.change_counter;
    }
    tq237_.StartLog(format, 1000);
    for (int32_t v = 0; v < 3000; ++v) tq237_.LogSample({1000 + v, 2 * v, v % 77, v % 5});
    std::vector<SimTq423Sample> held = tq237_.Held();
    uint32_t page0;
    {
        std::lock_guard<std::mutex> guard(tq237_.Lock());
        page0 = tq237_.page0_reads;
    }
    ASSERT_TRUE(eventually([&] {
        return Progress(2, &progress) && progress.valid && progress.count == held.size() &&
               progress.first == TQ423_TIME_2000 + 1000;
    }, 120));
    {
        std::lock_guard<std::mutex> guard(tq237_.Lock());
        EXPECT_GT(tq237_.page0_reads, page0);  // read again from the start
    }
    std::vector<Entry> entries;
    ASSERT_TRUE(States(&entries));
    ASSERT_NE(nullptr, entries[1].tq237);
    EXPECT_EQ(2371, entries[1].tq237->block.version.identity);
    std::vector<tq237_log_record_t> records =
        ReadRecords<tq237_log_record_t>(2, wrap<list_t, marshal_tq237_log_records>);
    ExpectRecords<tq237_log_record_t>(held, records,
                                      [](const tq237_log_record_t &r, size_t j) { return r.value[j]; });
    EXPECT_EQ(7, records.back().word);
    EXPECT_EQ(1, records.back().mask[4]);
    EXPECT_EQ(0, records.back().mask[5]);
}

// Closing the server never waits for a recorder that has fallen silent.
TEST_F(RecorderSite, CloseWhileTheTq423IsSilent) {
    OpenSite();
    CloseWhileSilent(line423_, 1);
}

TEST_F(RecorderSite, CloseWhileTheTq237IsSilent) {
    OpenSite();
    CloseWhileSilent(line237_, 2);
}

}  // namespace
