// The device model base over tables only: which commands its rules enable
// in which state and link, what the shared command skeleton asks and sends,
// the clock request with the time of sending, erase before write, and the
// status copy read into the model's record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/records/tq205_records.h"
#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/common/tests/device_context_test.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"

namespace {

// In seconds; the manual clock takes milliseconds, hence the factor of 1000 where it is set up.
constexpr int64_t k_now = 1767225600;

// One request as Recording saw it. The input is what stands in it after the sending hook has run,
// not what the caller first passed.
struct Sent {
    uint32_t code;
    unsigned caption;
    int delay_ms;
    std::vector<uint8_t> input;
};

// These are globals because the rules and the model info are constexpr tables that hold plain
// function pointers, which can't carry a test's own state. SetUp puts the state and the extra test
// back before each test.
int g_state = 1;
int state_of(CDeviceModel &) { return g_state; }
bool g_extra = true;
bool extra(CDeviceModel &) { return g_extra; }

// Clock input of a model whose device takes the time in minutes, 16 bits.
void minutes(int64_t now, std::vector<uint8_t> &bytes) {
    // The cast keeps the low 16 bits of the minute count, so it wraps after 65535, and the low
    // byte goes first. For k_now the count is 29453760, which leaves 28096, or 0x6DC0, sent as C0
    // 6D.
    const auto m = static_cast<uint16_t>(now / 60);
    bytes = {static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8)};
}

// A settings dialog: the user's OK gives the record's bytes.
bool g_dialog_ok = true;
// The bytes are filled in even when the answer is false, so a cancelled dialog shows that the
// return value alone decides whether anything is sent.
bool settings_dialog(CDeviceModel &, std::vector<uint8_t> &input) {
    input = {7, 8, 9};
    return g_dialog_ok;
}

// The identifiers are the model's command base 500 plus the offsets of the rules. 501 is the
// Status command and has no rule of its own; 506 is in neither table and serves as the unknown
// command.
constexpr DeviceCommandRow k_rows[] = {
    CommandRow(501, 1058, 268, 0, 1), CommandRow(502, 1927, 263, 1), CommandRow(503, 1931, 263, 0),
    CommandRow(504, 1074, 269, 0), CommandRow(505, 1073, 267, 0), EndRow(),
};
// A rule finds its command by offset, so the order here need not follow the rows: offset 3 is
// command 503. A rule without states holds in any state, and one without a confirm text asks
// nothing.
constexpr CommandRule k_rules[] = {
    // Erase: asked, warning icon, No by default; states 2 and 3.
    {.offset = 3, .states = StateBits({2, 3}), .confirm = 5246, .confirm_icon = wxICON_WARNING,
     .confirm_no_default = true, .request = 6, .caption = 1931},
    // Read-out: any state, with a further test; no question.
    {.offset = 2, .enabled = extra, .request = 5, .caption = 1099},
    // Offline: offered without the link.
    {.offset = 4, .offline = true, .request = 9, .caption = 1096},
    // A dialog, then the request with what it gave.
    {.offset = 5, .dialog = settings_dialog, .request = 12, .caption = 1111},
};
constexpr DeviceModelInfo k_model{.command_base = 500, .commands = k_rows, .status_command = 501,
                                  .status_view = "CViewTQ205DataPP", .rules = k_rules, .state = state_of,
                                  .clock = {.request = 4, .caption = 1096, .input = minutes}};

// Takes the place of the connection: the model's own code runs up to RunRequest, which here notes
// the request and plays back a prepared result. Tests set answers and reply beforehand and look at
// sent afterwards.
class Recording : public CDeviceModel {
public:
    explicit Recording(qvxc_device_t *context) : CDeviceModel(context, nullptr, k_model) {}
    bool RunRequest(const CommandRequest &c) override {
        Sent s{c.request->code, c.caption, c.start_delay_ms, {}};
        EXPECT_TRUE(RequestInputBytes(*c.request, s.input));
        // The clock moves by the start delay before the hook is called. In the other order the
        // hook would get the time of asking instead of the time of sending.
        clock.Advance(c.start_delay_ms);
        if (c.input_at_send) c.input_at_send(s.input);
        sent.push_back(s);
        // Each request takes one answer from the front; once the list is empty, requests succeed.
        // A request set to fail is still in sent, as it was noted before this point.
        const bool ok = answers.empty() || answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        // A failed request never reaches the unmarshaller, so the caller's record stays as it was.
        // With an empty reply a successful one leaves it alone too.
        if (ok && !reply.empty()) {
            // The answer as the client library gives it: unmarshalled.
            EXPECT_NE(nullptr, c.request->unmarshal_answer);
            bbuf_t stream;
            bbuf_zero(&stream);
            EXPECT_EQ(0, bbuf_set(&stream, reply.data(), static_cast<uint32_t>(reply.size())));
            bbuf_rewind(&stream);
            EXPECT_EQ(0, c.request->unmarshal_answer(&stream, MARSHAL_READ, c.request->answer));
            bbuf_free(&stream);
        }
        return ok;
    }
    std::vector<uint8_t> reply;
    ManualClock clock{k_now * 1000};
    std::vector<Sent> sent;
    std::vector<bool> answers;
};

class ModelBase : public DeviceContextTest {
protected:
    void SetUp() override {
        OpenContext("rejestrator", "TQ205");
        g_state = 1;
        g_extra = true;
    }
    ScriptedPrompt prompt;
};

}  // namespace

TEST_F(ModelBase, RulesEnableByStateLinkAndTest) {
    Recording device(&context);
    // Read depends on the link and the extra test, erase on the link and states 2 and 3, and
    // offline on neither. So {3, true, false} turns read off and leaves erase on, while -1 and 40,
    // which no rule lists, turn off erase alone.
    const struct {
        int state;
        bool linked, extra;
        bool read, erase, offline;
    } cases[] = {
        {1, true, true, true, false, true},   {2, true, true, true, true, true},
        {3, true, false, false, true, true},  {4, true, true, true, false, true},
        {2, false, true, false, false, true}, {-1, true, true, true, false, true},
        {40, true, true, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.linked << " " << c.extra);
        g_state = c.state;
        g_extra = c.extra;
        // Link state 0 counts as good communication and 3 as none.
        Link(c.linked ? 0 : 3);
        EXPECT_EQ(c.read, device.IsCommandEnabled(502));
        EXPECT_EQ(c.erase, device.IsCommandEnabled(503));
        EXPECT_EQ(c.offline, device.IsCommandEnabled(504));
        // Status always; the framework's own command; nothing outside.
        EXPECT_TRUE(device.IsCommandEnabled(501));
        EXPECT_TRUE(device.IsCommandEnabled(kCommandRemaining));
        EXPECT_FALSE(device.IsCommandEnabled(506));
    }
    // The pointers are compared: the model hands out the very table it was given, not a copy.
    EXPECT_EQ(k_rows, device.GetCommandTable());
    EXPECT_EQ(nullptr, device.GetWindowTable());
}

TEST_F(ModelBase, TheSkeletonChecksTheLinkAsksThenSends) {
    Recording device(&context);
    // No: nothing sent.
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(device.OnCommand(503));
    ASSERT_EQ(1u, prompt.shown().size());
    EXPECT_EQ(LoadString(5246), prompt.shown()[0].text);
    EXPECT_EQ(wxYES_NO | wxICON_WARNING | wxNO_DEFAULT, prompt.shown()[0].style);
    EXPECT_TRUE(device.sent.empty());
    // Yes: the request under its caption; a failed one is false.
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(503));
    // The earlier yes was sent with an empty list and so succeeded. This one false is for command
    // 502, which asks no question and needs no prompt answer.
    device.answers = {false};
    EXPECT_FALSE(device.OnCommand(502));
    ASSERT_EQ(2u, device.sent.size());
    EXPECT_EQ(6u, device.sent[0].code);
    EXPECT_EQ(1931u, device.sent[0].caption);
    EXPECT_EQ(5u, device.sent[1].code);
    // Without the link: message 5124, no question, nothing sent.
    Link(3);
    // Dropping the earlier messages makes index 0 the link message. A count of one then also shows
    // that the erase question didn't follow it.
    prompt.Clear();
    EXPECT_FALSE(device.OnCommand(503));
    ASSERT_EQ(1u, prompt.shown().size());
    EXPECT_EQ(wxString::FromUTF8("rejestrator: brak poprawnej komunikacji z urządzeniem"), prompt.shown()[0].text);
    EXPECT_EQ(2u, device.sent.size());
}

TEST_F(ModelBase, TheSkeletonsDialogFillsTheRequestOrCancelsIt) {
    Recording device(&context);
    g_dialog_ok = false;
    EXPECT_FALSE(device.OnCommand(505));
    EXPECT_TRUE(device.sent.empty());
    g_dialog_ok = true;
    EXPECT_TRUE(device.OnCommand(505));
    ASSERT_EQ(1u, device.sent.size());
    EXPECT_EQ(12u, device.sent[0].code);
    EXPECT_EQ(1111u, device.sent[0].caption);
    EXPECT_EQ((std::vector<uint8_t>{7, 8, 9}), device.sent[0].input);
}

TEST_F(ModelBase, ClockGoesWithTheTimeOfSendingAndDifferencesCountBeyondTheLimit) {
    Recording device(&context);
    ASSERT_TRUE(device.SetClock(6000));
    ASSERT_EQ(1u, device.sent.size());
    EXPECT_EQ(4u, device.sent[0].code);
    EXPECT_EQ(6000, device.sent[0].delay_ms);
    // The 6000 ms delay has moved the clock to k_now + 6, so the expected bytes are worked out
    // from that time.
    const auto m = static_cast<uint16_t>((k_now + 6) / 60);
    EXPECT_EQ((std::vector<uint8_t>{static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8)}), device.sent[0].input);
    // The offset is the present time minus the device's time: a device 30 seconds behind gives
    // +30.
    EXPECT_EQ(30, CDeviceModel::ClockOffset(device.clock.WallMs() / 1000 - 30));
    // The limit itself still counts as equal: with 59, a lead of 59 seconds passes and one of 60
    // differs, in either direction.
    for (int64_t lead : {-59, 0, 59}) EXPECT_FALSE(CDeviceModel::ClockDiffers(k_now + 6 - lead, 59)) << lead;
    for (int64_t lead : {-60, 60, 3600}) EXPECT_TRUE(CDeviceModel::ClockDiffers(k_now + 6 - lead, 59)) << lead;
}

TEST_F(ModelBase, EraseBeforeWriteStopsAtAFailedErase) {
    Recording device(&context);
    const uint8_t settings[3] = {1, 2, 3};
    // The fields are code, caption, then the input and its size. The erase leaves the last two out
    // and so has no input.
    const RequestArgs erase{6, 1931}, write{3, 1932, settings, sizeof settings};
    device.answers = {false};
    EXPECT_FALSE(device.EraseThenSend(erase, write));
    ASSERT_EQ(1u, device.sent.size());
    EXPECT_TRUE(device.EraseThenSend(erase, write));
    // Three in all: the failed erase, then the second call's erase and write. The single false was
    // used up by the first call.
    ASSERT_EQ(3u, device.sent.size());
    EXPECT_EQ(6u, device.sent[1].code);
    EXPECT_EQ(3u, device.sent[2].code);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), device.sent[2].input);
}

TEST_F(ModelBase, AReceivedRecordChangesOnlyWhenTheRequestSucceeded) {
    Recording device(&context);
    // The least significant byte comes first, so 01 02 03 04 reads as 0x04030201.
    device.reply = {0x01, 0x02, 0x03, 0x04};
    uint32_t value = 7;
    device.answers = {false};
    EXPECT_FALSE(device.ReceiveRecord(11, 1110, value, marshal_u32));
    EXPECT_EQ(7u, value);
    EXPECT_TRUE(device.ReceiveRecord(11, 1110, value, marshal_u32));
    EXPECT_EQ(0x04030201u, value);
    ASSERT_EQ(2u, device.sent.size());
    EXPECT_EQ(11u, device.sent[1].code);
    EXPECT_EQ(1110u, device.sent[1].caption);
    EXPECT_TRUE(device.sent[1].input.empty());
}

TEST_F(ModelBase, TheStatusCopyReadsIntoTheModelsRecord) {
    Recording device(&context);
    // The live status record is changed only under the device lock. It is released before the copy
    // is asked for.
    qvxc_device_lock(&context);
    auto *live = static_cast<tq205_status_t *>(context.status);
    live->head.identity = 4711;
    live->settings.interval_min = 15;
    qvxc_device_unlock(&context);
    const std::optional<tq205_status_t> copy = device.CopyStatusAs(marshal_tq205_status);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(4711, copy->head.identity);
    EXPECT_EQ(15, copy->settings.interval_min);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(device.CopyStatusBytes(bytes));
    // This is the length of the record in its marshalled form.
    EXPECT_EQ(284u, bytes.size());
    // A context without a record gives none.
    qvxc_device_t bare;
    memset(&bare, 0, sizeof bare);
    qvxc_device_reset(&bare);
    Recording empty(&bare);
    // The bare context was only zeroed and reset, so it has no status record, and the copy comes
    // back as an empty optional instead of a zeroed record.
    EXPECT_FALSE(empty.CopyStatusAs(marshal_tq205_status).has_value());
}

namespace {

int marshal_word(bbuf_t *s, marshal_mode_t mode, uint16_t *r) {
    // The size question is answered before the stream is touched. The 2 returned here is the
    // answer size the test expects in the request.
    if (mode == MARSHAL_SIZE) return 2;
    marshal_u16(s, mode, r);
    return bbuf_error(s);
}

// Answers from the bytes a server would send, through the request's own
// marshaller.
class Answering : public Recording {
public:
    using Recording::Recording;
    bool RunRequest(const CommandRequest &c) override {
        // Copied by value, so that the test can still look at the request's fields after the call
        // has returned.
        seen = *c.request;
        if (c.request->unmarshal_answer == nullptr) return true;
        bbuf_t stream;
        bbuf_zero(&stream);
        const uint8_t bytes[] = {0x34, 0x12};
        int rc = bbuf_set(&stream, bytes, sizeof bytes);
        bbuf_rewind(&stream);
        // The bytes are unmarshalled only if the buffer took them, and the buffer is freed on both
        // paths. 34 12 with the low byte first gives 0x1234.
        if (rc == 0) rc = c.request->unmarshal_answer(&stream, MARSHAL_READ, c.request->answer);
        bbuf_free(&stream);
        return rc == 0;
    }
    DeviceRequest seen{};
};

}  // namespace

TEST_F(ModelBase, ARequestsAnswerFillsItsRecord) {
    Answering device(&context);
    uint16_t word = 0;
    ASSERT_TRUE(device.ReceiveRecord(100, 1646, word, marshal_word));
    EXPECT_EQ(0x1234, word);
    EXPECT_EQ(100u, device.seen.code);
    EXPECT_EQ(2u, device.seen.answer_size);
    EXPECT_EQ(0u, device.seen.request_size);
    // A request without an answer carries none.
    ASSERT_TRUE(device.Send(6, 1931));
    // The second request has overwritten seen, so these are its own empty fields and not leftovers
    // of the one before.
    EXPECT_EQ(nullptr, device.seen.answer);
    EXPECT_EQ(0u, device.seen.answer_size);
}
