// The TQ-414 device object over a readout context of its own: which
// commands are offered in which memory state, and what each command asks,
// refuses and sends.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/loggers/CDeviceTQ414.h"
#include "qvxcwin/devices/loggers/tests/logger_device_fixture.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// Runs the logger's commands against a status record set by the test and checks the questions
// asked and the requests sent. A test chooses a memory state with Set, queues its answers in
// prompt, calls OnCommand and then reads device.sent. The computer's clock is held at k_now, so
// clock differences are exact. Requests and messages pile up within a test, which is why sent is
// cleared between steps.
constexpr int64_t k_now = 1767225600;  // 2026-01-01 00:00 UTC
using D = CDeviceTQ414;

using Sent = SentRequest;

// Keeps requests in sent instead of running them; a false put into answers makes a request fail.
class TestDevice : public RecordingDevice<CDeviceTQ414> {
public:
    explicit TestDevice(qvxc_device_t *context) : RecordingDevice(context, nullptr, k_tq414_device) {}
};

// A record in a memory state: 1 empty, 2 data kept, 3 recording.
Tq414Status record(int state, uint32_t clock) {
    Tq414Status s;
    s.r.major = 1;
    s.r.body.serial = 414;
    // State 2 is the case where neither flag is set: data in memory and no recording.
    s.r.body.config.state_948[0] = state == 1;
    s.r.body.config.state_948[1] = state == 3;
    s.r.body.config.clock = clock;
    // Seven different values, 100 to 700, so that a threshold sent in the wrong place shows up.
    for (int i = 0; i < 7; i++) s.r.body.config.alarms.a[i] = static_cast<int16_t>(100 * (i + 1));
    return s;
}

class Tq414Device : public LoggerDeviceTest<CDeviceTQ414> {
protected:
    void SetUp() override {
        Open("TQ414");
        // The handlers capture the fixture, so a device holding a copy of them still sees later
        // changes to dialog_ok.
        dialogs.alarms = [this](unsigned serial, tq414_alarms_t &a) {
            given_serial = serial;
            given_alarms = a;
            // Changed even when the dialog is about to be cancelled, so a cancelled edit must be
            // discarded by the caller.
            a.a[0] = -125;
            return dialog_ok;
        };
        dialogs.name = [this](unsigned, std::string &name) {
            name = "Hala A";
            return dialog_ok;
        };
    }
    void Set(const Tq414Status &s) { SetRecord(s.r); }
    int32_t Id(int offset) { return 41400 + offset; }

    // The clock counts milliseconds, while the device record and k_now count seconds.
    ManualClock clock{k_now * 1000};
    bool dialog_ok = true;
    unsigned given_serial = 0;
    tq414_alarms_t given_alarms{};
    Tq414Dialogs dialogs;
};

}  // namespace

TEST_F(Tq414Device, CommandsFollowTheMemoryState) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    const struct {
        int state;
        bool start, data, stop;
        // Commands 1 to 12: status, (none), thresholds, history, save, name,
        // clock, (none), start, stop, erase, erase name.
        const char *enabled;
    } cases[] = {{1, true, false, false, "101001101011"},
                 {2, true, true, false, "101111101011"},
                 {3, false, true, true, "101111100111"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        Set(record(c.state, k_now));
        EXPECT_EQ(c.state, device.GetMemoryState());
        EXPECT_EQ(c.start, device.IsCommandEnabled(Id(D::kStartMission)));
        for (int offset : {D::kReadLog, D::kSaveLog}) EXPECT_EQ(c.data, device.IsCommandEnabled(Id(offset)));
        EXPECT_EQ(c.stop, device.IsCommandEnabled(Id(D::kStopMission)));
        // Thresholds, name, clock and both erasures whatever the memory holds.
        for (int offset : {D::kAlarms, D::kName, D::kSetClock, D::kEraseMemory, D::kEraseName, D::kStatus})
            EXPECT_TRUE(device.IsCommandEnabled(Id(offset))) << offset;
        // Character n stands for command 41400 + n. In state 3 the ninth is 0 and the tenth 1: no
        // start, but a stop.
        EXPECT_EQ(c.enabled, Enabled(device, 41400, 12));
        ExpectOfflineOnlyStatusAndBaseBeyond(device, 41400, 12);
    }
    // A pending mission keeps the memory's data: state 2.
    Tq414Status pending = record(1, k_now);
    // The record also has its empty flag set, and the pending mission must outweigh it.
    pending.r.body.config.state_948[2] = 1;
    Set(pending);
    EXPECT_EQ(2, device.GetMemoryState());
    EXPECT_TRUE(device.IsMissionActive());
    // Without the link only the Status window; the unused ids are not ours.
    Link(3);
    EXPECT_TRUE(device.IsCommandEnabled(Id(D::kStatus)));
    EXPECT_FALSE(device.IsCommandEnabled(Id(D::kAlarms)));
    EXPECT_FALSE(device.IsCommandEnabled(Id(D::kStartMission)));
}

TEST_F(Tq414Device, MissionStartErasesFirstThenComparesTheClocksOfBeforeTheErase) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    // Data kept, the device's clock 60 s behind the computer's.
    Set(record(2, static_cast<uint32_t>(k_now - 60)));
    // Answers are queued before the command because it asks its questions while it runs, and they
    // are used in this order.
    prompt.AnswerMessage(wxID_YES);  // the loss of the data
    prompt.AnswerMessage(wxID_YES);  // the clock
    ASSERT_TRUE(device.OnCommand(Id(D::kStartMission)));
    ASSERT_EQ(2u, prompt.Messages().size());
    EXPECT_EQ(LoadString(1698), prompt.Messages()[0]);
    EXPECT_EQ(LoadString(5262), prompt.Messages()[1]);
    // 9 erases, 4 sets the clock and 10 starts. The erase has to come first, as the start needs an
    // empty memory.
    EXPECT_EQ((std::vector<uint32_t>{9, 4, 10}), device.Codes());
    EXPECT_EQ(1697u, device.sent[0].caption);
    EXPECT_EQ(1701u, device.sent[2].caption);
    // The start carries no parameters.
    EXPECT_TRUE(device.sent[2].input.empty());
}

TEST_F(Tq414Device, MissionStartOnAnEmptyLoggerWithTheRightClockSendsOnlyTheStart) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    const struct {
        int64_t offset;
        // The question comes at a difference of a full minute in either direction; 59 s passes
        // silently.
        bool asked;
    } cases[] = {{59, false}, {-59, false}, {60, true}, {-60, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        device.sent.clear();
        prompt.Clear();
        // A positive offset puts the device behind the computer, a negative one ahead of it.
        Set(record(1, static_cast<uint32_t>(k_now - c.offset)));
        if (c.asked) prompt.AnswerMessage(wxID_NO);
        ASSERT_TRUE(device.OnCommand(Id(D::kStartMission)));
        EXPECT_EQ(c.asked, !prompt.Messages().empty());
        // Answering No leaves the clock as it is and does not cancel the mission, so the start
        // goes out in all four cases.
        EXPECT_EQ((std::vector<uint32_t>{10}), device.Codes());
    }
    // A failed erase keeps the mission from being started; No to the
    // loss sends nothing.
    device.sent.clear();
    Set(record(2, static_cast<uint32_t>(k_now)));
    prompt.AnswerMessage(wxID_YES);
    // Makes the erase fail; a lone code 9 below shows that the start was not attempted after it.
    device.answers = {false};
    EXPECT_FALSE(device.OnCommand(Id(D::kStartMission)));
    EXPECT_EQ((std::vector<uint32_t>{9}), device.Codes());
    device.sent.clear();
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(device.OnCommand(Id(D::kStartMission)));
    EXPECT_TRUE(device.sent.empty());
    // Recording: refused.
    Set(record(3, static_cast<uint32_t>(k_now)));
    EXPECT_FALSE(device.OnCommand(Id(D::kStartMission)));
    EXPECT_EQ(LoadString(5261), prompt.Messages().back());
    EXPECT_TRUE(device.sent.empty());
}

TEST_F(Tq414Device, ThresholdsNameClockAndNameEraseWhileRecordingAskNoMemoryQuestion) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    Set(record(3, k_now));
    ASSERT_TRUE(device.OnCommand(Id(D::kAlarms)));
    EXPECT_TRUE(prompt.Messages().empty());
    // The dialog is handed the device's serial number and the thresholds now in its record, not
    // blank values.
    EXPECT_EQ(414u, given_serial);
    EXPECT_EQ(100, given_alarms.a[0]);
    EXPECT_EQ(700, given_alarms.a[6]);
    ASSERT_EQ(1u, device.sent.size());
    // The wire order differs from the array's: a[2], a[3], a[0], a[1], then a[4] to a[6], each low
    // byte first. So 300 leads as 2C 01, and the edited a[0], -125, is third as 83 FF.
    EXPECT_EQ(5u, device.sent[0].code);
    EXPECT_EQ(166u, device.sent[0].caption);
    // On the wire: humidity low and high, temperature low and high, the
    // dehumidifier's three levels; the dialog's -12.5 as temperature low.
    EXPECT_EQ((std::vector<uint8_t>{0x2C, 0x01, 0x90, 0x01, 0x83, 0xFF, 0xC8, 0x00, 0xF4, 0x01, 0x58, 0x02, 0xBC,
                                    0x02}),
              device.sent[0].input);

    device.sent.clear();
    ASSERT_TRUE(device.OnCommand(Id(D::kName)));
    // 100 goes out before the dialog opens and 101 carries the new name after it.
    EXPECT_EQ((std::vector<uint32_t>{100, 101}), device.Codes());
    EXPECT_EQ(1710u, device.sent[0].caption);
    EXPECT_EQ(1700u, device.sent[1].caption);
    // The name is sent as eight bytes, here six characters and two zeros of padding.
    EXPECT_EQ((std::vector<uint8_t>{'H', 'a', 'l', 'a', ' ', 'A', 0, 0}), device.sent[1].input);

    device.sent.clear();
    prompt.AnswerMessage(wxID_YES);
    ASSERT_TRUE(device.OnCommand(Id(D::kSetClock)));
    EXPECT_EQ(LoadString(5265), prompt.Messages().back());
    const auto t = static_cast<uint32_t>(k_now);
    ASSERT_EQ(1u, device.sent.size());
    EXPECT_EQ(4u, device.sent[0].code);
    // The time travels as four bytes, lowest first: k_now is 0x6955B900, sent as 00 B9 55 69.
    EXPECT_EQ((std::vector<uint8_t>{uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16), uint8_t(t >> 24)}),
              device.sent[0].input);

    device.sent.clear();
    prompt.AnswerMessage(wxID_YES);
    ASSERT_TRUE(device.OnCommand(Id(D::kEraseName)));
    EXPECT_EQ(LoadString(5266), prompt.Messages().back());
    ASSERT_EQ(1u, device.sent.size());
    // Erasing uses the same request as writing a name, with a zero first byte that makes the name
    // empty.
    EXPECT_EQ(101u, device.sent[0].code);
    ASSERT_FALSE(device.sent[0].input.empty());
    EXPECT_EQ(0, device.sent[0].input[0]);

    // Cancelled dialogs and No send nothing.
    device.sent.clear();
    dialog_ok = false;
    EXPECT_FALSE(device.OnCommand(Id(D::kAlarms)));
    EXPECT_FALSE(device.OnCommand(Id(D::kName)));
    // The 100 comes from the name command, which sends it before its dialog can be cancelled; no
    // 101 follows, and the thresholds send nothing.
    EXPECT_EQ((std::vector<uint32_t>{100}), device.Codes());
    device.sent.clear();
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(device.OnCommand(Id(D::kSetClock)));
    EXPECT_TRUE(device.sent.empty());
}

TEST_F(Tq414Device, EraseAndStopAskByTheMission) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    const struct {
        int state;
        bool pending;
        // 5259 is asked when a mission is recording or pending, 5260 otherwise. The third case has
        // an empty memory but a pending mission, and still gets 5259.
        unsigned question;
    } cases[] = {{1, false, 5260}, {2, false, 5260}, {1, true, 5259}, {3, false, 5259}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.question);
        device.sent.clear();
        Tq414Status s = record(c.state, k_now);
        // Set on top of the chosen state, because record leaves the pending flag alone.
        s.r.body.config.state_948[2] = c.pending;
        Set(s);
        prompt.AnswerMessage(wxID_YES);
        ASSERT_TRUE(device.OnCommand(Id(D::kEraseMemory)));
        EXPECT_EQ(LoadString(c.question), prompt.Messages().back());
        EXPECT_EQ((std::vector<uint32_t>{9}), device.Codes());
    }
    device.sent.clear();
    Set(record(3, k_now));
    prompt.AnswerMessage(wxID_YES);
    ASSERT_TRUE(device.OnCommand(Id(D::kStopMission)));
    EXPECT_EQ(LoadString(5264), prompt.Messages().back());
    EXPECT_EQ((std::vector<uint32_t>{11}), device.Codes());
    EXPECT_EQ(1702u, device.sent[0].caption);
    device.sent.clear();
    Set(record(2, k_now));
    // With no mission to stop, the command refuses with a message and sends no request.
    EXPECT_FALSE(device.OnCommand(Id(D::kStopMission)));
    EXPECT_EQ(LoadString(5263), prompt.Messages().back());
    EXPECT_TRUE(device.sent.empty());
}

TEST_F(Tq414Device, AnEmptyMemoryIsNotReadOut) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    Set(record(1, k_now));
    // Disabled, and refused with its message when run all the same.
    EXPECT_FALSE(device.IsCommandEnabled(Id(D::kReadLog)));
    // Called directly, past the enabled check, to show that the read-out tests for an empty memory
    // itself.
    EXPECT_FALSE(device.ReadLog());
    EXPECT_EQ(LoadString(5257), prompt.Messages().back());
    EXPECT_TRUE(device.sent.empty());
}
