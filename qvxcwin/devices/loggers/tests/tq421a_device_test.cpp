// The ZO-421V device object over a readout context of its own: which
// commands are offered in which memory state, and what each command asks,
// refuses and sends.
#include <gtest/gtest.h>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/loggers/tests/tq421a_test_util.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

constexpr int64_t k_now = 1767225600;  // 2026-01-01 00:00 UTC
using D = CDeviceTQ421A;

// Least significant byte first, as the clock command carries its time: 0x01020304 becomes 04 03 02
// 01.
std::vector<uint8_t> Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Replaces the four dialogs with functions that note what they were given and then make fixed
// edits. They capture the fixture itself, so a test can change dialog_ok, chosen or change_types
// after the functions have been copied into the device, and the next command sees the new value.
class Tq421aDevice : public LoggerDeviceTest<CDeviceTQ421A> {
protected:
    void SetUp() override {
        Open("TQ421A");
        // The choice is recorded before it is overwritten, so given_mission shows what the device
        // object proposed. When dialog_ok is false, the proposal is left as it was.
        dialogs.mission = [this](unsigned serial, int capacity, Tq421aMissionChoice &m) {
            given_serial = serial;
            given_capacity = capacity;
            given_mission = m;
            if (!dialog_ok) return false;
            m = chosen;
            return true;
        };
        // The setup is edited even when the dialog is cancelled, so the command has to go by the
        // return value. The types_changed result is what leads on to the thresholds dialog.
        dialogs.settings = [this](const wxString &name, tq421a_alarms_t &s, bool &types_changed) {
            given_name = name;
            given_setup = s;
            s.type_b = 16;
            s.flags[kTq421aPrintNames] = 1;
            types_changed = change_types;
            return dialog_ok;
        };
        // The edits are spread over both channels, a negative number, slot 7 and a flag, so that
        // each can be found at its own place in the bytes sent.
        dialogs.alarms = [this](tq421a_alarms_t &s) {
            alarms_shown++;
            given_setup = s;
            s.alarm_low_a[0] = -125;
            s.alarm_high_b[7] = 300;
            s.alarm_flag_a[4] = 1;
            return dialog_ok;
        };
        dialogs.name = [this](unsigned, std::string &name) {
            given_text = name;
            name = "Hala A";
            return dialog_ok;
        };
    }
    void Set(const Tq421aStatus &s) { SetRecord(s.r); }
    static int32_t Id(int offset) { return 42100 + offset; }

    // The clock counts in milliseconds, hence the factor of 1000; the device records hold seconds.
    ManualClock clock{k_now * 1000};
    bool dialog_ok = true;
    bool change_types = false;
    int alarms_shown = 0;
    unsigned given_serial = 0;
    // Starts at -1 because 0 is a real result, given when the name fills the whole identifier.
    int given_capacity = -1;
    Tq421aMissionChoice given_mission, chosen;
    tq421a_alarms_t given_setup{};
    wxString given_name;
    std::string given_text;
    Tq421aDialogs dialogs;
};

}  // namespace

// State 1 is an empty memory, 2 is stopped with data kept and 3 is recording. The idle commands
// need state 1 or 2, reading and saving need 2 or 3, and stopping needs 3. Each state is tested
// one command at a time and again through the enabled string, where the third place stays 0
// because no command has that number.
TEST_F(Tq421aDevice, CommandsFollowTheMemoryStateAndTheLink) {
    Tq421aTestDevice device(&context);
    device.Dialogs() = dialogs;
    const struct {
        int state;
        bool idle, data, stop;
        // Commands 1 to 12: status, thresholds, (none), history, save, name,
        // clock, settings, start, stop, erase, erase name.
        const char *enabled;
    } cases[] = {{1, true, false, false, "110001111011"},
                 {2, true, true, false, "110111111011"},
                 {3, false, true, true, "100111000111"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        // The device object was built before the loop, so it must follow the current record and
        // not a state remembered from its construction.
        Set(Tq421aRecord(c.state, k_now));
        EXPECT_EQ(c.state, device.GetMemoryState());
        for (int offset : {D::kAlarms, D::kSetClock, D::kSettings, D::kStartMission})
            EXPECT_EQ(c.idle, device.IsCommandEnabled(Id(offset))) << offset;
        for (int offset : {D::kReadLog, D::kSaveLog}) EXPECT_EQ(c.data, device.IsCommandEnabled(Id(offset)));
        EXPECT_EQ(c.stop, device.IsCommandEnabled(Id(D::kStopMission)));
        for (int offset : {D::kStatus, D::kName, D::kEraseMemory, D::kEraseName})
            EXPECT_TRUE(device.IsCommandEnabled(Id(offset))) << offset;
        EXPECT_EQ(c.enabled, Enabled(device, 42100, 12));
        ExpectOfflineOnlyStatusAndBaseBeyond(device, 42100, 12);
    }
    // Without the link only the Status window.
    Link(3);
    EXPECT_TRUE(device.IsCommandEnabled(Id(D::kStatus)));
    for (int offset : {D::kAlarms, D::kReadLog, D::kName, D::kEraseMemory, D::kStopMission})
        EXPECT_FALSE(device.IsCommandEnabled(Id(offset))) << offset;
}

// Follows a full start, from both questions to the four commands sent. The questions come in one
// order, clock and then data, while the sending order is erase (9), clock (5), identifier (101)
// and mission (10).
TEST_F(Tq421aDevice, MissionStartAsksErasesSetsTheClockThenWritesDescriptionAndMission) {
    Tq421aTestDevice device(&context);
    device.Dialogs() = dialogs;
    // Data kept, the device's clock 60 s behind, a name of four characters.
    Tq421aStatus s = Tq421aRecord(2, static_cast<uint32_t>(k_now - 60));
    snprintf(s.r.ident.name, sizeof s.r.ident.name, "%s", "Hala");
    snprintf(s.r.ident.description, sizeof s.r.ident.description, "%s", "stary opis");
    s.r.config.flags[kTq421aBuzzerOn] = 1;
    s.r.config.flags[kTq421aKeypadStop] = 1;
    Set(s);
    GetClientConfig().SetInt("ZO-421V", "sample_rate", 15);
    chosen.interval = 30;
    chosen.description = "Komora 2";
    chosen.rollover = true;
    chosen.keypad_start = true;
    // Scripted answers are used up in the order the questions appear, so these two lines must stay
    // in the order of the messages checked below.
    prompt.AnswerMessage(wxID_YES);  // the clock
    prompt.AnswerMessage(wxID_YES);  // the loss of the data
    ASSERT_TRUE(device.OnCommand(Id(D::kStartMission)));
    ASSERT_EQ(2u, prompt.Messages().size());
    EXPECT_EQ(LoadString(5227), prompt.Messages()[0]);
    EXPECT_EQ(LoadString(1557), prompt.Messages()[1]);
    EXPECT_EQ((std::vector<uint32_t>{9, 5, 101, 10}), device.Codes());
    EXPECT_EQ(1480u, device.sent[0].caption);
    EXPECT_EQ(Le32(static_cast<uint32_t>(k_now)), device.sent[1].input);
    // The dialog got the remembered interval, the device's flags and the
    // room the name leaves.
    EXPECT_EQ(421u, given_serial);
    // The name and the description share 256 bytes. "Hala" takes four and one more goes to its
    // end, so 256 - 5 = 251 are left.
    EXPECT_EQ(251, given_capacity);
    EXPECT_EQ(15, given_mission.interval);
    EXPECT_TRUE(given_mission.buzzer_on);
    EXPECT_TRUE(given_mission.keypad_stop);
    EXPECT_FALSE(given_mission.rollover);
    // The interval chosen in the dialog replaces the remembered 15 and becomes the proposal for
    // the next start.
    EXPECT_EQ(30, GetClientConfig().GetInt("ZO-421V", "sample_rate", 0));
    // The identifier keeps the name and takes the new description.
    const std::vector<uint8_t> &ident = device.sent[2].input;
    const std::string text(ident.begin(), ident.end());
    // The length is passed explicitly so that the closing zero is part of the search; without it
    // the string would stop at "Hala" and the end of the name would go unchecked.
    EXPECT_NE(std::string::npos, text.find(std::string("Hala\0", 5)));
    EXPECT_NE(std::string::npos, text.find(std::string("Komora 2\0", 9)));
    EXPECT_EQ(std::string::npos, text.find("stary"));
    EXPECT_EQ(1477u, device.sent[2].caption);
    // Interval, then rollover, buzzer, keypad off, battery saving, keypad
    // start and stop.
    EXPECT_EQ((std::vector<uint8_t>{30, 1, 0, 0, 0, 1, 0}), device.sent[3].input);
    EXPECT_EQ(1481u, device.sent[3].caption);
}

// Up to 59 seconds of difference in either direction is accepted silently. State 1 has no data to
// lose, so the clock question is the only one that can appear in the loop.
TEST_F(Tq421aDevice, TheClockIsAskedForBeyond59SecondsEitherWay) {
    Tq421aTestDevice device(&context);
    device.Dialogs() = dialogs;
    for (const int64_t lead : {-59, 59, -60, 60}) {
        SCOPED_TRACE(lead);
        device.sent.clear();
        prompt.Clear();
        // A positive lead puts the device behind the computer, a negative one ahead of it.
        Set(Tq421aRecord(1, static_cast<uint32_t>(k_now - lead)));
        const bool asks = lead == -60 || lead == 60;
        // Answering No skips just the clock command. The start goes on, so the codes are 101 and
        // 10 whether or not the question was asked.
        if (asks) prompt.AnswerMessage(wxID_NO);
        ASSERT_TRUE(device.OnCommand(Id(D::kStartMission)));
        EXPECT_EQ(asks ? 1u : 0u, prompt.Messages().size());
        EXPECT_EQ((std::vector<uint32_t>{101, 10}), device.Codes());
        EXPECT_EQ(256, given_capacity);
    }
    // A failed erase or identifier write ends the start.
    device.sent.clear();
    Set(Tq421aRecord(2, static_cast<uint32_t>(k_now)));
    prompt.AnswerMessage(wxID_YES);
    // The first command sent fails. With data kept that is the erase, so neither the identifier
    // nor the mission may follow; in the empty memory below it is the identifier write.
    device.answers = {false};
    EXPECT_FALSE(device.OnCommand(Id(D::kStartMission)));
    EXPECT_EQ((std::vector<uint32_t>{9}), device.Codes());
    device.sent.clear();
    Set(Tq421aRecord(1, static_cast<uint32_t>(k_now)));
    device.answers = {false};
    EXPECT_FALSE(device.OnCommand(Id(D::kStartMission)));
    EXPECT_EQ((std::vector<uint32_t>{101}), device.Codes());
    // Cancelled in the dialog: nothing sent.
    device.sent.clear();
    dialog_ok = false;
    EXPECT_FALSE(device.OnCommand(Id(D::kStartMission)));
    EXPECT_TRUE(device.sent.empty());
    // A name of 255 characters leaves no room.
    dialog_ok = true;
    Tq421aStatus s = Tq421aRecord(1, static_cast<uint32_t>(k_now));
    // 255 characters and the byte that ends the name use up all 256.
    memset(s.r.ident.name, 'n', 255);
    Set(s);
    ASSERT_TRUE(device.OnCommand(Id(D::kStartMission)));
    EXPECT_EQ(0, given_capacity);
    // Recording: refused.
    Set(Tq421aRecord(3, static_cast<uint32_t>(k_now)));
    EXPECT_FALSE(device.OnCommand(Id(D::kStartMission)));
    EXPECT_EQ(LoadString(5223), prompt.Messages().back());
}

// Thresholds and settings share one path: ask, erase with 9, then write the whole record with 6.
// Since the complete record is sent each time, fields that the dialog did not touch must come back
// out exactly as they were read.
TEST_F(Tq421aDevice, SetupWritesAskEraseThenWriteTheWholeRecord) {
    Tq421aTestDevice device(&context);
    device.Dialogs() = dialogs;
    const struct {
        int command;
        unsigned question;
    } cases[] = {{D::kAlarms, 1554}, {D::kSettings, 1553}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.question);
        device.sent.clear();
        prompt.Clear();
        Tq421aStatus s = Tq421aRecord(2, k_now);
        // These three values are edited by neither dialog. They are looked for in the bytes below
        // to show that they survive the write.
        s.r.config.flags[kTq421aSpareOption] = 1;
        s.r.config.alarm_low_b[1] = -7;
        s.r.config.alarm_flag_b[7] = 1;
        Set(s);
        prompt.AnswerMessage(wxID_YES);
        ASSERT_TRUE(device.OnCommand(Id(c.command)));
        ASSERT_EQ(1u, prompt.Messages().size());
        EXPECT_EQ(LoadString(c.question), prompt.Messages()[0]);
        ASSERT_EQ((std::vector<uint32_t>{9, 6}), device.Codes());
        EXPECT_EQ(1016u, device.sent[1].caption);
        // The dialog saw the device's setup.
        EXPECT_EQ(9, given_setup.type_a);
        EXPECT_EQ(-7, given_setup.alarm_low_b[1]);
        // flags, interval, types, serial, then per slot low A, high A, low
        // B, high B, flag A, flag B.
        const std::vector<uint8_t> &w = device.sent[1].input;
        // 8 flags, 1 interval, 2 types and 2 bytes of serial number make 13, and 8 slots of 10
        // bytes make 80, which gives 93.
        ASSERT_EQ(93u, w.size());
        EXPECT_EQ(1, w[4]);  // the spare option goes back unchanged
        EXPECT_EQ(5, w[8]);
        EXPECT_EQ(9, w[9]);
        // The serial number 421 is 0x01A5, sent low byte first.
        EXPECT_EQ((std::vector<uint8_t>{0xA5, 0x01}), std::vector<uint8_t>(w.begin() + 11, w.begin() + 13));
        // Within a slot the four thresholds take 2 bytes each, at offsets 0, 2, 4 and 6, and the
        // flags of A and B follow at 8 and 9.
        const size_t slot1 = 13 + 10, slot7 = 13 + 7 * 10;
        // Lower threshold of B in slot 1: -7 is 0xFFF9.
        EXPECT_EQ((std::vector<uint8_t>{0xF9, 0xFF}), std::vector<uint8_t>(w.begin() + slot1 + 4, w.begin() + slot1 + 6));
        EXPECT_EQ(1, w[slot7 + 9]);
        if (c.command == D::kAlarms) {
            EXPECT_EQ(40, w[10]);
            // The dialog's -125 is 0xFF83 at the start of slot 0, and its 300 is 0x012C at offset
            // 6 of slot 7, the upper threshold of B.
            EXPECT_EQ((std::vector<uint8_t>{0x83, 0xFF}), std::vector<uint8_t>(w.begin() + 13, w.begin() + 15));
            EXPECT_EQ((std::vector<uint8_t>{0x2C, 0x01}), std::vector<uint8_t>(w.begin() + slot7 + 6, w.begin() + slot7 + 8));
            EXPECT_EQ(1, w[13 + 4 * 10 + 8]);
        } else {
            EXPECT_EQ(16, w[10]);
            EXPECT_EQ(1, w[1]);
            EXPECT_EQ(wxString("TQ421A"), given_name);
        }
        ExpectNoAndAFailedEraseWriteNothing(device, Id(c.command), 9);
        // An empty memory: no question, no erase.
        device.sent.clear();
        Set(Tq421aRecord(1, k_now));
        prompt.Clear();
        ASSERT_TRUE(device.OnCommand(Id(c.command)));
        EXPECT_TRUE(prompt.Messages().empty());
        EXPECT_EQ((std::vector<uint32_t>{6}), device.Codes());
    }
}

// New sensor types can make the old thresholds meaningless for their rows, so the settings command
// leads on to the thresholds dialog if the user agrees. The first 6 writes the settings and the
// second the thresholds.
TEST_F(Tq421aDevice, ChangedTypesOfferTheThresholdsAfterAPause) {
    Tq421aTestDevice device(&context);
    device.Dialogs() = dialogs;
    Set(Tq421aRecord(1, k_now));
    change_types = true;
    prompt.AnswerMessage(wxID_YES);
    ASSERT_TRUE(device.OnCommand(Id(D::kSettings)));
    EXPECT_EQ(LoadString(5233), prompt.Messages().back());
    // In milliseconds, so the pause lasts 2.5 seconds.
    EXPECT_EQ(2500, clock.Waited());
    EXPECT_EQ(1, alarms_shown);
    EXPECT_EQ((std::vector<uint32_t>{6, 6}), device.Codes());
    // No: the settings alone.
    device.sent.clear();
    prompt.AnswerMessage(wxID_NO);
    ASSERT_TRUE(device.OnCommand(Id(D::kSettings)));
    // The count runs on from the first half of the test, so a value still at 1 means that the
    // dialog was not shown again.
    EXPECT_EQ(1, alarms_shown);
    EXPECT_EQ((std::vector<uint32_t>{6}), device.Codes());
}

// Goes through states 2, 1 and 3 with one device object, checking for each simple command which
// message it shows and whether anything is sent.
TEST_F(Tq421aDevice, RefusalsAndQuestionsOfTheSimpleCommands) {
    Tq421aTestDevice device(&context);
    device.Dialogs() = dialogs;
    Set(Tq421aRecord(2, k_now));
    // Clock and both name commands refuse while data are kept.
    EXPECT_FALSE(device.OnCommand(Id(D::kSetClock)));
    EXPECT_EQ(LoadString(1556), prompt.Messages().back());
    EXPECT_FALSE(device.OnCommand(Id(D::kName)));
    EXPECT_EQ(LoadString(5219), prompt.Messages().back());
    EXPECT_FALSE(device.OnCommand(Id(D::kEraseName)));
    EXPECT_EQ(LoadString(5219), prompt.Messages().back());
    EXPECT_FALSE(device.OnCommand(Id(D::kStopMission)));
    EXPECT_EQ(LoadString(5230), prompt.Messages().back());
    // One check covers all four refusals above, as nothing has cleared the list in between.
    EXPECT_TRUE(device.sent.empty());
    // Erasing a memory in use asks 5217, an empty one 5218.
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(D::kEraseMemory)));
    EXPECT_EQ(LoadString(5217), prompt.Messages().back());
    // The empty memory is still erased after a Yes; only the wording of the question differs.
    Set(Tq421aRecord(1, k_now));
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(D::kEraseMemory)));
    EXPECT_EQ(LoadString(5218), prompt.Messages().back());
    EXPECT_EQ((std::vector<uint32_t>{9, 9}), device.Codes());

    device.sent.clear();
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(D::kSetClock)));
    EXPECT_EQ(LoadString(5222), prompt.Messages().back());
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(D::kEraseName)));
    EXPECT_EQ(LoadString(5229), prompt.Messages().back());
    EXPECT_TRUE(device.OnCommand(Id(D::kName)));
    // Setting the clock sends 5 and erasing the name sends 101. The name command sends 100 ahead
    // of its own 101, so entries 2 and 3 both belong to it.
    ASSERT_EQ((std::vector<uint32_t>{5, 101, 100, 101}), device.Codes());
    EXPECT_EQ(Le32(static_cast<uint32_t>(k_now)), device.sent[0].input);
    // The erased identifier: both texts empty.
    EXPECT_EQ(0, device.sent[1].input[0]);
    EXPECT_EQ(1476u, device.sent[2].caption);
    const std::vector<uint8_t> &named = device.sent[3].input;
    EXPECT_EQ("Hala A", std::string(named.begin(), named.begin() + 6));
    // The zero straight after the six characters ends the name within the identifier.
    EXPECT_EQ(0, named[6]);

    device.sent.clear();
    Set(Tq421aRecord(3, k_now));
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(D::kStopMission)));
    EXPECT_EQ(LoadString(5224), prompt.Messages().back());
    EXPECT_EQ((std::vector<uint32_t>{11}), device.Codes());
    EXPECT_EQ(1482u, device.sent[0].caption);
}
