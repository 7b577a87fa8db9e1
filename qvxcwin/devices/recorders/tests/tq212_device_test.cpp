// The TQ-212 without a display: its texts from status records, the device
// password remembered as a digest bound to the device, the commands'
// states and requests, and what its two pages show.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/cfg_tree.h"
#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/recorders/CDeviceTQ212.h"
#include "qvxcwin/devices/recorders/Tq212Pages.h"
#include "qvxcwin/devices/recorders/Tq212Password.h"
#include "qvxcwin/devices/recorders/Tq212MissionForm.h"
#include "qvxcwin/devices/recorders/Tq212ServiceForms.h"
#include "qvxcwin/devices/recorders/Tq212StatusForm.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// Polish literals go through here because wxString built straight from a char pointer decodes it
// by the current locale, which would garble the letters beyond ASCII on many machines.
wxString U(const char *utf8) { return wxString::FromUTF8(utf8); }

// Black is what the colour getters give when there is nothing to stress, so it stands beside the
// three state colours.
const wxColour k_red(255, 0, 0), k_green(0, 128, 0), k_blue(0, 0, 255), k_black(0, 0, 0);

// A device with humidity, stopped with a log of 12 records.
tq212_status_t record_with_log() {
    // The braces zero the whole record, so a field not named below is 0. The state word state[1]
    // is one of them, and 0 there reads as stopped with data in memory.
    tq212_status_t r{};
    // This number comes back as the serial number: the tree shows it as "1021", and a remembered
    // password is bound to it.
    r.generation = 1021;
    r.version_b[0] = 1;
    // version_b[2] picks the behaviour of the firmware: with 4 the planned end is shown, with 3 it
    // no longer is. Tests lower it to reach the older rules.
    r.version_b[2] = 4;
    r.state[0] = 0x0001;  // humidity
    // Battery voltage in hundredths: 298 is shown as "2,98 V".
    r.state[2] = 298;
    // Measurements and thresholds are in tenths. 215 is 21,5 degrees and lies above the upper
    // threshold of 80 (8,0), so the plain record already has a temperature alarm.
    r.temperature = 215;
    r.humidity = 455;
    r.settings.interval = 5;
    r.settings.alarm[0] = 20;   // T low
    r.settings.alarm[1] = 100;  // RH low
    r.settings.alarm[2] = 80;   // T high
    r.settings.alarm[3] = 900;  // RH high
    r.log_count = 12;
    // Tenths of a per cent, shown as "0,7 %". While log_count is -2 the same field tells how far
    // the copying of the log has got.
    r.log_progress = 7;
    r.log_first = 1680682500;
    // 3300 seconds after the first record: 12 records have 11 intervals of 5 minutes between them.
    r.log_last = 1680685800;
    r.device_time = 1680690000;
    // The record keeps its texts in a single-byte code page, where 0xB3 is the Polish l with
    // stroke. The getters must convert it, and the line break belongs to the name.
    strcpy(r.ident.text1, "Ch\xB3odnia\n1");
    strcpy(r.ident.text2, "Misja");
    return r;
}

TEST(Tq212Texts, StateLineAndItsColour) {
    struct Case {
        uint16_t state_word;
        uint16_t delay;
        const char *text;
        wxColour colour;
    };
    // The order of the checks shows in the mixed words. 0x1002 and 0x0802 both carry the logging
    // bit 0x0002, yet the battery and the error win over "rejestracja włączona". A delay of 60 is
    // still written in minutes, and 61 is the first to be split into "1 h 1 min".
    const Case cases[] = {
        {0x0002, 0, "rejestracja włączona", k_green},
        {0x0004, 0, "rejestracja wyłączona", k_red},  // stopped with data
        {0x0000, 0, "rejestracja wyłączona", k_red},
        {0x2001, 0, "rejestracja wyłączona - start z klawisza", k_blue},
        {0x2001, 60, "wyłączona, start z klaw. po 60 min", k_blue},
        {0x2001, 61, "wył., start z klaw. po 1 h 1 min", k_blue},
        {0x0003, 45, "opóźnienie startu 45 min", k_blue},
        {0x0003, 90, "opóźnienie startu 1 godz 30 min", k_blue},
        {0x4000, 0, "misja zatrzymana automatycznie", k_red},
        {0x1002, 0, "słaba bateria", k_red},
        {0x0802, 0, "błąd", k_red},
        {0x0001, 0, "rejestracja wyłączona", k_red},  // erased, idle
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh record for each case keeps the word and delay of one case from reaching the
        // next.
        tq212_status_t r = record_with_log();
        r.version_b[2] = 1;  // no start-time support
        r.state[1] = c.state_word;
        r.settings.start_delay = c.delay;
        const Tq212Status s(r);
        EXPECT_EQ(U(c.text), s.GetStartText());
        EXPECT_EQ(c.colour, s.GetStartTextColor());
    }
    // Nothing known of the log: no state.
    tq212_status_t r = record_with_log();
    // Both fields must be negative here because state[1] is 0, which on its own would give the
    // stopped text in red.
    r.log_count = r.log_progress = -1;
    EXPECT_EQ(wxString(), Tq212Status(r).GetStartText());
    EXPECT_EQ(k_black, Tq212Status(r).GetStartTextColor());
}

TEST(Tq212Texts, StatesOfTheWord) {
    struct Case {
        uint16_t word;
        // Goes into version_b[2], not into the record's field called generation.
        uint8_t generation;
        uint16_t flags, delay;
        int state;
        bool active;
    };
    // With version 1 the bit 0x2000 of the word says that the recorder waits for its key, and
    // mission flag 0x0002 is ignored. With version 0 it is the other way round: 0x0001 with the
    // flag waits for the key, and 0x2001 without it is idle. 0x4000 beats the logging bits and
    // still counts as an active mission. 0x0003 is delayed only while the delay is not 0.
    const Case cases[] = {
        {0x4003, 1, 0, 0, k_tq212_auto_stopped, true}, {0x0002, 1, 0, 0, k_tq212_logging, true},
        {0x0003, 1, 0, 5, k_tq212_delayed, true},      {0x0003, 1, 0, 0, k_tq212_logging, true},
        {0x0005, 1, 0, 0, k_tq212_logging, true},      {0x0004, 1, 0, 0, k_tq212_stopped, false},
        {0x0000, 1, 0, 0, k_tq212_stopped, false},     {0x2001, 1, 0, 0, k_tq212_waiting_key, true},
        {0x0001, 1, 0x0002, 0, k_tq212_idle, false},   {0x0001, 0, 0x0002, 0, k_tq212_waiting_key, true},
        {0x2001, 0, 0, 0, k_tq212_idle, false},
    };
    for (const Case &c : cases) {
        // The generation is a uint8_t, which a stream would print as a character; int makes it a
        // readable number.
        SCOPED_TRACE(testing::Message() << std::hex << c.word << " g" << int{c.generation});
        tq212_status_t r{};
        r.state[1] = c.word;
        r.version_b[2] = c.generation;
        r.settings.mission_flags = c.flags;
        r.settings.start_delay = c.delay;
        const Tq212Status s(r);
        EXPECT_EQ(c.state, s.GetState());
        EXPECT_EQ(c.active, s.IsMissionActive());
    }
}

TEST(Tq212Texts, PlannedEnd) {
    tq212_status_t r = record_with_log();
    r.state[1] = 0x2001;  // waiting for the key
    // state6 counts records, not minutes. The first one is taken at the start, so a single record
    // lasts 0 minutes.
    r.state6 = 1;
    EXPECT_EQ(U("zaplanowany czas rejestracji 0 min"), Tq212Status(r).GetPlannedEndText());
    EXPECT_EQ(k_blue, Tq212Status(r).GetPlannedEndColor());
    // (14 - 1) x 5 = 65 minutes, shown as 1 h 5 min.
    r.state6 = 14;  // 13 intervals of 5 min
    EXPECT_EQ(U("zaplanowany czas rejestracji 1 h 5 min"), Tq212Status(r).GetPlannedEndText());
    // 0 means that no number of records was set, so the mission runs until somebody stops it.
    r.state6 = 0;
    EXPECT_EQ(U("ręcznie"), Tq212Status(r).GetPlannedEndText());
    EXPECT_EQ(k_black, Tq212Status(r).GetPlannedEndColor());
    r.state6 = 14;
    r.version_b[2] = 3;  // no planned end on older devices
    EXPECT_EQ(U("ręcznie"), Tq212Status(r).GetPlannedEndText());
    // With no mission active the whole text goes, even "ręcznie", although state6 still holds 14.
    r.state[1] = 0x0000;
    EXPECT_EQ(wxString(), Tq212Status(r).GetPlannedEndText());
}

TEST(Tq212Texts, RemarksOnePerLine) {
    tq212_status_t r = record_with_log();
    // In state[0] bit 0x0001 is the humidity channel and 0x0002 the service mode, so this value
    // switches one off and the other on together.
    r.state[0] = 0x0002;  // service mode, no humidity channel
    r.state[1] = 0x1000;
    // This bit of flags gives the temperature measurement error, a remark of its own beside the
    // low alarm that the value 10 brings.
    r.flags = 0x0004;
    r.temperature = 10;   // below 2.0
    r.humidity = 0;       // below 10.0, but there is no such channel
    wxString text;
    // The result is the number of remarks. The lines are joined by CR LF with none after the last,
    // as a multi-line edit control needs them.
    EXPECT_EQ(5, Tq212Status(r).GetRemarksText(text));
    EXPECT_EQ(U("Tryb serwisowy.\r\nSłaba bateria.\r\nBłąd pomiaru temperatury.\r\nTemperatura - Alarm dolny.\r\n"
                "Rejestracja wyłączona."),
              text);
    r.state[0] = 0x0001;
    r.state[1] = 0x0002;
    r.flags = 0;
    // 50 lies between the thresholds 20 and 80 and gives no remark; humidity 950 exceeds 900 and
    // gives the only one. A running log is not worth a remark either.
    r.temperature = 50;
    r.humidity = 950;
    // The string still holds the five lines from before, so the single line expected next also
    // proves that the method replaces the text and does not append to it.
    EXPECT_EQ(1, Tq212Status(r).GetRemarksText(text));
    EXPECT_EQ(U("Wilgotność - Alarm górny."), text);
}

TEST(Tq212Texts, LogTexts) {
    // Sets the decimal sign used by the number texts below.
    TestFormatOptions options(',');
    tq212_status_t r = record_with_log();
    // The blank at the end is part of the text; the other number texts here have it as well.
    EXPECT_EQ("12 ", Tq212Status(r).GetLogWordText());
    EXPECT_EQ("0,7 % ", Tq212Status(r).GetMemoryUsageText());
    EXPECT_EQ(wxString(), Tq212Status(r).GetReadProgressText());
    // A log_count of -2 means that the log is being copied, and only then is there a progress
    // text.
    r.log_count = -2;
    r.log_progress = 125;
    // The progress text keeps the decimal point although the option asks for a comma.
    EXPECT_EQ(U("Odczyt pamięci rejestracji: 12.5 %"), Tq212Status(r).GetReadProgressText());
    // -1 means that the log is not known. log_progress still holds 125, yet no memory usage is
    // shown, since it has no meaning without the count.
    r.log_count = -1;
    EXPECT_EQ(wxString(), Tq212Status(r).GetLogWordText());
    EXPECT_EQ(wxString(), Tq212Status(r).GetMemoryUsageText());
    EXPECT_EQ(wxString(), Tq212Status(r).GetFirstRecordTimeText());
    EXPECT_EQ("-1,5 ", Tq212TenthsText(-15));
}

TEST(Tq212Password, DigestBoundToTheDeviceAndSalted) {
    cfg_tree_t tree;
    // The tree is a plain C structure: it is cleared, then initialised, and freed at the end of
    // the test.
    cfg_zero(&tree);
    ASSERT_EQ(0, cfg_init(&tree));
    EXPECT_FALSE(Tq212PasswordRemembered(&tree, "pw123", 1021));
    // The last argument is the time of remembering. It becomes the name of the entry, which is
    // read below as "password/1700000000".
    Tq212RememberPassword(&tree, "pw123", 1021, 1700000000);
    EXPECT_TRUE(Tq212PasswordRemembered(&tree, "pw123", 1021));
    EXPECT_FALSE(Tq212PasswordRemembered(&tree, "pw124", 1021));
    // The right password with another serial number must fail, or one remembered password would
    // open every recorder that shares it.
    EXPECT_FALSE(Tq212PasswordRemembered(&tree, "pw123", 1022));
    const char *stored = cfg_get(&tree, "password/1700000000", "device");
    // A missing entry has to end the test here, because a std::string must not be built from a
    // null pointer.
    ASSERT_NE(nullptr, stored);
    // Neither the password nor its plain MD5 digest is kept.
    EXPECT_EQ(std::string::npos, std::string(stored).find("pw123"));
    EXPECT_STRNE("3b5b0d5b1a3ae5bf8db5b8f4c6db2ed4", stored);
    // The same password remembered again gets another salt.
    Tq212RememberPassword(&tree, "pw123", 1021, 1700000001);
    EXPECT_STRNE(stored, cfg_get(&tree, "password/1700000001", "device"));
    // An entry without a salt of its own opens nothing.
    cfg_set(&tree, "password/5", "device", "0123");
    EXPECT_FALSE(Tq212PasswordRemembered(&tree, "0123", 1021));
    cfg_free(&tree);

    EXPECT_TRUE(Tq212SamePassword("abc", "abc"));
    EXPECT_FALSE(Tq212SamePassword("abc", "abd"));
    // The lengths must agree too: a correct beginning is not enough, and the case of the letters
    // counts.
    EXPECT_FALSE(Tq212SamePassword("abc", "ab"));
    EXPECT_FALSE(Tq212SamePassword("Abc", "abc"));
}

// One request as a command handed it over: its code, the number of its caption text, and the input
// block flattened to bytes so that tests can compare the exact layout.
struct Sent {
    uint32_t code;
    unsigned caption;
    std::vector<uint8_t> input;
};

// The device with its requests and the user's answers scripted.
class TestDevice : public CDeviceTQ212 {
public:
    explicit TestDevice(qvxc_device_t *context) : CDeviceTQ212(context, nullptr) {}
    // Nothing reaches a recorder. The request is only noted and reported as done, so a command
    // with several steps goes on to the next one, while the status record stays as the test set
    // it.
    bool RunRequest(const CommandRequest &c) override {
        Sent s{c.request->code, c.caption, {}};
        // The input is turned into bytes at once, while the request still exists; the test looks
        // at it only after the command has returned.
        EXPECT_TRUE(RequestInputBytes(*c.request, s.input));
        sent.push_back(s);
        return true;
    }
    bool AskPassword(std::string &password, bool &remember) override {
        // Counted before the empty check, so a cancelled question counts as asked too.
        asked++;
        // An empty typed text plays the user who cancels.
        if (typed.empty()) return false;
        password = typed;
        remember = remember_it;
        return true;
    }
    bool AskName(wxString &name, int maximum) override {
        name_maximum = maximum;
        // The proposed name has to be saved before the next line overwrites it, since the same
        // argument carries the proposal in and the answer out.
        shown_name = name;
        name = new_name;
        return true;
    }
    bool AskNewPassword(uint16_t, std::string &password) override {
        password = new_password;
        return true;
    }
    // Requests of all commands pile up here in order and are never cleared, so the counts and
    // indices in a test run on from one command to the next.
    std::vector<Sent> sent;
    std::string typed;
    bool remember_it = false;
    int asked = 0;
    wxString new_name, shown_name;
    int name_maximum = 0;
    std::string new_password;
};

class Tq212Device : public ::testing::Test {
protected:
    void SetUp() override {
        // The client configuration is shared by the whole program. Loading it from the fixture's
        // own temporary folder keeps a user's settings, and those of an earlier test, out of this
        // one.
        GetClientConfig().Load(folder.path());
        // The context is a plain C structure and a member without an initialiser, so it holds
        // garbage until it is cleared for the open call.
        memset(&context, 0, sizeof context);
        ASSERT_EQ(0, qvxc_device_open(&context, 1, "TQ212", "TQ212", "1"));
        // Possible only after the open: Set writes through context.status, which the memset left
        // null.
        Set(record_with_log());
        qvxc_device_lock(&context);
        // 0 stands for a working link. The tests put 3 here to take the link away, and they do it
        // under the lock as well.
        context.link_state = 0;
        qvxc_device_unlock(&context);
    }
    // The devices are local to the test bodies, so they are gone before the context they point to
    // is closed.
    void TearDown() override { qvxc_device_close(&context); }
    // Replaces the whole record under the device lock, as the devices read the status from the
    // same context. It takes the lock itself, so call it without holding it.
    void Set(const tq212_status_t &r) {
        qvxc_device_lock(&context);
        *static_cast<tq212_status_t *>(context.status) = r;
        qvxc_device_unlock(&context);
    }
    // Starts from the plain record each time, so changes made by an earlier Set are lost. The
    // state is erased and idle because a running mission or stored data would make some commands
    // refuse for reasons that have nothing to do with the password.
    void SetPassword(const char *password, uint16_t serial = 1021) {
        tq212_status_t r = record_with_log();
        strcpy(r.password.text, password);
        r.generation = serial;
        r.state[1] = 0x0001;  // erased, idle
        Set(r);
    }

    TempFolder folder;
    qvxc_device_t context;
    ScriptedPrompt prompt;
};

TEST_F(Tq212Device, PasswordAskedRememberedPerDevice) {
    TestDevice device(&context);
    // No password: nothing asked.
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.EraseMemory(false));
    EXPECT_EQ(0, device.asked);

    SetPassword("pw123");
    // Cancelled: silence, nothing sent.
    EXPECT_FALSE(device.EraseMemory(true));
    EXPECT_EQ(1, device.asked);
    // Wrong: message 1, nothing sent.
    device.typed = "pw12";
    // Drops what the first erase showed, so the comparison below sees the refusal alone.
    prompt.Clear();
    EXPECT_FALSE(device.EraseMemory(true));
    EXPECT_EQ((std::vector<wxString>{U("Nieprawidłowe hasło")}), prompt.Messages());
    // The one request is still the erase made before a password was set.
    EXPECT_EQ(1u, device.sent.size());
    // Right, and remembered: the next command does not ask.
    device.typed = "pw123";
    device.remember_it = true;
    EXPECT_TRUE(device.EraseMemory(true));
    // Three questions so far: the cancelled one, the wrong password and the right one.
    EXPECT_EQ(3, device.asked);
    EXPECT_TRUE(device.EraseMemory(true));
    EXPECT_EQ(3, device.asked);
    // Three erases went out: the one without a password, the one just confirmed and the one that
    // used the remembered password.
    EXPECT_EQ(3u, device.sent.size());
    // Setting the password always asks for the current one.
    device.new_password = "nowe";
    EXPECT_TRUE(device.SetPassword());
    // The password is remembered at this point, yet the count rises. Otherwise anybody at this
    // computer could replace a password without knowing it.
    EXPECT_EQ(4, device.asked);
    ASSERT_EQ(4u, device.sent.size());
    EXPECT_EQ(102u, device.sent.back().code);
    EXPECT_EQ(1867u, device.sent.back().caption);
    // Only the new password and its closing zero are compared; the block behind them is longer.
    EXPECT_EQ((std::vector<uint8_t>{'n', 'o', 'w', 'e', 0}), std::vector<uint8_t>(device.sent.back().input.begin(),
                                                                                  device.sent.back().input.begin() + 5));
    // Another recorder with the same password asks again.
    SetPassword("pw123", 1022);
    device.typed.clear();
    EXPECT_FALSE(device.EraseMemory(true));
    // The refusal alone would not prove much. The count shows that the question was put again, so
    // the entry remembered for 1021 did not serve 1022.
    EXPECT_EQ(5, device.asked);
}

TEST_F(Tq212Device, CommandsRefusedWhileAMissionRuns) {
    TestDevice device(&context);
    tq212_status_t r = record_with_log();
    r.state[1] = 0x0002;  // logging
    Set(r);
    // Each command is wrapped in a function without arguments, so that one loop can drive methods
    // that share nothing but their bool result.
    const struct {
        std::function<bool()> command;
        const char *message;
    } cases[] = {
        {[&] { return device.SetTime(); },
         "Ustawienie czasu w rejestratorze w czasie trwania rejestracji nie jest możliwe.\nW celu ustawienia czasu "
         "najpierw zakończ aktualnie trwającą rejestrację."},
        {[&] { return device.SetName(); },
         "Zmiana nazwy rejestratora w czasie trwania rejestracji nie jest możliwa.\nW celu zmiany nazwy najpierw "
         "zakończ aktualnie trwającą rejestrację."},
        {[&] { return device.ClearName(); },
         "Zmiana nazwy rejestratora w czasie trwania rejestracji nie jest możliwa.\nW celu zmiany nazwy najpierw "
         "zakończ aktualnie trwającą rejestrację."},
        {[&] { return device.SetPassword(); },
         "Ustawienie hasła rejestratora w czasie trwania rejestracji nie jest możliwe.\nW celu zmiany nazwy najpierw "
         "zakończ aktualnie trwającą rejestrację."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        prompt.Clear();
        EXPECT_FALSE(c.command());
        // Comparing the complete list also proves that no other question or message came up before
        // the refusal.
        EXPECT_EQ((std::vector<wxString>{U(c.message)}), prompt.Messages());
    }
    // Stopped with data in memory: the memory first.
    r.state[1] = 0x0000;
    Set(r);
    prompt.Clear();
    EXPECT_FALSE(device.SetTime());
    EXPECT_FALSE(device.SetName());
    EXPECT_EQ((std::vector<wxString>{U("Ustawienie czasu przy zapisanej pamięci rejestracji nie jest możliwe.\nW celu "
                                       "ustawienia czasu należy wcześniej skasować pamięć."),
                                     U("W celu zmiany nazwy najpierw należy skasować pamięć rejestracji.")}),
              prompt.Messages());
    // Covers all the calls above: a refusal comes before any request is sent.
    EXPECT_TRUE(device.sent.empty());
}

TEST_F(Tq212Device, RequestsOfTheCommands) {
    TestDevice device(&context);
    tq212_status_t r = record_with_log();
    r.state[1] = 0x0001;  // erased, idle
    Set(r);
    // Setting the time asks for confirmation first.
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.SetTime());
    // -1: the time as the request reaches the recorder.
    EXPECT_EQ(3u, device.sent[0].code);
    EXPECT_EQ(1096u, device.sent[0].caption);
    // A 32-bit -1, low byte first, followed by two zero bytes. A time taken on this computer would
    // already be old when the request arrived.
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}), device.sent[0].input);

    device.new_name = U("Mroźnia");
    EXPECT_TRUE(device.SetName());
    EXPECT_EQ(246, device.name_maximum);
    // The dialog gets the current name converted from the record's code page, with its line break
    // kept.
    EXPECT_EQ(U("Chłodnia\n1"), device.shown_name);
    ASSERT_EQ(2u, device.sent.size());
    EXPECT_EQ(101u, device.sent[1].code);
    EXPECT_EQ(1817u, device.sent[1].caption);
    // The new name, and the description as the record had it.
    const std::vector<uint8_t> &ident = device.sent[1].input;
    ASSERT_GE(ident.size(), 14u);
    // The texts are packed one after the other, each with its closing zero: 7 + 1 bytes for the
    // name and 5 + 1 for the description make 14. 0x9F is the Polish z with acute in the
    // single-byte code page.
    EXPECT_EQ(0, memcmp(ident.data(), "Mro\x9Fnia\0Misja\0", 14));

    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.ClearName());
    // The expected block is as long as the one sent and all zero, so the description goes together
    // with the name.
    EXPECT_EQ(std::vector<uint8_t>(device.sent[2].input.size(), 0), device.sent[2].input);
    EXPECT_EQ(U("Czy na pewno skasować nazwę rejestratora TQ-212 ?"), prompt.Messages().back());
    // "No" has to be the default button, so that a careless Enter does not delete the name.
    EXPECT_NE(0, prompt.shown().back().style & wxNO_DEFAULT);

    // Stopping with no mission asks nothing.
    prompt.Clear();
    // It succeeds and still sends the stop request; with no mission there is just nothing to
    // confirm.
    EXPECT_TRUE(device.StopMission());
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_EQ(5u, device.sent.back().code);
    EXPECT_EQ(1810u, device.sent.back().caption);

    // "No" must make the command fail before the same call is confirmed below.
    prompt.AnswerMessage(wxID_NO);
    EXPECT_FALSE(device.ServiceReset());
    prompt.AnswerMessage(wxID_YES);
    EXPECT_TRUE(device.ServiceReset());
    EXPECT_EQ(16u, device.sent.back().code);
    EXPECT_EQ(U("Na pewno wyjść z trybu serwisowego, skasować pamięć rejestracji oraz ustawić zegar?"),
              prompt.Messages().back());
}

// Every command (1 to 17) in each of the six states, the embedded log
// empty or holding an entry, with and without the link. The read-outs,
// saving and the report need data: a stopped, logging or self-stopped
// recorder whose log holds at least one entry.
TEST_F(Tq212Device, EveryCommandInEveryState) {
    TestDevice device(&context);
    // Character n of a mask stands for command 21200 + n. In the stopped row the two masks differ
    // at 4, 5, 13 and 17, the commands that need data. Characters 9 and 10 are always opposite:
    // stopping (10) is on while the recorder logs, waits or is delayed, and 9 is on in the other
    // states. A recorder that stopped itself therefore has nothing to stop, although its mission
    // counts as active.
    const struct {
        uint16_t word, delay;
        int state;
        const char *empty, *with_data;
    } cases[] = {
        {0x0001, 0, 1, "11100111101101110", "11100111101101110"},
        {0x0000, 0, 2, "11100111101101110", "11111111101111111"},
        {0x0002, 0, 3, "11100111011101110", "11111111011111111"},
        {0x2001, 0, 4, "11100111011101110", "11100111011101110"},
        {0x0003, 5, 5, "11100111011101110", "11100111011101110"},
        {0x4003, 0, 6, "11100111101101110", "11111111101111111"},
    };
    auto enabled = [&] {
        std::string out;
        for (int32_t id = 21201; id <= 21217; id++) out += device.IsCommandEnabled(id) ? '1' : '0';
        return out;
    };
    // The empty pass has to come first, because the entry added for the second one is not taken
    // out again.
    for (bool data : {false, true}) {
        SCOPED_TRACE(data ? "one entry" : "empty");
        if (data) {
            ASSERT_TRUE(FillLiveLog(device.Live(), device, false));
            ASSERT_EQ(1u, qdb_dir_count(&device.Live().Log()));
        }
        for (const auto &c : cases) {
            SCOPED_TRACE(c.state);
            tq212_status_t r = record_with_log();
            r.state[1] = c.word;
            r.settings.start_delay = c.delay;
            Set(r);
            // A wrong state would make the masks below meaningless, so the test ends here in that
            // case.
            ASSERT_EQ(c.state, device.GetState());
            EXPECT_EQ(data ? c.with_data : c.empty, enabled());
            qvxc_device_lock(&context);
            context.link_state = 3;
            qvxc_device_unlock(&context);
            // Without the link only the first command and the status window (21216) remain,
            // whatever the state and the log.
            EXPECT_EQ("10000000000000010", enabled());
            qvxc_device_lock(&context);
            // The link is restored before the next case, which expects the full masks again.
            context.link_state = 0;
            qvxc_device_unlock(&context);
            // Numbers outside 21201 to 21217 are not all alike: 100 is enabled, while the direct
            // neighbours of the range are not.
            EXPECT_TRUE(device.IsCommandEnabled(100));
            EXPECT_FALSE(device.IsCommandEnabled(21218));
            EXPECT_FALSE(device.IsCommandEnabled(21200));
        }
    }
}

TEST_F(Tq212Device, CommandStatesAndWindows) {
    TestDevice device(&context);
    const int32_t stop = 21210, read = 21204, erase = 21211, status = 21216;
    tq212_status_t r = record_with_log();
    r.state[1] = 0x0002;
    Set(r);
    EXPECT_TRUE(device.IsCommandEnabled(stop));
    // Erasing stays enabled during a mission, unlike setting the time or the name, which refuse
    // with a message.
    EXPECT_TRUE(device.IsCommandEnabled(erase));
    // The embedded log holds nothing yet: no read-out.
    EXPECT_FALSE(device.IsCommandEnabled(read));
    r.state[1] = 0x0000;
    Set(r);
    EXPECT_FALSE(device.IsCommandEnabled(stop));
    qvxc_device_lock(&context);
    context.link_state = 3;
    qvxc_device_unlock(&context);
    EXPECT_FALSE(device.IsCommandEnabled(erase));
    EXPECT_TRUE(device.IsCommandEnabled(status));
    EXPECT_FALSE(device.IsWindowPresent(1, 0));
    // A window without data is named by three question marks, so the text depends on the link as
    // well as on the number.
    EXPECT_EQ("???", device.GetWindowText(1));
    qvxc_device_lock(&context);
    context.link_state = 0;
    qvxc_device_unlock(&context);

    EXPECT_EQ(U("Temperatura"), device.GetWindowText(1));
    EXPECT_EQ(U("Wilgotność, progi alarmowe"), device.GetWindowText(84));
    EXPECT_EQ(U("Nazwa misji"), device.GetWindowText(49));
    EXPECT_EQ(U("Użycie pamięci rejestracji"), device.GetWindowText(51));
    EXPECT_EQ(U("Nazwa urządzenia"), device.GetWindowText(107));
    // The link is back, but window 57 has no name here either; its row on the value page reports
    // no value too.
    EXPECT_EQ("???", device.GetWindowText(57));
    // Without the humidity channel its windows are gone.
    for (uint32_t w : {2u, 26u, 60u, 84u}) EXPECT_TRUE(device.IsWindowPresent(w, 0));
    // Clears the humidity bit. Windows 2, 26, 60 and 84 must go, while their temperature partners
    // 1, 25, 59 and 83 stay.
    r.state[0] = 0;
    Set(r);
    for (uint32_t w : {2u, 26u, 60u, 84u}) EXPECT_FALSE(device.IsWindowPresent(w, 0));
    for (uint32_t w : {1u, 25u, 59u, 83u, 49u, 107u}) EXPECT_TRUE(device.IsWindowPresent(w, 0));
}

// ---- The pages ----

std::vector<ValuePanelEntry> default_panel(bool humidity) {
    // The plan asks the function below for each window whether it is shown. Here the answer is the
    // table's own default, so the result is the panel of a user who has changed nothing.
    return PlanValuePanel(k_tq212_device.windows, k_tq212_page, [&](uint32_t id) {
        // The table ends with a row whose window number is 0.
        for (const DeviceWindowRow *w = k_tq212_device.windows; w->window != 0; w++)
            if (w->window == id)
                return w->default_enable != 0 && (humidity || (id != 2 && id != 26 && id != 60 && id != 84));
        // A window that the table does not have is never shown.
        return false;
    });
}

TEST(Tq212Pages, DefaultPanel) {
    using E = ValuePanelEntry;
    const std::vector<E> expected = {
        {E::Gauge, 1},      {E::Gauge, 2},  {E::Graph, 59},     {E::Separator, 0}, {E::Row, 49},
        {E::Separator, 0},  {E::Row, 52},   {E::Separator, 0},  {E::Row, 50},      {E::Separator, 0},
        {E::Row, 56},       {E::Separator, 0}, {E::Row, 54},    {E::Separator, 0}, {E::Row, 58},
        {E::Separator, 0},  {E::Row, 51},
    };
    EXPECT_EQ(expected, default_panel(true));
    std::vector<E> without = expected;
    // Entry 1 is the humidity gauge, the only entry that differs between the two panels: windows
    // 26, 60 and 84 have none of their own in either.
    without.erase(without.begin() + 1);
    EXPECT_EQ(without, default_panel(false));
}

TEST(Tq212Pages, ChannelCells) {
    TestFormatOptions options(',');
    tq212_status_t r = record_with_log();
    ValueChannelCell t = Tq212ChannelCell(Tq212Status(r), 0);
    EXPECT_EQ(U("Temperatura"), t.name);
    EXPECT_EQ(U("21,5°C"), t.text);
    EXPECT_DOUBLE_EQ(21.5, t.number);
    // Thresholds 2.0 and 8.0: half their span beyond each.
    EXPECT_DOUBLE_EQ(-1, t.min);
    // The span is 8.0 - 2.0 = 6, so the scale runs from 2.0 - 3 to 8.0 + 3.
    EXPECT_DOUBLE_EQ(11, t.max);
    EXPECT_EQ(U("2,0°C"), t.low.text);
    EXPECT_TRUE(t.high_alarm);
    EXPECT_FALSE(t.low_alarm);
    // Humidity 10..90 %: the scale stays within 0..100.
    ValueChannelCell rh = Tq212ChannelCell(Tq212Status(r), 1);
    EXPECT_EQ(U("45,5%"), rh.text);
    // Half the span is 40, which would give -30 to 130; both ends are cut to what a relative
    // humidity can be.
    EXPECT_DOUBLE_EQ(0, rh.min);
    EXPECT_DOUBLE_EQ(100, rh.max);
    // Beyond the sensor's range: no value.
    r.temperature = -32768;
    t = Tq212ChannelCell(Tq212Status(r), 0);
    EXPECT_EQ("----- ", t.text);
    EXPECT_TRUE(t.no_value);
    // The alarm is judged by the raw value, and -32768 lies below every threshold, so a cell may
    // be without a value and in alarm at once.
    EXPECT_TRUE(t.low_alarm);
    // The next value up is a special one as well, with a text of its own instead of -3276,7
    // degrees.
    r.temperature = -32767;
    EXPECT_EQ("ZW. ", Tq212ChannelCell(Tq212Status(r), 0).text);
    r.state[0] = 0;
    EXPECT_TRUE(Tq212ChannelCell(Tq212Status(r), 1).no_value);
}

TEST(Tq212Pages, Rows) {
    TestFormatOptions options(',');
    tq212_status_t r = record_with_log();
    r.state[1] = 0x0002;  // logging
    // Mission flag 0x0001 is recording with overwriting, shown behind the interval in row 56.
    r.settings.mission_flags = 0x0001;
    const Tq212Status s(r);
    EXPECT_EQ("Misja", Tq212RowCell(s, 49).text);
    EXPECT_EQ("0,7 % ", Tq212RowCell(s, 51).text);
    // The number is given in the unit of the text, not in the raw tenths (7).
    EXPECT_DOUBLE_EQ(0.7, Tq212RowCell(s, 51).number);
    EXPECT_EQ("TQ-212 nr 1021", Tq212RowCell(s, 55).text);
    EXPECT_EQ("5 min, NADPISYWANIE", Tq212RowCell(s, 56).text);
    EXPECT_EQ(U("rejestracja włączona"), Tq212RowCell(s, 54).text);
    // The record has version 4 but a state6 of 0, so the end is by hand.
    EXPECT_EQ(U("ręcznie"), Tq212RowCell(s, 58).text);
    EXPECT_TRUE(Tq212RowCell(s, 52).alarm);  // T above its upper threshold
    EXPECT_TRUE(Tq212RowCell(s, 57).no_value);
    // No mission: no interval.
    r.state[1] = 0x0000;
    // The record still holds the interval of 5, but without a mission it is not shown.
    EXPECT_EQ(wxString(), Tq212RowCell(Tq212Status(r), 56).text);
    // No record: no range.
    r.log_count = 0;
    EXPECT_EQ(wxString(), Tq212RowCell(Tq212Status(r), 53).text);
}

TEST(Tq212Pages, GraphSeries) {
    const tq212_status_t r = record_with_log();
    auto taken = [](std::vector<uint32_t> ids) {
        // The list is captured by copy, because the parameter is gone once the outer function has
        // returned the inner one.
        return [ids](uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    };
    // A series is a channel, a mark that is 1 for a threshold line, and a label.
    EXPECT_EQ((std::vector<ValueGraphSeries>{{0, 0, "T"}, {1, 0, "RH"}}),
              Tq212GraphPlan(Tq212Status(r), taken({59, 60})));
    EXPECT_EQ((std::vector<ValueGraphSeries>{{0, 0, "T"}, {0, 1, "T - alarm dolny"}, {0, 1, U("T - alarm górny")}}),
              Tq212GraphPlan(Tq212Status(r), taken({59, 83, 84})));
    // Window 83 adds both temperature thresholds. Window 84 adds nothing, because the humidity
    // curve it belongs to (60) was not chosen.
    const ValueGraphSpan span = Tq212GraphSpan(Tq212Status(r), 1700000000);
    EXPECT_EQ(1680682500, span.from);
    EXPECT_EQ(1680685800, span.to);
    tq212_status_t none = r;
    // Without record times the graph falls back to the hour that ends at the time passed in.
    none.log_first = none.log_last = 0;
    const ValueGraphSpan hour = Tq212GraphSpan(Tq212Status(none), 1700000000);
    EXPECT_EQ(1700000000 - 3600, hour.from);
    EXPECT_EQ(1700000000, hour.to);
}

struct ShownRow {
    int level;
    wxString name, value;
    bool red;
    // Needed for comparing single rows and whole vectors of them with EXPECT_EQ.
    bool operator==(const ShownRow &) const = default;
};

// Takes the tree the way the page does: the rows are built from the table first, since the record
// decides which exist, and then each row's value is read.
std::vector<ShownRow> tree_of(const tq212_status_t &r) {
    std::vector<ShownRow> out;
    const Tq212Status s(r);
    for (const TreeRowInfo &row : BuildTreeRows(k_tq212_tree, s)) {
        const TreeValue v = TreeRowValue(k_tq212_tree, row, s);
        out.push_back({row.level, row.Shown(), v.text, v.red});
    }
    return out;
}

TEST(Tq212Pages, TreeRows) {
    TestFormatOptions options(',');
    tq212_status_t r = record_with_log();
    r.state[1] = 0x1001;  // erased, low battery
    // Flags 0x0002 (start by key) and 0x0004 (alarms not latched) are set and 0x0001 (overwriting)
    // is not, which gives the three setting rows expected below.
    r.settings.mission_flags = 0x0006;
    r.version_b[1] = 2;
    const std::vector<ShownRow> rows = tree_of(r);
    // The line break in the device name becomes a blank, as a tree row has a single line.
    // Temperature is red because 21,5 exceeds 8,0.
    const std::vector<ShownRow> head = {
        {0, U("nazwa urządzenia:"), U("Chłodnia 1"), false},
        {0, U("nazwa misji:"), "Misja", false},
        {0, U("numer seryjny:"), "1021", false},
        {0, U("temperatura:"), U("21,5°C"), true},
        {0, U("wilgotność:"), U("45,5%"), false},
        {0, U("napięcie baterii:"), "2,98 V", false},
    };
    // Six rows are copied out of the vector next, so a shorter one has to end the test here.
    ASSERT_GE(rows.size(), head.size());
    EXPECT_EQ(head, std::vector<ShownRow>(rows.begin(), rows.begin() + 6));
    auto find = [&](const char *name, int from = 0) {
        for (size_t i = static_cast<size_t>(from); i < rows.size(); i++)
            if (rows[i].name == U(name)) return rows[i];
        // A missing row comes back with level -1 and a telling value, so the failing comparison
        // names it instead of reading past the end.
        return ShownRow{-1, U(name), "<missing>", false};
    };
    EXPECT_EQ((ShownRow{2, U("start rejestracji z przycisku:"), U("1 - włączone"), false}),
              find("start rejestracji z przycisku:"));
    EXPECT_EQ((ShownRow{2, U("rejestracja z nadpisywaniem:"), U("0 - wyłączone"), false}),
              find("rejestracja z nadpisywaniem:"));
    EXPECT_EQ((ShownRow{2, U("Sygnalizacja alarmowania:"), "BEZ ZATRZASKIWANIA", false}),
              find("Sygnalizacja alarmowania:"));
    EXPECT_EQ((ShownRow{2, U("temperatura - próg górny:"), U("8,0°C"), false}), find("temperatura - próg górny:"));
    EXPECT_EQ((ShownRow{2, U("wilgotność - próg dolny:"), U("10,0%"), false}), find("wilgotność - próg dolny:"));
    EXPECT_EQ((ShownRow{2, U("typ urządzenia:"), "TQ-212 nr 1021", false}), find("typ urządzenia:"));
    EXPECT_EQ((ShownRow{2, U("wersja oprogramowania:"), "1.2.4", false}), find("wersja oprogramowania:"));
    EXPECT_EQ((ShownRow{2, U("skasowana pamięć:"), "1", false}), find("skasowana pamięć:"));
    // The row shows the masked bit and not a yes or no: 0x1000 is 4096, while the erased bit
    // 0x0001 above shows as 1.
    EXPECT_EQ((ShownRow{2, U("słaba bateria:"), "4096", false}), find("słaba bateria:"));
    const ShownRow remarks = find("Uwagi:");
    EXPECT_TRUE(remarks.red);
    // The remarks are lines joined by CR LF, which the tree has to flatten.
    EXPECT_EQ(wxString::npos, remarks.value.find('\n'));

    // Without humidity no humidity row at any level.
    r.state[0] = 0;
    for (const ShownRow &row : tree_of(r)) EXPECT_EQ(wxString::npos, row.name.find(U("wilgotność"))) << row.name;
    // Counting the rows proves that exactly the five humidity rows go and nothing else disappears
    // with them.
    EXPECT_EQ(rows.size() - 5, tree_of(r).size());
}

}  // namespace

namespace {

// ---- The service blocks ----

TEST(Tq212ConfigForm, StandardValuesAndStrictNumbers) {
    // Bits 3 to 7 are set as well, only to show later that they do not survive the commit.
    const tq212_config_t config{0x00FE, 100, 200, 300};  // humidity off, service mode and bit 2 on
    // The counter is handed over separately because it is not a field of the configuration block.
    Tq212ConfigForm form(config, 42);
    EXPECT_EQ(0, form.Value(Tq212ConfigForm::kHumidity));
    EXPECT_EQ(1, form.Value(Tq212ConfigForm::kServiceMode));
    EXPECT_EQ("42", form.Text(Tq212ConfigForm::kServiceCounter));
    EXPECT_EQ("100", form.Text(Tq212ConfigForm::kClockCorrection));
    // Switched off on purpose: the standard values must switch the service mode on again.
    form.SetValue(Tq212ConfigForm::kServiceMode, 0);
    form.StandardValues();
    EXPECT_EQ("32767", form.Text(Tq212ConfigForm::kClockCorrection));
    EXPECT_EQ("32768", form.Text(Tq212ConfigForm::kSensitivity));
    // The standard battery limit depends on the humidity box: 220 without the channel, and 270
    // once it is ticked and the standard values are asked for again.
    EXPECT_EQ("220", form.Text(Tq212ConfigForm::kBatteryMin));
    EXPECT_EQ(1, form.Value(Tq212ConfigForm::kServiceMode));
    form.SetValue(Tq212ConfigForm::kHumidity, 1);
    form.StandardValues();
    EXPECT_EQ("270", form.Text(Tq212ConfigForm::kBatteryMin));
    // Commit gives back the error, if there is one, so false means accepted. Config() holds the
    // new values only afterwards.
    ASSERT_FALSE(form.Commit());
    tq212_config_t out = form.Config();
    // Bits 0 and 1 from the boxes, bit 2 kept, the others cleared.
    EXPECT_EQ(0x0007, out.flags);
    EXPECT_EQ(32767, out.clock_correction);
    EXPECT_EQ(32768, out.battery_sensitivity);
    EXPECT_EQ(270, out.battery_min);

    // An empty edit is 0; a number beyond 16 bits keeps its low bits.
    form.SetText(Tq212ConfigForm::kClockCorrection, "");
    form.SetText(Tq212ConfigForm::kSensitivity, "70000");
    form.SetText(Tq212ConfigForm::kBatteryMin, " 12 ");
    ASSERT_FALSE(form.Commit());
    out = form.Config();
    EXPECT_EQ(0, out.clock_correction);
    // 70000 - 65536 = 4464.
    EXPECT_EQ(4464, out.battery_sensitivity);
    EXPECT_EQ(12, out.battery_min);
    // What does not read as a number, or lies beyond any integer the
    // device could take, is refused and changes nothing.
    for (const char *text : {"12abc", "1e30", "99999999999"}) {
        SCOPED_TRACE(text);
        form.SetText(Tq212ConfigForm::kBatteryMin, text);
        const std::optional<FormError> error = form.Commit();
        ASSERT_TRUE(error);
        // The error carries the message and the field, so the dialog can put the cursor where the
        // mistake is.
        EXPECT_EQ(5134u, error->message_id);
        EXPECT_EQ(Tq212ConfigForm::kBatteryMin, error->field);
        // Still the 12 of the last accepted commit.
        EXPECT_EQ(12, form.Config().battery_min);
    }
}

TEST(Tq212ServiceForm, FieldsAndTheirControls) {
    TestFormatOptions options('.');
    tq212_service_t service{};
    // Each value is different, so two fields wired to each other's controls would be noticed.
    for (uint16_t i = 0; i < 22; i++) service.value[i] = static_cast<uint16_t>(1000 + i);
    service.value[6] = static_cast<uint16_t>(-5);        // the signed offset
    service.value[8] = static_cast<uint16_t>(-1234);     // 0xFB2E
    // The second argument is the firmware version: with 0 the fields are plain integers, with 2
    // some of them are in hundredths.
    Tq212ServiceForm plain(service, 0);
    // Entry i is the control of value[i]; the control numbers do not follow the order of the
    // block.
    const int controls[22] = {2309, 2308, 2313, 2311, 2323, 2320, 2305, 2304, 2314, 2312, 2303,
                              2317, 2315, 2322, 2319, 2318, 2316, 2307, 2324, 2321, 2306, 2310};
    for (int i = 0; i < 22; i++) {
        SCOPED_TRACE(i);
        // Only field 6 is shown with a sign. Field 8 holds -1234 and appears as 65536 - 1234 =
        // 64302 while it is not scaled.
        const wxString expected = i == 6 ? wxString("-5") : i == 8 ? wxString("64302") : wxString::Format("%d", 1000 + i);
        EXPECT_EQ(expected, plain.Text(controls[i]));
    }
    // In hundredths on the firmware that keeps them so.
    Tq212ServiceForm scaled(service, 2);
    // When scaled, field 8 is signed, so the same 16 bits now read as -1234 hundredths.
    EXPECT_EQ("-12.34", scaled.Text(2314));
    EXPECT_EQ("10.09", scaled.Text(2312));
    scaled.SetText(2314, "12.5");
    scaled.SetText(2303, "70000");
    scaled.SetText(2313, "");
    ASSERT_FALSE(scaled.Commit());
    // 12.5 is stored as 1250 hundredths.
    EXPECT_EQ(1250, scaled.Service().value[8]);
    // Field 10 is not scaled, and as in the configuration form a number too large for 16 bits
    // keeps its low bits.
    EXPECT_EQ(4464, scaled.Service().value[10]);
    EXPECT_EQ(0, scaled.Service().value[2]);
    scaled.SetText(2314, "-12.34");
    ASSERT_FALSE(scaled.Commit());
    // Typing back the text shown at first has to restore the very same bits.
    EXPECT_EQ(0xFB2E, scaled.Service().value[8]);

    plain.StandardValues();
    ASSERT_FALSE(plain.Commit());
    const tq212_service_t standard = plain.Service();
    EXPECT_EQ(32768, standard.value[7]);
    EXPECT_EQ(0, standard.value[6]);
    EXPECT_EQ(0, standard.value[1]);
    EXPECT_EQ(0, standard.value[0]);
    EXPECT_EQ(13000, standard.value[21]);
    // Field 3 is not among the standard values and keeps what the recorder had.
    EXPECT_EQ(1003, standard.value[3]);
}

class ServiceDevice : public TestDevice {
public:
    using TestDevice::TestDevice;
    // Plays a user who changes one field and presses OK; a commit that fails counts as a cancelled
    // dialog.
    bool RunConfigDialog(Tq212ConfigForm &form) override {
        form.SetText(Tq212ConfigForm::kBatteryMin, "250");
        return !form.Commit().has_value();
    }
};

TEST_F(Tq212Device, ConfigurationReadEditedWritten) {
    ServiceDevice device(&context);
    tq212_status_t r = record_with_log();
    r.state[1] = 0x0002;
    Set(r);
    EXPECT_FALSE(device.Config());
    // Configuration and service refuse a running mission with different texts.
    EXPECT_EQ((std::vector<wxString>{U("Najpierw należy zakończyć aktualnie trwającą rejestrację.")}), prompt.Messages());
    prompt.Clear();
    EXPECT_FALSE(device.Service());
    EXPECT_EQ((std::vector<wxString>{U("Należy zatrzymać misję")}), prompt.Messages());
    r.state[1] = 0x0000;
    Set(r);
    prompt.Clear();
    EXPECT_FALSE(device.Config());
    EXPECT_EQ((std::vector<wxString>{U("Najpierw należy skasować pamięć rejestracji.")}), prompt.Messages());
    // The read request must not go out either before the state has been checked.
    EXPECT_TRUE(device.sent.empty());

    r.state[1] = 0x0001;
    Set(r);
    EXPECT_TRUE(device.Config());
    // The block is read before the dialog opens and written after it closes, each with its own
    // code and caption.
    ASSERT_EQ(2u, device.sent.size());
    EXPECT_EQ(14u, device.sent[0].code);
    EXPECT_EQ(1828u, device.sent[0].caption);
    EXPECT_EQ(15u, device.sent[1].code);
    EXPECT_EQ(1829u, device.sent[1].caption);
    // Four 16-bit numbers, low byte first, with the battery limit last. The first three are 0
    // because the scripted read delivers no data.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 250, 0}), device.sent[1].input);
}

}  // namespace

namespace {

// ---- The mission dialog's form ----

constexpr int64_t k_device_clock = 1776000000;  // 2026-04-12 13:20:00 UTC

class Tq212Mission : public ::testing::Test {
protected:
    Tq212Mission() : form(k_device_clock) {
        form.m_humidityPresent = true;
        form.m_interval = 5;
        form.m_tempMin = -25;
        form.m_tempMax = 300;
        form.m_humMin = 100;
        form.m_humMax = 900;
        form.m_descriptionMax = 246;
        // Copies the members into the fields, so it has to come after all of them are set.
        form.ToFields();
    }
    // OK with the fields as they are: the message's text, "" when accepted.
    wxString Ok() {
        // Apply goes the other way: it checks the fields and, when all are valid, stores them in
        // the members.
        const std::optional<FormError> e = form.Apply(k_device_clock);
        if (!e) return wxString();
        // A message with numbers in it comes ready made in the error; the others are looked up by
        // their number.
        return e->text.empty() ? LoadString(e->message_id) : e->text;
    }

    // Declared before the form so that it is constructed first and the fields are already written
    // with a decimal comma.
    TestFormatOptions options{','};
    Tq212MissionForm form;
};

TEST_F(Tq212Mission, FieldsFromTheMembers) {
    EXPECT_EQ("5", form.Text(Tq212MissionForm::kInterval));
    EXPECT_EQ("-2,5 ", form.Text(Tq212MissionForm::kTempMin));
    EXPECT_EQ("30,0 ", form.Text(Tq212MissionForm::kTempMax));
    EXPECT_EQ("10,0 ", form.Text(Tq212MissionForm::kHumMin));
    // With neither a delay nor a number of records set, both choices fall to 0: start at once and
    // stop by hand.
    EXPECT_EQ(0, form.Value(Tq212MissionForm::kStartMode));
    EXPECT_EQ(0, form.Value(Tq212MissionForm::kStopMode));
    EXPECT_EQ(U("Ilość znaków możliwych do wpisania: 246"), form.DescriptionLeft());
    form.m_descriptionMax = 0;
    EXPECT_EQ(U("Brak miejsca na wpisanie informacji o misji"), form.DescriptionLeft());
    EXPECT_FALSE(form.DescriptionLeftEnabled());
    // A duration shows as the records' minutes.
    for (const auto &[records, shown] : {std::pair{3u, "10"}, std::pair{4u, "15"}}) {
        form.m_stopRecords = records;
        form.ToFields();
        EXPECT_EQ(1, form.Value(Tq212MissionForm::kStopMode));
        EXPECT_EQ(shown, form.Text(Tq212MissionForm::kDuration));
    }
    form.m_startDelay = 45;
    form.ToFields();
    EXPECT_EQ(1, form.Value(Tq212MissionForm::kStartMode));
    EXPECT_EQ("45", form.Text(Tq212MissionForm::kStartDelay));
    // Without the end choices no end is chosen.
    form.m_stopModesEnabled = false;
    form.ToFields();
    EXPECT_EQ(-1, form.Value(Tq212MissionForm::kStopMode));
    EXPECT_EQ(wxString(), Ok());
    EXPECT_EQ(0u, form.m_stopRecords);
}

TEST_F(Tq212Mission, IntervalDelayAndDuration) {
    const wxString interval = U("Interwał rejestracji powinien zawierać się w zakresie <1, 255>");
    const wxString delay =
        U("Opóźnienie startu rejestracji powinno zawierać się w zakresie od 1 minuty do 45 dni 12 godzin 15 minut");
    // 5 x 65535 minutes: 227 days 13 h 15 min.
    const wxString duration = U("Dla zadanego okresu rejestracji, czas do zakończenia rejestracji powinien zawierać "
                                "się w przedziale od 1 min do 227 dni 13 godz 15 min");
    // The interval is checked first: in the first five rows the delay and the duration are empty
    // as well, yet its message appears. 11 minutes need 3 intervals of 5 after rounding up, hence
    // 4 records. 327670 minutes are 65534 intervals and give the largest count, 65535; one minute
    // more would need 65536.
    const struct {
        const char *interval, *delay, *duration;
        wxString message;
        uint32_t records;
    } cases[] = {
        {"0", "", "", interval, 0},
        {"256", "", "", interval, 0},
        {"", "", "", interval, 0},
        {"1e30", "", "", interval, 0},
        {"5x", "", "", interval, 0},
        {" 5 ", "65535", "10", wxString(), 3},
        {"5", "65536", "10", delay, 0},
        {"5", "0", "10", delay, 0},
        {"5", "12abc", "10", delay, 0},
        {"5", "1", "11", wxString(), 4},
        {"5", "1", "1", wxString(), 2},
        {"5", "1", "327670", wxString(), 65535},
        {"5", "1", "327671", duration, 0},
        {"5", "1", "0", duration, 0},
        {"5", "1", "-5", duration, 0},
        {"5", "1", "", duration, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.interval << " / " << c.delay << " / " << c.duration);
        form.SetText(Tq212MissionForm::kInterval, c.interval);
        form.SetValue(Tq212MissionForm::kStartMode, 1);
        form.SetText(Tq212MissionForm::kStartDelay, c.delay);
        form.SetValue(Tq212MissionForm::kStopMode, 1);
        form.SetText(Tq212MissionForm::kDuration, c.duration);
        EXPECT_EQ(c.message, Ok());
        if (c.message.empty()) {
            EXPECT_EQ(c.records, form.m_stopRecords);
        }
    }
    EXPECT_EQ(3, Tq212MissionForm::RecordsFor(10, 5));
    EXPECT_EQ(4, Tq212MissionForm::RecordsFor(11, 5));
}

TEST_F(Tq212Mission, SetTimesOnTheDevicesClock) {
    // Mode 2 is a set time. The delay is judged in whole minutes: 3932159 seconds are 65535
    // minutes and 59 seconds and pass, 3932160 are 65536 minutes and do not. An end is compared
    // with the chosen start, so 300 seconds ahead is too early when the start is 600 ahead. -1
    // means that nothing is selected.
    const struct {
        int start_mode;
        int64_t start;
        int stop_mode;
        int64_t stop;
        const char *message;
    } cases[] = {
        {2, k_device_clock, 0, 0, ""},
        {2, k_device_clock - 1, 0, 0, "Opóźnienie startu misji nie może dotyczyć przeszłości"},
        {2, k_device_clock + 3932159, 0, 0, ""},
        {2, k_device_clock + 3932160, 0, 0,
         "Opóźnienie startu misji nie może być większe niż 45 dni 12 godzin 15 sekund"},
        {0, 0, 2, k_device_clock + 60, ""},
        {0, 0, 2, k_device_clock - 60, "Nieprawidłowy czas końca rejestracji (zbyt mały)"},
        {2, k_device_clock + 600, 2, k_device_clock + 300, "Nieprawidłowy czas końca rejestracji (zbyt mały)"},
        {-1, 0, 0, 0, "Nie wybrano wartości opóźnienia startu misji"},
        {0, 0, -1, 0, "Nie podano czasu automatycznego końca rejestracji"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        form.SetValue(Tq212MissionForm::kStartMode, c.start_mode);
        form.SetValue(Tq212MissionForm::kStopMode, c.stop_mode);
        form.MissionTiming::m_startTime = c.start;
        form.MissionTiming::m_stopTime = c.stop;
        EXPECT_EQ(U(c.message), Ok());
    }
    form.SetValue(Tq212MissionForm::kStartMode, 2);
    form.SetValue(Tq212MissionForm::kStopMode, 0);
    form.MissionTiming::m_startTime = k_device_clock + 120;
    EXPECT_EQ(wxString(), Ok());
    // A set time is passed on as a time, and the delay in minutes stays 0, so only one of the two
    // is in force.
    EXPECT_EQ(k_device_clock + 120, form.m_startAt);
    EXPECT_EQ(0u, form.m_startDelay);
}

TEST_F(Tq212Mission, StartKeyRulesOutSetTimes) {
    form.SetValue(Tq212MissionForm::kStartMode, 2);
    form.SetValue(Tq212MissionForm::kStopMode, 2);
    form.SetValue(Tq212MissionForm::kStartByKey, 1);
    // The dialog calls this when a choice or the key box changes; here it has to be called by hand
    // after SetValue.
    form.OnModeChanged();
    // The set-time choices lose their selection and are disabled.
    EXPECT_EQ(-1, form.Value(Tq212MissionForm::kStartMode));
    EXPECT_EQ(-1, form.Value(Tq212MissionForm::kStopMode));
    EXPECT_FALSE(form.GetEnables().start_at_time);
    EXPECT_FALSE(form.GetEnables().stop_at_time);
    // The start is checked before the end, so with both missing only the start is reported.
    EXPECT_EQ(U("Nie wybrano wartości opóźnienia startu misji"), Ok());
    // A valid start brings the message about the end to light.
    form.SetValue(Tq212MissionForm::kStartMode, 0);
    EXPECT_EQ(U("Nie podano czasu automatycznego końca rejestracji"), Ok());
    form.SetValue(Tq212MissionForm::kStartByKey, 0);
    form.OnModeChanged();
    EXPECT_TRUE(form.GetEnables().start_at_time);
    // Other choices stay.
    form.SetValue(Tq212MissionForm::kStartMode, 1);
    form.SetValue(Tq212MissionForm::kStartByKey, 1);
    form.OnModeChanged();
    // A delay counted in minutes goes together with the start key, so this choice survives.
    EXPECT_EQ(1, form.Value(Tq212MissionForm::kStartMode));
    EXPECT_TRUE(form.GetEnables().start_delay);
}

TEST_F(Tq212Mission, ThresholdsAndDescription) {
    const wxString temperature = U("Wartość alarmu powinna zawierać się z zakresie <-40, 85>");
    const wxString humidity = U("Wartość alarmu wilgotności powinna zawierać się z zakresie <0, 100>");
    const struct {
        const char *t_min, *t_max, *h_min, *h_max;
        wxString message;
        int field;
        int values[4];
    } cases[] = {
        {"-40,0", "85", "0", "100", wxString(), 0, {-400, 850, 0, 1000}},
        {"-40.06", "85", "0", "100", temperature, Tq212MissionForm::kTempMin, {}},
        {"-2,5", "85.04", "10", "90", wxString(), 0, {-25, 850, 100, 900}},
        {"1", "85.05", "10", "90", temperature, Tq212MissionForm::kTempMax, {}},
        {"", "20", "10", "90", temperature, Tq212MissionForm::kTempMin, {}},
        {"1e30", "20", "10", "90", temperature, Tq212MissionForm::kTempMin, {}},
        {"1", "20", "-0.1", "90", humidity, Tq212MissionForm::kHumMin, {}},
        {"1", "20", "10", "100.1", humidity, Tq212MissionForm::kHumMax, {}},
        {"1", "20", "10", "9x", humidity, Tq212MissionForm::kHumMax, {}},
        // Not compared with each other.
        {"30", "20", "90", "10", wxString(), 0, {300, 200, 900, 100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.t_min << " " << c.t_max << " " << c.h_min << " " << c.h_max);
        form.SetText(Tq212MissionForm::kTempMin, c.t_min);
        form.SetText(Tq212MissionForm::kTempMax, c.t_max);
        form.SetText(Tq212MissionForm::kHumMin, c.h_min);
        form.SetText(Tq212MissionForm::kHumMax, c.h_max);
        const std::optional<FormError> e = form.Apply(k_device_clock);
        EXPECT_EQ(c.message, e ? LoadString(e->message_id) : wxString());
        if (e) {
            EXPECT_EQ(c.field, e->field);
        }
        if (!e) {
            EXPECT_EQ(c.values[0], form.m_tempMin);
            EXPECT_EQ(c.values[1], form.m_tempMax);
            EXPECT_EQ(c.values[2], form.m_humMin);
            EXPECT_EQ(c.values[3], form.m_humMax);
        }
    }
    // Without the humidity channel both come back as 0.
    form.m_humidityPresent = false;
    form.SetText(Tq212MissionForm::kHumMin, "abc");
    EXPECT_EQ(wxString(), Ok());
    EXPECT_EQ(0, form.m_humMin);
    EXPECT_EQ(0, form.m_humMax);

    form.SetText(Tq212MissionForm::kDescription, "100%");
    EXPECT_EQ(U("W nazwie nie może występować znak \"%\""), Ok());
    // A line break is allowed and kept exactly as typed.
    form.SetText(Tq212MissionForm::kDescription, "a\r\nb");
    EXPECT_EQ(wxString(), Ok());
    EXPECT_EQ("a\r\nb", form.m_description);
}

class MissionDevice : public TestDevice {
public:
    using TestDevice::TestDevice;
    bool RunMissionDialog(Tq212MissionForm &form) override {
        // Notes what the dialog would have shown before the lines below overwrite it.
        shown = Shown{form.m_humidityPresent, form.m_interval, form.m_tempMin, form.m_descriptionMax};
        // The members are set directly, past the fields and their checks, as if the user had
        // entered valid values and pressed OK.
        form.m_description = "Nowa";
        form.m_interval = 10;
        form.m_overwrite = false;
        form.m_startByKey = true;
        form.m_alarmLatched = false;
        form.m_startDelay = 30;
        form.m_stopRecords = 7;
        form.m_tempMin = -25;
        form.m_tempMax = 300;
        form.m_humMin = 100;
        form.m_humMax = 900;
        return true;
    }
    struct Shown {
        bool humidity;
        int interval, temp_min, description_max;
    };
    // Stays empty when the dialog was never opened, which the test can tell apart from a dialog
    // showing zeros.
    std::optional<Shown> shown;
};

TEST_F(Tq212Device, MissionStartErasesWritesDescriptionAndSettings) {
    MissionDevice device(&context);
    tq212_status_t r = record_with_log();
    // The recorder's clock agrees with the computer's, so the question about setting it does not
    // come up.
    r.device_time = static_cast<uint32_t>(CDeviceModel::ComputerTime());
    Set(r);
    GetClientConfig().SetInt("TQ-212", "sample_rate", 0);
    ASSERT_TRUE(device.StartMission());
    ASSERT_TRUE(device.shown);
    EXPECT_TRUE(device.shown->humidity);
    EXPECT_EQ(1, device.shown->interval);  // a stored 0 reads as 1
    // The dialog proposes 10 and not the record's own lower threshold, which is 20.
    EXPECT_EQ(10, device.shown->temp_min);
    EXPECT_EQ(235, device.shown->description_max);  // 245 less the name's 10 bytes
    // Erase (data in memory), identifier, settings.
    ASSERT_EQ(3u, device.sent.size());
    EXPECT_EQ(6u, device.sent[0].code);
    EXPECT_EQ(101u, device.sent[1].code);
    // The name is sent back byte for byte as the record had it, since name and description can
    // only be written together; the description is the new one.
    EXPECT_EQ(0, memcmp(device.sent[1].input.data(), "Ch\xB3odnia\n1\0Nowa\0", 16));
    EXPECT_EQ(2u, device.sent[2].code);
    EXPECT_EQ(1111u, device.sent[2].caption);
    // Numbers are low byte first: interval 10, flags 0x0006 (start by key, not latched), delay 30,
    // and the 7 records at offset 12. The thresholds follow at offset 20 in the record's order, T
    // low -25 (0xFFE7), RH low 100, T high 300 (0x012C) and RH high 900 (0x0384).
    const std::vector<uint8_t> expected = {10, 0, 0x06, 0, 30, 0, 0, 0, 0, 0,    0,    0,   7,    0,   0, 0,
                                           0,  0, 0,    0, 0xE7, 0xFF, 100, 0, 0x2C, 0x01, 0x84, 0x03, 0, 0, 0, 0};
    EXPECT_EQ(expected, device.sent[2].input);
    // What the next mission starts from.
    EXPECT_EQ(10, GetClientConfig().GetInt("TQ-212", "sample_rate", 0));
    EXPECT_EQ(900, GetClientConfig().GetInt("TQ-212", "alarm2_max", 0));
    // The default passed here is 1, so a 0 can only come from a stored value and not from a
    // missing one.
    EXPECT_EQ(0, GetClientConfig().GetInt("TQ-212", "alarm_lock", 1));
}

TEST_F(Tq212Device, MissionStartSetsTheClockOnceTheMemoryIsErased) {
    // The recorder's clock a day off, data in memory; "Tak" to setting it
    // ends in a mission with the right clock: erase, clock, identifier,
    // settings. "Nie" leaves the clock alone.
    for (const bool set_clock : {true, false}) {
        SCOPED_TRACE(set_clock);
        for (const uint16_t state : {uint16_t{0x0000}, uint16_t{0x0002}}) {  // stopped, logging
            MissionDevice device(&context);
            tq212_status_t r = record_with_log();
            // 86400 seconds are one day, enough to bring up the question about the clock.
            r.device_time = static_cast<uint32_t>(CDeviceModel::ComputerTime() - 86400);
            r.state[1] = state;
            Set(r);
            // The prompt belongs to the fixture and lives through all four passes, so old answers
            // and messages have to go.
            prompt.Clear();
            // Answers are used in the order they are given, so the one about stopping must come
            // before the one about the clock.
            if (state == 0x0002) prompt.AnswerMessage(wxID_YES);  // a new mission stops the running one
            prompt.AnswerMessage(set_clock ? wxID_YES : wxID_NO);
            ASSERT_TRUE(device.StartMission());
            std::vector<uint32_t> codes;
            for (const Sent &sent : device.sent) codes.push_back(sent.code);
            // The erase (6) has to come before the clock (3), because the time cannot be set while
            // the memory holds data. The running mission gets no stop request (5) of its own.
            EXPECT_EQ(set_clock ? (std::vector<uint32_t>{6, 3, 101, 2}) : (std::vector<uint32_t>{6, 101, 2}), codes);
            if (set_clock) {
                EXPECT_EQ(1096u, device.sent[1].caption);
                EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}), device.sent[1].input);
            }
            // Only the questions: no refusal on the way.
            EXPECT_EQ(state == 0x0002 ? 2u : 1u, prompt.Messages().size());
        }
    }
}

}  // namespace

namespace {

// ---- The status form ----

const FormCell *cell(const std::vector<FormCell> &cells, int id) {
    // The pointer leads into the vector passed in. With a temporary vector it may be used only
    // within the same expression. Null means that the form has no cell for that control.
    for (const FormCell &c : cells)
        if (c.id == id) return &c;
    return nullptr;
}

TEST(Tq212StatusForm, CellsOfARecord) {
    TestFormatOptions options(',');
    tq212_status_t r = record_with_log();
    r.state[0] = 0x0003;  // humidity, service mode
    r.state[1] = 0x0200;  // calibration error
    r.temperature = -32768;
    r.settings.mission_flags = 0x0005;
    r.version_b[1] = 2;
    // The second argument tells whether the link works.
    std::vector<FormCell> cells = Tq212FormCells(Tq212Status(r), true);
    EXPECT_EQ("----- ", cell(cells, 2418)->text);
    // The raw value lies below any threshold.
    EXPECT_TRUE(cell(cells, 1820)->alarm);
    EXPECT_EQ("2,0 ", cell(cells, 1820)->text);
    EXPECT_EQ("45,5 ", cell(cells, 2417)->text);
    // The service mode is added to the version text and makes the cell an alarm.
    EXPECT_EQ("1.2.4 TRYB SERWISOWY", cell(cells, 1814)->text);
    EXPECT_TRUE(cell(cells, 1814)->alarm);
    EXPECT_EQ("2,98", cell(cells, 1824)->text);
    EXPECT_EQ("1021 ", cell(cells, 1815)->text);
    EXPECT_EQ("BEZ ZATRZASKIWANIA ", cell(cells, 2305)->text);
    EXPECT_EQ("12 ", cell(cells, 1366)->text);
    EXPECT_EQ(U("Nazwa: Chłodnia\n1"), cell(cells, 2300)->tooltip);
    // The alert cell does not always exist, so its presence is settled before it is read.
    ASSERT_NE(nullptr, cell(cells, k_form_alert));
    EXPECT_EQ(U("błąd kalibracji !"), cell(cells, k_form_alert)->text);
    // Stopped: what happens when the memory is full is not told.
    EXPECT_FALSE(cell(cells, 2299)->enabled);
    r.state[1] = 0x0002;
    // Flag 0x0001 was set all along, but the text appears only once the recorder is logging.
    EXPECT_EQ("NADPISYWANIE ", cell(Tq212FormCells(Tq212Status(r), true), 2299)->text);

    // Without humidity its displays and statics are greyed and empty.
    r.state[0] = 0;
    cells = Tq212FormCells(Tq212Status(r), true);
    for (int id : {2417, 1822, 1823}) {
        EXPECT_FALSE(cell(cells, id)->enabled) << id;
        EXPECT_EQ(wxString(), cell(cells, id)->text) << id;
    }
    // The label is greyed like its displays but keeps its text, so the form does not change its
    // layout.
    EXPECT_FALSE(cell(cells, 2320)->enabled);
    EXPECT_EQ(U("Wilgotność:"), cell(cells, 2320)->text);

    // While the server copies the log memory, the state line tells how far.
    EXPECT_EQ(wxString(), cell(cells, k_form_note)->text);
    r.log_count = -2;
    r.log_progress = 125;
    EXPECT_EQ(U("Odczyt pamięci rejestracji: 12.5 %"), cell(Tq212FormCells(Tq212Status(r), true), k_form_note)->text);
    // The value page takes the same note through its table, so both places must agree.
    EXPECT_EQ(U("Odczyt pamięci rejestracji: 12.5 %"), k_tq212_values.note(Tq212Status(r)));

    // Without the link every display is greyed but the end, left as it was.
    cells = Tq212FormCells(Tq212Status(r), false);
    for (const FormCell &c : cells) EXPECT_FALSE(c.enabled && c.id != k_form_alert) << c.id;
    // No cell is made for this control, which is how the form leaves it untouched.
    EXPECT_EQ(nullptr, cell(cells, 1367));
    EXPECT_EQ(nullptr, cell(cells, k_form_alert));
}

}  // namespace
