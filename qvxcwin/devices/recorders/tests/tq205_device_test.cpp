// The TQ-205 and TQ-226 device objects over a readout context of their
// own: which commands are offered in which state, and what each command
// asks, refuses and sends (requests are recorded instead of run).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/cfg_tree.h"
#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/common/tests/device_context_test.h"
#include "qvxcwin/devices/common/tests/recording_device.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/devices/recorders/RecorderFirmware.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/RecorderReport.h"
#include "qvxcwin/devices/recorders/tests/firmware_test_util.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/devices/recorders/tests/tq205_test_util.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

constexpr int64_t k_now = 1767225600;  // 2026-01-01 00:00 UTC

using Sent = SentRequest;

// The device with its requests and mission dialog scripted.
class TestDevice : public RecordingDevice<CDeviceTQ205> {
public:
    // Every test on this class runs with the TQ-226 model, which is why the tests use the TQ-226
    // command base and the "TQ-226" settings section.
    explicit TestDevice(qvxc_device_t *context) : RecordingDevice(context, nullptr, k_tq226_model) {}
    // Stands in for the modal dialog. The flag is set before the script runs, so a test can tell a
    // cancelled dialog from one that was not opened. Without a script the dialog counts as
    // cancelled.
    bool RunMissionDialog(Tq205MissionForm &form) override {
        dialog_shown = true;
        return dialog ? dialog(form) : false;
    }
    std::function<bool(Tq205MissionForm &)> dialog;
    bool dialog_shown = false;
};

// Shared set-up for the device tests. googletest builds a new fixture for each test, so the
// folder, the scripted answers and the clock start afresh each time.
class Device : public DeviceContextTest {
protected:
    // The configuration is loaded from the test's own folder before the context is opened, so the
    // remembered settings do not come from the user's own.
    void SetUp() override {
        GetClientConfig().Load(folder.path());
        OpenContext("rejestrator", "TQ226");
    }
    // Replaces the record in the context the device was built on, so a test can move an existing
    // device to another state without making a new one.
    void SetRecord(const Tq205Record &r) { EXPECT_EQ(0, SetContextRecord(context, r)); }
    // A device in a memory state, firmware current, clock in step.
    Tq205Record Record(int state) {
        // Three flag bytes select the state: byte 57 is set for 1, 4 and 5, byte 58 for 3 and 5,
        // and byte 136 + 1 for 4. State 2 leaves them clear. Without the third flag state 4 would
        // look like state 1, as both have 57 set and 58 clear.
        Tq205Record r = ValidRecord({1, 3});
        PutU16(r, 2, 2);
        // The serial number that the mission form is later expected to show.
        PutU16(r, 14, 4711);
        // The device's clock equals the computer's, so a mission start from this record sees an
        // offset of 0 and does not ask about the time.
        PutU32(r, 100, static_cast<uint32_t>(k_now));
        r[136 + 23] = 10;
        r[57] = state == 1 || state >= 4;
        r[58] = state == 3 || state == 5;
        r[136 + 1] = state == 4;
        return r;
    }
    // Turns a command's offset into its id within the TQ-226's block.
    int32_t Id(int offset) { return kTq226CommandBase + offset; }

    TempFolder folder;
    // Answers are queued here before the command that asks for them, and the messages shown are
    // kept for checking afterwards.
    ScriptedPrompt prompt;
    // The manual clock counts milliseconds while k_now is in seconds.
    ManualClock clock{k_now * 1000};
};

}  // namespace

TEST_F(Device, CommandsFollowTheMemoryState) {
    TestDevice device(&context);
    const struct {
        // Start goes with states 1 and 2, stop with 3, 4 and 5, and erase with state 2 alone.
        int state;
        bool start, stop, erase;
    } cases[] = {{1, true, false, false}, {2, true, false, true}, {3, false, true, false},
                 {4, false, true, false}, {5, false, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        SetRecord(Record(c.state));
        EXPECT_EQ(c.state, device.GetMemoryState());
        EXPECT_EQ(c.start, device.IsCommandEnabled(Id(CDeviceTQ205::kStartMission)));
        EXPECT_EQ(c.stop, device.IsCommandEnabled(Id(CDeviceTQ205::kStopMission)));
        EXPECT_EQ(c.erase, device.IsCommandEnabled(Id(CDeviceTQ205::kEraseMemory)));
        // Nothing in the embedded log yet: no read-out, saving or report.
        for (int offset : {CDeviceTQ205::kReadLog, CDeviceTQ205::kSaveLog, CDeviceTQ205::kReport})
            EXPECT_FALSE(device.IsCommandEnabled(Id(offset)));
        EXPECT_TRUE(device.IsCommandEnabled(Id(CDeviceTQ205::kSetClock)));
        EXPECT_FALSE(device.IsCommandEnabled(Id(CDeviceTQ205::kUpdateFirmware)));
        EXPECT_FALSE(device.IsCommandEnabled(Id(CDeviceTQ205::kClearAlarms)));
    }
    // State 2 again, but with old firmware and a past alarm: the two commands refused throughout
    // the loop must now be offered.
    Tq205Record old = Record(2);
    PutU16(old, 2, 1);
    PutU16(old, 6, 1);  // 1.0.1 build 0: old on a TQ-226
    old[41] = 1;        // a past low alarm
    SetRecord(old);
    EXPECT_TRUE(device.IsCommandEnabled(Id(CDeviceTQ205::kUpdateFirmware)));
    EXPECT_TRUE(device.IsCommandEnabled(Id(CDeviceTQ205::kClearAlarms)));
    // Without a link only the Status window is offered.
    Link(3);
    EXPECT_TRUE(device.IsCommandEnabled(Id(CDeviceTQ205::kStatus)));
    // The record still has old firmware and an alarm, so this also shows that a lost link
    // outweighs the reasons for offering those two commands.
    for (int offset = 2; offset <= 12; offset++) EXPECT_FALSE(device.IsCommandEnabled(Id(offset))) << offset;
    // The block is the TQ-226's.
    EXPECT_EQ(Id(1), device.GetCommandTable()[0].command);
    // The same command under the TQ-205's base is not this device's.
    EXPECT_FALSE(device.IsCommandEnabled(kTq205CommandBase + CDeviceTQ205::kStartMission));
}

// Every command (1 to 12: status, history, save, clock, start, stop, erase,
// emergency read-out, windows, clear alarms, report, firmware) in every
// memory state, with and without data in the embedded log, with the
// firmware current and no alarm, or old with an alarm, with and without
// the link.
TEST_F(Device, EveryCommandInEveryState) {
    TestDevice device(&context);
    const struct {
        int state;
        // Character n, counted from 0, is the command with offset n + 1. In "100110011000" the
        // ones stand at offsets 1, 4, 5, 8 and 9: status, clock, start, emergency read-out and
        // windows. Data changes only states 2 and 3, where history, save and report are added; in
        // states 1, 4 and 5 both strings are the same.
        const char *empty, *with_data;  // the log empty, or holding data
    } cases[] = {
        {1, "100110011000", "100110011000"}, {2, "100110111000", "111110111010"},
        {3, "100101011000", "111101011010"}, {4, "100101011000", "100101011000"},
        {5, "100101011000", "100101011000"},
    };
    // Asks for offsets 1 to 12 in order and builds a string of the same form as the table's, so a
    // mismatch shows at once which command differs.
    auto enabled = [&] {
        std::string out;
        for (int offset = 1; offset <= 12; offset++) out += device.IsCommandEnabled(Id(offset)) ? '1' : '0';
        return out;
    };
    // The empty log has to come first: the device is shared by both passes and its log stays
    // filled once FillLiveLog has run.
    for (bool data : {false, true}) {
        SCOPED_TRACE(data ? "with data" : "empty");
        if (data) {
            ASSERT_TRUE(FillLiveLog(device.Live(), device, true));
            ASSERT_TRUE(device.Live().HasData());
        }
        for (const auto &c : cases) {
            SCOPED_TRACE(c.state);
            std::string expected = data ? c.with_data : c.empty;
            Tq205Record r = Record(c.state);
            SetRecord(r);
            // Checks that the record gives the intended state before the commands are compared, so
            // a wrong record is not mistaken for a wrong command rule.
            ASSERT_EQ(c.state, device.GetMemoryState());
            EXPECT_EQ(expected, enabled());
            // Firmware 1.0.1 is old on a TQ-226; a past low alarm.
            PutU16(r, 2, 1);
            PutU16(r, 6, 1);
            r[41] = 1;
            SetRecord(r);
            // Old firmware and an alarm change two places of the expected string whatever the
            // state: index 9 is offset 10, clear alarms, and index 11 is offset 12, the firmware
            // update.
            std::string old = expected;
            old[9] = '1';
            old[11] = '1';
            EXPECT_EQ(old, enabled());
            Link(3);
            EXPECT_EQ("100000000000", enabled());
            // The link is put back because the next state in the loop uses the same context.
            Link(0);
            // Id 100 is answered with enabled, while offset 13, just past the twelve commands, is
            // refused.
            EXPECT_TRUE(device.IsCommandEnabled(100));
            EXPECT_FALSE(device.IsCommandEnabled(Id(13)));
        }
    }
}

TEST_F(Device, WindowsFollowTheChannels) {
    TestDevice device(&context);
    Tq205Record r = Record(2);
    // Bytes 16 + 2 and 16 + 3 fill two more channel places, which the checks on windows 3 and 4
    // below depend on: the first is present, the second is not.
    r[16 + 2] = 6;
    r[16 + 3] = 7;
    r[136 + 5] = 1;  // one acceleration value
    SetRecord(r);
    EXPECT_EQ(wxString("Temperatura"), device.GetWindowText(1));
    EXPECT_EQ(wxString::FromUTF8("Wilgotność, progi alarmowe"), device.GetWindowText(84));
    EXPECT_EQ(wxString("Przyspieszenie"), device.GetWindowText(61));
    EXPECT_EQ(wxString("Uwagi"), device.GetWindowText(52));
    EXPECT_TRUE(device.IsWindowPresent(3, 0));
    EXPECT_FALSE(device.IsWindowPresent(4, 0));  // the Y axis of AccMax
    EXPECT_FALSE(device.IsWindowPresent(5, 0));  // no channel
    EXPECT_TRUE(device.IsWindowPresent(55, 0));
    EXPECT_EQ(wxString("RH - alarm dolny"), device.GetChannelEventText(1, true, false, false));
    // With byte 134 cleared the same channel bytes no longer count: window 1 loses its name and
    // window 55 disappears.
    r[134] = 0;
    SetRecord(r);
    EXPECT_EQ(wxString("???"), device.GetWindowText(1));
    EXPECT_FALSE(device.IsWindowPresent(55, 0));
    size_t rows = 0;
    // The table ends with a row whose window is 0. The loop relies on that row, and it is not part
    // of the 42.
    for (const DeviceWindowRow *row = device.GetWindowTable(); row->window != 0; row++) rows++;
    EXPECT_EQ(42u, rows);
}

TEST_F(Device, ClockGoesWithTheTimeOfSending) {
    TestDevice device(&context);
    SetRecord(Record(1));
    // The request waits 6 s in its worker: the time is the one it leaves at.
    device.on_send = [this](const Sent &) { clock.Advance(6000); };
    ASSERT_TRUE(device.SetClock(6000));
    ASSERT_EQ(1u, device.sent.size());
    EXPECT_EQ(4u, device.sent[0].code);
    EXPECT_EQ(6000, device.sent[0].delay_ms);
    const std::vector<uint8_t> &t = device.sent[0].input;
    ASSERT_EQ(4u, t.size());
    // The time travels as four bytes, lowest first. The top byte is cast before the shift so that
    // it cannot reach the sign bit of an int.
    EXPECT_EQ(static_cast<uint32_t>(k_now + 6), t[0] | t[1] << 8 | t[2] << 16 | static_cast<uint32_t>(t[3]) << 24);
    // Asked first, refused while recording.
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(CDeviceTQ205::kSetClock)));
    // State 3 is recording: the command returns false and the count of requests stays at the two
    // sent before.
    SetRecord(Record(3));
    EXPECT_FALSE(device.OnCommand(Id(CDeviceTQ205::kSetClock)));
    EXPECT_EQ(2u, device.sent.size());
}

TEST_F(Device, MissionStartErasesOnlyOnceTheSettingsAreConfirmed) {
    TestDevice device(&context);
    SetRecord(Record(2));
    // The warning comes first; "Anuluj" in the dialog leaves the data.
    prompt.AnswerMessage(wxID_YES);  // 1647: erase the data
    // The dialog is cancelled after the user has agreed to the erase. Nothing may have been sent
    // by then, or the data would be lost without a new mission.
    device.dialog = [](Tq205MissionForm &) { return false; };
    EXPECT_FALSE(device.StartMission());
    EXPECT_TRUE(device.dialog_shown);
    EXPECT_TRUE(device.sent.empty());
    EXPECT_EQ(LoadString(1647), prompt.Messages()[0]);
    // "Nie" to the warning: neither dialog nor erase.
    device.dialog_shown = false;
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(device.StartMission());
    EXPECT_FALSE(device.dialog_shown);
    EXPECT_TRUE(device.sent.empty());
    // Confirmed: the erase right before the settings.
    device.dialog = [](Tq205MissionForm &form) {
        // ToFields puts the settings into the fields before Apply reads them back. Apply returns
        // an empty optional when it accepts them, hence the negation.
        form.ToFields();
        return !form.Apply(k_now).has_value();
    };
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.StartMission());
    // The order matters as much as the count: code 6, the erase, has to go before code 3, the
    // settings.
    ASSERT_EQ(2u, device.sent.size());
    EXPECT_EQ(6u, device.sent[0].code);
    EXPECT_EQ(3u, device.sent[1].code);
}

TEST_F(Device, AFailedEraseStopsTheMissionStart) {
    TestDevice device(&context);
    SetRecord(Record(2));
    prompt.AnswerMessage(wxID_YES);  // 1647: erase the data
    device.dialog = [](Tq205MissionForm &form) {
        form.ToFields();
        return !form.Apply(k_now).has_value();
    };
    // Answers the first request, the erase, with a failure.
    device.answers = {false};
    EXPECT_FALSE(device.StartMission());
    // The settings were confirmed, yet no code 3 follows the failed erase: a mission must not
    // start over data that is still there.
    ASSERT_EQ(1u, device.sent.size());
    EXPECT_EQ(6u, device.sent[0].code);
    EXPECT_EQ(LoadString(1647), prompt.Messages()[0]);
}

TEST_F(Device, AMissionStartsWithTheDialogsSettings) {
    TestDevice device(&context);
    SetRecord(Record(1));
    device.dialog = [](Tq205MissionForm &form) {
        // The form arrives with the record's serial number and with no clock offset, as Record
        // sets the device's clock to k_now.
        EXPECT_EQ(4711, form.m_serialNumber);
        EXPECT_EQ(0, form.m_clockOffset);
        form.SetText(Tq205MissionForm::kInterval, "15");
        // The threshold is typed with a decimal comma and sent in hundredths: 30,25 becomes 3025
        // in the two bytes at 52.
        form.SetText(Tq205MissionForm::k_high_edits[0], "30,25");
        return !form.Apply(k_now).has_value();
    };
    ASSERT_TRUE(device.OnCommand(Id(CDeviceTQ205::kStartMission)));
    ASSERT_EQ(1u, device.sent.size());
    EXPECT_EQ(3u, device.sent[0].code);
    EXPECT_EQ(1932u, device.sent[0].caption);
    ASSERT_EQ(132u, device.sent[0].input.size());
    EXPECT_EQ(15, device.sent[0].input[23]);
    // The low byte comes first, and the pair is read as a signed number.
    EXPECT_EQ(3025, static_cast<int16_t>(device.sent[0].input[52] | device.sent[0].input[53] << 8));
    // The accepted interval is also remembered in the model's section of the configuration.
    EXPECT_EQ(15, GetClientConfig().GetInt("TQ-226", "sample_rate", 0));
    // State 1 has no data to erase and the clocks agree, so the start asks nothing before the
    // dialog.
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST_F(Device, ADeviceClockAMinuteOffIsOfferedTheComputersTime) {
    TestDevice device(&context);
    // The two sides of the limit: 59 seconds pass without a question, 60 seconds bring one.
    for (int offset : {59, 60}) {
        SCOPED_TRACE(offset);
        Tq205Record r = Record(1);
        // The device's clock is set behind the computer's. The form's offset is computer minus
        // device, so k_now - (k_now - 59) gives 59.
        PutU32(r, 100, static_cast<uint32_t>(k_now - offset));
        SetRecord(r);
        prompt.Clear();
        // An answer is queued just for the case that asks. No leaves the device's clock alone, so
        // no clock request is expected at the end.
        if (offset == 60) prompt.AnswerMessage(wxID_NO);
        device.dialog = [offset](Tq205MissionForm &form) {
            EXPECT_EQ(offset, form.m_clockOffset);
            return false;
        };
        EXPECT_FALSE(device.StartMission());
        EXPECT_EQ(offset == 60 ? 1u : 0u, prompt.Messages().size());
    }
    EXPECT_TRUE(device.sent.empty());
}

TEST_F(Device, FirmwareUpdateWritesAPrivateFileAndRemovesIt) {
    TempFolder tmp;
    // The image installed for the simulated boot loader.
    TempFolder images;
    images.Write("tq226_test.txt", TestFirmwareText());
    FirmwareProfile profile("", images / "tq226_test.txt");
    // Sends the update's temporary file into this test's folder, where its place and its removal
    // can be checked.
    setenv("TMPDIR", tmp.path().c_str(), 1);
    TestDevice device(&context);
    Tq205Record r = Record(2);
    PutU16(r, 2, 1);
    PutU16(r, 6, 1);  // 1.0.1 build 0
    SetRecord(r);
    std::string seen_path;
    // The file has to be examined from inside the send hook, because it is gone once the update
    // returns. The clock request that follows comes through the same hook with code 4 and is
    // passed over.
    device.on_send = [&](const Sent &s) {
        if (s.code != 11) return;
        // The request carries the path as text ending in a zero within its 260 bytes, and the
        // string constructor stops at that zero.
        seen_path = std::string(reinterpret_cast<const char *>(s.input.data()));
        struct stat file{}, dir{};
        ASSERT_EQ(0, stat(seen_path.c_str(), &file));
        std::ifstream in(seen_path, std::ios::binary);
        EXPECT_EQ(std::string(TestFirmwareText()), std::string(std::istreambuf_iterator<char>(in), {}));
        ASSERT_EQ(0, stat(seen_path.substr(0, seen_path.rfind('/')).c_str(), &dir));
        // The folder is open to its owner alone, and so is the file, so other users of the machine
        // can neither read nor replace the image before it is sent.
        EXPECT_EQ(0700u, dir.st_mode & 0777);
        EXPECT_EQ(0600u, file.st_mode & 0777);
        // The path must begin with the folder given in TMPDIR.
        EXPECT_EQ(0, seen_path.compare(0, tmp.path().size(), tmp.path()));
    };
    prompt.AnswerMessage(wxID_YES);  // 5299
    ASSERT_TRUE(device.OnCommand(Id(CDeviceTQ205::kUpdateFirmware)));
    ASSERT_EQ(2u, device.sent.size());
    EXPECT_EQ(11u, device.sent[0].code);
    EXPECT_EQ(260u, device.sent[0].input.size());
    EXPECT_EQ(4u, device.sent[1].code);
    // After the image the clock is set, with a delay of 6000 ms before the request.
    EXPECT_EQ(6000, device.sent[1].delay_ms);
    EXPECT_NE(std::string::npos, seen_path.find("tq226_current"));
    // A failed transfer leaves nothing either.
    device.answers = {false};
    prompt.AnswerMessage(wxID_YES);
    EXPECT_FALSE(device.UpdateFirmware());
    // Two requests from the first update and one from the second: after a failed transfer the
    // clock is not set.
    EXPECT_EQ(3u, device.sent.size());
    // rmdir refuses a folder that still holds anything, so its success shows that both updates
    // removed their file and folder.
    EXPECT_EQ(0, rmdir(tmp.path().c_str()));  // empty
    // The folder is made again because the TempFolder object still refers to it.
    mkdir(tmp.path().c_str(), 0700);
    // The environment belongs to the whole process, so later tests would otherwise inherit this
    // folder.
    unsetenv("TMPDIR");
}

TEST_F(Device, FirmwareUpdateRefusals) {
    TempFolder images;
    images.Write("tq226_test.txt", TestFirmwareText());
    // Names an image that is not a placeholder, so the refusals below come from the device's state
    // and the user's answers.
    FirmwareProfile profile("", images / "tq226_test.txt");
    TestDevice device(&context);
    // Current firmware: nothing is written.
    SetRecord(Record(2));
    EXPECT_FALSE(device.UpdateFirmware());
    EXPECT_EQ(LoadString(500), prompt.Messages().back());
    // Old firmware, so that the recording is what stands in the way and not the version.
    Tq205Record r = Record(3);
    PutU16(r, 2, 1);
    PutU16(r, 6, 1);
    SetRecord(r);
    // Recording with a link.
    EXPECT_FALSE(device.UpdateFirmware());
    EXPECT_EQ(LoadString(5298), prompt.Messages().back());
    // Without a link the recording cannot be checked: the user is asked.
    Link(3);
    // Drops the earlier messages, so the indices below count from this attempt.
    prompt.Clear();
    prompt.AnswerMessage(wxID_OK);  // 5124
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(device.UpdateFirmware());
    ASSERT_EQ(2u, prompt.shown().size());
    // The second question offers Yes and No with No as the default, so pressing Enter does not go
    // on over a possible recording.
    EXPECT_TRUE(prompt.shown()[1].style & wxYES_NO);
    EXPECT_TRUE(prompt.shown()[1].style & wxNO_DEFAULT);
    // Then the warning of 5299; No ends it.
    prompt.AnswerMessage(wxID_OK);
    prompt.AnswerMessage(wxID_YES);
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(device.UpdateFirmware());
    EXPECT_EQ(LoadString(5299), prompt.Messages().back());
    // Covers every attempt in this test: none of the refusals let a request out.
    EXPECT_TRUE(device.sent.empty());
}

// Only an image of the maker's is loaded into a recorder: with the build's
// placeholder the command says that none is installed and where it goes,
// before the warning, and sends nothing.
TEST_F(Device, FirmwareUpdateRefusesAPlaceholder) {
    TempFolder images;
    images.Write("placeholder.txt", PlaceholderFirmwareText());
    TestDevice device(&context);
    Tq205Record r = Record(2);
    PutU16(r, 2, 1);
    PutU16(r, 6, 1);  // 1.0.1 build 0: old on a TQ-226
    SetRecord(r);
    // Two ways to have no usable image: a placeholder installed under the name in the profile, and
    // a profile naming a file that does not exist.
    for (const std::string &image : {images / "placeholder.txt", images / "none.txt"}) {
        SCOPED_TRACE(image);
        FirmwareProfile profile("", image);
        prompt.Clear();
        // Without an installed file, the image built in decides.
        const bool refused = image != images / "none.txt" || QVX_TQ226_PLACEHOLDER;
        // A refusal is a plain message, while the warning needs an answer; No ends the update
        // there, so nothing is sent in either case.
        if (!refused) prompt.AnswerMessage(wxID_NO);  // 5299
        EXPECT_FALSE(device.UpdateFirmware());
        ASSERT_EQ(1u, prompt.Messages().size());
        if (refused) {
            EXPECT_EQ(wxString::FromUTF8(NoFirmwareText("TQ226")), prompt.Messages()[0]);
            // The text has to name the path at which the image was looked for, so the user knows
            // where to put it.
            EXPECT_NE(wxNOT_FOUND, prompt.Messages()[0].Find(wxString::FromUTF8(image)));
            EXPECT_TRUE(prompt.shown()[0].style & wxICON_ERROR);
        } else {
            EXPECT_EQ(LoadString(5299), prompt.Messages()[0]);
        }
    }
    EXPECT_TRUE(device.sent.empty());
}

// The placeholder is told by the mark of its first bytes, whatever its
// line ends; the build marks the images it makes, and only those.
TEST(RecorderFirmware, PlaceholdersAreToldByTheirMark) {
    // The image merely points into the string, so the string must outlive it. The rows of the
    // table below do.
    auto image = [](const std::string &text) {
        return FirmwareImage{reinterpret_cast<const uint8_t *>(text.data()), text.size()};
    };
    const std::string marked = PlaceholderFirmwareText();
    std::string other_byte = marked;
    // Together these two lines turn the first "3A" into "3B", a change of one digit in the mark.
    other_byte[other_byte.find("3A")] = '3';
    other_byte[other_byte.find("3A") + 1] = 'B';
    // Other line ends and leading blanks still count as the placeholder. One changed digit, a
    // different opening after the @, a text cut to 40 characters and an empty text do not.
    const struct {
        std::string text;
        bool placeholder;
    } cases[] = {
        {marked, true},
        {PlaceholderFirmwareText("\r\n"), true},
        {"  " + PlaceholderFirmwareText("\r\n"), true},
        {other_byte, false},
        {TestFirmwareText(), false},
        {"@4401" + marked.substr(5), false},
        {marked.substr(0, 40), false},
        {"", false},
    };
    for (const auto &c : cases) EXPECT_EQ(c.placeholder, IsPlaceholderFirmware(image(c.text))) << c.text;
    EXPECT_FALSE(IsPlaceholderFirmware({}));
    // The macro is reduced to a bool, so that it compares with the function's result whatever
    // nonzero value the build gives it.
    EXPECT_EQ(QVX_TQ205_PLACEHOLDER != 0, IsPlaceholderFirmware(Tq205FirmwareImage()));
    EXPECT_EQ(QVX_TQ226_PLACEHOLDER != 0, IsPlaceholderFirmware(Tq226FirmwareImage()));
}

// The installed image is the file the profile names, read again when it
// changes; without one, the image built in.
TEST(RecorderFirmware, TheInstalledImageComesFromTheProfile) {
    TempFolder images;
    images.Write("tq205.txt", TestFirmwareText());
    // The TQ-205 gets a file that exists and the TQ-226 one that does not, so one profile covers
    // both the installed and the built-in case.
    FirmwareProfile profile(images / "tq205.txt", images / "none.txt");
    EXPECT_EQ(images / "tq205.txt", RecorderFirmwarePath("TQ205"));
    FirmwareImage installed = RecorderFirmwareImage("TQ205");
    EXPECT_TRUE(installed.installed);
    EXPECT_EQ(std::string(TestFirmwareText()),
              std::string(reinterpret_cast<const char *>(installed.data), installed.size));
    // The same path now holds other contents, and the next call must return them and not what was
    // read before.
    images.Write("tq205.txt", PlaceholderFirmwareText());
    EXPECT_TRUE(IsPlaceholderFirmware(RecorderFirmwareImage("TQ205")));
    const FirmwareImage built_in = RecorderFirmwareImage("TQ226");
    EXPECT_FALSE(built_in.installed);
    // Comparing the pointers shows that the built-in bytes themselves are handed out.
    EXPECT_EQ(Tq226FirmwareImage().data, built_in.data);
    // A model without recorder firmware gets no data and an empty path, so callers have to check
    // the pointer.
    EXPECT_EQ(nullptr, RecorderFirmwareImage("TQ212").data);
    EXPECT_EQ(std::string(), RecorderFirmwarePath("TQ212"));
}

TEST(FirmwareTempFile, WrongImagesAndLongFoldersAreRefused) {
    FirmwareTempFile file;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // Four bytes where five are expected: the size has to match exactly.
    EXPECT_EQ(501u, file.Write({bytes, 4}, 5, "x"));
    // An empty image is refused even though its size equals the expected 0.
    EXPECT_EQ(501u, file.Write({}, 0, "x"));
    TempFolder tmp;
    // A name of 240 characters can still be created as a folder, but the full path, with the
    // file's name after it, grows too long for Write, which returns 502.
    const std::string deep = tmp.path() + "/" + std::string(240, 'd');
    ASSERT_EQ(0, mkdir(deep.c_str(), 0700));
    setenv("TMPDIR", deep.c_str(), 1);
    EXPECT_EQ(502u, file.Write({bytes, 4}, 4, "tq205_current"));
    file.Remove();
    // The refusal must not leave a half-made folder behind, as rmdir would then fail.
    EXPECT_EQ(0, rmdir(deep.c_str()));  // nothing left in it
    unsetenv("TMPDIR");
    // The images the program carries have their sizes.
    EXPECT_EQ(156537u, Tq205FirmwareImage().size);
    EXPECT_EQ(98751u, Tq226FirmwareImage().size);
    EXPECT_EQ('@', Tq205FirmwareImage().data[0]);
}

TEST_F(Device, ReportNeedsDataAndALink) {
    TestDevice device(&context);
    int shown = 0;
    CLogData *given = nullptr;
    // Takes the place of the report window: it counts the calls and keeps the address of the log
    // it was given.
    device.Dialogs().report_sheet = [&](CLogData &log) {
        shown++;
        given = &log;
    };
    SetRecord(Record(1));
    EXPECT_FALSE(device.OnCommand(Id(CDeviceTQ205::kReport)));
    EXPECT_EQ(LoadString(5296), prompt.Messages().back());
    // State 3 is enough for ShowReport to go ahead; state 1 was refused with message 5296.
    SetRecord(Record(3));
    EXPECT_TRUE(device.ShowReport());
    // The report works on the device's own embedded log and not on a copy.
    EXPECT_EQ(&device.EmbeddedLog(), given);
    Link(3);
    EXPECT_FALSE(device.ShowReport());
    // The count stays at one, so neither the refusal in state 1 nor the missing link opened the
    // report.
    EXPECT_EQ(1, shown);
}

TEST_F(Device, StopEraseAndAlarmsAskAndRefuse) {
    TestDevice device(&context);
    SetRecord(Record(2));
    // State 2 has no mission running, so stopping is refused with a message and needs no answer.
    EXPECT_FALSE(device.StopMission());
    EXPECT_EQ(LoadString(5295), prompt.Messages().back());
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.EraseMemory(false));
    EXPECT_EQ(LoadString(5246), prompt.Messages().back());
    // Alarms are cleared only from an erased memory.
    EXPECT_FALSE(device.ClearAlarms());
    EXPECT_EQ(LoadString(496), prompt.Messages().back());
    SetRecord(Record(3));
    // While recording the erase asks with message 5283 instead of the 5246 seen in state 2, and No
    // ends it.
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(device.EraseMemory(false));
    EXPECT_EQ(LoadString(5283), prompt.Messages().back());
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.StopMission());
    SetRecord(Record(1));
    EXPECT_TRUE(device.ClearAlarms());
    // Six calls but three requests: the erase, the stop and the clearing of the alarms, in that
    // order. The three refused calls sent nothing.
    ASSERT_EQ(3u, device.sent.size());
    EXPECT_EQ(6u, device.sent[0].code);
    EXPECT_EQ(8u, device.sent[1].code);
    EXPECT_EQ(1933u, device.sent[1].caption);
    EXPECT_EQ(7u, device.sent[2].code);
}

TEST_F(Device, MissionStartTakesAndKeepsTheRememberedSettings) {
    TestDevice device(&context);
    SetRecord(Record(1));
    ClientConfig &config = GetClientConfig();
    const char *s = "TQ-226";
    // Settings as an earlier mission would have left them; the form must show these before the
    // user changes anything.
    config.SetInt(s, "sample_rate", 20);
    config.SetInt(s, "start_mode", 2);
    config.SetInt(s, "stop_mode", 1);
    config.SetInt(s, "stop_delay", 45);
    config.SetInt(s, "log_off_enable", 1);
    const std::string start_time = std::to_string(k_now + 7200);
    // The moment is stored as decimal text, here k_now plus two hours, and must come back as the
    // same number.
    cfg_set(config.tree(), s, "start_time", start_time.c_str());
    device.dialog = [](Tq205MissionForm &form) {
        // The addresses are compared, so the form must refer to the TQ-226's own rules.
        EXPECT_EQ(&k_tq226_mission_rules, &form.m_rules);
        EXPECT_EQ(20, form.Byte(23));
        EXPECT_EQ(2, form.m_startMode);
        EXPECT_EQ(k_now + 7200, form.m_startTime);
        EXPECT_EQ(1, form.m_stopMode);
        // The remembered stop_delay of 45 is already in the block's 32 bits at 32 when the dialog
        // opens.
        EXPECT_EQ(45u, form.U32(32));
        EXPECT_EQ(1, form.Byte(0));
        // The user starts after 30 minutes and ends at a set time.
        form.ToFields();
        form.SetValue(Tq205MissionForm::kStartMode, 1);
        form.SetText(Tq205MissionForm::kStartDelay, "30");
        form.SetValue(Tq205MissionForm::kStopMode, 2);
        form.OnModeChanged();
        // The end is set directly as a moment three hours ahead, which Apply has to turn into a
        // length.
        form.m_stopTime = k_now + 3 * 3600;
        return !form.Apply(k_now).has_value();
    };
    ASSERT_TRUE(device.StartMission());
    ASSERT_EQ(1u, device.sent.size());
    const std::vector<uint8_t> &in = device.sent[0].input;
    ASSERT_EQ(132u, in.size());
    EXPECT_EQ(20, in[23]);
    EXPECT_EQ(1, in[0]);
    EXPECT_EQ(30u, in[28] | in[29] << 8 | in[30] << 16 | static_cast<uint32_t>(in[31]) << 24);
    // The length is counted from the delayed start: three hours are 180 minutes, less the delay of
    // 30, which leaves 150.
    EXPECT_EQ(150u, in[32] | in[33] << 8 | in[34] << 16 | static_cast<uint32_t>(in[35]) << 24);
    // The delay of mode 1 and the moment of mode 2 are kept; the others
    // stay as they were.
    EXPECT_EQ(30, config.GetInt(s, "start_delay", -1));
    EXPECT_STREQ(start_time.c_str(), config.GetStringAt("start_time", s, nullptr));
    const char *stop_time = config.GetStringAt("stop_time", s, nullptr);
    // Must stop the test on a missing key, since the comparison below builds a string from the
    // pointer.
    ASSERT_NE(nullptr, stop_time);
    EXPECT_EQ(std::to_string(k_now + 3 * 3600), stop_time);
    // The mission now ends at a set moment, so the 45 minutes of the other stop mode are left for
    // a later choice.
    EXPECT_EQ(45, config.GetInt(s, "stop_delay", -1));
    EXPECT_EQ(1, config.GetInt(s, "start_mode", -1));
    EXPECT_EQ(2, config.GetInt(s, "stop_mode", -1));
    EXPECT_EQ(1, config.GetInt(s, "log_off_enable", -1));
    // This key was not set beforehand. The default of -1 would show if it were missing, so the 0
    // proves that the start wrote the thresholds too.
    EXPECT_EQ(0, config.GetInt(s, "threshold_hi_0", -1));
}
