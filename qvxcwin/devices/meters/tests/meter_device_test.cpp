// The meter class over each model's table without a server: which commands
// the live status enables, what the shared commands ask and send (clock,
// erase, reset, memory test, panel mode), the clock check before the
// logging settings, and the read-out's refusals and names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/devices/common/tests/device_context_test.h"
#include "qvxcwin/devices/common/tests/recording_device.h"
#include "qvxcwin/devices/meters/MeterBluetooth.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/MeterReadout.h"
#include "qvxcwin/devices/meters/MeterService.h"
#include "qvxcwin/devices/meters/MeterServiceBluetooth.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"

namespace {

// In seconds. The manual clock takes milliseconds, hence k_now * 1000 there, while the meters'
// clock fields are 32-bit seconds; the value is below 4294967296, so the casts to uint32_t keep it
// whole.
constexpr int64_t k_now = 1767225600;

// The messages as the user reads them.
const wxString k_differs = wxString::FromUTF8(
    "Różnica czasu wskazań zegara w rejestratorze i komputerze przekracza 1 minutę. Czy chcesz ustawić czas w "
    "rejestratorze na czas zgodny z czasem komputera ?");
// The clock command's own question. It comes up alone from that command and as the second question
// after a Yes to k_differs.
const wxString k_sync = wxString::FromUTF8(
    "Synchronizacja zegara spowoduje ustawienie czasu w rejestratorze\nna podstawie aktualnego czasu z zegara tego "
    "komputera.\n\nCzy chcesz teraz ustawić czas w rejestratorze ?");
// Appends k_sync, so it must stay below it: objects at namespace scope are constructed in the
// order of their definitions within one source file, and above it this would read a string not yet
// constructed.
const wxString k_clock_fault = wxString::FromUTF8("Rejestrator zgłasza błąd ustawień zegara.\n") + k_sync;
// The refusal of the clock command when memory_fill is not 0. It is a statement with an OK button,
// so no answer has to be scripted for it.
const wxString k_only_empty =
    wxString::FromUTF8("Zmiana czasu jest możliwa tylko przy skasowanej pamięci rejestracji.");
// The erase question while the logging interval is 0; k_erase_logging takes its place once an
// interval is set.
const wxString k_erase_unread = wxString::FromUTF8(
    "Skasowanie pamięci rejestratora spowoduje nieodwracalne\nusunięcie wszystkich nieodczytanych danych.\n\n"
    "Czy na pewno chcesz skasować pamięć rejestratora ?");
const wxString k_erase_logging = wxString::FromUTF8(
    "Skasowanie pamięci rejestratora spowoduje zatrzymanie aktualnie trwającej rejestracji,\ni nieodwracalne "
    "usunięcie danych z tej rejestracji, bez możliwości\npóźniejszego ich odczytu.\n\nCzy na pewno chcesz "
    "skasować pamięć rejestratora ?");
const wxString k_empty = wxString::FromUTF8("Pamięć rejestratora jest pusta!");

using Sent = SentRequest;

// A meter whose requests end up in sent, in order, with code, caption and input bytes. Setting
// succeed to false makes the requests fail, which is how the tests reach the failure paths without
// a link.
class RecordingMeter : public RecordingDevice<CDeviceMeter> {
public:
    RecordingMeter(qvxc_device_t *context, const MeterModel &model) : RecordingDevice(context, nullptr, model) {}
};

// A meter of one model with its status record in the client's device
// object, as the poll thread leaves it.
template <typename Status>
class MeterFixture : public DeviceContextTest {
protected:
    // Has to run before Edit or a meter is used, because it provides context.status. The kind must
    // be the one whose record is Status: Edit casts the pointer without a check.
    void Open(const char *kind) { OpenContext("miernik", kind); }
    // Changes the record under the device lock, the way another thread would have to. A meter
    // built earlier sees the change at its next call, so the tests keep one meter and edit the
    // record between checks.
    template <typename Change>
    void Edit(Change change) {
        qvxc_device_lock(&context);
        change(*static_cast<Status *>(context.status));
        qvxc_device_unlock(&context);
    }
    // Asks about offsets 1 to 20 from the block's base and returns those offered, in ascending
    // order, so a plain comparison with a sorted list works. A command beyond offset 20 has to be
    // checked on its own, as 24621 is.
    std::vector<int> Enabled(CDeviceMeter &meter, int32_t base) {
        std::vector<int> offsets;
        for (int offset = 1; offset <= 20; ++offset)
            if (meter.IsCommandEnabled(base + offset)) offsets.push_back(offset);
        return offsets;
    }

    // Answers are queued before the command that asks and used up in order; shown() keeps the
    // messages in the order they came up. Clear() between two steps makes the indexes start at 0
    // again.
    ScriptedPrompt prompt;
    // Stands still until a test advances it, so differences of exactly 90 s and a timeout met to
    // the millisecond can be checked.
    ManualClock clock{k_now * 1000};
};

// The starting point of the TQ-231 tests: an 'E' panel of revision 20 with its clock equal to the
// computer's, nothing logged and no probe. Each test changes just the fields it is about.
class Tq231Meter : public MeterFixture<tq231_status_t> {
protected:
    void SetUp() override {
        Open("TQ231");
        Edit([](tq231_status_t &s) {
            // The revision in vs matters to the command list: 20 offers the panel settings (offset
            // 9), while a lower one counts as old firmware and gets the power-off settings (14)
            // instead.
            s.version = {.minor = 15, .major = 2, .variant = 'E', .vs = 20, .precision = 1};
            s.body.serial = 1234;
            s.body.clock.time = static_cast<uint32_t>(k_now);
            // Interval 0 selects the erase question about unread data, and fill 0 below lets the
            // clock be set. A test of the other branch has to raise the field itself.
            s.body.log_settings.interval = 0;
            s.body.log_settings.memory_fill = 0;
            // Not charging, counter 5. The next panel mode change therefore goes out with number
            // 6.
            s.panel_mode = {0, 5};
        });
    }
};

class Tq241Meter : public MeterFixture<tq241_status_t> {
protected:
    void SetUp() override { Open("TQ241"); }
};

// No field is filled in, so the tests see serial 0 and an empty memory; the read-out's file name
// with "_0_" rests on that.
class Tq251Meter : public MeterFixture<tq251_status_t> {
protected:
    void SetUp() override { Open("TQ251"); }
};

// Serial 4321 and firmware 12345 come back in the read-out's title, file name and header. The
// counter of 9 makes the first mode change number 10.
class Tq246Meter : public MeterFixture<tq246_status_t> {
protected:
    void SetUp() override {
        Open("TQ246");
        Edit([](tq246_status_t &s) {
            s.version.serial = 4321;
            s.version.firmware = 12345;
            s.panel_mode = {0, 9};
        });
    }
};

class Tq251v2Meter : public MeterFixture<tq251v2_status_t> {
protected:
    void SetUp() override { Open("TQ251v2"); }
};

TEST_F(Tq246Meter, TheStatusReadsIntoTheSharedFields) {
    RecordingMeter meter(&context, k_tq246_meter);
    // Probe 1 gets its present mark but not its connected flag (index 9), so T2 must read as valid
    // and not connected, while T3 gets both. Swapped or merged fields would show up here.
    Edit([](tq246_status_t &s) {
        s.body.flags[5] = 1;   // clock fault
        s.body.flags[10] = 1;  // T3 connected
        s.body.flags[16] = 1;  // panel reached over Bluetooth
        s.body.settings.resolution = 1;
        s.body.probe2.present = 1;
        s.body.probe1.kind = 3;
        s.body.probe1.present = 1;
        s.version.bluetooth = 1;
        s.version.barometer = 1;
        s.body.clock.time = 777;
        s.body.log_settings.interval = 60;
        s.body.log_settings.memory_fill = 12;
    });
    // Status() returns an optional, so the ASSERT below has to come before the first dereference.
    const std::optional<MeterStatus> s = meter.Status();
    ASSERT_TRUE(s);
    EXPECT_EQ(4321, s->serial);
    EXPECT_EQ(12345, s->firmware_version);
    EXPECT_TRUE(s->err_clock);
    EXPECT_EQ(777u, s->device_time);
    EXPECT_TRUE(s->high_resolution);
    EXPECT_FALSE(s->probe_connected);  // T2
    EXPECT_TRUE(s->probe_valid);
    EXPECT_EQ(3, s->probe_type);
    EXPECT_TRUE(s->probe2_connected);
    EXPECT_TRUE(s->probe2_valid);
    EXPECT_TRUE(s->mode_change_blocked);
    EXPECT_TRUE(s->has_bluetooth);
    EXPECT_TRUE(s->has_barometer);
    EXPECT_FALSE(s->has_thermometer);
    EXPECT_EQ(60, s->log_interval);
    EXPECT_EQ(12, s->memory_fill);
    EXPECT_EQ(9, s->mode_sequence);
    // The barometer gives the P and the module the B; the thermometer and hygrometer marks are 0
    // and leave no letter.
    EXPECT_EQ("TQ-246PB", MeterOptionTypeText("TQ-246", *s));
}

TEST_F(Tq251v2Meter, TheStatusReadsIntoTheSharedFields) {
    RecordingMeter meter(&context, k_tq251v2_meter);
    Edit([](tq251v2_status_t &s) {
        s.version.serial = 77;
        s.version.firmware = 2005;
        s.version.bluetooth = 1;
        s.body.flags.flag[TQ251V2_CLOCK_ERROR] = 1;
        s.body.flags.flag[TQ251V2_PROBE_CONNECTED] = 1;
        s.body.flags.flag[TQ251V2_STATUS_BIT16] = 1;
        s.body.probe.type = 4;
        s.body.probe.present = 1;
        s.body.settings.resolution = 1;
        s.body.log_settings.memory_fill = 3;
        // Charging with counter 40: the two parts come out separately as charging_mode and
        // mode_sequence.
        s.panel_mode = {1, 40};
    });
    const std::optional<MeterStatus> s = meter.Status();
    ASSERT_TRUE(s);
    EXPECT_EQ(77, s->serial);
    EXPECT_EQ(2005, s->firmware_version);
    EXPECT_TRUE(s->err_clock);
    EXPECT_TRUE(s->probe_connected);
    EXPECT_TRUE(s->probe_valid);
    EXPECT_EQ(4, s->probe_type);
    EXPECT_TRUE(s->mode_change_blocked);
    EXPECT_TRUE(s->high_resolution);
    EXPECT_TRUE(s->charging_mode);
    EXPECT_EQ(40, s->mode_sequence);
    EXPECT_EQ(3, s->memory_fill);
    // Bluetooth is the one option set here, so a single B follows the name.
    EXPECT_EQ("TQ-251B", MeterOptionTypeText("TQ-251", *s));
}

// The TQ-246 and TQ-251v2 offer the shared commands, the logging and user
// settings, the alarm thresholds, the calibration, the display and the
// storing of the defaults; the Bluetooth settings with a module, its
// service data only while the panel is not reached over Bluetooth; the
// panel charging or a change outstanding leaves "Status".
TEST_F(Tq246Meter, CommandsOfTheTq246) {
    RecordingMeter meter(&context, k_tq246_meter);
    // Offsets 8, 10, 13 and 14 are missing because no probe is connected and valid: the first two
    // go by probe T2, the other two by probe T3. 19 and 20 wait for a Bluetooth module.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 15, 16, 17, 18}), Enabled(meter, 24600));
    Edit([](tq246_status_t &s) { s.version.bluetooth = 1; });
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 15, 16, 17, 18, 19, 20}), Enabled(meter, 24600));
    // A panel reached over Bluetooth holds only its mode switch.
    Edit([](tq246_status_t &s) { s.body.flags[16] = 1; });
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 15, 16, 17, 18, 19}), Enabled(meter, 24600));
    Edit([](tq246_status_t &s) { s.panel_mode.on = 1; });
    EXPECT_EQ((std::vector<int>{1}), Enabled(meter, 24600));
    // Charging is taken back before the link is dropped. Otherwise the next check would pass
    // because of the charging alone and prove nothing about the link.
    Edit([](tq246_status_t &s) { s.panel_mode.on = 0; });
    Link(3);
    EXPECT_EQ((std::vector<int>{1}), Enabled(meter, 24600));
    // Offset 21 lies past the range that Enabled walks, so the end of the block is checked
    // separately.
    EXPECT_FALSE(meter.IsCommandEnabled(24621));
}

TEST_F(Tq251v2Meter, CommandsOfTheTq251v2) {
    RecordingMeter meter(&context, k_tq251v2_meter);
    // The numbering differs from the TQ-246's: here 13 and 14 do not belong to a second probe and
    // are offered without one, and the two Bluetooth commands are 17 and 18 instead of 19 and 20.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 13, 14, 15, 16}), Enabled(meter, 25150));
    Edit([](tq251v2_status_t &s) { s.version.bluetooth = 1; });
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 13, 14, 15, 16, 17, 18}), Enabled(meter, 25150));
    Edit([](tq251v2_status_t &s) { s.body.flags.flag[TQ251V2_STATUS_BIT16] = 1; });
    // Kept as the list to return to. It is taken with the Bluetooth flag set, so it ends at 17.
    const std::vector<int> all = Enabled(meter, 25150);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 13, 14, 15, 16, 17}), all);
    ASSERT_TRUE(meter.SetPanelMode(true));
    EXPECT_EQ((std::vector<int>{1}), Enabled(meter, 25150));
    // The record started with counter 0, so the change above was number 1. Reporting 1 settles it
    // and the commands come back. The record's charging mark was never set, so nothing else holds
    // them.
    Edit([](tq251v2_status_t &s) { s.panel_mode.counter = 1; });
    EXPECT_EQ(all, Enabled(meter, 25150));
}

TEST_F(Tq246Meter, RequestsOfTheTq246) {
    RecordingMeter meter(&context, k_tq246_meter);
    // One answer for four commands and a mode change: the reset, the memory test and the defaults
    // must go out without a question.
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(meter.OnCommand(24611));  // erase
    EXPECT_TRUE(meter.OnCommand(24612));  // reset of min-max-average and alarm history
    EXPECT_TRUE(meter.OnCommand(24616));  // memory test
    EXPECT_TRUE(meter.OnCommand(24618));  // defaults
    ASSERT_TRUE(meter.SetPanelMode(true));
    // In the order of the calls above. The last input is the mode change: 1 for on, then the
    // counter 9 + 1 = 10 as two bytes, low byte first.
    const struct {
        uint32_t code;
        unsigned caption;
        std::vector<uint8_t> input;
    } expected[] = {{7, 1878, {}}, {8, 1111, {}}, {23, 1110, {}}, {9, 1111, {}}, {12, 1111, {1, 10, 0}}};
    // Has to be an ASSERT: with fewer requests than expected the loop would index past the end of
    // sent.
    ASSERT_EQ(std::size(expected), meter.sent.size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(expected[i].code, meter.sent[i].code) << i;
        EXPECT_EQ(expected[i].caption, meter.sent[i].caption) << i;
        EXPECT_EQ(expected[i].input, meter.sent[i].input) << i;
    }
    // Only the erase asks.
    EXPECT_EQ(1u, prompt.shown().size());
}

// The request numbers belong to the model. The memory test and the defaults share 23 and 9 with
// the TQ-246, but are offsets 14 and 16 here instead of 16 and 18.
TEST_F(Tq251v2Meter, RequestsOfTheTq251v2AndTheClock) {
    RecordingMeter meter(&context, k_tq251v2_meter);
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(meter.OnCommand(25157));  // clock, with an empty memory
    // The record's fill is 0, so the clock command gets as far as its question; the one Yes is
    // used up by it.
    EXPECT_TRUE(meter.OnCommand(25164));  // memory test
    EXPECT_TRUE(meter.OnCommand(25166));  // defaults
    ASSERT_EQ(3u, meter.sent.size());
    EXPECT_EQ(2u, meter.sent[0].code);
    EXPECT_EQ(1096u, meter.sent[0].caption);
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}), meter.sent[0].input);
    EXPECT_EQ(23u, meter.sent[1].code);
    EXPECT_EQ(9u, meter.sent[2].code);
    // The clock command asks k_sync directly. k_differs belongs to the check before the logging
    // settings and does not appear here.
    EXPECT_EQ(k_sync, prompt.shown()[0].text);
}

TEST(MeterRules, TheTq246AndTq251v2sOwnTests) {
    // The first six columns are the status, the last four what each rule must answer. The T2 rule
    // is the TQ-251's own function, used for both models.
    const struct {
        bool t2_connected, t2_valid, t3_connected, t3_valid, bluetooth, blocked;
        bool t2, t3, bt, bt_service;
    } cases[] = {
        // The T3 commands by the T3 flags alone.
        {false, true, true, true, false, false, false, true, false, false},
        {true, true, true, false, false, false, true, false, false, false},
        {true, false, false, true, true, false, false, false, true, true},
        // Over Bluetooth: its settings yes, its service data no.
        {false, false, false, false, true, true, false, false, true, false},
        {false, false, false, false, false, true, false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.t2_connected << c.t2_valid << c.t3_connected << c.t3_valid
                                        << c.bluetooth << c.blocked);
        // Members left out are zero or false, so each rule sees just the flags of its row. In the
        // third row T2 is connected but not valid and T3 valid but not connected, and both probe
        // rules must say no.
        const MeterStatus s{.probe_connected = c.t2_connected, .probe_valid = c.t2_valid, .has_bluetooth = c.bluetooth,
                            .mode_change_blocked = c.blocked, .probe2_connected = c.t3_connected,
                            .probe2_valid = c.t3_valid};
        EXPECT_EQ(c.t2, Tq251ProbeCommandsAllowed(s));
        EXPECT_EQ(c.t3, Tq246ProbeT3CommandsAllowed(s));
        EXPECT_EQ(c.bt, MeterBluetoothAllowed(s));
        EXPECT_EQ(c.bt_service, MeterBluetoothServiceAllowed(s));
    }
}

TEST(MeterTexts, TypeTextsAndProbeNames) {
    // T, H, P, B in this order, whatever the record's order.
    const MeterStatus all{.has_thermometer = true, .has_hygrometer = true, .has_barometer = true,
                          .has_bluetooth = true};
    // The letters stand in a fixed order, so with everything present the name ends in THPB.
    EXPECT_EQ("TQ-246THPB", MeterOptionTypeText("TQ-246", all));
    EXPECT_EQ("TQ-246", MeterOptionTypeText("TQ-246", MeterStatus{}));
    EXPECT_EQ("TQ-246H", MeterOptionTypeText("TQ-246", MeterStatus{.has_hygrometer = true}));
    // A type the model has no name for is shown as two hex digits: 0 as "0x00" and 0xAB as "0xAB".
    // Type 4 is such a case on the TQ-246 but a named probe on the TQ-251v2, so the two tables
    // cannot be merged.
    const struct {
        uint8_t type;
        const char *tq246, *tq251v2;
        bool speed;
    } cases[] = {{0, "0x00", "0x00", false},        {1, "Termometr", "TQ-252", false},
                 {2, "Czarna kula", "TQ-253", true}, {3, "Mokry", "TQ-254", false},
                 {4, "0x04", "TQ-255", true},        {0xAB, "0xAB", "0xAB", false}};
    for (const auto &c : cases) {
        // The braces turn the type into an int for the failure message; a uint8_t would be
        // streamed as a character.
        EXPECT_EQ(c.tq246, Tq246ProbeTypeName(c.type)) << int{c.type};
        EXPECT_EQ(c.tq251v2, Tq251v2ProbeTypeName(c.type)) << int{c.type};
        EXPECT_EQ(c.speed, Tq251v2HasSpeedSensor(c.type)) << int{c.type};
    }
}

TEST_F(Tq246Meter, TheTq246ReadOut) {
    RecordingMeter meter(&context, k_tq246_meter);
    Edit([](tq246_status_t &s) {
        // A fill other than 0 is what makes EmptyMessage() return 0, meaning there is something to
        // read.
        s.body.log_settings.memory_fill = 40;
        s.version.thermometer = 1;
        s.version.bluetooth = 1;
    });
    const std::unique_ptr<LogReadout> readout = MakeTq246Readout(meter, *meter.Status());
    EXPECT_EQ(0u, readout->EmptyMessage());
    std::string title;
    // The document name is held in code page 1250, so the expected title is converted before the
    // comparison; compared as UTF-8, the Polish letters would differ.
    ToCp1250(wxString::FromUTF8("Bezpośredni odczyt z pamięci TQ-246 nr 4321"), title, nullptr);
    EXPECT_EQ(title, readout->DocumentName());
    const std::string name = readout->FileName();
    // Just the start is compared. The next check covers the rest: no spaces, colons or slashes
    // that would spoil a file name.
    EXPECT_EQ(0u, name.find("QELTRO_TQ246_4321_")) << name;
    EXPECT_EQ(std::string::npos, name.find_first_of(" :/\\")) << name;
    EXPECT_EQ(ReadoutRun::kProgressCancellable, readout->Run(false));
    CLogDataNoFile log;
    log.OpenNoFile();
    readout->WriteHeader(log);
    // The firmware number is split at the thousands, 12345 becoming "12.345", and the type carries
    // the option letters: T for the thermometer, B for the module.
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"domain", "miernik"}, {"type", "QELTRO TQ-246TB"}, {"sn", "4321"}, {"version", "12.345"}}),
              LogTexts(log));
    const DeviceRequest request = readout->Request(false);
    // Code 6 with no input and somewhere to put the answer, together with the function that
    // unpacks it.
    EXPECT_EQ(6u, request.code);
    EXPECT_EQ(0u, request.request_size);
    EXPECT_NE(nullptr, request.answer);
    EXPECT_NE(nullptr, request.unmarshal_answer);
}

TEST_F(Tq251v2Meter, TheTq251v2ReadOut) {
    RecordingMeter meter(&context, k_tq251v2_meter);
    Edit([](tq251v2_status_t &s) {
        s.version.serial = 12;
        s.version.firmware = 1007;
    });
    const std::unique_ptr<LogReadout> readout = MakeTq251v2Readout(meter, *meter.Status());
    // The record's fill is 0, so the read-out gives the number of a message instead of 0.
    EXPECT_EQ(5284u, readout->EmptyMessage());
    std::string title;
    ToCp1250(wxString::FromUTF8("Bezpośredni odczyt z pamięci TQ-251 nr 12"), title, nullptr);
    EXPECT_EQ(title, readout->DocumentName());
    // The file name tells this model from the TQ-251, although the document title and the header's
    // type call both "TQ-251".
    EXPECT_EQ(0u, readout->FileName().find("QELTRO_TQ251v2_12_"));
    CLogDataNoFile log;
    log.OpenNoFile();
    readout->WriteHeader(log);
    EXPECT_EQ("QELTRO TQ-251", LogTexts(log).at("type"));
    // Firmware 1007 shows that the part after the point is padded to three digits: "1.007", not
    // "1.7".
    EXPECT_EQ("1.007", LogTexts(log).at("version"));
    EXPECT_EQ(6u, readout->Request(false).code);
}

TEST_F(Tq231Meter, TheStatusReadsIntoTheSharedFields) {
    RecordingMeter meter(&context, k_tq231_meter);
    Edit([](tq231_status_t &s) {
        s.body.flags[5] = 1;  // clock fault
        s.body.flags[6] = 1;  // probe connected
        s.body.flags[7] = 1;  // hundredths
        // The probe's version field becomes probe_type, and present becomes probe_valid. Being
        // connected comes from flag 6, not from here.
        s.body.probe = {.version = 2, .year = 2025, .month = 3, .serial = 9, .present = 1};
        s.body.log_settings.interval = 60;
        s.body.log_settings.memory_fill = 12;
    });
    const std::optional<MeterStatus> s = meter.Status();
    ASSERT_TRUE(s);
    EXPECT_EQ(1234, s->serial);
    EXPECT_EQ('E', s->panel_version);
    EXPECT_TRUE(s->precision);
    // The three firmware numbers come from major, minor and vs. The revision, 20 here, is the one
    // that decides between the old and the new firmware's commands.
    EXPECT_EQ(2, s->fw_major);
    EXPECT_EQ(15, s->fw_minor);
    EXPECT_EQ(20, s->fw_revision);
    EXPECT_TRUE(s->err_clock);
    EXPECT_TRUE(s->probe_connected);
    EXPECT_TRUE(s->high_resolution);
    EXPECT_TRUE(s->probe_valid);
    EXPECT_EQ(2, s->probe_type);
    EXPECT_EQ(60, s->log_interval);
    EXPECT_EQ(12, s->memory_fill);
    EXPECT_EQ(5, s->mode_sequence);
}

// The built commands of each model: the panel's service settings (2), the
// alarms (3), the read-out (4), save-as (5), the panel calibration (6), the
// clock (7), erase (11), reset of min-max (12), the memory test, the
// logging settings (16, 9 on the TQ-241) and the user settings; the others
// of the block are not offered yet.
TEST_F(Tq231Meter, CommandsNeedTheLinkAndAPanelThatIsNotCharging) {
    RecordingMeter meter(&context, k_tq231_meter);
    // 8 and 10 are missing for want of a probe, and 14 because the revision is 20; a revision
    // below that swaps 9 for 14.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 15, 16}), Enabled(meter, 23100));
    Edit([](tq231_status_t &s) { s.panel_mode.on = 1; });
    EXPECT_EQ((std::vector<int>{1}), Enabled(meter, 23100));
    Edit([](tq231_status_t &s) { s.panel_mode.on = 0; });
    Link(3);
    // "Status" even without the link.
    EXPECT_EQ((std::vector<int>{1}), Enabled(meter, 23100));
    // The TQ-241's read-out, from another block: a meter must not answer for the commands of a
    // different model.
    EXPECT_FALSE(meter.IsCommandEnabled(24104));
}

TEST_F(Tq241Meter, CommandsOfTheTq241) {
    RecordingMeter meter(&context, k_tq241_meter);
    // This model offers both 9 and 14, whatever its record holds; on the TQ-231 the firmware
    // revision picks one of them.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 14, 15, 16}), Enabled(meter, 24100));
    Edit([](tq241_status_t &s) { s.panel_mode.on = 1; });
    EXPECT_EQ((std::vector<int>{1}), Enabled(meter, 24100));
}

TEST_F(Tq251Meter, CommandsOfTheTq251) {
    RecordingMeter meter(&context, k_tq251_meter);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 15, 16}), Enabled(meter, 25100));
    // The link is dropped with the panel idle, so the link alone takes the commands away.
    Link(3);
    EXPECT_EQ((std::vector<int>{1}), Enabled(meter, 25100));
}

TEST(MeterRules, FurtherTestsOfTheModelsOwnCommands) {
    // The first five columns are the status, the last four the answers of the rules. The TQ-251's
    // rule ignores the panel letter, so the 'A' row still expects true from it.
    const struct {
        char panel;
        bool connected, valid;
        uint8_t type, revision;
        bool probe231, old231, psychro231, probe251;
    } cases[] = {
        // A built-in probe panel never offers the probe commands.
        {'A', true, true, 2, 20, false, false, false, true},
        {'C', true, true, 4, 20, true, false, false, true},
        {'C', true, true, 2, 19, true, true, false, true},  // psychrometer only on 'E'
        {'E', true, true, 2, 20, true, false, true, true},
        {'E', true, false, 2, 20, false, false, true, false},
        {'D', false, true, 1, 0, false, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.panel << c.connected << c.valid << int{c.type} << int{c.revision});
        // Traced for 'C', connected, valid, type 2, revision 19: the probe commands yes, old
        // firmware yes because 19 is below 20, the psychrometer no because of the letter. The 'E'
        // row with an invalid probe shows that the psychrometer rule does not ask for validity.
        const MeterStatus s{.panel_version = c.panel, .fw_revision = c.revision, .probe_connected = c.connected,
                            .probe_valid = c.valid, .probe_type = c.type};
        EXPECT_EQ(c.probe231, Tq231ProbeCommandsAllowed(s));
        EXPECT_EQ(c.old231, Tq231OldFirmware(s));
        EXPECT_EQ(c.psychro231, Tq231PsychroAllowed(s));
        EXPECT_EQ(c.probe251, Tq251ProbeCommandsAllowed(s));
    }
}

TEST(MeterClock, NinetySecondsEitherWayWithAnEmptyMemory) {
    // The limit is inclusive: 90 s off in either direction is accepted, 91 s is not. With data in
    // memory a difference is passed over, since the clock could not be set anyway, but a clock
    // fault is reported whatever the fill.
    const struct {
        int64_t lead;  // computer minus meter
        uint16_t fill;
        bool fault;
        MeterClockCheck expected;
    } cases[] = {
        {90, 0, false, MeterClockCheck::kNone},       {-90, 0, false, MeterClockCheck::kNone},
        {91, 0, false, MeterClockCheck::kDiffers},    {-91, 0, false, MeterClockCheck::kDiffers},
        {91, 1, false, MeterClockCheck::kNone},       {0, 0, true, MeterClockCheck::kClockError},
        {3600, 5, true, MeterClockCheck::kClockError},
    };
    for (const auto &c : cases) {
        // The lead is taken off the computer's time, so 91 means a meter running 91 s behind and
        // -91 one that is ahead.
        const MeterStatus s{.err_clock = c.fault, .device_time = static_cast<uint32_t>(k_now - c.lead),
                            .memory_fill = c.fill};
        EXPECT_EQ(c.expected, CheckMeterClock(s, k_now)) << c.lead << " " << c.fill << " " << c.fault;
    }
}

// The input of request 2 when the user agrees to set the clock; the TQ-251v2 sends the same nine
// bytes.
const std::vector<uint8_t> k_clock_now = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};

TEST_F(Tq231Meter, TheClockCheckOffersToSetTheClock) {
    RecordingMeter meter(&context, k_tq231_meter);
    // Exactly 90 s: nothing asked.
    Edit([](tq231_status_t &s) { s.body.clock.time = static_cast<uint32_t>(k_now - 90); });
    // True means the logging settings may open. It is also the answer after a No, so false is kept
    // for a clock that was to be set and was not.
    EXPECT_TRUE(meter.CheckClockBeforeLogSettings());
    EXPECT_TRUE(prompt.shown().empty());

    // 91 s: asked; Yes, then the clock's own question, then request 2.
    Edit([](tq231_status_t &s) { s.body.clock.time = static_cast<uint32_t>(k_now - 91); });
    // Two answers for two questions: the first agrees that the clock should be set, the second
    // answers the clock command's own question.
    prompt.AnswerMessage(wxID_YES);
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(meter.CheckClockBeforeLogSettings());
    ASSERT_EQ(2u, prompt.shown().size());
    EXPECT_EQ(k_differs, prompt.shown()[0].text);
    EXPECT_EQ(k_sync, prompt.shown()[1].text);
    ASSERT_EQ(1u, meter.sent.size());
    EXPECT_EQ(2u, meter.sent[0].code);
    EXPECT_EQ(1096u, meter.sent[0].caption);
    EXPECT_EQ(k_clock_now, meter.sent[0].input);

    // No: the settings go on with the meter's time.
    prompt.Clear();
    // The recorded request did not touch the status record, so the clock is still 91 s behind and
    // the question comes again. The count of requests staying at 1 shows that No sends nothing.
    prompt.AnswerMessage(wxID_NO);
    EXPECT_TRUE(meter.CheckClockBeforeLogSettings());
    EXPECT_EQ(1u, meter.sent.size());
}

TEST_F(Tq231Meter, AClockFaultWithDataInMemoryStopsAtTheRefusal) {
    RecordingMeter meter(&context, k_tq231_meter);
    Edit([](tq231_status_t &s) {
        s.body.flags[5] = 1;
        s.body.log_settings.memory_fill = 3;
    });
    // Answers the fault question. What follows is a refusal with just an OK button, since the
    // clock cannot be set while the memory holds 3.
    prompt.AnswerMessage(wxID_YES);
    // The user asked for the clock to be set and that did not happen, so the logging settings must
    // not open.
    EXPECT_FALSE(meter.CheckClockBeforeLogSettings());
    ASSERT_EQ(2u, prompt.shown().size());
    EXPECT_EQ(k_clock_fault, prompt.shown()[0].text);
    EXPECT_EQ(k_only_empty, prompt.shown()[1].text);
    EXPECT_EQ(long{wxOK}, prompt.shown()[1].style);
    EXPECT_TRUE(meter.sent.empty());
}

TEST_F(Tq231Meter, SetTimeRefusesAMemoryWithDataBeforeAsking) {
    RecordingMeter meter(&context, k_tq231_meter);
    Edit([](tq231_status_t &s) { s.body.log_settings.memory_fill = 1; });
    // One message and no question: the fill is looked at first, so the user is not asked to
    // confirm something that will be refused.
    EXPECT_FALSE(meter.OnCommand(23107));
    ASSERT_EQ(1u, prompt.shown().size());
    EXPECT_EQ(k_only_empty, prompt.shown()[0].text);
    EXPECT_TRUE(meter.sent.empty());

    Edit([](tq231_status_t &s) { s.body.log_settings.memory_fill = 0; });
    prompt.Clear();
    // With the memory empty the question does come up. No makes the command return false, the same
    // result as the refusal, and again nothing is sent.
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(meter.OnCommand(23107));
    EXPECT_EQ(long{wxYES_NO | wxICON_QUESTION}, prompt.shown()[0].style);
    EXPECT_TRUE(meter.sent.empty());
}

TEST_F(Tq231Meter, EraseAsksByTheLoggingSetUpWithNoAsDefault) {
    RecordingMeter meter(&context, k_tq231_meter);
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(meter.OnCommand(23111));
    EXPECT_EQ(k_erase_unread, prompt.shown()[0].text);
    // No is the default button, so pressing Enter by habit does not erase. Both forms of the
    // question have it.
    EXPECT_EQ(long{wxYES_NO | wxICON_QUESTION | wxNO_DEFAULT}, prompt.shown()[0].style);
    EXPECT_TRUE(meter.sent.empty());

    // An interval other than 0 counts as logging in progress. It changes both the wording and the
    // icon, from a question mark to a warning.
    Edit([](tq231_status_t &s) { s.body.log_settings.interval = 10; });
    prompt.Clear();
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(meter.OnCommand(23111));
    EXPECT_EQ(k_erase_logging, prompt.shown()[0].text);
    EXPECT_EQ(long{wxYES_NO | wxICON_WARNING | wxNO_DEFAULT}, prompt.shown()[0].style);
    ASSERT_EQ(1u, meter.sent.size());
    // Erase is request 9 here, but 8 on the TQ-251 and 7 on the TQ-246. On the TQ-251, 9 is the
    // reset of min-max, so the codes must not be carried from one model to another.
    EXPECT_EQ(9u, meter.sent[0].code);
    EXPECT_EQ(1878u, meter.sent[0].caption);
    EXPECT_TRUE(meter.sent[0].input.empty());
}

TEST_F(Tq251Meter, RequestsWithoutDataOfTheTq251) {
    RecordingMeter meter(&context, k_tq251_meter);
    // Used up by the erase. The count of messages at the end, still 1, proves that neither the
    // reset, the memory test nor the failed request put up another.
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(meter.OnCommand(25111));  // erase
    EXPECT_TRUE(meter.OnCommand(25112));  // reset of min-max
    EXPECT_TRUE(meter.OnCommand(25115));  // memory test
    ASSERT_EQ(3u, meter.sent.size());
    EXPECT_EQ(8u, meter.sent[0].code);
    EXPECT_EQ(9u, meter.sent[1].code);
    EXPECT_EQ(1111u, meter.sent[1].caption);
    EXPECT_EQ(25u, meter.sent[2].code);
    EXPECT_EQ(1110u, meter.sent[2].caption);
    // A failed request is the command's failure; the request layer showed it.
    meter.succeed = false;
    // The command passes the failure on and adds no message of its own, otherwise the user would
    // see two for one fault.
    EXPECT_FALSE(meter.OnCommand(25112));
    EXPECT_EQ(1u, prompt.shown().size());
}

TEST_F(Tq241Meter, ResetAndMemoryTestOfTheTq241) {
    RecordingMeter meter(&context, k_tq241_meter);
    EXPECT_TRUE(meter.OnCommand(24112));
    // The memory test is offset 16 in this block; on the TQ-251 it is 15.
    EXPECT_TRUE(meter.OnCommand(24116));
    ASSERT_EQ(2u, meter.sent.size());
    EXPECT_EQ(10u, meter.sent[0].code);
    EXPECT_EQ(24u, meter.sent[1].code);
    EXPECT_TRUE(prompt.shown().empty());
}

TEST_F(Tq231Meter, APanelModeChangeHoldsTheCommandsUntilReported) {
    RecordingMeter meter(&context, k_tq231_meter);
    // Taken before the change, so that the end of the test can show that exactly the same commands
    // come back.
    const std::vector<int> all = Enabled(meter, 23100);
    ASSERT_TRUE(meter.SetPanelMode(true));
    ASSERT_EQ(1u, meter.sent.size());
    EXPECT_EQ(13u, meter.sent[0].code);
    EXPECT_EQ(1111u, meter.sent[0].caption);
    // On, then the counter 5 + 1 = 6 as two bytes, low byte first.
    EXPECT_EQ((std::vector<uint8_t>{1, 6, 0}), meter.sent[0].input);
    EXPECT_EQ(6, meter.m_modeSequence);
    EXPECT_TRUE(meter.IsPanelModePending());
    EXPECT_EQ((std::vector<int>{1}), Enabled(meter, 23100));
    // The meter reports the number it was sent, and that alone settles the change. The record's on
    // mark is still 0, so the pending state looks at the counter and not at the mode.
    Edit([](tq231_status_t &s) { s.panel_mode.counter = 6; });
    EXPECT_FALSE(meter.IsPanelModePending());
    EXPECT_EQ(all, Enabled(meter, 23100));
}

TEST_F(Tq231Meter, TheSequenceWrapsAround) {
    RecordingMeter meter(&context, k_tq231_meter);
    // The highest value of the 16-bit counter: the next number is 0xFFFF + 1, cut to 16 bits,
    // which is 0.
    Edit([](tq231_status_t &s) { s.panel_mode.counter = 0xFFFF; });
    ASSERT_TRUE(meter.SetPanelMode(false));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), meter.sent[0].input);
    // The meter still reports 0xFFFF. A plain "reported at least sent" would take 0xFFFF against 0
    // as done, so the comparison has to allow for the wrap.
    EXPECT_TRUE(meter.IsPanelModePending());
    Edit([](tq231_status_t &s) { s.panel_mode.counter = 0; });
    EXPECT_FALSE(meter.IsPanelModePending());
    // The rows fit a difference, reported minus sent, read as a signed 16-bit number and pending
    // while negative: 5 - 6 = -1 waits, 7 - 6 = 1 is past, 0xFFFF - 0 is -1 and waits. 0x8005 - 6
    // = 0x7FFF is the largest positive one, so it counts as past.
    const struct {
        uint16_t reported, sent;
        bool pending;
    } cases[] = {{5, 6, true}, {6, 6, false}, {7, 6, false}, {0xFFFF, 0, true}, {1, 0, false}, {0x8005, 6, false}};
    for (const auto &c : cases) EXPECT_EQ(c.pending, MeterModePending(c.reported, c.sent)) << c.reported;
}

TEST_F(Tq231Meter, AnUnreportedChangeEndsWithTheLinkOrItsTime) {
    RecordingMeter meter(&context, k_tq231_meter);
    const std::vector<int> all = Enabled(meter, 23100);
    // The meter restarted its counter: it reports 0 from now on.
    ASSERT_TRUE(meter.SetPanelMode(true));
    // Number 6 was sent and 0 is reported, which by the counter alone would wait until the meter
    // had gone through six more changes. The time limit is what frees the commands.
    Edit([](tq231_status_t &s) { s.panel_mode.counter = 0; });
    EXPECT_TRUE(meter.IsPanelModePending());
    // Exactly the limit is still waiting; the change is given up one millisecond later.
    clock.Advance(CDeviceMeter::k_mode_timeout_ms);
    EXPECT_TRUE(meter.IsPanelModePending());
    clock.Advance(1);
    EXPECT_FALSE(meter.IsPanelModePending());
    EXPECT_EQ(all, Enabled(meter, 23100));

    // This one goes out as 0 + 1 = 1 while the record still reports 0, so it is pending until the
    // link goes.
    ASSERT_TRUE(meter.SetPanelMode(false));
    EXPECT_TRUE(meter.IsPanelModePending());
    Link(3);
    EXPECT_FALSE(meter.IsPanelModePending());
    // The link coming back must not bring the old change back: it was dropped for good, although
    // the meter never reported it.
    Link(0);
    EXPECT_FALSE(meter.IsPanelModePending());
}

TEST_F(Tq231Meter, AnEmptyMemoryIsNotReadOut) {
    RecordingMeter meter(&context, k_tq231_meter);
    // Reading out and saving under a name go through the same check for an empty memory and show
    // the same error.
    for (int32_t command : {23104, 23105}) {
        // Without this the second command would find two messages and the count below would fail.
        prompt.Clear();
        EXPECT_FALSE(meter.OnCommand(command));
        ASSERT_EQ(1u, prompt.shown().size());
        EXPECT_EQ(k_empty, prompt.shown()[0].text);
        EXPECT_EQ(long{wxOK | wxICON_ERROR}, prompt.shown()[0].style);
    }
    EXPECT_TRUE(meter.sent.empty());
}

TEST_F(Tq231Meter, TheReadOutsNamesAndFileName) {
    RecordingMeter meter(&context, k_tq231_meter);
    Edit([](tq231_status_t &s) { s.body.log_settings.memory_fill = 40; });
    const std::unique_ptr<LogReadout> readout = MakeTq231Readout(meter, *meter.Status());
    EXPECT_EQ(0u, readout->EmptyMessage());
    std::string title;
    // Converted to code page 1250, because DocumentName() returns bytes in that encoding.
    ToCp1250(wxString::FromUTF8("Bezpośredni odczyt z pamięci TQ-231 nr 1234"), title, nullptr);
    EXPECT_EQ(title, readout->DocumentName());
    const std::string name = readout->FileName();
    EXPECT_EQ(0u, name.find("QELTRO_TQ231_1234_")) << name;
    EXPECT_EQ(".qdm", name.substr(name.size() - 4));
    EXPECT_EQ(std::string::npos, name.find_first_of(" :/\\")) << name;
    // The whole name, with the extension, must stay under 64 characters.
    EXPECT_LT(name.size(), 64u);
    EXPECT_EQ(ReadoutRun::kProgressCancellable, readout->Run(false));
    // The header: a precision panel's type is marked "P".
    CLogDataNoFile log;
    log.OpenNoFile();
    readout->WriteHeader(log);
    // The type is put together from the panel letter 'E' and the P. The version is major and minor
    // only, "2.15"; the revision 20 does not appear.
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"domain", "miernik"}, {"type", "QELTRO TQ231EP"}, {"sn", "1234"}, {"version", "2.15"}}),
              LogTexts(log));
    // The log request: code 8 with an answer and no input.
    const DeviceRequest request = readout->Request(false);
    // The log is request 8 on this model, 7 on the TQ-251 and 6 on the TQ-246 and TQ-251v2.
    EXPECT_EQ(8u, request.code);
    EXPECT_EQ(0u, request.request_size);
    EXPECT_NE(nullptr, request.answer);
    EXPECT_NE(nullptr, request.unmarshal_answer);
}

TEST_F(Tq251Meter, TheTq251ReadOutAsksRequest7) {
    RecordingMeter meter(&context, k_tq251_meter);
    const std::unique_ptr<LogReadout> readout = MakeTq251Readout(meter, *meter.Status());
    // Nothing was put in the record, so the fill is 0 and the read-out names its message, the same
    // number as on the TQ-251v2.
    EXPECT_EQ(5284u, readout->EmptyMessage());
    EXPECT_EQ(7u, readout->Request(false).code);
    EXPECT_EQ(0u, readout->FileName().find("QELTRO_TQ251_0_"));
}

}  // namespace

namespace {

// The service dialogs' seam: what the command gave the dialog, and the
// edit the user makes (none: Cancel).
struct ServiceScript {
    // Compared by address with the model's tables, which tells which form the command chose.
    const MeterServiceTable *table = nullptr;
    wxString title;
    std::vector<uint8_t> record;
    uint8_t revision = 0;
    // Run on the record the command handed over. Left empty, the dialog answers as if cancelled;
    // an empty function means OK with nothing changed.
    std::function<void(std::vector<uint8_t> &)> edit;

    // Puts itself in place of the service dialog. The function keeps this, so the script has to
    // stay where it is for as long as commands are run on the meter, and must not be copied or
    // moved.
    explicit ServiceScript(CDeviceMeter &meter) {
        meter.Dialogs().service = [this](const MeterServiceTable &t, const wxString &given_title,
                                         std::vector<uint8_t> &given, uint8_t given_revision) {
            table = &t;
            title = given_title;
            // Copied before the edit, so record holds what the dialog would have opened with, not
            // what is sent afterwards.
            record = given;
            revision = given_revision;
            if (!edit) return false;
            // Works on the command's own bytes by reference, which is how the user's changes reach
            // the write request.
            edit(given);
            return true;
        };
    }
};

}  // namespace

// The probe service command of the TQ-231 needs an external-probe panel
// with its probe connected and valid.
TEST_F(Tq231Meter, TheProbeServiceNeedsAValidExternalProbe) {
    RecordingMeter meter(&context, k_tq231_meter);
    // Three panel letters take an external probe and 'A' does not. The last two rows take away one
    // condition each, connected and then valid, and either is enough to withdraw the command.
    const struct {
        char panel;
        uint8_t connected, valid;
        bool enabled;
    } cases[] = {{'E', 1, 1, true}, {'C', 1, 1, true}, {'D', 1, 1, true}, {'A', 1, 1, false},
                 {'E', 0, 1, false}, {'E', 1, 0, false}};
    for (const auto &c : cases) {
        Edit([&c](tq231_status_t &s) {
            s.version.variant = c.panel;
            s.body.flags[6] = c.connected;
            s.body.probe.present = c.valid;
        });
        EXPECT_EQ(c.enabled, meter.IsCommandEnabled(23110)) << c.panel << int{c.connected} << int{c.valid};
    }
}

// The panel's service settings: the shift is read (request 15), the
// dialog starts from it and the status, the edited record goes with 14.
TEST_F(Tq231Meter, ThePanelServiceReadsTheShiftAndWritesTheRecord) {
    RecordingMeter meter(&context, k_tq231_meter);
    // Year and month in that order; the record sent has the month first, so swapping the two would
    // be seen in the bytes.
    Edit([](tq231_status_t &s) { s.date = {2019, 11}; });
    ServiceScript script(meter);
    // Works through the real form, so its checks and its packing are tested too. The ASSERTs need
    // a function returning void and leave just this lambda; a form that refuses then leaves the
    // record unedited and the comparison of the bytes fails.
    script.edit = [](std::vector<uint8_t> &record) {
        MeterServiceForm form(k_tq231r20_panel_service, record);
        form.SetText(2303, "4321");
        form.SetValue(2418, 1);  // 'D'
        ASSERT_FALSE(form.Validate());
        ASSERT_FALSE(form.Commit());
        record = form.Record();
    };
    EXPECT_TRUE(meter.OnCommand(23102));
    EXPECT_EQ(&k_tq231r20_panel_service, script.table);
    EXPECT_EQ(wxString::FromUTF8("miernik - Ustawienia serwisowe panelu"), script.title);
    ASSERT_EQ(2u, meter.sent.size());
    // Code 15 reads here and 14 writes. The read must come first, because the shift it fetches is
    // part of the record written back.
    EXPECT_EQ(15u, meter.sent[0].code);
    EXPECT_EQ(1110u, meter.sent[0].caption);
    EXPECT_EQ(14u, meter.sent[1].code);
    EXPECT_EQ(1111u, meter.sent[1].caption);
    // The client's record: the firmware as 0, 'D', revision 20, the mark;
    // the date month first (11, 2019); serial 4321 (0x10E1); the shift read (0).
    const std::vector<uint8_t> wire = {0, 0, 'D', 20, 1, 11, 0xE3, 0x07, 0xE1, 0x10, 0, 0};
    // Numbers of two bytes go low byte first: 2019 is 0x07E3, sent as E3 07, and 4321 is 0x10E1,
    // sent as E1 10.
    EXPECT_EQ(wire, meter.sent[1].input);

    // Cancel: the shift was read, nothing is written.
    meter.sent.clear();
    script.edit = nullptr;
    // False, although the read succeeded: a cancelled dialog counts as a command not carried out.
    EXPECT_FALSE(meter.OnCommand(23102));
    ASSERT_EQ(1u, meter.sent.size());
    EXPECT_EQ(15u, meter.sent[0].code);

    // Below revision 20 the letters are 'A', 'C' and 'E'.
    Edit([](tq231_status_t &s) { s.version.vs = 19; });
    // The script still cancels, so false is expected again; the point is which table was chosen
    // for revision 19.
    EXPECT_FALSE(meter.OnCommand(23102));
    EXPECT_EQ(&k_tq231_panel_service, script.table);
}

// The probe's service settings go from the status with request 22; nothing
// is read first. The dialog learns the firmware revision.
TEST_F(Tq231Meter, TheProbeServiceWritesTheStatusProbe) {
    RecordingMeter meter(&context, k_tq231_meter);
    Edit([](tq231_status_t &s) {
        // A revision unlike the fixture's 20, so that finding 9 in the script proves it came from
        // the status.
        s.version.vs = 9;
        s.body.flags[6] = 1;
        s.body.probe = {.version = 2, .year = 2022, .month = 3, .serial = 600, .present = 1};
    });
    ServiceScript script(meter);
    // OK without a change: the bytes sent are then exactly those built from the status record.
    script.edit = [](std::vector<uint8_t> &) {};
    EXPECT_TRUE(meter.OnCommand(23110));
    EXPECT_EQ(&k_tq231_probe_service, script.table);
    EXPECT_EQ(wxString::FromUTF8("miernik - Ustawienia serwisowe sondy"), script.title);
    EXPECT_EQ(9, script.revision);
    ASSERT_EQ(1u, meter.sent.size());
    EXPECT_EQ(22u, meter.sent[0].code);
    EXPECT_EQ(1111u, meter.sent[0].caption);
    // The client's record: month, year (2022), serial (600 = 0x0258), type,
    // valid, three zeros.
    const std::vector<uint8_t> wire = {3, 0xE6, 0x07, 0x58, 0x02, 2, 1, 0, 0, 0};
    // The year 2022 is 0x07E6 and the serial 600 is 0x0258, each sent low byte first.
    EXPECT_EQ(wire, meter.sent[0].input);
}

// The TQ-246's probe commands follow each probe's own flags; T3 writes
// with request 28 and says so in the caption.
TEST_F(Tq246Meter, EachProbesServiceByItsOwnFlags) {
    RecordingMeter meter(&context, k_tq246_meter);
    Edit([](tq246_status_t &s) {
        s.body.flags[10] = 1;  // T3 connected
        s.body.probe2 = {.kind = 3, .serial = 12, .ntc = 5, .year = 2021, .month = 8, .present = 1};
    });
    // T2's flag at index 9 was left at 0, so its service stays off while T3's is offered.
    EXPECT_FALSE(meter.IsCommandEnabled(24608));
    EXPECT_TRUE(meter.IsCommandEnabled(24614));
    ServiceScript script(meter);
    script.edit = [](std::vector<uint8_t> &) {};
    EXPECT_TRUE(meter.OnCommand(24614));
    EXPECT_EQ(wxString::FromUTF8("miernik - Ustawienia serwisowe sondy T3"), script.title);
    ASSERT_EQ(1u, meter.sent.size());
    EXPECT_EQ(28u, meter.sent[0].code);
    EXPECT_EQ(1111u, meter.sent[0].caption);
    // The record starts with the probe's kind, so the 3 shows that T3's data were used and not
    // those of the empty T2.
    EXPECT_EQ(3, script.record[0]);
}

TEST_F(Tq251v2Meter, ThePanelServiceUsesRequests14And13) {
    RecordingMeter meter(&context, k_tq251v2_meter);
    Edit([](tq251v2_status_t &s) { s.version.serial = 55; });
    ServiceScript script(meter);
    script.edit = [](std::vector<uint8_t> &) {};
    EXPECT_TRUE(meter.OnCommand(25152));
    EXPECT_EQ(&k_tq251v2_panel_service, script.table);
    ASSERT_EQ(2u, meter.sent.size());
    // Code 14 reads on this model and 13 writes, whereas on the TQ-231 14 is the write. A code
    // taken from the wrong model would write where a read was meant.
    EXPECT_EQ(14u, meter.sent[0].code);
    EXPECT_EQ(13u, meter.sent[1].code);
    ASSERT_GE(meter.sent[1].input.size(), 2u);
    // The serial is at the front of this record, low byte first; 55 fits in that byte.
    EXPECT_EQ(55, meter.sent[1].input[0]);
    // The probe command waits for a connected, valid probe.
    EXPECT_FALSE(meter.IsCommandEnabled(25158));
    Edit([](tq251v2_status_t &s) {
        s.body.flags.flag[TQ251V2_PROBE_CONNECTED] = 1;
        s.body.probe.present = 1;
    });
    EXPECT_TRUE(meter.IsCommandEnabled(25158));
}

// The calibration of a probe only with that probe connected and valid; the
// TQ-231's only on a panel that takes a probe.
TEST_F(Tq246Meter, ProbeCalibrationNeedsItsProbe) {
    RecordingMeter meter(&context, k_tq246_meter);
    EXPECT_FALSE(meter.IsCommandEnabled(24610));
    EXPECT_FALSE(meter.IsCommandEnabled(24613));
    // Index 9 is T2's connected flag and index 10 T3's. Each probe needs both its flag and its
    // present mark.
    Edit([](tq246_status_t &s) {
        s.body.flags[9] = 1;
        s.body.probe1.present = 1;
    });
    EXPECT_TRUE(meter.IsCommandEnabled(24610));
    EXPECT_FALSE(meter.IsCommandEnabled(24613));
    Edit([](tq246_status_t &s) {
        s.body.flags[10] = 1;
        s.body.probe2.present = 1;
        // T2 stays connected but loses its validity, which alone must withdraw its calibration,
        // just as T3's appears.
        s.body.probe1.present = 0;
    });
    EXPECT_FALSE(meter.IsCommandEnabled(24610));
    EXPECT_TRUE(meter.IsCommandEnabled(24613));
}

TEST_F(Tq231Meter, ProbeCalibrationNeedsAProbePanelAndItsProbe) {
    RecordingMeter meter(&context, k_tq231_meter);
    EXPECT_FALSE(meter.IsCommandEnabled(23108));
    Edit([](tq231_status_t &s) {
        s.body.flags[6] = 1;
        s.body.probe.present = 1;
    });
    EXPECT_TRUE(meter.IsCommandEnabled(23108));
    // The probe is still connected and valid, so the letter alone refuses. The panel's own
    // calibration, 23106, does not depend on it.
    Edit([](tq231_status_t &s) { s.version.variant = 'B'; });
    EXPECT_FALSE(meter.IsCommandEnabled(23108));
    EXPECT_TRUE(meter.IsCommandEnabled(23106));
}

namespace {

// What the Bluetooth, display and service data dialogs were given, and
// their answer.
struct SettingsSeams {
    // Replaces three dialogs with functions that note what they were given. They capture nothing
    // and share one static state, so the object itself need not be kept, but two sets of seams at
    // once would mix their results.
    explicit SettingsSeams(CDeviceMeter &meter) {
        MeterDialogs &dialogs = meter.Dialogs();
        dialogs.bluetooth = [](const MeterBluetoothTable &, const wxString &, std::vector<uint8_t> &record, bool usb) {
            Get().usb = usb;
            Get().shown.push_back(record.size());
            // A change the test can find again in the write request, proving that the edited bytes
            // are sent and not those that were read.
            record[4] = 42;  // the PIN's low byte
            return Get().ok;
        };
        dialogs.display = [](const MeterDisplayTable &table, const wxString &, std::vector<uint8_t> &record) {
            Get().shown.push_back(record.size());
            Get().codes = table.codes.size();
            // The last byte of the 30-byte display record, so a block cut short on its way would
            // be noticed.
            record[29] = 5;
            return Get().ok;
        };
        // The block is const here, unlike in the other two: the service data are shown and there
        // is nothing to write back.
        dialogs.service_bluetooth = [](TqcKind kind, const wxString &, const std::vector<uint8_t> &block) {
            Get().shown.push_back(block.size());
            Get().kind = kind;
            return Get().ok;
        };
        // Clears what an earlier test left in the static state. Without it the sizes in shown
        // would pile up and the results would depend on the order of the tests.
        Get() = {};
    }
    struct State {
        bool ok = true, usb = false;
        std::vector<size_t> shown;
        size_t codes = 0;
        TqcKind kind = TqcKind::Tq231Panel;
    };
    // One state for the whole program run, created at first use; the functions above and the tests
    // both reach it through here.
    static State &Get() {
        static State state;
        return state;
    }
};

// Reduces the requests to code and caption, so that a whole exchange can be compared as one list,
// order included.
std::vector<std::pair<uint32_t, unsigned>> Requests(const RecordingMeter &meter) {
    std::vector<std::pair<uint32_t, unsigned>> out;
    for (const Sent &s : meter.sent) out.emplace_back(s.code, s.caption);
    return out;
}

}  // namespace

// Each command reads its block, gives the dialog its bytes and, on OK,
// writes the edited block back; the service data are only read.
TEST_F(Tq246Meter, DisplayAndBluetoothRequestsOfTheTq246) {
    Edit([](tq246_status_t &s) { s.version.bluetooth = 1; });
    RecordingMeter meter(&context, k_tq246_meter);
    SettingsSeams seams(meter);
    EXPECT_TRUE(meter.OnCommand(24617));
    EXPECT_TRUE(meter.OnCommand(24619));
    EXPECT_TRUE(meter.OnCommand(24620));
    using R = std::vector<std::pair<uint32_t, unsigned>>;
    // Each of the first two commands is a read followed by a write: 32 and 33 for the display, 21
    // and 22 for Bluetooth. The service data are the single read 34.
    EXPECT_EQ((R{{32, 1846}, {33, 1846}, {21, 1110}, {22, 1111}, {34, 1110}}), Requests(meter));
    EXPECT_EQ((std::vector<size_t>{30, 28, 124}), SettingsSeams::Get().shown);
    EXPECT_EQ(15u, SettingsSeams::Get().codes);
    EXPECT_TRUE(SettingsSeams::Get().usb);
    EXPECT_EQ(TqcKind::Tq246Bluetooth, SettingsSeams::Get().kind);
    ASSERT_EQ(5u, meter.sent.size());
    // sent[1] is the display's write and sent[3] the Bluetooth one. at() throws on a record that
    // is too short instead of reading past its end.
    EXPECT_EQ(5, meter.sent[1].input.at(29));
    EXPECT_EQ(42, meter.sent[3].input.at(4));

    // Cancel writes nothing; over Bluetooth the dialog is told so.
    meter.sent.clear();
    SettingsSeams::Get().ok = false;
    // The flag also withdraws the service data command, while the Bluetooth settings stay and
    // their dialog gets usb as false.
    Edit([](tq246_status_t &s) { s.body.flags[16] = 1; });
    EXPECT_FALSE(meter.OnCommand(24617));
    EXPECT_FALSE(meter.OnCommand(24619));
    // Just the reads are left: a cancelled dialog must not be followed by its write.
    EXPECT_EQ((R{{32, 1846}, {21, 1110}}), Requests(meter));
    EXPECT_FALSE(meter.IsCommandEnabled(24620));
    EXPECT_FALSE(SettingsSeams::Get().usb);
    EXPECT_TRUE(prompt.shown().empty());
}

TEST_F(Tq251v2Meter, DisplayAndBluetoothRequestsOfTheTq251v2) {
    Edit([](tq251v2_status_t &s) { s.version.bluetooth = 1; });
    RecordingMeter meter(&context, k_tq251v2_meter);
    SettingsSeams seams(meter);
    EXPECT_TRUE(meter.OnCommand(25165));
    EXPECT_TRUE(meter.OnCommand(25167));
    EXPECT_TRUE(meter.OnCommand(25168));
    using R = std::vector<std::pair<uint32_t, unsigned>>;
    // The display and the service data have other codes than on the TQ-246, while the Bluetooth
    // settings use 21 and 22 on both.
    EXPECT_EQ((R{{28, 1846}, {29, 1846}, {21, 1110}, {22, 1111}, {30, 1110}}), Requests(meter));
    EXPECT_EQ((std::vector<size_t>{30, 24, 124}), SettingsSeams::Get().shown);
    EXPECT_EQ(12u, SettingsSeams::Get().codes);
    EXPECT_EQ(TqcKind::Tq251v2Bluetooth, SettingsSeams::Get().kind);
    ASSERT_EQ(5u, meter.sent.size());
    EXPECT_EQ(42, meter.sent[3].input.at(4));
    // A failed read shows no dialog and writes nothing.
    meter.sent.clear();
    SettingsSeams::Get().shown.clear();
    meter.succeed = false;
    // The one request recorded is the failed read. Going on would show the user a record that
    // never came from the meter, and write it back on OK.
    EXPECT_FALSE(meter.OnCommand(25167));
    EXPECT_TRUE(SettingsSeams::Get().shown.empty());
    EXPECT_EQ(1u, meter.sent.size());
}

// Every meter in every state of its link and panel: the link down (3), the
// panel charging, or a mode change sent and not yet reported leave only
// "Status"; ids outside the block are the base's. The TQ-251's probe commands follow
// its probe.
TEST(MeterCommands, EveryModelInEveryLinkAndPanelState) {
    // What differs between the models, so that the loops below can treat them alike. All five
    // records hold the same panel mode type, but at different places, hence the function that
    // finds it.
    struct Model {
        const char *kind;
        const MeterModel *model;
        int32_t base;
        std::vector<int> all;  // link up, panel idle, nothing pending
        tq241_panel_mode_t *(*mode)(void *status);
    };
    const Model models[] = {
        // A record of zeros is an old firmware: the power-off settings (14)
        // instead of the panel settings (9).
        {"TQ231", &k_tq231_meter, 23100, {1, 2, 3, 4, 5, 6, 7, 11, 12, 14, 15, 16},
         [](void *p) { return &static_cast<tq231_status_t *>(p)->panel_mode; }},
        {"TQ241", &k_tq241_meter, 24100, {1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 14, 15, 16},
         [](void *p) { return &static_cast<tq241_status_t *>(p)->panel_mode; }},
        {"TQ251", &k_tq251_meter, 25100, {1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 15, 16},
         [](void *p) { return &static_cast<tq251_status_t *>(p)->panel_mode; }},
        {"TQ246", &k_tq246_meter, 24600, {1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 15, 16, 17, 18},
         [](void *p) { return &static_cast<tq246_status_t *>(p)->panel_mode; }},
        {"TQ251v2", &k_tq251v2_meter, 25150, {1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 13, 14, 15, 16},
         [](void *p) { return &static_cast<tq251v2_status_t *>(p)->panel_mode; }},
    };
    // Each state apart from the first has a single reason to hold the commands, so a reason that
    // stopped working could not hide behind another.
    enum class State { kUp, kNoLink, kTimeOut, kCharging, kPending };
    const struct {
        State state;
        const char *name;
    } states[] = {{State::kUp, "link up"},
                  {State::kNoLink, "no link"},
                  {State::kTimeOut, "no answer"},
                  {State::kCharging, "charging"},
                  {State::kPending, "mode change pending"}};
    for (const Model &m : models) {
        for (const auto &s : states) {
            SCOPED_TRACE(std::string(m.kind) + ": " + s.name);
            ManualClock clock{k_now * 1000};
            // A fresh device for every model and state: a pending change or a dropped link must
            // not carry over to the next round. It is zeroed before it is opened, so the record
            // starts from zeros.
            qvxc_device_t context;
            memset(&context, 0, sizeof context);
            ASSERT_EQ(0, qvxc_device_open(&context, 1, "miernik", m.kind, "1"));
            {
                // The inner braces end the meter before the device is closed, since it works on
                // that context.
                RecordingMeter meter(&context, *m.model);
                qvxc_device_lock(&context);
                // Both 3 and 9 must count as no usable link; 0 is the working state.
                context.link_state = s.state == State::kNoLink ? 3 : s.state == State::kTimeOut ? 9 : 0;
                *m.mode(context.status) = {static_cast<uint8_t>(s.state == State::kCharging), 5};
                qvxc_device_unlock(&context);
                if (s.state == State::kPending) {
                    // Sends number 6 while the record reports 5. It comes after the link state is
                    // set and the lock given back.
                    ASSERT_TRUE(meter.SetPanelMode(true));
                }
                std::vector<int> enabled;
                // Walks to 25, past the last command of these blocks, so an id offered by mistake
                // after the end would appear in the list.
                for (int offset = 1; offset <= 25; ++offset)
                    if (meter.IsCommandEnabled(m.base + offset)) enabled.push_back(offset);
                EXPECT_EQ(s.state == State::kUp ? m.all : std::vector<int>{1}, enabled);
                // Id 100 belongs to no meter and is answered by the base in every state. The
                // block's base id itself, at offset 0, is no command and must be refused.
                EXPECT_TRUE(meter.IsCommandEnabled(100));
                EXPECT_FALSE(meter.IsCommandEnabled(m.base));
            }
            qvxc_device_close(&context);
        }
    }
}

TEST_F(Tq251Meter, ProbeCommandsNeedAConnectedValidProbe) {
    RecordingMeter meter(&context, k_tq251_meter);
    const struct {
        bool connected, valid;
        bool offered;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    // One meter goes through the rows, so each row sets both marks and none relies on what the row
    // before left.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.connected << c.valid);
        Edit([&](tq251_status_t &s) {
            s.body.flags.probe_connected = c.connected;
            s.body.probe.present = c.valid;
        });
        std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 15, 16};
        // A connected, valid probe adds 8 and 10 and changes nothing else; either mark alone adds
        // neither.
        if (c.offered) expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16};
        EXPECT_EQ(expected, Enabled(meter, 25100));
        // Charging holds them as it holds the rest.
        Edit([](tq251_status_t &s) { s.panel_mode.on = 1; });
        EXPECT_EQ((std::vector<int>{1}), Enabled(meter, 25100));
        // Taken back so that the next row starts with an idle panel; otherwise its list would be
        // just "Status".
        Edit([](tq251_status_t &s) { s.panel_mode.on = 0; });
    }
}
