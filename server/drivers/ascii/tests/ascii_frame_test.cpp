/*
 * Runs the ASCII framing against a simulated device and checks results, retries, progress calls
 * and cache drops. AsciiFrameTest::Open() builds a TableDevice with canned answers and connects c_
 * to it; Query() then sends a command through ascii_comm_query() and hands back the answer's text.
 * Tests spoil answers with SetFaults(), and judge the outcome by the return code, the device's
 * request counts, the negative progress values and g_cleared. These counters and any unread bytes
 * carry over from one query to the next, so a test resets or drains them before a step that
 * depends on them. The last two tests need no device and call the dispatcher and the progress
 * arithmetic directly.
 */
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <map>
#include <string>

#include "common/err.h"
#include "common/tests/trace_file.h"
#include "server/drivers/ascii/tests/ascii_fixture.h"

namespace {

// Answers from a table; a command not in it gets no answer.
class TableDevice : public SimAscii {
public:
    TableDevice(uint32_t low, uint32_t high) : SimAscii(low, high) {}
    void Set(const std::string &command, const SimAsciiAnswer &answer) {
        // Answers are replaced in the middle of a test while the device is already connected, so
        // the table changes under the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        table_[command] = answer;
    }

protected:
    // The request's data is ignored: "MR" gets the same answer whether it is asked with "00", "05"
    // or nothing.
    bool Answer(const std::string &command, const std::string &, SimAsciiAnswer *out) override {
        auto it = table_.find(command);
        if (it == table_.end()) return false;
        *out = it->second;
        return true;
    }

private:
    std::map<std::string, SimAsciiAnswer> table_;
};

// Global because the clear_caches callback receives nothing but the context. Open() sets it to 0;
// a test that checks it after several queries resets it in between.
int g_cleared = 0;
void count_clear(ascii_comm_t *) { ++g_cleared; }

// The 2 that follows kSettings in each member below is the number of entries here, so the two
// change together.
const char *const kSettings[] = {"SW", "A1"};
const ascii_member_t kForm1 = {"testcomm", ASCII_FORM1, kSettings, 2,
                               {9600, 3, 2, 0, 1}, {115200, 3, 2, 0, 3}, 25000, false, count_clear};
// Differs from kForm1 in the flag before count_clear: with it a byte that comes late ends the
// attempt with ERR_INVALID_DATA instead of ERR_TIMEOUT.
const ascii_member_t kForm1Late = {"testcomm", ASCII_FORM1, kSettings, 2,
                                   {9600, 3, 2, 0, 1}, {115200, 3, 2, 0, 3}, 25000, true, count_clear};
// Differs from kForm1 in the trailing true: what is left of a failed answer is purged before the
// next attempt.
const ascii_member_t kForm1Purge = {"testcomm", ASCII_FORM1, kSettings, 2, {9600, 3, 2, 0, 1},
                                    {115200, 3, 2, 0, 3}, 25000, false, count_clear, true};
const ascii_member_t kForm2 = {"testcomm", ASCII_FORM2, kSettings, 2,
                               {9600, 3, 0, 0, 1}, {460800, 3, 0, 0, 3}, 50000, false, count_clear};

// With crc16 false the answer carries a CRC-8. The query must be told the same kind, or a sound
// answer fails its check.
SimAsciiAnswer text(const std::string &data, bool crc16 = false) {
    SimAsciiAnswer a;
    a.data = data;
    a.crc16 = crc16;
    return a;
}

class AsciiFrameTest : public AsciiLineTest {
protected:
    // The device takes its high speed from the member, so that both ends meet after the switch;
    // its low speed is fixed at 9600, which must stay equal to line_low.baud of the members above.
    // The "VR" answer has 10 characters, the length the tests ask for.
    void Open(const ascii_member_t *member = &kForm1, bool setup = true) {
        g_cleared = 0;
        uint32_t high = member->line_high.baud;
        device_ = std::make_unique<TableDevice>(9600, high);
        device_->Set("VR", text("TQ-241H 13"));
        device_->Set("SW", text("1234"));
        Connect(device_.get(), &c_, member, setup);
    }
    int Query(const char *command, const char *request, uint32_t answer_length, std::string *answer,
              bool crc16 = false) {
        // One buffer carries the request out and the answer back, so it has the room of an answer
        // and not just of the request. The request is copied without a terminator; its length goes
        // separately.
        char data[ASCII_DATA_ROOM_FORM2];
        size_t n = strlen(request);
        memcpy(data, request, n);
        // The same length is passed twice because a query accepts two answer lengths; here any
        // other length fails. The caller's string is left as it was when the query fails.
        int rc = ascii_comm_query(&c_, command, data, static_cast<uint32_t>(n), answer_length,
                                  answer_length, c_.timeout_ms, crc16);
        if (rc == 0 && answer != nullptr) answer->assign(data, answer_length);
        return rc;
    }

    void CheckRoom(const ascii_member_t *member, uint32_t room);

    std::unique_ptr<TableDevice> device_;
    ascii_comm_t c_{};
};

TEST(AsciiCrc, RequestLinesOfTheFamily) {
    // The checksum covers the colon too: "VR:" gives 5E, which is what the request line below
    // carries after the colon.
    EXPECT_EQ(0x5E, ascii_crc8("VR:", 3));
    EXPECT_EQ(0x81, ascii_crc8("BH:", 3));
    EXPECT_EQ(0x4B37, ascii_crc16("123456789", 9));  // CRC-16/MODBUS check value
    EXPECT_EQ("VR:5E\r\n", sim_ascii_request("VR", ""));
    char hex[4];
    // Writing pads to the asked width in upper case (A5F in 4 digits is 0A5F), while ascii_hex()
    // reads both cases. The frame check is stricter: a lower-case checksum in an answer is
    // refused, as the fault cases below show.
    ascii_put_hex(hex, 0xA5F, 4);
    EXPECT_EQ(0, memcmp(hex, "0A5F", 4));
    EXPECT_EQ(0xA5Fu, ascii_hex("0a5F", 4));
}

TEST_F(AsciiFrameTest, DeviceAnswersOnlyAfterTheSpeedSwitch) {
    Open(&kForm1, false);
    // The device still runs at 9600: nothing is heard at another speed.
    comm_serial_settings_t high = kForm1.line_high;
    ASSERT_EQ(0, comm_control(&channel_, COMM_CONTROL_SET_SETTINGS, 0, &high));
    c_.attempts = 1;
    EXPECT_EQ(ERR_TIMEOUT, Query("VR", "", 10, nullptr));
    EXPECT_EQ(1, c_.timed_out);
    // A set-up without the switch leaves the device where it was.
    ASSERT_EQ(0, ascii_comm_line_setup(&c_, false));
    EXPECT_EQ(ERR_TIMEOUT, Query("VR", "", 10, nullptr));
    EXPECT_FALSE(device_->HighSpeed());

    // The full set-up sends "BH" at 9600, where the device listens, and then both ends move to
    // 115200.
    ASSERT_EQ(0, ascii_comm_line_setup(&c_, true));
    EXPECT_TRUE(device_->HighSpeed());
    EXPECT_EQ(115200u, LineBaud());
    EXPECT_EQ(115200u, line_.Baud());
    std::string answer;
    ASSERT_EQ(0, Query("VR", "", 10, &answer));
    EXPECT_EQ("TQ-241H 13", answer);
    EXPECT_EQ(0, c_.timed_out);
    // Each is 1 although "VR" was sent three times: requests sent at a speed the device is not
    // using do not count as received.
    EXPECT_EQ(1u, device_->Count("BH"));
    EXPECT_EQ(1u, device_->Count("VR"));

    // Set-up again at the high speed: "BH" goes unheard (twice) and the line ends high.
    device_->ClearRequests();
    ASSERT_EQ(0, ascii_comm_line_setup(&c_, true));
    EXPECT_EQ(2u, device_->Ignored());
    EXPECT_EQ(115200u, LineBaud());
    ASSERT_EQ(0, Query("VR", "", 10, &answer));
}

TEST_F(AsciiFrameTest, PanelModeOnlyClearsRts) {
    Open();
    comm_serial_settings_t low = kForm1.line_low;
    // The line goes back to 9600 while the device stays at the high speed. A "BH" sent now would
    // show up as an ignored request, so both counts at 0 mean that the set-up sent nothing.
    ASSERT_EQ(0, comm_control(&channel_, COMM_CONTROL_SET_SETTINGS, 0, &low));
    device_->ClearRequests();
    c_.panel_mode = 1;
    EXPECT_EQ(0, ascii_comm_line_setup(&c_, true));
    EXPECT_EQ(9600u, LineBaud());
    EXPECT_EQ(0u, device_->Count("BH"));
    EXPECT_EQ(0u, device_->Ignored());
}

TEST_F(AsciiFrameTest, RequestDataAndCrc16TextAnswer) {
    Open();
    device_->Set("MR", text("00ABCDP", true));
    std::string answer;
    ASSERT_EQ(0, Query("SW", "04D2", 4, &answer));
    EXPECT_EQ("1234", answer);
    ASSERT_EQ(0, Query("MR", "00", 7, &answer, true));
    EXPECT_EQ("00ABCDP", answer);
    auto requests = device_->Requests();
    // Must stop the test here: with fewer than two requests, size() - 2 would wrap around and
    // index outside the vector.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ("SW04D2:", requests[requests.size() - 2]);
    EXPECT_EQ("MR00:", requests.back());
    // A CRC-8 answer read as CRC-16 fails its check.
    c_.attempts = 1;
    EXPECT_EQ(ERR_INVALID_DATA, Query("VR", "", 10, nullptr, true));
}

// One row of the fault table. answer_length is what the query asks for; 10 is the true length of
// the "VR" answer, so 11 makes a sound answer too short without any fault.
struct FaultCase {
    const char *name;
    SimAsciiFaults faults;
    uint32_t answer_length;
    int first_result;  // with one attempt
};

TEST_F(AsciiFrameTest, FaultsFailOneAttemptAndTheNextRecovers) {
    Open();
    auto f = [](auto set) {
        SimAsciiFaults x;
        set(x);
        return x;
    };
    // A fault set to 1 spoils one answer. The first two rows fix the noise limit: 29 bytes before
    // an answer are skipped, the 30th fails the attempt.
    const FaultCase cases[] = {
        {"29 noise bytes", f([](SimAsciiFaults &x) { x.noise = 1; x.noise_count = 29; }), 10, 0},
        {"30 noise bytes", f([](SimAsciiFaults &x) { x.noise = 1; x.noise_count = 30; }), 10, ERR_INVALID_DATA},
        {"bad crc", f([](SimAsciiFaults &x) { x.bad_crc = 1; }), 10, ERR_INVALID_DATA},
        {"lower-case crc", f([](SimAsciiFaults &x) { x.lower_crc = 1; }), 10, ERR_INVALID_DATA},
        {"wrong echo", f([](SimAsciiFaults &x) { x.wrong_echo = 1; }), 10, ERR_INVALID_DATA},
        {"extra character", f([](SimAsciiFaults &x) { x.extra_char = 1; }), 10, ERR_INVALID_DATA},
        {"late byte", f([](SimAsciiFaults &x) { x.late_byte = 1; }), 10, ERR_TIMEOUT},
        {"no answer", f([](SimAsciiFaults &x) { x.ignore = 1; }), 10, ERR_TIMEOUT},
        {"shorter than asked", SimAsciiFaults{}, 11, ERR_INVALID_DATA},
    };
    for (const FaultCase &k : cases) {
        SCOPED_TRACE(k.name);
        // One attempt: the fault's own result, and the caches dropped.
        Drain();
        device_->SetFaults(k.faults);
        c_.attempts = 1;
        g_cleared = 0;
        std::string answer;
        EXPECT_EQ(k.first_result, Query("VR", "", k.answer_length, &answer));
        // The caches are dropped once when the query as a whole fails, and kept when it succeeds.
        EXPECT_EQ(k.first_result == 0 ? 0 : 1, g_cleared);
        EXPECT_EQ(k.first_result == ERR_TIMEOUT, c_.timed_out != 0);
        if (k.first_result == 0) {
            EXPECT_EQ("TQ-241H 13", answer);
        }
        // Four attempts: the second one gets through after the progress -25.
        Drain();
        // The single attempt above used the fault up, so it is set again.
        device_->SetFaults(k.faults);
        c_.attempts = 4;
        g_cleared = 0;
        progress_.values.clear();
        // Asks for 10 and not k.answer_length, so the "shorter than asked" row has nothing to fail
        // on here and is left out of the progress check below.
        int rc = Query("VR", "", 10, &answer);
        EXPECT_EQ(0, rc);
        EXPECT_EQ("TQ-241H 13", answer);
        EXPECT_EQ(0, g_cleared);
        EXPECT_EQ(0, c_.timed_out);
        if (k.first_result != 0 && k.answer_length == 10) {
            // One failed attempt of four is reported as -25, a negative percentage of the attempts
            // used.
            EXPECT_EQ(std::vector<int32_t>{-25}, progress_.Negatives());
        }
    }
}

TEST_F(AsciiFrameTest, RestOfABadAnswerIsPurgedWhereTheMemberSaysSo) {
    // 30 noise bytes fail the first attempt at the '+'; the rest of that
    // answer (40 data characters, no '+') stays in the input. Left there, it
    // is more noise than the second answer may follow.
    const struct {
        const char *name;
        const ascii_member_t *member;
        int result;
    } cases[] = {
        {"purged", &kForm1Purge, 0},
        {"left", &kForm1, ERR_INVALID_DATA},
    };
    Open(&kForm1Purge);
    const std::string data(40, 'A');
    device_->Set("ZZ", text(data));
    // The noise fails the first attempt in both cases, so the second one alone decides the result.
    c_.attempts = 2;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Drain();
        // The member is swapped under the open context. That works without a new set-up because
        // both members have the same framing and line settings.
        c_.member = k.member;
        SimAsciiFaults f;
        f.noise = 1;
        f.noise_count = 30;
        device_->SetFaults(f);
        std::string answer;
        EXPECT_EQ(k.result, Query("ZZ", "", 40, &answer));
        if (k.result == 0) {
            EXPECT_EQ(data, answer);
        }
    }
}

TEST_F(AsciiFrameTest, FailingQueryEndsAfterItsAttempts) {
    Open();
    SimAsciiFaults noise;
    // -1 keeps the fault on for every answer, where 1 spoils a single one.
    noise.lower_crc = -1;
    device_->SetFaults(noise);
    device_->ClearRequests();
    EXPECT_EQ(ERR_INVALID_DATA, Query("VR", "", 10, nullptr));
    // Each failed attempt but the last is reported, so four requests give three values. The
    // failure of the last is told by the return code.
    EXPECT_EQ((std::vector<int32_t>{-25, -50, -75}), progress_.Negatives());
    EXPECT_EQ(4u, device_->Count("VR"));
    EXPECT_EQ(1, g_cleared);
    EXPECT_EQ(0, c_.timed_out);

    // Silent: 1460 and timed_out; "BH" gets two attempts whatever the setting.
    SimAsciiFaults silent;
    silent.ignore = -1;
    device_->SetFaults(silent);
    device_->ClearRequests();
    progress_.values.clear();
    c_.attempts = 2;
    EXPECT_EQ(ERR_TIMEOUT, Query("VR", "", 10, nullptr));
    // The step follows the configured attempts: with two, the first failure is already half of
    // them.
    EXPECT_EQ(std::vector<int32_t>{-50}, progress_.Negatives());
    EXPECT_EQ(1, c_.timed_out);
    c_.attempts = 4;
    EXPECT_EQ(ERR_TIMEOUT, ascii_comm_baud_high(&c_));
    EXPECT_EQ(2u, device_->Count("BH"));
    // No attempts configured still makes one.
    c_.attempts = 0;
    device_->ClearRequests();
    EXPECT_EQ(ERR_TIMEOUT, Query("VR", "", 10, nullptr));
    EXPECT_EQ(1u, device_->Count("VR"));
}

TEST_F(AsciiFrameTest, CancelWhileRetryingKeepsTheCaches) {
    Open();
    SimAsciiFaults bad;
    bad.bad_crc = -1;
    device_->SetFaults(bad);
    // The progress callback refuses to go on at -50, after the second of four attempts. The query
    // ends there with 995, and since it was cancelled and did not fail, the caches stay.
    progress_.cancel_at = -50;
    device_->ClearRequests();
    EXPECT_EQ(995, Query("VR", "", 10, nullptr));
    EXPECT_EQ((std::vector<int32_t>{-25, -50}), progress_.Negatives());
    EXPECT_EQ(2u, device_->Count("VR"));
    EXPECT_EQ(0, g_cleared);
}

TEST_F(AsciiFrameTest, LateByteGivesInvalidDataWhereTheMemberSaysSo) {
    Open(&kForm1Late);
    SimAsciiFaults late;
    late.late_byte = 1;
    device_->SetFaults(late);
    c_.attempts = 1;
    // The same fault gives ERR_TIMEOUT with kForm1 in the fault table above.
    EXPECT_EQ(ERR_INVALID_DATA, Query("VR", "", 10, nullptr));
    // The late byte is skipped before the next answer.
    std::string answer;
    EXPECT_EQ(0, Query("VR", "", 10, &answer));
    EXPECT_EQ("TQ-241H 13", answer);
}

// The frame holds one data character fewer than its room; one more fails
// the frame even where the caller would take that length.
void AsciiFrameTest::CheckRoom(const ascii_member_t *member, uint32_t room) {
    Open(member);
    // A single attempt, so that no retry adds a second full answer to the input.
    c_.attempts = 1;
    std::string answer;
    device_->Set("MR", text(std::string(room - 1, 'A')));
    EXPECT_EQ(0, Query("MR", "", room - 1, &answer));
    EXPECT_EQ(std::string(room - 1, 'A'), answer);
    device_->Set("MR", text(std::string(room, 'A')));
    // Asks for exactly what the device sends, so it is the room and not a wrong length that fails
    // the frame.
    EXPECT_EQ(ERR_INVALID_DATA, Query("MR", "", room, nullptr));
    // The frame was given up before its end; its rest would otherwise be read as the start of the
    // next answer.
    Drain();
    EXPECT_EQ(ERR_INVALID_DATA, Query("MR", "", room - 1, nullptr));
}

TEST_F(AsciiFrameTest, TooManyDataCharactersFailTheFrame) { CheckRoom(&kForm1, ASCII_DATA_ROOM_FORM1); }

TEST_F(AsciiFrameTest, TooManyDataCharactersFailTheForm2Frame) { CheckRoom(&kForm2, ASCII_DATA_ROOM_FORM2); }

TEST_F(AsciiFrameTest, Form2BinaryPagesAndTwoLengths) {
    Open(&kForm2);
    EXPECT_EQ(460800u, LineBaud());
    SimAsciiAnswer empty;
    empty.binary = true;
    empty.crc16 = true;
    // The length is given because the data holds a zero byte, at which a plain string literal
    // would end.
    empty.data = std::string("\x05\x00\xFF", 3);
    device_->Set("MR", empty);
    char data[ASCII_DATA_ROOM_FORM2];
    memcpy(data, "05", 2);
    // Both page lengths are passed, and either is accepted: the 3-byte page here, the full one
    // below.
    ASSERT_EQ(0, ascii_comm_query(&c_, "MR", data, 2, ASCII_BINARY_FULL, ASCII_BINARY_EMPTY,
                                  c_.timeout_ms, true));
    EXPECT_EQ(0, memcmp(data, "\x05\x00\xFF", 3));

    SimAsciiAnswer full = empty;
    full.data.assign(ASCII_BINARY_FULL, '\x5A');
    // A frame starts with '+', so one inside binary data checks that it is taken as data and does
    // not start the frame anew.
    full.data[100] = '+';
    device_->Set("MR", full);
    ASSERT_EQ(0, ascii_comm_query(&c_, "MR", data, 0, ASCII_BINARY_FULL, ASCII_BINARY_EMPTY,
                                  c_.timeout_ms, true));
    EXPECT_EQ(0, memcmp(data, full.data.data(), ASCII_BINARY_FULL));

    SimAsciiFaults bad;
    bad.bad_crc = 1;
    device_->SetFaults(bad);
    c_.attempts = 1;
    EXPECT_EQ(ERR_INVALID_DATA, ascii_comm_query(&c_, "MR", data, 0, ASCII_BINARY_FULL,
                                                 ASCII_BINARY_EMPTY, c_.timeout_ms, true));
    // Text answers of form 2 as in form 1.
    std::string answer;
    EXPECT_EQ(0, Query("VR", "", 10, &answer));
}

// The time-out of each reception, from the trace.
TEST_F(AsciiFrameTest, RetryTimeoutAfterATimeOutOnlyForNormalQueries) {
    // The trace is the one place where the time-out of each single reception can be seen.
    TraceFile trace;
    ASSERT_TRUE(trace.ok());
    Open(&kForm1, false);
    c_.log = trace.log();
    c_.log_level = 2;
    // Set after Open(), because Connect() puts both time-outs to 300. Two different values let the
    // trace tell which one was used.
    c_.timeout_ms = 400;
    c_.retry_timeout_ms = 200;
    // Reads the whole trace again on each call, so the expected lists below grow and do not start
    // afresh.
    auto timeouts = [&] {
        std::ifstream in(trace.path());
        std::string line;
        std::vector<int> out;
        while (std::getline(in, line)) {
            size_t at = line.find("rx frame: timeout ");
            // 18 is the length of the searched text, so atoi starts at the number itself.
            if (at != std::string::npos) out.push_back(atoi(line.c_str() + at + 18));
        }
        return out;
    };
    // Just opened: the first query waits the retry time-out.
    ASSERT_EQ(0, ascii_comm_line_setup(&c_, true));
    std::string answer;
    ASSERT_EQ(0, Query("VR", "", 10, &answer));
    EXPECT_EQ((std::vector<int>{200, 400}), timeouts());  // "BH", then "VR"
    SimAsciiFaults once;
    once.ignore = 1;
    device_->SetFaults(once);
    ASSERT_EQ(0, Query("VR", "", 10, &answer));
    // The new 400 is the attempt that got no answer, the 200 its retry.
    EXPECT_EQ((std::vector<int>{200, 400, 400, 200}), timeouts());
    // A long query keeps its own time-out.
    device_->SetFaults(once);
    char data[ASCII_DATA_ROOM_FORM2];
    // A time-out of 500 differs from timeout_ms (400), so the retry waits 500 as well and not the
    // 200 of a normal query.
    ASSERT_EQ(0, ascii_comm_query(&c_, "VR", data, 0, 10, 10, 500, false));
    EXPECT_EQ((std::vector<int>{200, 400, 400, 200, 500, 500}), timeouts());
    // The trace is local to this test and the context outlives it, so the log is detached first.
    c_.log = nullptr;
}

int g_handled = 0;
// Gives 7 if the request's progress callback is already in the context when the handler runs,
// which the handler needs to report progress; otherwise -1.
int handler(void *context, void *, void *output) {
    ++g_handled;
    *static_cast<int *>(output) = static_cast<ascii_comm_t *>(context)->progress == ProgressLog::Callback ? 7 : -1;
    return 42;
}

TEST(AsciiDispatch, KnownAndUnknownCommands) {
    // Commands are found by number and not by position: 5 is the second row, and 4 falls in the
    // gap and must be refused without running a handler.
    const proto_command_t table[] = {{3, nullptr, handler}, {5, nullptr, handler}};
    ascii_comm_t c{};
    c.member = &kForm1;
    ProgressLog progress;
    int out = 0;
    qvxs_comm_request_t request{5, nullptr, &out, ProgressLog::Callback, &progress};
    EXPECT_EQ(42, ascii_comm_call(&c, table, 2, &request));
    EXPECT_EQ(7, out);
    EXPECT_EQ(&progress, c.progress_context);
    request.command = 4;
    EXPECT_EQ(ERR_INVALID_PARAMETER, ascii_comm_call(&c, table, 2, &request));
    EXPECT_EQ(1, g_handled);
}

TEST(AsciiProgressShare, RoundsAndClamps) {
    ascii_comm_t c{};
    ProgressLog p;
    c.progress = ProgressLog::Callback;
    c.progress_context = &p;
    // A total of 0 counts as done and gives 100. Then 1 of 256 (0.4 %) rounds to 0, 255 of 256
    // (99.6 %) to 100, and 300 of 256 is held at 100.
    ascii_comm_progress(&c, 1, 0);
    ascii_comm_progress(&c, 0, 256);
    ascii_comm_progress(&c, 1, 256);
    ascii_comm_progress(&c, 255, 256);
    ascii_comm_progress(&c, 300, 256);
    EXPECT_EQ((std::vector<int32_t>{100, 0, 0, 100, 100}), p.Values());
    c.progress = nullptr;
    // Without a callback a notification returns 0, the value that lets the work go on.
    EXPECT_EQ(0, ascii_comm_notify(&c, 5));
}

}  // namespace
