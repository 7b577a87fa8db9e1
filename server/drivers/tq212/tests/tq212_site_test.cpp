// The TQ212 model driver through the server library's single entry: a site
// built by qvxs_open from a configuration file whose device path is the
// recorder simulator's pseudo-terminal, device states (133) and device
// requests (132).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/err.h"
#include "server/drivers/humid.h"
#include "server/drivers/tq212/dev_tq212.h"
#include "server/drivers/tq212/tq212_driver.h"
#include "server/tests/sim_site.h"
#include "sim/sim_tq212.h"

namespace {

constexpr uint32_t kT0 = 1700000000;  // the recorder's clock (2023-11-14 22:13:20 UTC)
constexpr uint32_t kMinute0 = (kT0 - SimTq212::kEpoch2000) / 60;

constexpr auto kLogMarshal = wrap<tq212_log_t, marshal_tq212_log_records>;

// One request to the recorder, device 1.
struct Call : SiteCall<> {
    Call(uint32_t command, uint32_t rights, uint32_t code = 0) : SiteCall(command, rights, 1, code) {}
};

// A log read-out with room for its records.
struct Log {
    std::vector<tq212_log_entry_t> room = std::vector<tq212_log_entry_t>(TQ212_LOG_ROOM);
    tq212_log_t log = {0, 0, 0, 0, room.data(), TQ212_LOG_ROOM};
};

// What the recorder holds: its user text and three log files.
struct Seed {
    std::vector<SimTq212::File> files;

    Seed() {
        SimTq212::File plain;  // temperature only, one-minute steps
        plain.period_minutes = 1;
        plain.start_minutes = kMinute0 - 300;
        for (int k = 0; k < 5; ++k) plain.values.push_back(static_cast<uint16_t>(200 + k));
        SimTq212::File humid;  // temperature and humidity, two-minute steps
        humid.period_minutes = 2;
        humid.flag_b = true;
        humid.start_minutes = kMinute0 - 200;
        for (int k = 0; k < 4; ++k) {
            humid.values.push_back(static_cast<uint16_t>(-50 + k));
            humid.values.push_back(static_cast<uint16_t>(450 + 10 * k));
        }
        SimTq212::File both;  // and the two extra values
        both.period_minutes = 5;
        both.flag_a = both.flag_b = true;
        both.start_minutes = kMinute0 - 60;
        for (int k = 0; k < 3; ++k)
            for (uint16_t v : {static_cast<uint16_t>(215 + k), static_cast<uint16_t>(600 + k),
                               static_cast<uint16_t>(7 + k), static_cast<uint16_t>(70 + k)})
                both.values.push_back(v);
        files = {plain, humid, both};
    }
    uint32_t Count() const { return 5 + 4 + 3; }

    // The records the read-out has to give, in time order.
    std::vector<tq212_log_entry_t> Expected() const {
        std::vector<tq212_log_entry_t> out;
        for (const SimTq212::File &f : files) {
            const size_t per = f.flag_a && f.flag_b ? 4 : (f.flag_a || f.flag_b ? 2 : 1);
            for (size_t i = 0; i < f.values.size() / per; ++i) {
                const uint16_t *v = &f.values[i * per];
                tq212_log_entry_t e = {};
                e.time = SimTq212::kEpoch2000 + (f.start_minutes + i * f.period_minutes) * 60;
                e.temperature = static_cast<int16_t>(v[0]);
                e.humidity = f.flag_b ? static_cast<int16_t>(v[1]) : static_cast<int16_t>(0xFFFF);
                e.extra[0] = f.flag_a && f.flag_b ? v[2] : 0xFFFF;
                e.extra[1] = f.flag_a && f.flag_b ? v[3] : 0xFFFF;
                if (f.flag_b) {
                    double mixing = 0, enthalpy = 0;
                    humid_dew_point(e.temperature, e.humidity, &e.dew_point, &mixing, &enthalpy);
                    e.mixing_ratio = static_cast<uint32_t>(mixing * 100 + 0.5);
                    e.enthalpy = static_cast<int32_t>(enthalpy * 10 + 0.5);
                } else {
                    e.dew_point = 0xFFFF;
                    e.mixing_ratio = 0xFFFF;
                    e.enthalpy = 0xFFFF;
                }
                out.push_back(e);
            }
        }
        return out;
    }
};

std::vector<uint8_t> user_text(const char *text1, const char *text2, const char *password) {
    std::vector<uint8_t> text(256, 0xFF);
    size_t at = 0;
    for (const char *p = text1; *p != 0; ++p) text[at++] = static_cast<uint8_t>(*p);
    text[at++] = 0;
    for (const char *p = text2; *p != 0; ++p) text[at++] = static_cast<uint8_t>(*p);
    text[at] = 0;
    at = TQ212_PASSWORD_AT;
    for (const char *p = password; *p != 0; ++p) text[at++] = static_cast<uint8_t>(*p);
    if (at < 256) text[at] = 0;
    return text;
}

class Tq212Site : public SimSiteTest {
protected:
    void SetUp() override {
        SimSiteTest::SetUp();
        controls_.Set([](qvxs_test_controls_t &c) { c.tq212 = {200, 5}; });
        sim_.SetClock(kT0);
        sim_.SetFloat(12, 45.5f);
        sim_.SetFloat(14, -12.34f);
        sim_.SetHolding(0, 5);
        sim_.SetHolding(22, 3600);
        SetUserText(user_text("Cold room", "Shelf 3", "pw123"));
        for (size_t k = 0; k < seed_.files.size(); ++k)
            sim_.SetFile(static_cast<int>(k + 1), seed_.files[k]);
        sim_.SetCurrentFile(static_cast<uint16_t>(seed_.files.size()));
        ASSERT_EQ(0, line_.Open());
        ASSERT_EQ(0, line_.Start(&sim_));
    }
    void TearDown() override {
        SimSiteTest::TearDown();
        line_.Stop();
    }
    // The recorder as device 1, and the further devices' sections.
    void Open(const std::string &more = "") {
        OpenSite(std::string("/site\nname recorders\n") +
                 "/device/1\nname cold room\ntype TQ212\npath " + line_.ChannelPath() + "\n" + more);
    }
    void Close() { CloseSite(); }
    void SetUserText(const std::vector<uint8_t> &text) {
        sim_.SetBlock(0x8002, std::vector<uint8_t>(text.begin(), text.begin() + 128));
        sim_.SetBlock(0x8003, std::vector<uint8_t>(text.begin() + 128, text.end()));
    }
    std::vector<uint8_t> UserText() {
        std::vector<uint8_t> text = sim_.Block(0x8002);
        std::vector<uint8_t> second = sim_.Block(0x8003);
        text.insert(text.end(), second.begin(), second.end());
        return text;
    }
    // The device's state from 133, and its status record when it is 0.
    int32_t State(tq212_status_t *status = nullptr) {
        int32_t state = -1;
        bool ok = site_states([&](const SiteEntryHead &head, bbuf_t *answer) {
            if (head.number != 1) return false;
            if (head.state == QVXS_STATE_OK && status != nullptr &&
                marshal_tq212_status(answer, MARSHAL_READ, status) != 0)
                return false;
            site_rest(answer);  // the only device: the rest is its own
            state = static_cast<int32_t>(head.state);
            return true;
        });
        return ok ? state : -1;
    }
    bool WaitState(int32_t state) {
        return eventually([&] { return State() == state; });
    }

    Seed seed_;
    SimTq212 sim_;
    SimLine line_;
};

TEST_F(Tq212Site, PolledToStateZeroWithTheRecordersValues) {
    Open();
    auto status = std::make_unique<tq212_status_t>();
    // The log is synchronised by the polls, a few files each.
    ASSERT_TRUE(eventually([&] {
        return State(status.get()) == QVXS_STATE_OK && status->log_count == int16_t(seed_.Count());
    }));
    EXPECT_EQ(19200u, line_.Baud());
    EXPECT_EQ(1, status->version_a[0]);
    EXPECT_EQ(4, status->version_b[2]);
    EXPECT_EQ(1, status->generation);
    EXPECT_EQ(kT0, status->device_time);
    EXPECT_EQ(455, status->humidity);
    EXPECT_EQ(-123, status->temperature);
    EXPECT_EQ(0, status->flags);
    EXPECT_EQ(3, status->log_file);
    EXPECT_EQ(5, status->settings.interval);
    EXPECT_EQ(3600, status->settings.utc_offset);
    EXPECT_STREQ("Cold room", status->ident.text1);
    EXPECT_STREQ("Shelf 3", status->ident.text2);
    EXPECT_STREQ("pw123", status->password.text);
    const std::vector<tq212_log_entry_t> expected = seed_.Expected();
    EXPECT_EQ(static_cast<int32_t>(expected.front().time), status->log_first);
    EXPECT_EQ(static_cast<int32_t>(expected.back().time), status->log_last);
}

TEST_F(Tq212Site, LogThroughTheServerEqualsTheSeededSamples) {
    Open();
    ASSERT_TRUE(WaitState(QVXS_STATE_OK));
    const std::vector<tq212_log_entry_t> expected = seed_.Expected();
    // New data (7) and the whole memory (20) give the same records.
    for (uint32_t code : {7u, 20u}) {
        SCOPED_TRACE(code);
        Call call(132, QVXS_RIGHT_READ, code);
        ASSERT_EQ(0, call.Run());
        Log out;
        ASSERT_EQ(0, call.Read(kLogMarshal, &out.log));
        ASSERT_EQ(expected.size(), out.log.count);
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const tq212_log_entry_t &e = expected[i], &r = out.room[i];
            EXPECT_EQ(e.time, r.time);
            EXPECT_EQ(e.temperature, r.temperature);
            EXPECT_EQ(e.humidity, r.humidity);
            EXPECT_EQ(e.extra[0], r.extra[0]);
            EXPECT_EQ(e.extra[1], r.extra[1]);
            EXPECT_EQ(e.dew_point, r.dew_point);
            EXPECT_EQ(e.mixing_ratio, r.mixing_ratio);
            EXPECT_EQ(e.enthalpy, r.enthalpy);
        }
        // The period and flags of the last file read.
        EXPECT_EQ(300u, out.log.period);
        EXPECT_EQ(1, out.log.humidity);
        EXPECT_EQ(1, out.log.extra);
    }
}

// Each fault in place before the first poll gives its state, and the
// recorder is polled back to 0 once the fault is gone.
TEST_F(Tq212Site, FaultsGiveTheMappingTablesStates) {
    struct Case {
        const char *name;
        std::function<void()> fault;
        std::function<void()> mend;
        int32_t state;
    };
    SimFaults silent;
    silent.silent = true;
    SimFaults corrupt;
    corrupt.corrupt_every = 1;
    const Case cases[] = {
        {"silent recorder", [&] { line_.SetFaults(silent); },
         [&] { line_.SetFaults(SimFaults()); }, QVXS_STATE_TIMEOUT},
        {"damaged answers", [&] { line_.SetFaults(corrupt); },
         [&] { line_.SetFaults(SimFaults()); }, QVXS_STATE_TRANSMISSION},
        {"exception answers", [&] { sim_.FailNext(1 << 30, 4); },
         [&] { sim_.FailNext(0); }, QVXS_STATE_EXCEPTION},
        {"other maker", [&] { sim_.SetIdentity("OTHER", "TQ-212", "1.0.4"); },
         [&] { sim_.SetIdentity("QELTRO", "TQ-212", "1.0.4"); },
         QVXS_STATE_WRONG_DEVICE},
        {"other device code", [&] { sim_.SetInput(0, 0x213); },
         [&] { sim_.SetInput(0, 0x212); }, QVXS_STATE_WRONG_DEVICE},
        {"firmware too new",
         [&] {
             sim_.SetVersions(10005, 10005);
             sim_.SetIdentity("QELTRO", "TQ-212", "1.0.5");
         },
         [&] {
             sim_.SetVersions(10004, 10004);
             sim_.SetIdentity("QELTRO", "TQ-212", "1.0.4");
         },
         QVXS_STATE_FIRMWARE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.fault();
        Open();
        EXPECT_TRUE(WaitState(c.state)) << State();
        c.mend();
        EXPECT_TRUE(WaitState(QVXS_STATE_OK)) << State();
        Close();
    }
    // A recorder that falls silent while polled is not connected either.
    Open();
    ASSERT_TRUE(WaitState(QVXS_STATE_OK));
    line_.SetFaults(silent);
    EXPECT_TRUE(WaitState(QVXS_STATE_NOT_CONNECTED));
    line_.SetFaults(SimFaults());
    EXPECT_TRUE(WaitState(QVXS_STATE_OK));
}

TEST_F(Tq212Site, RequestsWithTheCallersRights) {
    Open();
    ASSERT_TRUE(WaitState(QVXS_STATE_OK));
    const uint32_t read = QVXS_RIGHT_READ;
    const uint32_t write = QVXS_RIGHT_READ | QVXS_RIGHT_WRITE;
    const uint32_t service = QVXS_RIGHT_READ | QVXS_RIGHT_SERVICE;

    // Refused requests never reach the line.
    struct Row {
        uint32_t code, rights;
        int result;
    };
    const Row rows[] = {
        {2, read, QVXS_ERR_ACCESS_DENIED},   {3, read, QVXS_ERR_ACCESS_DENIED},
        {5, read, QVXS_ERR_ACCESS_DENIED},   {6, read, QVXS_ERR_ACCESS_DENIED},
        {12, write, QVXS_ERR_ACCESS_DENIED}, {13, write, QVXS_ERR_ACCESS_DENIED},
        {14, write, QVXS_ERR_ACCESS_DENIED}, {15, write, QVXS_ERR_ACCESS_DENIED},
        {16, write, QVXS_ERR_ACCESS_DENIED}, {101, read, QVXS_ERR_ACCESS_DENIED},
        {102, read, QVXS_ERR_ACCESS_DENIED},
        // The status command is the poll's, and 9 no request: every right
        // is needed and the driver refuses it all the same.
        {9, write, QVXS_ERR_ACCESS_DENIED},
        {9, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},
    };
    const int before = sim_.CoilWrites(10) + sim_.CoilWrites(12);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        Call call(132, row.rights, row.code);
        EXPECT_EQ(row.result, call.Run());
    }
    EXPECT_EQ(before, sim_.CoilWrites(10) + sim_.CoilWrites(12));

    // Clock, then the configuration block read back with the service right.
    tq212_clock_t clock = {static_cast<int32_t>(kT0 + 3600), -7200};
    Call set_clock(132, write, 3);
    set_clock.With(wrap<tq212_clock_t, marshal_tq212_clock>, &clock);
    ASSERT_EQ(0, set_clock.Run());
    EXPECT_EQ(kT0 + 3600, sim_.Clock());
    EXPECT_EQ(static_cast<uint16_t>(-7200), sim_.Holding(22));
    tq212_config_t config = {1, 2, 3, 4};
    Call set_config(132, service, 15);
    set_config.With(wrap<tq212_config_t, marshal_tq212_config>, &config);
    ASSERT_EQ(0, set_config.Run());
    Call get_config(132, service, 14);
    ASSERT_EQ(0, get_config.Run());
    tq212_config_t back = {};
    ASSERT_EQ(0, get_config.Read(wrap<tq212_config_t, marshal_tq212_config>, &back));
    EXPECT_EQ(1, back.flags);
    EXPECT_EQ(4, back.battery_min);

    // Mission settings: stop, clear, write, start.
    tq212_settings_t settings = {};
    settings.interval = 15;
    settings.alarm[0] = -50;
    settings.alarm[1] = 300;
    Call set_settings(132, write, 2);
    set_settings.With(wrap<tq212_settings_t, marshal_tq212_settings>, &settings);
    ASSERT_EQ(0, set_settings.Run());
    EXPECT_EQ(15, sim_.Holding(0));
    EXPECT_EQ(static_cast<uint16_t>(-50), sim_.Holding(5));
    EXPECT_EQ(300, sim_.Holding(7));
    EXPECT_TRUE(sim_.Running());
    Call stop(132, write, 5);
    ASSERT_EQ(0, stop.Run());
    EXPECT_FALSE(sim_.Running());
    // The memory was cleared: the polls follow the new generation.
    auto status = std::make_unique<tq212_status_t>();
    EXPECT_TRUE(eventually([&] {
        return State(status.get()) == QVXS_STATE_OK && status->generation == 2 &&
               status->log_count == 0 && status->settings.interval == 15;
    }));
}

TEST_F(Tq212Site, IdentifierAndPasswordShareTheUserText) {
    Open();
    ASSERT_TRUE(WaitState(QVXS_STATE_OK));
    const uint32_t write = QVXS_RIGHT_READ | QVXS_RIGHT_WRITE;
    auto status = std::make_unique<tq212_status_t>();
    auto ident = std::make_unique<tq212_ident_t>();
    strcpy(ident->text1, "Freezer");
    strcpy(ident->text2, "Door side");
    Call set_ident(132, write, 101);
    set_ident.With(wrap<tq212_ident_t, marshal_tq212_ident>, ident.get());
    ASSERT_EQ(0, set_ident.Run());
    std::vector<uint8_t> expected(256, 0);
    memcpy(expected.data(), "Freezer\0Door side", 17);
    memcpy(expected.data() + TQ212_PASSWORD_AT, "pw123", 5);
    EXPECT_EQ(expected, UserText());
    ASSERT_TRUE(eventually([&] {
        return State(status.get()) == QVXS_STATE_OK && strcmp(status->ident.text1, "Freezer") == 0;
    }));
    EXPECT_STREQ("Door side", status->ident.text2);
    EXPECT_STREQ("pw123", status->password.text);

    // A new password keeps the identifier texts.
    tq212_password_t password = {};
    strcpy(password.text, "0123456789");
    Call set_password(132, write, 102);
    set_password.With(wrap<tq212_password_t, marshal_tq212_password>, &password);
    ASSERT_EQ(0, set_password.Run());
    ASSERT_TRUE(eventually([&] {
        return State(status.get()) == QVXS_STATE_OK &&
               strcmp(status->password.text, "0123456789") == 0;
    }));
    EXPECT_STREQ("Freezer", status->ident.text1);
    EXPECT_STREQ("Door side", status->ident.text2);

    // A first text that would run into the password is cut before it, and
    // a password written right after it, before any poll read the text
    // again, keeps the new identifier.
    memset(ident.get(), 0, sizeof *ident);
    memset(ident->text1, 'x', 250);
    strcpy(ident->text2, "lost");
    Call long_ident(132, write, 101);
    long_ident.With(wrap<tq212_ident_t, marshal_tq212_ident>, ident.get());
    strcpy(password.text, "new");
    Call new_password(132, write, 102);
    new_password.With(wrap<tq212_password_t, marshal_tq212_password>, &password);
    ASSERT_EQ(0, long_ident.Run());
    ASSERT_EQ(0, new_password.Run());
    expected.assign(256, 0);
    memset(expected.data(), 'x', 245);
    memcpy(expected.data() + TQ212_PASSWORD_AT, "new", 3);
    EXPECT_EQ(expected, UserText());
    ASSERT_TRUE(eventually([&] {
        return State(status.get()) == QVXS_STATE_OK && strcmp(status->password.text, "new") == 0;
    }));
    EXPECT_EQ(std::string(245, 'x'), status->ident.text1);
    EXPECT_STREQ("", status->ident.text2);
}

TEST_F(Tq212Site, ClearedMemoryIsFollowedInTheSamePoll) {
    Open();
    auto status = std::make_unique<tq212_status_t>();
    ASSERT_TRUE(eventually([&] {
        return State(status.get()) == QVXS_STATE_OK && status->log_count == int16_t(seed_.Count());
    }));
    // Behind the server's back: the memory cleared and a new text written.
    // Only a forgotten cache reads the text again.
    SetUserText(user_text("Renamed", "", ""));
    sim_.ClearFiles();
    sim_.SetCurrentFile(0);
    sim_.SetInput(2, 9);
    ASSERT_TRUE(eventually([&] {
        return State(status.get()) == QVXS_STATE_OK && status->generation == 9;
    }));
    EXPECT_STREQ("Renamed", status->ident.text1);
    EXPECT_EQ(0, status->log_count);
    EXPECT_EQ(-1, status->log_first);
}

// A recorder silent from the start gives no answer (9), never "not
// connected" (3); 3 is for one that answered and then fell silent.
TEST_F(Tq212Site, SilentFromTheStartIsNoAnswerAndNotConnectedOnlyAfterAnswering) {
    SimFaults silent;
    silent.silent = true;
    line_.SetFaults(silent);
    controls_.CountPolls();
    Open();
    std::vector<int32_t> seen;
    auto note = [&] {
        const int32_t state = State();
        if (seen.empty() || seen.back() != state) seen.push_back(state);
    };
    // Three whole polls, each of unanswered attempts, watched throughout;
    // then no answer is what the recorder shows between its attempts (the
    // watcher may look while a fourth poll tries again).
    ASSERT_TRUE(eventually([&] {
        note();
        return controls_.Polls(1) >= 3;
    }));
    EXPECT_TRUE(eventually([&] {
        note();
        return seen.back() == QVXS_STATE_TIMEOUT;
    }));
    for (int32_t state : seen) {
        SCOPED_TRACE(state);
        EXPECT_TRUE(state == QVXS_STATE_ESTABLISHING || state == QVXS_STATE_TIMEOUT ||
                    state == QVXS_STATE_REASSIGNING);
    }

    line_.SetFaults(SimFaults());
    ASSERT_TRUE(WaitState(QVXS_STATE_OK));
    line_.SetFaults(silent);
    EXPECT_TRUE(WaitState(QVXS_STATE_NOT_CONNECTED));
}

// A peer's requests 101 and 102 as the bytes it sends: each text and its
// NUL, nothing after them.
TEST_F(Tq212Site, IdentifierAndPasswordFromAPeersBytes) {
    Open();
    ASSERT_TRUE(WaitState(QVXS_STATE_OK));
    const uint32_t write = QVXS_RIGHT_READ | QVXS_RIGHT_WRITE;
    // "Hala A" and "Regał 5 – półka" in code page 1250.
    const std::vector<uint8_t> texts = {'H', 'a', 'l', 'a', ' ', 'A', 0,   'R',  'e', 'g', 'a', 0xB3, ' ',
                                        '5', ' ', 0x96, ' ', 'p', 0xF3, 0xB3, 'k', 'a', 0};
    Call set_ident(132, write, 101);
    set_ident.WithBytes(texts);
    ASSERT_EQ(0, set_ident.Run());
    EXPECT_TRUE(set_ident.AnswerBytes().empty());
    std::vector<uint8_t> expected(256, 0);
    std::copy(texts.begin(), texts.end(), expected.begin());
    memcpy(expected.data() + TQ212_PASSWORD_AT, "pw123", 5);
    EXPECT_EQ(expected, UserText());

    Call set_password(132, write, 102);
    set_password.WithBytes({'n', 'o', 'w', 'e', 0});
    ASSERT_EQ(0, set_password.Run());
    memset(expected.data() + TQ212_PASSWORD_AT, 0, 10);
    memcpy(expected.data() + TQ212_PASSWORD_AT, "nowe", 4);
    EXPECT_EQ(expected, UserText());

    // A text without its NUL is refused and writes nothing.
    Call cut(132, write, 102);
    cut.WithBytes({'a', 'b'});
    EXPECT_EQ(ERR_INVALID_DATA, cut.Run());
    EXPECT_EQ(expected, UserText());
}

// The device-state answer as a peer reads it: the recorder in state 0 with
// its status record as written (the fixed part, then the two texts and the
// password, each up to its NUL), then a device on a missing port.
TEST_F(Tq212Site, DeviceStatesFrameTheRecorderAsItsFieldsForAPeer) {
    Open("/device/2\nname gone\ntype TQ212\npath serial:/dev/qvx-no-such-port\n");
    const auto record_length = [](uint32_t number, const uint8_t *record, size_t left) -> size_t {
        if (number != 1 || left < 80) return 0;
        const size_t texts = peer_texts(record + 80, left - 80, 3);
        return texts == 0 ? 0 : 80 + texts;
    };
    // Both in their states, as our own reader sees them.
    auto read = std::make_unique<tq212_status_t>();
    ASSERT_TRUE(eventually([&] {
        std::vector<uint32_t> states;
        return site_states([&](const SiteEntryHead &head, bbuf_t *answer) {
                   states.push_back(head.state);
                   return head.state != QVXS_STATE_OK || marshal_tq212_status(answer, MARSHAL_READ, read.get()) == 0;
               }) &&
               states == std::vector<uint32_t>{QVXS_STATE_OK, QVXS_STATE_NO_PORT};
    }));
    std::vector<PeerEntry> entries;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(peer_states(record_length, &entries, &raw));
    ASSERT_EQ(2u, entries.size());
    const std::string texts("Cold room\0Shelf 3\0pw123\0", 24);
    ASSERT_EQ(11 + 80 + texts.size() + 11, raw.size());
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 18, 1, 1}),
              std::vector<uint8_t>(raw.begin(), raw.begin() + 11));
    const std::vector<uint8_t> &status = entries[0].status;
    EXPECT_EQ(std::string(status.begin() + 80, status.end()), texts);
    EXPECT_EQ((std::vector<uint8_t>{5, 0}), std::vector<uint8_t>(status.begin() + 36, status.begin() + 38));
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x0E}), std::vector<uint8_t>(status.begin() + 64, status.begin() + 66));
    EXPECT_EQ(peer_u32(&status[28]), kT0);
    EXPECT_EQ((std::vector<uint8_t>{2, 0, 0, 0, QVXS_STATE_NO_PORT, 0, 0, 0, 18, 1, 1}),
              std::vector<uint8_t>(raw.end() - 11, raw.end()));
}

// Closing the server never waits for a recorder that has fallen silent.
TEST_F(Tq212Site, CloseWhileTheRecorderIsSilent) {
    Open();
    CloseWhileSilent(line_);
}

}  // namespace
