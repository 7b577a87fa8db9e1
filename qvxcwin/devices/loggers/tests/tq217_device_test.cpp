// The TQ-217 device object over a readout context of its own: its memory
// states, which commands are offered in each, and what each command asks,
// refuses and sends.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/loggers/CDeviceTQ217.h"
#include "qvxcwin/devices/loggers/tests/logger_device_fixture.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// One request as it was sent: its code, the caption shown while it runs and its marshalled input.
// The tests compare codes for order and input for content.
struct Sent {
    uint32_t code;
    unsigned caption;
    std::vector<uint8_t> input;
};

// The real device with its requests caught. Nothing goes to a logger: RunRequest notes the
// request, fills in the answers that the commands read and reports success or failure.
class TestDevice : public CDeviceTQ217 {
public:
    explicit TestDevice(qvxc_device_t *context) : CDeviceTQ217(context, nullptr, k_tq217_device) {}
    bool RunRequest(const CommandRequest &c) override {
        Sent s{c.request->code, c.caption, {}};
        EXPECT_TRUE(RequestInputBytes(*c.request, s.input));
        sent.push_back(s);
        // The answer is an untyped pointer, so the type written must be the one that the request's
        // caller provided: the identifier for code 100 and a 32-bit period for code 6. Other
        // answers are left as they were.
        if (c.request->code == 100) *static_cast<tq217_ident_t *>(c.request->answer) = ident;
        if (c.request->code == 6) *static_cast<uint32_t *>(c.request->answer) = 120;
        // A failing request is still recorded, so a test can see that it was the last one sent.
        // The default of 0 matches none of the codes expected in these tests.
        return c.request->code != fail_code;
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        for (const Sent &s : sent) codes.push_back(s.code);
        return codes;
    }
    std::vector<Sent> sent;
    tq217_ident_t ident{};
    uint32_t fail_code = 0;
};

// The status fields that decide the memory state.
struct Fields {
    int32_t logging, rate, key, pending;
    uint32_t count;
};

class Tq217Device : public LoggerDeviceTest<CDeviceTQ217> {
protected:
    // Each dialog notes what it was given before it changes anything. Name and measuring period
    // then return a new value and true, as OK would, while the emergency read-out returns false,
    // as Cancel would.
    void SetUp() override {
        Open("TQ217");
        dialogs.name = [this](unsigned serial, int capacity, std::string &name) {
            given_serial = serial;
            given_capacity = capacity;
            given_name = name;
            name = "Hala B";
            return true;
        };
        dialogs.measure_rate = [this](unsigned, uint32_t &period) {
            given_period = period;
            period = 600;
            return true;
        };
        dialogs.restore = [this](const wxString &name, Tq217RestoreValues &) {
            given_name = std::string(name.mb_str());
            return false;
        };
    }
    // Replaces the whole record, starting from zero, so nothing of an earlier call remains.
    // Anything a test adds to the status must be written after this call. The firmware is 3.2
    // unless given.
    void Set(const Fields &f, int32_t variant = 1, uint32_t hardware = 3, uint32_t software = 2) {
        tq217_status_t s{};
        s.head = {variant, hardware, software};
        s.block.logging = f.logging;
        s.block.rate_min = f.rate;
        s.block.start_key = f.key;
        s.block.start_pending = f.pending;
        s.block.record_count = f.count;
        s.block.serial_number = 2170;
        SetRecord(s);
    }
    // The command identifiers are offsets from 21700, the same base that is passed to Enabled
    // below.
    int32_t Id(int offset) { return 21700 + offset; }

    Tq217Dialogs dialogs;
    unsigned given_serial = 0;
    int given_capacity = 0;
    std::string given_name;
    uint32_t given_period = 0;
};

using D = CDeviceTQ217;

}  // namespace

TEST_F(Tq217Device, MemoryStatesAndTheCommandsOfferedInThem) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    // Commands 1 to 13: status, (none), (none), history, save, name, clock,
    // measuring period, start, stop, erase, erase name, emergency read-out.
    const struct {
        // Position n of the string is command n, with 1 for offered. In the first row the only 0
        // beyond commands 2 and 3 is the ninth, so no start is offered while logging. History and
        // save are offered only in states 3 and 2, and stop takes the place of start in the active
        // states 3, 4 and 5.
        Fields fields;
        int state;
        bool active;
        const char *enabled;
    } cases[] = {
        {{1, 1, 0, 0, 5}, 3, true, "1001111101111"},   // logging with samples
        {{1, 1, 0, 0, 0}, 5, true, "1000011101111"},   // logging, the start delay runs
        {{0, 0, 1, 1, 5}, 1, false, "1000011110111"},  // no sample rate: nothing set up
        {{0, 1, 1, 1, 0}, 4, true, "1000011101111"},   // waiting for the key
        {{0, 1, 1, 0, 5}, 2, false, "1001111110111"},  // by key, not pending
        {{0, 1, 0, 1, 5}, 1, false, "1000011110111"},  // pending without the key
        {{0, 1, 0, 0, 5}, 2, false, "1001111110111"},
        {{0, 1, 0, 0, 0}, 1, false, "1000011110111"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        Set(c.fields);
        EXPECT_EQ(c.state, device.GetMemoryState());
        EXPECT_EQ(c.active, device.IsMissionActive());
        EXPECT_EQ(c.enabled, Enabled(device, 21700, 13));
        // Firmware 1.5 and older has no measuring period; 1.6 has.
        Set(c.fields, 1, 1, 5);
        // Index 7 is the eighth command, the measuring period. It is the only one expected to
        // change with the firmware, whatever the memory state.
        std::string old = c.enabled;
        old[7] = '0';
        EXPECT_EQ(old, Enabled(device, 21700, 13));
        Set(c.fields, 1, 1, 6);
        EXPECT_EQ(c.enabled, Enabled(device, 21700, 13));
        ExpectOfflineOnlyStatusAndBaseBeyond(device, 21700, 13);
    }
    Link(3);
    // The last record set had variant 1, yet with the link at 3 the device reports 0.
    EXPECT_EQ(0, device.GetVariant());
}

TEST_F(Tq217Device, StopClockAndEraseAskAndSend) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    Set({1, 1, 0, 0, 5});
    // The clock is refused during a mission.
    EXPECT_FALSE(device.OnCommand(Id(D::kSetClock)));
    EXPECT_EQ(LoadString(5205), prompt.Messages().back());
    // Answers are queued before the command that asks, since the command does not return until its
    // question is answered.
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(D::kStopMission)));
    EXPECT_EQ(LoadString(5208), prompt.Messages().back());
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(D::kEraseMemory)));
    EXPECT_EQ(LoadString(5283), prompt.Messages().back());
    // Exactly the stop and the erase, in that order. The refused clock has left no request behind.
    EXPECT_EQ((std::vector<uint32_t>{13, 11}), device.Codes());
    EXPECT_EQ(1107u, device.sent[0].caption);
    EXPECT_EQ(1105u, device.sent[1].caption);

    device.sent.clear();
    // The same commands with the mission over. Stop now has nothing to end, the clock asks before
    // it is set, and erasing asks 5246 instead of the 5283 asked during a mission.
    Set({0, 1, 0, 0, 5});
    EXPECT_FALSE(device.OnCommand(Id(D::kStopMission)));
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.OnCommand(Id(D::kSetClock)));
    EXPECT_EQ(LoadString(5206), prompt.Messages().back());
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(device.OnCommand(Id(D::kEraseMemory)));
    EXPECT_EQ(LoadString(5246), prompt.Messages().back());
    // The stop without a mission and the erase answered with No sent nothing, so the clock's
    // request is the only one.
    ASSERT_EQ((std::vector<uint32_t>{5}), device.Codes());
    EXPECT_EQ(4u, device.sent[0].input.size());
}

TEST_F(Tq217Device, NameKeepsTheDescriptionAndErasingClearsBoth) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    Set({0, 1, 0, 0, 5});
    // This is what request 100 answers. Name and description are written together by request 101,
    // so the command has to read first, or changing the name would lose the description.
    snprintf(device.ident.name, sizeof device.ident.name, "%s", "Stara");
    snprintf(device.ident.description, sizeof device.ident.description, "%s", "Opis misji");
    ASSERT_TRUE(device.OnCommand(Id(D::kName)));
    EXPECT_EQ("Stara", given_name);
    EXPECT_EQ(2170u, given_serial);
    EXPECT_EQ(256, given_capacity);
    // The order matters: the read gives the dialog its old name and the write its untouched
    // description.
    ASSERT_EQ((std::vector<uint32_t>{100, 101}), device.Codes());
    tq217_ident_t written{};
    {
        bbuf_t stream;
        bbuf_zero(&stream);
        std::vector<uint8_t> &bytes = device.sent[1].input;
        ASSERT_EQ(0, bbuf_set(&stream, bytes.data(), static_cast<uint32_t>(bytes.size())));
        // Puts the position back to the first byte before the record is read. The sent bytes are
        // decoded by the same marshalling function, in its read direction, so the check does not
        // depend on offsets.
        bbuf_rewind(&stream);
        ASSERT_EQ(0, marshal_tq217_ident(&stream, MARSHAL_READ, &written));
        bbuf_free(&stream);
    }
    EXPECT_STREQ("Hala B", written.name);
    EXPECT_STREQ("Opis misji", written.description);

    device.sent.clear();
    prompt.AnswerMessage(wxID_YES);
    ASSERT_TRUE(device.OnCommand(Id(D::kEraseName)));
    EXPECT_EQ(LoadString(5213), prompt.Messages().back());
    // No read comes first this time, as there is nothing in the old identifier to keep.
    ASSERT_EQ((std::vector<uint32_t>{101}), device.Codes());

    // During a mission neither.
    device.sent.clear();
    // Both commands stay offered during a mission, so each must check for it and refuse. The last
    // check shows that not even the identifier was read.
    Set({1, 1, 0, 0, 5});
    EXPECT_FALSE(device.OnCommand(Id(D::kName)));
    EXPECT_EQ(LoadString(5203), prompt.Messages().back());
    EXPECT_FALSE(device.OnCommand(Id(D::kEraseName)));
    EXPECT_EQ(LoadString(5203), prompt.Messages().back());
    EXPECT_TRUE(device.sent.empty());
}

TEST_F(Tq217Device, AVariantWithoutAReadOutReadsNothingAndSavesNoFile) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    // The memory holds samples and no mission runs, so the variant 7 is the only reason left for
    // reading and saving to fail.
    Set({0, 1, 0, 0, 5}, 7);
    EXPECT_FALSE(device.OnCommand(Id(D::kReadLog)));
    EXPECT_TRUE(prompt.shown().empty());
    EXPECT_FALSE(device.OnCommand(Id(D::kSaveLog)));
    // The internal error, and no file dialog and no request.
    ASSERT_EQ(1u, prompt.shown().size());
    EXPECT_EQ("message", prompt.shown()[0].kind);
    EXPECT_TRUE(device.sent.empty());
    // An empty memory refuses the save.
    Set({0, 1, 0, 0, 0}, 1);
    EXPECT_FALSE(device.OnCommand(Id(D::kSaveLog)));
    EXPECT_EQ(LoadString(5215), prompt.Messages().back());
}

TEST_F(Tq217Device, TheMeasuringPeriodIsReadEditedAndWritten) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    // Version 1.5 is the last without the command and 1.6 the first with it, so the two calls
    // stand on either side of the limit.
    Set({0, 1, 0, 0, 5}, 1, 1, 5);
    EXPECT_FALSE(device.IsCommandEnabled(Id(D::kMeasureRate)));
    Set({1, 1, 0, 0, 5}, 1, 1, 6);
    // Offered during a mission too: it is not the mission's interval.
    EXPECT_TRUE(device.IsCommandEnabled(Id(D::kMeasureRate)));
    ASSERT_TRUE(device.OnCommand(Id(D::kMeasureRate)));
    // 120 is the answer to request 6, which shows that the dialog starts from the logger's own
    // period.
    EXPECT_EQ(120u, given_period);
    ASSERT_EQ((std::vector<uint32_t>{6, 7}), device.Codes());
    EXPECT_EQ(1103u, device.sent[0].caption);
    EXPECT_EQ(1104u, device.sent[1].caption);
    // 600 s as the device takes it: four bytes, low first.
    EXPECT_EQ((std::vector<uint8_t>{0x58, 0x02, 0, 0}), device.sent[1].input);
}

TEST_F(Tq217Device, ACancelledEmergencyReadOutReadsNothing) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    // Offered whatever the memory holds.
    Set({0, 1, 0, 0, 0});
    ASSERT_TRUE(device.IsCommandEnabled(Id(D::kRestoreLog)));
    EXPECT_FALSE(device.OnCommand(Id(D::kRestoreLog)));
    EXPECT_EQ("TQ217", given_name);
    EXPECT_TRUE(prompt.shown().empty());
    EXPECT_TRUE(device.sent.empty());
}

namespace {

constexpr int64_t k_now = 1767261600;

// Ten signed 32-bit values, low byte first: the mission record on the wire.
std::vector<uint8_t> mission_bytes(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> bytes;
    for (int32_t v : values)
        for (int i = 0; i < 4; i++) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return bytes;
}

// Adds the mission dialog, a fixed time and a logger ready to start. A test chooses between OK and
// Cancel with accept and reads in setup what the dialog was opened with.
class Tq217MissionStart : public Tq217Device {
protected:
    void SetUp() override {
        Tq217Device::SetUp();
        dialogs.mission = [this](Tq217MissionForm &form) {
            // Copied before accept is looked at, so a cancelled dialog also leaves its setup to be
            // checked.
            setup = form.Setup();
            if (!accept) return false;
            form.SetText(Tq217MissionForm::kDescription, wxString::FromUTF8("Chłodnia 2"));
            form.SetText(Tq217MissionForm::kInterval, "5");
            form.SetValue(Tq217MissionForm::kStopMode, 1);
            form.SetText(Tq217MissionForm::kDuration, "60");
            form.OnModeChanged();
            // Commit returns an error or nothing, and the dialog counts as confirmed only without
            // an error.
            return !form.Commit().has_value();
        };
    }
    // An idle variant-1 logger with its name and clock.
    void Idle(const char *name, int64_t device_clock) {
        // Has to come first, because it replaces the whole record and would wipe the name, clock
        // and thresholds written below.
        Set({0, 1, 0, 0, 5});
        // The status belongs to the context and is changed in place here, so the device's lock is
        // held while writing.
        qvxc_device_lock(&context);
        auto *s = static_cast<tq217_status_t *>(context.status);
        snprintf(s->ident.name, sizeof s->ident.name, "%s", name);
        s->device_time = static_cast<uint32_t>(device_clock);
        s->block.t_low = -50;
        s->block.t_high = 300;
        s->block.rh_low = 200;
        s->block.rh_high = 800;
        qvxc_device_unlock(&context);
    }

    ManualClock clock{k_now * 1000};
    Tq217MissionSetup setup;
    bool accept = true;
};

}  // namespace

TEST_F(Tq217MissionStart, OfferedOnlyWithoutAMission) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    const struct {
        Fields fields;
        bool offered;
    } cases[] = {
        {{0, 1, 0, 0, 0}, true}, {{0, 1, 0, 0, 5}, true}, {{1, 1, 0, 0, 5}, false},
        {{1, 1, 0, 0, 0}, false}, {{0, 1, 1, 1, 0}, false},
    };
    for (const auto &c : cases) {
        Set(c.fields);
        EXPECT_EQ(c.offered, device.IsCommandEnabled(Id(D::kStartMission))) << c.fields.logging << c.fields.key;
    }
    // A mission that began since the menu was drawn is refused.
    Set({1, 1, 0, 0, 5});
    // Called directly, past the check of whether the command is offered, so the refusal must come
    // from StartMission reading the status again.
    EXPECT_FALSE(device.StartMission());
    EXPECT_EQ(LoadString(5207), prompt.Messages().back());
    EXPECT_TRUE(device.sent.empty());
}

TEST_F(Tq217MissionStart, WritesTheDescriptionThenTheMissionAndRemembersIt) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    // The logger's clock is 59 s behind, and the difference is taken as the computer's time minus
    // the logger's, hence +59 below.
    Idle("Hala", k_now - 59);
    ASSERT_TRUE(device.OnCommand(Id(D::kStartMission)));
    // 59 s apart asks nothing.
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_EQ(59, setup.clock_offset);
    EXPECT_EQ(2170u, setup.serial);
    EXPECT_EQ(1, setup.variant);
    EXPECT_TRUE(setup.high_resolution);
    // Name and description share 256 characters. "Hala" takes 4 and one more is set aside, which
    // leaves 251.
    EXPECT_EQ(256 - 4 - 1, setup.description_capacity);
    // The identifier goes first, so when it fails no mission has been started yet.
    ASSERT_EQ((std::vector<uint32_t>{101, 12}), device.Codes());
    EXPECT_EQ(1106u, device.sent[1].caption);
    tq217_ident_t written{};
    {
        bbuf_t stream;
        bbuf_zero(&stream);
        std::vector<uint8_t> &bytes = device.sent[0].input;
        ASSERT_EQ(0, bbuf_set(&stream, bytes.data(), static_cast<uint32_t>(bytes.size())));
        bbuf_rewind(&stream);
        ASSERT_EQ(0, marshal_tq217_ident(&stream, MARSHAL_READ, &written));
        bbuf_free(&stream);
    }
    EXPECT_STREQ("Hala", written.name);
    // The letter ł is sent as the single byte B3 and not as its two UTF-8 bytes. The escape ends
    // at the "o" because that is no hexadecimal digit; a letter from a to f there would be read as
    // part of it.
    EXPECT_STREQ("Ch\xB3odnia 2", written.description);
    // Thresholds, delay, 12 samples of 5 minutes, overwrite, no key, interval, resolution.
    EXPECT_EQ(mission_bytes({-50, 300, 200, 800, 0, 12, 1, 0, 5, 0}), device.sent[1].input);
    EXPECT_EQ(5, GetClientConfig().GetInt("TQ-217", "sample_rate", 0));
    // The length is remembered in intervals, as the record has it, and not in the minutes typed.
    EXPECT_EQ(12, GetClientConfig().GetInt("TQ-217", "stop_delay", 0));
    EXPECT_EQ(1, GetClientConfig().GetInt("TQ-217", "stop_mode", 0));
}

TEST_F(Tq217MissionStart, AClockSetFirstGivesTheDialogTheNewDifference) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    // 60 s is enough for the question, while 59 s in the test before was not. The logger is ahead
    // here, so the difference is negative.
    Idle("", k_now + 60);
    prompt.AnswerMessage(wxID_YES);
    ASSERT_TRUE(device.OnCommand(Id(D::kStartMission)));
    EXPECT_EQ(LoadString(5211), prompt.Messages().back());
    ASSERT_EQ((std::vector<uint32_t>{5, 101, 12}), device.Codes());
    // The status has not moved in the 2 s waited for it.
    EXPECT_EQ(-58, setup.clock_offset);
    EXPECT_EQ(256, setup.description_capacity);

    // A clock that could not be set ends the command.
    device.sent.clear();
    Idle("", k_now + 600);
    device.fail_code = 5;
    prompt.AnswerMessage(wxID_YES);
    EXPECT_FALSE(device.OnCommand(Id(D::kStartMission)));
    // After the failed clock neither the identifier nor the mission is sent.
    EXPECT_EQ((std::vector<uint32_t>{5}), device.Codes());
}

TEST_F(Tq217MissionStart, CancelOrAFailedIdentifierStartsNothing) {
    TestDevice device(&context);
    device.Dialogs() = dialogs;
    // The longest name that still adds up: 256 - 255 - 1 leaves a capacity of exactly 0 and not a
    // negative number.
    const std::string name(255, 'n');
    Idle(name.c_str(), k_now);
    accept = false;
    // A value of its own in the configuration shows that Cancel remembers nothing. Reading it back
    // with -1 as the default also tells a lost entry from a kept one.
    GetClientConfig().SetInt("TQ-217", "sample_rate", 77);
    EXPECT_FALSE(device.OnCommand(Id(D::kStartMission)));
    EXPECT_EQ(0, setup.description_capacity);
    EXPECT_TRUE(device.sent.empty());
    EXPECT_EQ(77, GetClientConfig().GetInt("TQ-217", "sample_rate", -1));

    accept = true;
    // Replaces the device's copy of the dialog with one that confirms without typing, so no
    // description is entered into a capacity of 0.
    device.Dialogs().mission = [](Tq217MissionForm &form) { return !form.Commit().has_value(); };
    device.fail_code = 101;
    EXPECT_FALSE(device.OnCommand(Id(D::kStartMission)));
    // Request 12 is missing from the list: without its identifier written the mission is not
    // started.
    EXPECT_EQ((std::vector<uint32_t>{101}), device.Codes());
}
