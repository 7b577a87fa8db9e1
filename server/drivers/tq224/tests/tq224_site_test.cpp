// The TQ224 and TQ414 through the server library's single entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

    // A peer's requests 101 and 100 and its reading of 133, as bytes. The
    // identifier goes in as its text and NUL, and comes back as the text,
    // its NUL and the byte the size adds (a zero); in the device's status
    // record it is the text and its NUL between the version head and the
    // body of body bytes. Device 2 on a missing port ends the answer with
    // its 11 bytes.
    void IdentifierAsAPeersBytes(SimTq224 *sim, const char *type, size_t body) {
        Open(sim, type, "", "timeout 2000\nerror_retries 2\n",
             std::string("/device/2\nname gone\ntype ") + type + "\npath serial:/dev/qvx-no-such-port\n");
        ASSERT_TRUE(eventually([] {
            return DeviceState(1) == QVXS_STATE_OK && DeviceState(2) == QVXS_STATE_NO_PORT;
        }));
        // "Hala A" CR LF "Regał 5 – półka" in code page 1250.
        const std::vector<uint8_t> text = {'H', 'a', 'l', 'a', ' ', 'A', '\r', '\n', 'R',  'e',  'g', 'a',
                                           0xB3, ' ', '5', ' ', 0x96, ' ', 'p',  0xF3, 0xB3, 'k', 'a'};
        std::vector<uint8_t> with_nul = text;
        with_nul.push_back(0);
        const uint32_t write = QVXS_RIGHT_READ | QVXS_RIGHT_WRITE;
        const std::vector<uint8_t> before = sim->Nv(256, 256);
        SiteCall<> set(132, write, 1, 101);
        set.WithBytes(with_nul);
        ASSERT_EQ(0, set.Run());
        EXPECT_TRUE(set.AnswerBytes().empty());
        EXPECT_NE(before, sim->Nv(256, 256));

        SiteCall<> get(132, QVXS_RIGHT_READ, 1, 100);
        ASSERT_EQ(0, get.Run());
        std::vector<uint8_t> answer = with_nul;
        answer.push_back(0);
        EXPECT_EQ(answer, get.AnswerBytes());

        const auto record_length = [body](uint32_t number, const uint8_t *record, size_t left) -> size_t {
            if (number != 1 || left < 3) return 0;
            const size_t ident = peer_texts(record + 3, left - 3, 1);
            return ident == 0 || left < 3 + ident + body ? 0 : 3 + ident + body;
        };
        std::vector<PeerEntry> entries;
        std::vector<uint8_t> raw;
        ASSERT_TRUE(peer_states(record_length, &entries, &raw));
        ASSERT_EQ(2u, entries.size());
        // The poll after the write reads the text again.
        ASSERT_TRUE(eventually([&] {
            return peer_states(record_length, &entries, &raw) && entries.size() == 2 &&
                   entries[0].status.size() == 3 + with_nul.size() + body &&
                   std::equal(with_nul.begin(), with_nul.end(), entries[0].status.begin() + 3);
        }));
        ASSERT_EQ(11 + 3 + with_nul.size() + body + 11, raw.size());
        EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 18, 1, 1}),
                  std::vector<uint8_t>(raw.begin(), raw.begin() + 11));
        EXPECT_EQ((std::vector<uint8_t>{2, 0, 0, 0, QVXS_STATE_NO_PORT, 0, 0, 0, 18, 1, 1}),
                  std::vector<uint8_t>(raw.end() - 11, raw.end()));
    }

    SimTq224 tq224_;
    SimTq414 tq414_;
};

TEST_F(LoggerSite, Tq224IdentifierAsAPeersBytes) { IdentifierAsAPeersBytes(&tq224_, "TQ224", 233); }

TEST_F(LoggerSite, Tq414IdentifierAsAPeersBytes) { IdentifierAsAPeersBytes(&tq414_, "TQ414", 48); }

// Closing the server never waits for a logger that has fallen silent.
TEST_F(LoggerSite, CloseWhileTheTq224IsSilent) {
    Open(&tq224_, "TQ224");
    CloseWhileSilent(line_);
}

// At the TQ414's own time-out of 4 s, a close that waited for the read
// would stand out.
TEST_F(LoggerSite, CloseWhileTheTq414IsSilent) {
    Open(&tq414_, "TQ414", "", "timeout 4000\nerror_retries 2\n");
    CloseWhileSilent(line_);
}

}  // namespace
