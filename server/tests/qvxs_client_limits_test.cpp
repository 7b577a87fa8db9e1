// What an access point lets a careless or hostile client take, over
// loopback: the cap of logged-in sessions, the caps of connections waiting
// for their login and who gives way, the deadlines of whole lines and
// frames, the login deadline, the shared input budget, memory under many
// hostile senders, the delay after failed logins, the reports of turned
// away connections and escaped log lines.
#include "server/qvxs_client_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/err.h"
#include "server/tests/access_point_fixture.h"

namespace {

using LimitsTest = AccessPointFixture;

const char kRefusal[] = "27 3 error\r\ntoo many client connections\r\n";

// Sends one byte at a time, a pause between them far below the unit's
// limit, until the server closes the session; false when it never does.
bool dribble_until_closed(Peer *peer, const std::string &bytes) {
    for (size_t i = 0; i < 2000; ++i) {
        if (peer->closed_now()) return true;
        peer->send_some(bytes.substr(i % bytes.size(), 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return peer->closed_now();
}

std::string denied(const std::string &user) {
    std::string text = "login denied for user " + user;
    return std::to_string(text.size()) + " 14 error\r\n" + text + "\r\n";
}

long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// True once the access point on port has read every byte the peer sent:
// the server's end of their connection holds none unread.
bool server_read_all(int port, const Peer &peer) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(peer.fd(), reinterpret_cast<sockaddr *>(&address), &size);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        unsigned local_host = 0, local_port = 0, remote_host = 0, remote_port = 0, state = 0;
        unsigned long sending = 0, unread = 0;
        if (sscanf(line.c_str(), " %*u: %x:%x %x:%x %x %lx:%lx", &local_host, &local_port, &remote_host,
                   &remote_port, &state, &sending, &unread) == 7 &&
            local_port == unsigned(port) && remote_host == address.sin_addr.s_addr &&
            remote_port == ntohs(address.sin_port))
            return unread == 0;
    }
    return false;
}

std::string id_reply(const std::string &banner) {
    return std::to_string(banner.size() + 3) + " 0 Ok\r\n" + banner + "\r\n" + std::string(1, '\0');
}

// The cap counts logged-in sessions: past it a newcomer is refused at the
// door, and one let in before it filled cannot log in, by text or frame.
TEST_F(LimitsTest, LoggedInSessionsKeepTheirCap) {
    limit([](qvxs_client_limits_t *l) { l->sessions = 3; });
    std::vector<std::unique_ptr<Peer>> in;
    for (int i = 0; i < 2; ++i) {
        in.push_back(greeted());
        in.back()->send_text("login rita\n");
        ASSERT_EQ("0 0 Ok\r\n", in.back()->receive(8));
    }
    auto late_text = greeted("127.0.0.2");
    auto late_frame = greeted("127.0.0.3");
    in.push_back(greeted());
    in.back()->send_text("login rita\n");
    ASSERT_EQ("0 0 Ok\r\n", in.back()->receive(8));
    for (int i = 0; i < 3; ++i) {
        Peer over(port, 0, "127.0.0.4");
        ASSERT_TRUE(over.connected());
        EXPECT_EQ(kRefusal, over.receive(sizeof kRefusal - 1));
        EXPECT_TRUE(over.closed());
    }
    late_text->send_text("login rita\n");
    EXPECT_EQ(kRefusal, late_text->receive(sizeof kRefusal - 1));
    EXPECT_TRUE(late_text->closed());
    late_frame->send_text(frame(130, 0, 0, std::string("anna\0pw\0", 8)));
    uint32_t status = 99;
    std::string answer;
    late_frame->answer(&status, &answer);
    EXPECT_EQ(3u, status);
    EXPECT_EQ("", answer);
    EXPECT_TRUE(late_frame->closed());
    for (auto &peer : in) {
        peer->send_text("id\n");
        EXPECT_EQ(id_reply(banner), peer->receive(id_reply(banner).size()));
    }
    // A session that ends makes room for the next.
    in[0]->send_text("bye\n");
    EXPECT_EQ("0 0 Bye\r\n", in[0]->receive(9));
    ASSERT_TRUE(in[0]->closed());
    ASSERT_TRUE(eventually([&] {
        Peer next(port);
        if (next.receive(banner.size() + 4) != banner + "\r\n\r\n") return false;
        next.send_text("login rita\n");
        return next.receive(8) == "0 0 Ok\r\n";
    }));
}

TEST_F(LimitsTest, TheCapsAreSettings) {
    qvxs_client_manager_close();
    cfg_tree_t settings;
    cfg_zero(&settings);
    cfg_init(&settings);
    cfg_set(&settings, "server", ("tcp:" + std::to_string(port)).c_str(), "1");
    cfg_set(&settings, "server/limits", "sessions", "1");
    ASSERT_EQ(0, qvxs_client_manager_open(&settings, qvxs_call));
    cfg_free(&settings);
    auto first = greeted();
    first->send_text("login rita\n");
    ASSERT_EQ("0 0 Ok\r\n", first->receive(8));
    Peer second(port);
    EXPECT_EQ(kRefusal, second.receive(sizeof kRefusal - 1));

    qvxs_client_limits_t defaults, read;
    qvxs_client_limits_default(&defaults);
    EXPECT_EQ(64u, defaults.sessions);
    EXPECT_EQ(256u, defaults.unauthenticated);
    EXPECT_EQ(4u, defaults.unauthenticated_per_address);
    EXPECT_EQ(10000u, defaults.login_ms);
    const char *keys[] = {"sessions", "unauthenticated", "unauthenticated_per_address", "login_timeout",
                          "input_memory"};
    // Unusable values keep the defaults.
    for (const char *value : {"0", "-3", "x", "12x", ""}) {
        cfg_init(&settings);
        for (const char *key : keys) cfg_set(&settings, "server/limits", key, value);
        qvxs_client_limits_read(&settings, &read);
        cfg_free(&settings);
        EXPECT_EQ(defaults.sessions, read.sessions) << value;
        EXPECT_EQ(defaults.unauthenticated, read.unauthenticated) << value;
        EXPECT_EQ(defaults.unauthenticated_per_address, read.unauthenticated_per_address) << value;
        EXPECT_EQ(defaults.login_ms, read.login_ms) << value;
        EXPECT_EQ(defaults.input_memory, read.input_memory) << value;
    }
    cfg_init(&settings);
    cfg_set(&settings, "server/limits", "unauthenticated", "30");
    cfg_set(&settings, "server/limits", "unauthenticated_per_address", "7");
    cfg_set(&settings, "server/limits", "login_timeout", "5");
    cfg_set(&settings, "server/limits", "input_memory", "100");
    qvxs_client_limits_read(&settings, &read);
    EXPECT_EQ(30u, read.unauthenticated);
    EXPECT_EQ(7u, read.unauthenticated_per_address);
    EXPECT_EQ(5000u, read.login_ms);
    EXPECT_EQ(102400u, read.input_memory);
    // One address cannot be given more than all together.
    cfg_set(&settings, "server/limits", "unauthenticated", "2");
    qvxs_client_limits_read(&settings, &read);
    cfg_free(&settings);
    EXPECT_EQ(2u, read.unauthenticated);
    EXPECT_EQ(2u, read.unauthenticated_per_address);
}

// Over the cap of an address, or of all, the session waiting for its login
// that has been idle longest is closed; input counts as activity; logged-in
// sessions are never closed for room.
TEST_F(LimitsTest, IdleConnectionsGiveWayIdleLongestFirst) {
    limit([](qvxs_client_limits_t *l) {
        l->unauthenticated = 3;
        l->unauthenticated_per_address = 2;
    });
    auto a = greeted();
    auto b = greeted();
    auto c = greeted();  // the address's third: a, the idle longest, goes
    EXPECT_TRUE(a->ended());
    b->send_text("id\n");
    ASSERT_EQ(id_reply(banner), b->receive(id_reply(banner).size()));
    auto d = greeted();  // c has now been idle longer than b
    EXPECT_TRUE(c->ended());
    auto e = greeted("127.0.0.2");  // three of all: none goes
    auto f = greeted("127.0.0.3");  // four: b goes, the idle longest of any address
    EXPECT_TRUE(b->ended());
    d->send_text("login rita\n");
    ASSERT_EQ("0 0 Ok\r\n", d->receive(8));
    auto g = greeted("127.0.0.4");  // d no longer counts: none goes
    auto h = greeted("127.0.0.5");  // e goes
    EXPECT_TRUE(e->ended());
    for (Peer *peer : {d.get(), f.get(), g.get(), h.get()}) {
        peer->send_text("id\n");
        EXPECT_EQ(id_reply(banner), peer->receive(id_reply(banner).size()));
    }
}

// A login on its way is never cut off to make room: a flood of newcomers
// from other addresses makes the idle ones give way instead, and when
// every other connection is in the middle of its line the newcomer itself
// goes, before its greeting.
TEST_F(LimitsTest, ALoginOnItsWaySurvivesAFloodOfNewcomers) {
    limit([](qvxs_client_limits_t *l) {
        l->unauthenticated = 3;
        l->unauthenticated_per_address = 2;
    });
    auto typing = greeted("127.0.0.2");
    typing->send_text("login ri");
    ASSERT_TRUE(eventually([&] { return server_read_all(port, *typing); }));
    std::vector<std::unique_ptr<Peer>> flood;
    for (int i = 0; i < 12; ++i) flood.push_back(greeted(("127.0.0." + std::to_string(10 + i)).c_str()));
    for (size_t i = 0; i + 2 < flood.size(); ++i) EXPECT_TRUE(flood[i]->ended()) << i;
    typing->send_text("ta\n");
    EXPECT_EQ("0 0 Ok\r\n", typing->receive(8));

    // Halves of a text login and of a login frame, from one address.
    const std::string login_frame = frame(130, 0, 0, std::string("rita\0\0", 6));
    std::vector<std::unique_ptr<Peer>> halves;
    for (int i = 0; i < 2; ++i) {
        halves.push_back(greeted("127.0.0.3"));
        halves.back()->send_text(i == 0 ? "login ri" : login_frame.substr(0, 15));
        ASSERT_TRUE(eventually([&] { return server_read_all(port, *halves.back()); }));
    }
    Peer late(port, 0, "127.0.0.3");
    ASSERT_TRUE(late.connected());
    EXPECT_EQ("", late.receive(1));
    halves[0]->send_text("ta\n");
    EXPECT_EQ("0 0 Ok\r\n", halves[0]->receive(8));
    halves[1]->send_text(login_frame.substr(15));
    uint32_t status = 99;
    std::string answer;
    halves[1]->answer(&status, &answer);
    EXPECT_EQ(0u, status);
}

// Each byte comes well within the unit's time, the whole line or frame
// does not: the session ends at the unit's deadline.
TEST_F(LimitsTest, SlowLinesAndFramesAreClosedAtTheirDeadline) {
    limit([](qvxs_client_limits_t *l) {
        l->unit_ms = 300;
        l->rate = 100000;
    });
    struct {
        const char *what;
        bool logged_in;
        std::string prefix;  // sent at once
        std::string dribble; // then a byte at a time
    } cases[] = {
        {"text line", false, "", "idididid"},
        {"text line after a login", true, "", "idididid"},
        {"frame header", true, "\x83", std::string(64, '\0')},
        {"frame data", true, frame(131, 0, 0, "").substr(0, 9) + u32(60000), std::string(64, 'd')},
        {"text data", true, "60000id\n", std::string(64, 'd')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto peer = greeted();
        if (c.logged_in) {
            peer->send_text("login rita\n");
            ASSERT_EQ("0 0 Ok\r\n", peer->receive(8));
        }
        peer->send_text(c.prefix);
        EXPECT_TRUE(dribble_until_closed(peer.get(), c.dribble));
    }
}

TEST_F(LimitsTest, LoginMustComeInTimeThenSessionsMayIdle) {
    limit([](qvxs_client_limits_t *l) {
        l->login_ms = 300;
        l->unit_ms = 100;
    });
    auto idle = greeted();
    idle->send_text("login rita\n");
    ASSERT_EQ("0 0 Ok\r\n", idle->receive(8));
    // Busy with text commands, never logged in: closed all the same.
    auto busy = greeted();
    std::string line = "id\n";
    std::string reply_head = std::to_string(banner.size() + 3) + " 0 Ok\r\n";
    bool closed = false;
    for (int i = 0; i < 2000 && !closed; ++i) {
        busy->send_some(line);
        closed = busy->receive(reply_head.size() + banner.size() + 3).empty();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(greeted()->closed());
    // The logged-in session outlived both deadlines and is still served.
    idle->send_text("id\n");
    EXPECT_EQ(reply_head, idle->receive(reply_head.size()));
    // A failed login takes the rights away: the time to log in starts again.
    idle->receive(banner.size() + 3);
    idle->send_text("login rita wrong\n");
    EXPECT_EQ(denied("rita"), idle->receive(denied("rita").size()));
    EXPECT_TRUE(idle->closed());
}

// A client whose frame holds the shared budget leaves another with a
// failure answer, not a dropped session; the first one is served.
TEST_F(LimitsTest, InputOfAllSessionsShareOneBudget) {
    limit([](qvxs_client_limits_t *l) { l->input_memory = 64 * 1024; });
    auto holder = greeted();
    auto other = greeted();
    for (auto *peer : {holder.get(), other.get()}) {
        peer->send_text("login rita\n");
        ASSERT_EQ("0 0 Ok\r\n", peer->receive(8));
    }
    std::string big = frame(131, 0, 0, std::string(48 * 1024, 'a'));
    holder->send_text(big.substr(0, 20000));
    ASSERT_TRUE(eventually([] { return qvxs_input_peak() >= 48 * 1024; }));
    other->send_text(big);
    uint32_t status = 99;
    std::string answer;
    other->answer(&status, &answer);
    EXPECT_EQ(3u, status);
    EXPECT_EQ("", answer);
    other->send_text(frame(131, 0, 0, ""));
    other->answer(&status, &answer);
    EXPECT_EQ(0u, status);
    holder->send_text(big.substr(20000));
    holder->answer(&status, &answer);
    EXPECT_EQ(0u, status);
    EXPECT_EQ("1 TEST d1\n", answer);
    EXPECT_LE(qvxs_input_peak(), 64u * 1024);
    // The budget came back whole.
    other->send_text(big);
    other->answer(&status, &answer);
    EXPECT_EQ(0u, status);
}

// 400 clients each announce 1 MiB of input without a login and send it:
// none of it is taken, the server's memory stays within a bound far below
// what they sent, and a newcomer is served.
TEST_F(LimitsTest, FourHundredHostileSendersTakeNoMemory) {
    const long before = resident_kib();
    const std::string announce = frame(132, 1, 1, "").substr(0, 9) + u32(1u << 20);
    const std::string data(1u << 20, 'x');
    std::vector<std::unique_ptr<Peer>> hostile;
    for (int i = 0; i < 400; ++i) {
        hostile.push_back(std::make_unique<Peer>(port));
        ASSERT_TRUE(hostile.back()->connected());
        hostile.back()->send_some(announce);
        hostile.back()->send_some(data);
    }
    for (auto &peer : hostile) EXPECT_TRUE(peer->ended()) << "every hostile session ends";
    EXPECT_EQ(0u, qvxs_input_peak());
    const long grown = resident_kib() - before;
    EXPECT_LT(grown, 64 * 1024) << "KiB";
    auto newcomer = greeted();
    newcomer->send_text("login rita\n");
    EXPECT_EQ("0 0 Ok\r\n", newcomer->receive(8));
}

TEST_F(LimitsTest, LoginDelayGrowsWithFailuresInARow) {
    qvxs_client_limits_t l;
    qvxs_client_limits_default(&l);
    const uint32_t expected[] = {0, 0, 250, 500, 1000, 2000, 4000, 8000, 8000, 8000};
    for (uint32_t failures = 0; failures < 10; ++failures)
        EXPECT_EQ(expected[failures], qvxs_login_delay(&l, failures)) << failures;
    l.login_delay_max_ms = UINT32_MAX;
    EXPECT_EQ(UINT32_MAX, qvxs_login_delay(&l, 1000));
}

// Text and binary logins count alike; a new session from the same address
// goes on with its count; a success ends the session's run.
TEST_F(LimitsTest, FailedLoginsAreSlowedPerSessionAndAddress) {
    const std::string refused = denied("anna");
    auto first = greeted();
    for (int i = 0; i < 3; ++i) {
        first->send_text("login anna wrong\n");
        EXPECT_EQ(refused, first->receive(refused.size()));
    }
    first->send_text(frame(130, 0, 0, std::string("anna\0bad\0", 9)));
    uint32_t status = 99;
    std::string answer;
    first->answer(&status, &answer);
    EXPECT_EQ(std::string(1, '\0'), answer);
    EXPECT_EQ((std::vector<uint32_t>{250, 500, 1000}), delays_now());
    auto second = greeted();
    second->send_text("login anna wrong\n");
    EXPECT_EQ(refused, second->receive(refused.size()));
    EXPECT_EQ(2000u, delays_now().back());
    second->send_text("login anna pw\n");
    EXPECT_EQ("0 0 Ok\r\n", second->receive(8));
    EXPECT_EQ(4u, delays_now().size());
}

std::atomic<bool> g_progress_done{false};

// 140: a thousand progress frames of 16 KiB, then "done".
int many_progress(qvxs_request_t *request) {
    if (request->command != 140) return qvxs_call(request);
    std::string data(16384, 'p');
    for (int i = 0; i < 1000; ++i)
        if (int rc = request->progress(request->progress_context, i, uint32_t(data.size()), data.data()))
            return rc;
    bbuf_alloc(request->answer, 4);
    bbuf_write_bytes(request->answer, "done", 4);
    g_progress_done = true;
    return 0;
}

// A client that stops reading loses progress frames but never holds the
// request; the frames it gets are whole.
TEST_F(LimitsTest, ProgressToAClientThatDoesNotReadIsDropped) {
    g_progress_done = false;
    limit([](qvxs_client_limits_t *) {}, many_progress);
    Peer peer(port, 4096);
    ASSERT_EQ(banner + "\r\n\r\n", peer.receive(banner.size() + 4));
    peer.send_text(frame(140, 0, 0, ""));
    ASSERT_TRUE(eventually([] { return g_progress_done.load(); }));
    uint32_t status = 99;
    std::string answer;
    std::vector<std::string> progress;
    peer.answer(&status, &answer, &progress);
    EXPECT_EQ(0u, status);
    EXPECT_EQ("done", answer);
    EXPECT_LT(progress.size(), 1000u);
    ASSERT_FALSE(progress.empty());
    uint32_t last = 0;
    for (size_t i = 0; i < progress.size(); ++i) {
        ASSERT_EQ(8u + 16384, progress[i].size());
        uint32_t value = get_u32(progress[i], 0);
        EXPECT_TRUE(i == 0 || value > last) << value;
        last = value;
        EXPECT_EQ(16384u, get_u32(progress[i], 4));
        EXPECT_EQ(std::string(16384, 'p'), progress[i].substr(8));
    }
}

// Reports come once per address and interval, with what was counted
// since; counts left over are told by a later event of any address, or by
// the flush.
TEST(TurnedAway, OneReportPerAddressAndInterval) {
    qvxs_turned_away_flush();
    const int64_t t = 1000000;
    const uint32_t minute = 60000;
    using R = std::vector<qvxs_turned_away_t>;
    auto same = [](const R &a, const R &b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].address != b[i].address || a[i].refused != b[i].refused || a[i].dropped != b[i].dropped)
                return false;
        return true;
    };
    EXPECT_TRUE(same(R{{"a", 1, 0}}, qvxs_turn_away("a", false, minute, t)));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(qvxs_turn_away("a", true, minute, t + 10).empty());
    EXPECT_TRUE(qvxs_turning_away("a", minute, t + 10 + minute - 1));
    EXPECT_FALSE(qvxs_turning_away("a", minute, t + 10 + minute));
    EXPECT_FALSE(qvxs_turning_away("b", minute, t));
    EXPECT_TRUE(qvxs_turn_away("a", false, minute, t + minute - 1).empty());
    EXPECT_TRUE(same(R{{"a", 1, 4}}, qvxs_turn_away("a", true, minute, t + minute)));
    EXPECT_TRUE(same(R{{"b", 0, 1}}, qvxs_turn_away("b", true, minute, t + minute)));
    EXPECT_TRUE(qvxs_turn_away("b", false, minute, t + minute + 5).empty());
    // b's refusal is told with an event of another address once b's
    // interval has passed.
    EXPECT_TRUE(same(R{{"c", 1, 0}, {"b", 1, 0}}, qvxs_turn_away("c", false, minute, t + 2 * minute)));
    EXPECT_TRUE(qvxs_turn_away("c", true, minute, t + 2 * minute + 1).empty());
    EXPECT_TRUE(same(R{{"c", 0, 1}}, qvxs_turned_away_flush()));
    EXPECT_TRUE(qvxs_turned_away_flush().empty());
    EXPECT_FALSE(qvxs_turning_away("c", minute, t + 2 * minute + 1));
}

class LoggedLimitsTest : public LimitsTest {
protected:
    void SetUp() override {
        LimitsTest::SetUp();
        qvxs_close();
        std::ofstream(dir + "/qvxs.cfg")
            << "/log\npath server.log\nlevel debug\ndebug data\n/server\ntcp:" << port << " 1\n"
            << "/user/1\nlogin anna\npassword " << md5_hex("pw") << "\nrights a\n";
        ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
    }
    // The server opened again with limits changed by the test.
    void reopen(const std::function<void(qvxs_client_limits_t *)> &change) {
        qvxs_close();
        qvxs_client_limits_t limits;
        qvxs_client_limits_default(&limits);
        change(&limits);
        qvxs_client_set_limits(&limits);
        ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
    }
    std::string log() { return read_file(dir + "/server.log"); }
    size_t lines_with(const std::string &text) {
        std::string all = log();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
};

// A flood of connections from one address is one log line a minute, not
// one or two a connection; the close tells what was left.
TEST_F(LoggedLimitsTest, TurnedAwayConnectionsAreReportedOncePerAddress) {
    reopen([](qvxs_client_limits_t *l) {
        l->sessions = 1;
        l->unauthenticated_per_address = 1;
    });
    std::vector<std::unique_ptr<Peer>> flood;
    for (int i = 0; i < 20; ++i) flood.push_back(greeted());
    for (size_t i = 0; i + 1 < flood.size(); ++i) EXPECT_TRUE(flood[i]->ended()) << i;
    auto in = greeted("127.0.0.3");
    in->send_text("login anna pw\n");
    ASSERT_EQ("0 0 Ok\r\n", in->receive(8));
    for (int i = 0; i < 5; ++i) {
        Peer over(port, 0, "127.0.0.2");
        EXPECT_EQ(kRefusal, over.receive(sizeof kRefusal - 1));
    }
    const std::string one = "client manager: connections from 127.0.0.1 turned away: ";
    const std::string two = "client manager: connections from 127.0.0.2 turned away: ";
    const std::string why = " refused (too many client connections), ";
    ASSERT_TRUE(eventually([&] { return lines_with(two) == 1; }));
    EXPECT_EQ(1u, lines_with(one + "0" + why + "1 dropped before their login"));
    EXPECT_EQ(1u, lines_with(two + "1" + why + "0 dropped before their login"));
    EXPECT_EQ(1u, lines_with(one));
    EXPECT_EQ(2u, lines_with("new connection from 127.0.0.1:"));
    qvxs_close();
    EXPECT_EQ(1u, lines_with(one + "0" + why + "18 dropped before their login"));
    EXPECT_EQ(1u, lines_with(two + "4" + why + "0 dropped before their login"));
    EXPECT_EQ(0u, lines_with("closing connection with 127.0.0.1:"));
    EXPECT_EQ(1u, lines_with("closing connection with 127.0.0.3:"));
    ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
}

// A session closed for room while it sits out the delay after failed
// logins ends at once instead of holding its thread for the delay.
TEST_F(LoggedLimitsTest, ADroppedSessionStopsWaitingAtOnce) {
    qvxs_client_set_wait_hook(nullptr);
    reopen([](qvxs_client_limits_t *l) {
        l->unauthenticated_per_address = 1;
        l->login_delay_ms = 600000;
        l->login_delay_max_ms = 600000;
    });
    auto slow = greeted();
    const std::string name = slow->local_name();
    slow->send_text("login anna wrong\n");
    ASSERT_EQ(denied("anna"), slow->receive(denied("anna").size()));
    slow->send_text("login anna wrong\n");
    ASSERT_TRUE(eventually([&] { return lines_with("login failed for user 'anna' from " + name) == 2; }));
    auto next = greeted();
    EXPECT_TRUE(slow->ended());
    auto listed = [&] {
        char *text = nullptr;
        EXPECT_EQ(0, qvxs_client_list_text(&text));
        bool found = text != nullptr && strstr(text, name.c_str()) != nullptr;
        free(text);
        return found;
    };
    EXPECT_TRUE(eventually([&] { return !listed(); }, 30));
    next->send_text("login anna pw\n");
    EXPECT_EQ("0 0 Ok\r\n", next->receive(8));
}

// A text from a client cannot start a line of its own in the log; the
// client still gets its own bytes back; no password is written.
TEST_F(LoggedLimitsTest, ClientTextsAreEscapedInTheLog) {
    auto peer = greeted();
    const char login[] = "x\nforged: admin logged in\0secret-pw";
    peer->send_text(frame(130, 0, 0, std::string(login, sizeof login)));
    uint32_t status = 99;
    std::string answer;
    peer->answer(&status, &answer);
    EXPECT_EQ(0u, status);
    peer->send_text("frob\x1b[2J\n");
    std::string reply = "25 11 error\r\nunknown command: frob\x1b[2J\r\n";
    EXPECT_EQ(reply, peer->receive(reply.size()));
    peer->send_text("bye\n");
    EXPECT_EQ("0 0 Bye\r\n", peer->receive(9));
    std::string text;
    ASSERT_TRUE(eventually([&] {
        text = log();
        return text.find("unknown command: frob") != std::string::npos &&
               text.find("login failed") != std::string::npos;
    }));
    EXPECT_NE(std::string::npos, text.find("user 'x\\x0Aforged: admin logged in' from 127.0.0.1:"));
    EXPECT_NE(std::string::npos, text.find("unknown command: frob\\x1B[2J"));
    EXPECT_EQ(std::string::npos, text.find("\nforged")) << text;
    EXPECT_EQ(std::string::npos, text.find('\x1b'));
    EXPECT_EQ(std::string::npos, text.find("secret-pw"));
}

// A second open is refused and leaves the open server as it was.
TEST_F(LoggedLimitsTest, SecondOpenIsRefusedAndChangesNothing) {
    auto before = greeted();
    std::string other = dir + "/other";
    std::filesystem::create_directory(other);
    EXPECT_EQ(0x30000003, qvxs_open(other.c_str(), other.c_str(), other.c_str()));
    int code = 0, inner = 0;
    const char *text = nullptr;
    qvxs_get_error(&code, &inner, &text);
    EXPECT_EQ(ERR_BUSY, inner);
    EXPECT_EQ(0, std::string(text).rfind("server already open", 0)) << text;
    EXPECT_FALSE(std::filesystem::exists(other + "/qvx.qdm"));
    // Same access point, same session, same log.
    before->send_text("login anna pw\n");
    EXPECT_EQ("0 0 Ok\r\n", before->receive(8));
    auto after = greeted();
    EXPECT_NE(std::string::npos, log().find("server already open"));
    qvxs_close();
    EXPECT_TRUE(before->closed());
    ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
}

}  // namespace
