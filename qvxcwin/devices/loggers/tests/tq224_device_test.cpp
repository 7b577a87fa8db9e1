// The TQ-224 device object over a readout context of its own: which
// commands are offered in which memory state, and what each command asks,
// refuses and sends.
#include <gtest/gtest.h>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/tests/tq224_test_util.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// Plays commands of the TQ-224 device against a scripted surrounding: a status record sets the
// memory state and the device's clock, queued answers stand for the user, and stub dialogs supply
// values or cancel. A command is judged by its return value, the message shown and the requests
// collected in sent. Record, answers and dialogs have to be in place before OnCommand, the answers
// in the order the questions come. A test clears sent where earlier requests would shift the
// indexes of a new phase. The clock stands at k_now, so an offset from it in a record is the clock
// difference itself.
constexpr int64_t k_now = 1767225600;  // 2026-01-01 00:00 UTC

// The stubs capture the fixture through this, while a test copies the whole dialogs table into its
// device. Changing dialog_ok later in the test therefore still reaches the copied stubs, which is
// how a cancel is played on a device already set up.
class Tq224Device : public LoggerDeviceTest<CDeviceTQ224> {
protected:
    void SetUp() override {
        Open("TQ224");
        // The offered values are kept in given before m is overwritten, so a test can check what
        // the device proposed apart from what was chosen. On a cancel m stays as it came.
        dialogs.mission = [this](const wxString &name, tq224_mission_start_t &m) {
            dialog_name = name;
            given = m;
            if (!dialog_ok) return false;
            m = chosen;
            return true;
        };
        // As 16 bits -125 is 0xFF83. A negative threshold gives two different bytes in the sent
        // record, so both their order and the sign can be checked.
        dialogs.alarms = [this](unsigned serial, tq224_alarms_t &a) {
            dialog_name = wxString::Format("%u", serial);
            a.lower[0] = -125;
            return dialog_ok;
        };
        // Eight characters and the NUL fill the nine bytes exactly; a longer text would be cut by
        // snprintf.
        dialogs.descriptions = [this](const wxString &, tq224_desc_t &d) {
            snprintf(d.temp[0], 9, "%s", "Komora  ");
            return dialog_ok;
        };
        dialogs.settings = [this](const wxString &, tq224_settings_t &s) {
            s.measure_period = 12;
            return dialog_ok;
        };
        dialogs.name = [this](unsigned, std::string &name) {
            given_name = name;
            name = "Hala A";
            return dialog_ok;
        };
    }
    void Set(const Tq224Status &s) { SetRecord(s.r); }
    int32_t Id(int offset) { return 22400 + offset; }

    // The clock counts milliseconds and the records hold seconds, hence the factor: both then name
    // the same instant.
    ManualClock clock{k_now * 1000};
    bool dialog_ok = true;
    wxString dialog_name;
    tq224_mission_start_t given{}, chosen{30, 0, 1, 0};
    std::string given_name;
    Tq224Dialogs dialogs;
};

}  // namespace

// Being enabled does not promise that a command goes through: in state 2 the name, the clock and
// the erasing of the name are offered, yet OnCommand refuses them with a message. A change to one
// side therefore has to be weighed against the refusals tested below.
TEST_F(Tq224Device, CommandsFollowTheMemoryState) {
    Tq224TestDevice device(&context);
    device.Dialogs() = dialogs;
    using D = CDeviceTQ224;
    const struct {
        int state;
        bool idle, data, stop, erase;
        // Commands 1 to 13: status, information, thresholds, history, save,
        // name, clock, settings, start, stop, erase, erase name, descriptions.
        const char *enabled;
    } cases[] = {{1, true, false, false, false, "1110011110011"},
                 {2, true, true, false, true, "1111111110111"},
                 {3, false, true, true, false, "1101100001000"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        Set(Tq224Record(c.state, k_now));
        EXPECT_EQ(c.state, device.GetMemoryState());
        for (int offset : {D::kStartMission, D::kSetClock, D::kEraseName})
            EXPECT_EQ(c.idle, device.IsCommandEnabled(Id(offset))) << offset;
        for (int offset : {D::kReadLog, D::kSaveLog}) EXPECT_EQ(c.data, device.IsCommandEnabled(Id(offset)));
        EXPECT_EQ(c.stop, device.IsCommandEnabled(Id(D::kStopMission)));
        EXPECT_EQ(c.erase, device.IsCommandEnabled(Id(D::kEraseMemory)));
        EXPECT_TRUE(device.IsCommandEnabled(Id(D::kInfo)));
        EXPECT_TRUE(device.IsCommandEnabled(Id(D::kStatus)));
        EXPECT_EQ(c.enabled, Enabled(device, 22400, 13));
        ExpectOfflineOnlyStatusAndBaseBeyond(device, 22400, 13);
    }
    // A pending mission keeps the data: state 2, and the erase asks as for
    // a running one.
    Tq224Status pending = Tq224Record(1, k_now);
    // This one flag lifts a record of an empty memory from state 1 to state 2, with no
    // registration behind it.
    pending.r.body.config.state_948[2] = 1;
    Set(pending);
    EXPECT_EQ(2, device.GetMemoryState());
    EXPECT_FALSE(device.IsCommandEnabled(Id(D::kStopMission)));
    // No ends the command with false after the question was shown. With a registration kept and no
    // mission pending the question is 5246 instead, so the text tells the two kinds of state 2
    // apart.
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(device.OnCommand(Id(D::kEraseMemory)));
    EXPECT_EQ(LoadString(5283), prompt.Messages().back());
    // Without the link only the Status window.
    Link(3);
    EXPECT_TRUE(device.IsCommandEnabled(Id(D::kStatus)));
    EXPECT_FALSE(device.IsCommandEnabled(Id(D::kInfo)));
    EXPECT_FALSE(device.IsCommandEnabled(Id(D::kStartMission)));
}

// One start passes through up to four steps: erase, clock, dialog, start request. Both questions
// arise here, so the answers are queued in that order and the codes come out as 11, 4, 12. Erasing
// first matters, since the clock command on its own is refused while data are kept.
TEST_F(Tq224Device, MissionStartErasesKeptDataChecksTheClockAndRemembersTheChoices) {
    Tq224TestDevice device(&context);
    device.Dialogs() = dialogs;
    // Data kept, the device's clock 60 s behind.
    Set(Tq224Record(2, static_cast<uint32_t>(k_now - 60)));
    prompt.AnswerMessage(wxID_YES);  // the loss of the data
    prompt.AnswerMessage(wxID_YES);  // the clock
    // Has to be stored before the command runs, because the start fills the dialog from it. The
    // value is too large for the one-byte interval, which keeps the low eight bits: 300 - 256 =
    // 44.
    GetClientConfig().SetInt("TQ-224", "sample_rate", 300);
    ASSERT_TRUE(device.OnCommand(Id(CDeviceTQ224::kStartMission)));
    ASSERT_EQ(2u, prompt.Messages().size());
    EXPECT_EQ(LoadString(1634), prompt.Messages()[0]);
    EXPECT_EQ(LoadString(5248), prompt.Messages()[1]);
    EXPECT_EQ((std::vector<uint32_t>{11, 4, 12}), device.Codes());
    EXPECT_EQ(1633u, device.sent[0].caption);
    // The remembered interval as one byte: 300 is 44.
    EXPECT_EQ(44, given.interval);
    EXPECT_EQ(1, given.buzzer);
    EXPECT_EQ(wxString("TQ224"), dialog_name);
    // The record: interval, then overwrite, buzzer and synchronisation as flags.
    EXPECT_EQ((std::vector<uint8_t>{30, 0, 1, 0}), device.sent[2].input);
    EXPECT_EQ(1637u, device.sent[2].caption);
    EXPECT_EQ(30, GetClientConfig().GetInt("TQ-224", "sample_rate", 0));
    // The fallback 1 differs from the expected 0, so the check passes only if the choice was
    // really stored.
    EXPECT_EQ(0, GetClientConfig().GetInt("TQ-224", "rollover", 1));
}

// Here the device runs ahead, in the test above it was behind: the difference counts in both
// directions, and 59 s is the last one accepted silently. Memory state 1 keeps the erase question
// away, so the empty message list speaks for the clock alone.
TEST_F(Tq224Device, TheClockIsAskedForOnlyBeyond59Seconds) {
    Tq224TestDevice device(&context);
    device.Dialogs() = dialogs;
    Set(Tq224Record(1, static_cast<uint32_t>(k_now + 59)));
    ASSERT_TRUE(device.OnCommand(Id(CDeviceTQ224::kStartMission)));
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_EQ((std::vector<uint32_t>{12}), device.Codes());
    // 60 s: asked; No goes on to the dialog without setting the clock.
    device.sent.clear();
    Set(Tq224Record(1, static_cast<uint32_t>(k_now + 60)));
    prompt.AnswerMessage(wxID_NO);
    ASSERT_TRUE(device.OnCommand(Id(CDeviceTQ224::kStartMission)));
    EXPECT_EQ((std::vector<uint32_t>{12}), device.Codes());
    // A failed clock setting ends the start; so does a failed erase.
    device.sent.clear();
    // The record is still 60 s ahead, so the question returns. The single false fails the first
    // request, and code 4 without a 12 after it shows that the start went no further.
    prompt.AnswerMessage(wxID_YES);
    device.answers = {false};
    EXPECT_FALSE(device.OnCommand(Id(CDeviceTQ224::kStartMission)));
    EXPECT_EQ((std::vector<uint32_t>{4}), device.Codes());
    device.sent.clear();
    // With the clocks equal only the loss of the data is asked, which makes the erase the first
    // request and the one that fails.
    Set(Tq224Record(2, static_cast<uint32_t>(k_now)));
    prompt.AnswerMessage(wxID_YES);
    device.answers = {false};
    EXPECT_FALSE(device.OnCommand(Id(CDeviceTQ224::kStartMission)));
    EXPECT_EQ((std::vector<uint32_t>{11}), device.Codes());
    // Cancelled in the dialog: nothing sent, nothing remembered.
    device.sent.clear();
    dialog_ok = false;
    Set(Tq224Record(1, static_cast<uint32_t>(k_now)));
    EXPECT_FALSE(device.OnCommand(Id(CDeviceTQ224::kStartMission)));
    EXPECT_TRUE(device.sent.empty());
}

// The same commands meet states 2, 1 and 3 in turn. A refusal shows its message and returns false
// without needing an answer; a permitted command needs a Yes queued beforehand, and then sends its
// request.
TEST_F(Tq224Device, RefusalsAndQuestionsOfTheSimpleCommands) {
    Tq224TestDevice device(&context);
    device.Dialogs() = dialogs;
    using D = CDeviceTQ224;
    Set(Tq224Record(2, k_now));
    // Name, clock and erase-name refuse while data are kept.
    EXPECT_FALSE(device.OnCommand(Id(D::kSetClock)));
    EXPECT_EQ(LoadString(1640), prompt.Messages().back());
    EXPECT_FALSE(device.OnCommand(Id(D::kEraseName)));
    EXPECT_EQ(LoadString(5253), prompt.Messages().back());
    EXPECT_FALSE(device.OnCommand(Id(D::kStopMission)));
    EXPECT_EQ(LoadString(5249), prompt.Messages().back());
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(D::kEraseMemory)));
    EXPECT_EQ(LoadString(5246), prompt.Messages().back());
    EXPECT_TRUE(device.sent.empty() == false);
    EXPECT_EQ((std::vector<uint32_t>{11}), device.Codes());

    device.sent.clear();
    Set(Tq224Record(1, k_now));
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(D::kSetClock)));
    EXPECT_EQ(LoadString(5251), prompt.Messages().back());
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(D::kEraseName)));
    EXPECT_EQ(LoadString(5252), prompt.Messages().back());
    ASSERT_EQ(2u, device.sent.size());
    EXPECT_EQ(4u, device.sent[0].code);
    // The time as it is sent.
    const auto t = static_cast<uint32_t>(k_now);
    // Lowest byte first: 1767225600 is 0x6955B900, so the bytes are 00, B9, 55, 69.
    EXPECT_EQ((std::vector<uint8_t>{uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16), uint8_t(t >> 24)}),
              device.sent[0].input);
    // An empty name: its NUL.
    EXPECT_EQ(101u, device.sent[1].code);
    // Stops the test here if the input is empty, as the next line would read past its end.
    ASSERT_FALSE(device.sent[1].input.empty());
    EXPECT_EQ(0, device.sent[1].input[0]);

    device.sent.clear();
    Set(Tq224Record(3, k_now));
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(D::kStopMission)));
    EXPECT_EQ(LoadString(5250), prompt.Messages().back());
    EXPECT_EQ((std::vector<uint32_t>{13}), device.Codes());
    // A running registration refuses the start outright, whereas kept data only lead to the
    // question about erasing them.
    EXPECT_FALSE(device.OnCommand(Id(D::kStartMission)));
    EXPECT_EQ(LoadString(5247), prompt.Messages().back());
}

TEST(LoggerFamily, TenthsTextsAndStates) {
    struct Options : FormatOptions {
        char DecimalSeparator() const override { return ','; }
        int DateFormat() const override { return 2; }
    } options;
    // The options are set globally but live on this test's stack, so the pointer must be taken
    // back before the test ends. The checks in between are EXPECT, not ASSERT: a failed one does
    // not return early and skip the reset.
    SetFormatOptions(&options);
    EXPECT_EQ(wxString::FromUTF8("-12,5 °C"), LoggerTenths(-125, wxString::FromUTF8("°C")));
    // An empty unit still leaves the blank after the number.
    EXPECT_EQ(wxString("0,5 "), LoggerTenths(5, ""));
    EXPECT_EQ(wxString("85,3 dBm"), LoggerTenths(853, "dBm"));
    // The whole part of -4 tenths is 0, which carries no sign; the minus has to be written
    // separately or this would read 0,4.
    EXPECT_EQ(wxString("-0,4 V"), LoggerTenths(-4, "V"));
    SetFormatOptions(nullptr);
    EXPECT_EQ(k_logger_recording, LoggerState(true, false));
    EXPECT_EQ(k_logger_kept, LoggerState(false, true));
    EXPECT_EQ(k_logger_empty, LoggerState(false, false));
}

// The three commands share one pattern, so the table holds only what differs: the question, the
// request code and the caption of the write. Each is run with data kept, with a mission pending
// and with an empty memory.
TEST_F(Tq224Device, WritesOfAKeptRegistrationAskEraseThenWrite) {
    Tq224TestDevice device(&context);
    device.Dialogs() = dialogs;
    using D = CDeviceTQ224;
    const struct {
        int command;
        unsigned question;
        uint32_t request;
        unsigned caption;
    } cases[] = {{D::kAlarms, 1649, 6, 153}, {D::kDescriptions, 1662, 7, 1663}, {D::kSettings, 1647, 5, 1648}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        device.sent.clear();
        // The message list grows across commands; without this the count of one and index 0 below
        // would refer to the previous case.
        prompt.Clear();
        // Data kept: asked, then the erase before the write.
        Set(Tq224Record(2, k_now));
        prompt.AnswerMessage(wxID_YES);
        ASSERT_TRUE(device.OnCommand(Id(c.command)));
        ASSERT_EQ(1u, prompt.Messages().size());
        EXPECT_EQ(LoadString(c.question), prompt.Messages()[0]);
        EXPECT_EQ((std::vector<uint32_t>{11, c.request}), device.Codes());
        EXPECT_EQ(c.caption, device.sent[1].caption);
        ExpectNoAndAFailedEraseWriteNothing(device, Id(c.command), 11);
        // A pending mission with an empty memory: asked, but no erase.
        device.sent.clear();
        Tq224Status pending = Tq224Record(1, k_now);
        pending.r.body.config.state_948[2] = 1;
        Set(pending);
        prompt.AnswerMessage(wxID_YES);
        ASSERT_TRUE(device.OnCommand(Id(c.command)));
        EXPECT_EQ((std::vector<uint32_t>{c.request}), device.Codes());
        // An empty memory: neither question nor erase.
        device.sent.clear();
        prompt.Clear();
        Set(Tq224Record(1, k_now));
        ASSERT_TRUE(device.OnCommand(Id(c.command)));
        EXPECT_TRUE(prompt.Messages().empty());
        EXPECT_EQ((std::vector<uint32_t>{c.request}), device.Codes());
    }
    // What went: the alarm record as the device takes it (per channel its
    // input flag, its temperature flag, lower, upper), the settings with
    // the dialog's period.
    device.sent.clear();
    // The loop leaves the memory empty, so no erase comes first and sent[0] is the write itself.
    ASSERT_TRUE(device.OnCommand(Id(D::kAlarms)));
    EXPECT_EQ(wxString("224"), dialog_name);
    ASSERT_EQ(24u, device.sent[0].input.size());
    // The lower threshold of channel 1 follows its two flag bytes: 0x83 at index 2, 0xFF at index
    // 3. Four channels of 1 + 1 + 2 + 2 bytes make the 24.
    EXPECT_EQ(0x83, device.sent[0].input[2]);
    EXPECT_EQ(0xFF, device.sent[0].input[3]);
    device.sent.clear();
    ASSERT_TRUE(device.OnCommand(Id(D::kSettings)));
    ASSERT_EQ(23u, device.sent[0].input.size());
    EXPECT_EQ(12, device.sent[0].input[4]);
    // Cancelled: nothing sent.
    device.sent.clear();
    dialog_ok = false;
    EXPECT_FALSE(device.OnCommand(Id(D::kSettings)));
    EXPECT_TRUE(device.sent.empty());
}

// The refusal comes before any traffic: with data kept not even the read is sent. Otherwise the
// command reads with 100, lets the dialog change the text and writes with 101.
TEST_F(Tq224Device, TheNameIsReadEditedAndWrittenOnlyWithAnEmptyMemory) {
    Tq224TestDevice device(&context);
    device.Dialogs() = dialogs;
    Set(Tq224Record(2, k_now));
    EXPECT_FALSE(device.OnCommand(Id(CDeviceTQ224::kName)));
    EXPECT_EQ(LoadString(5253), prompt.Messages().back());
    EXPECT_TRUE(device.sent.empty());
    Set(Tq224Record(1, k_now));
    ASSERT_TRUE(device.OnCommand(Id(CDeviceTQ224::kName)));
    ASSERT_EQ(2u, device.sent.size());
    EXPECT_EQ(100u, device.sent[0].code);
    EXPECT_EQ(1646u, device.sent[0].caption);
    EXPECT_EQ(101u, device.sent[1].code);
    EXPECT_EQ(1636u, device.sent[1].caption);
    // The text, its NUL and the byte the size adds.
    EXPECT_EQ((std::vector<uint8_t>{'H', 'a', 'l', 'a', ' ', 'A', 0, 0}), device.sent[1].input);
    // A failed read ends the command.
    device.sent.clear();
    device.answers = {false};
    EXPECT_FALSE(device.OnCommand(Id(CDeviceTQ224::kName)));
    EXPECT_EQ((std::vector<uint32_t>{100}), device.Codes());
}

// The name's edit leaves the field its NUL whatever was typed, and a
// cancelled edit writes nothing.
TEST_F(Tq224Device, TheNameEditCutsALongNameAndACancelWritesNothing) {
    Tq224TestDevice device(&context);
    device.Dialogs() = dialogs;
    // Calls the shared edit directly, with a typed text that the stub dialog could not supply.
    // Clearing sent first keeps the read at index 0 and the write at index 1 on every call.
    const auto edit = [&](const std::string &typed, bool ok) {
        device.sent.clear();
        return LoggerEditName(device, kTq224ReadingIdent, kTq224WritingIdent, marshal_tq224_ident,
                              &tq224_ident_t::text, [&](std::string &name) {
                                  name = typed;
                                  return ok;
                              });
    };
    EXPECT_FALSE(edit("Hala A", false));
    EXPECT_EQ((std::vector<uint32_t>{k_logger_read_ident}), device.Codes());
    ASSERT_TRUE(edit(std::string(300, 'x'), true));
    EXPECT_EQ((std::vector<uint32_t>{k_logger_read_ident, k_logger_write_ident}), device.Codes());
    constexpr size_t kept = sizeof(tq224_ident_t::text) - 1;
    const std::vector<uint8_t> &written = device.sent[1].input;
    // Guards the range and the index below: written must hold kept characters and at least one
    // byte more for the NUL.
    ASSERT_GT(written.size(), kept);
    EXPECT_EQ(std::string(kept, 'x'), std::string(written.begin(), written.begin() + kept));
    EXPECT_EQ(0, written[kept]);
}
