// The ZO-421V as a user meets it: the server library loaded in-process as
// the program loads it, the panel simulated on a pseudo-terminal with a
// TQ-404 (four probes, four inputs) on channel A and a TQ-408 on channel B.
// Its window shows the live device; its log is read out into the log-data
// window and saved as a ".qdm" file that reads back the same.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/devices/loggers/CDeviceTQ421A.h"
#include "qvxcwin/devices/loggers/Tq421aReadout.h"
#include "qvxcwin/devices/loggers/Tq421aWindow.h"
#include "qvxcwin/devices/loggers/tests/logger_site_fixture.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "sim/sim_tq421a.h"

namespace {

// Two temperatures in tenths packed into three bytes, each less 2010.
std::vector<uint8_t> packed(int first, int second) {
    const int a = first + 2010, b = second + 2010;
    return {static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(((a >> 8) & 0x0F) | ((b >> 8) & 0x0F) << 4),
            static_cast<uint8_t>(b & 0xFF)};
}

// One record: channel A a TQ-404 with T1-T4 and inputs 1-4 (bits 4-7),
// channel B a TQ-408 (two packed values, the pressure as a word).
std::vector<uint8_t> record(int t1, int t2, int t3, int t4, uint8_t inputs, int b1, int b2, int pressure) {
    std::vector<uint8_t> r = packed(t1, t2);
    const std::vector<uint8_t> g2 = packed(t3, t4), gb = packed(b1, b2);
    r.insert(r.end(), g2.begin(), g2.end());
    r.push_back(static_cast<uint8_t>(inputs << 4));
    r.insert(r.end(), gb.begin(), gb.end());
    r.push_back(static_cast<uint8_t>(pressure & 0xFF));
    r.push_back(static_cast<uint8_t>(pressure >> 8));
    return r;
}

const std::string k_a = "Kana\xB3 A ";
const std::string k_b = "Kana\xB3 B ";

class Tq421aSite : public LoggerSite<CDeviceTQ421A> {
protected:
    void SetUp() override {
        ASSERT_EQ(0, line.Open());
        // Serial 421, one minute, A type 9, B type 40; T1 alarms above
        // 100.0 °C; input 1 alarms while it is not 1 (slot 4 of the low
        // table: the thresholds, then the alarm flags as bits).
        std::vector<uint8_t> config(128, 0);
        config[0] = 0xA5;
        config[1] = 0x01;
        config[4] = 1;
        config[5] = 9;
        config[6] = 0x28;
        config[15] = 0x10;
        config[16] = 0x10;
        config[39] = 0xE8;
        config[40] = 0x03;
        sim.SetMemory(0, config);
        sim.SetClock(time(nullptr));
        const int16_t a[8] = {215, 220, 230, 240, -32768, 0, 0, 0};
        const int16_t b[8] = {455, 210, 10132, 0, 0, 0, 0, 0};
        sim.SetValues(a, b);
        sim.SetState(0, 0, 384, 0);  // data kept
        OpenSite(sim, "TQ421A", k_tq421a_device, [](CDeviceTQ421A &d) {
            const std::optional<Tq421aStatus> s = d.CopyStatus();
            return s && s->Serial() == 421;
        });
    }
    void TearDown() override { CloseSite(); }

    SimTq421a sim;
};

}  // namespace

TEST_F(Tq421aSite, TheWindowShowsTheLiveDeviceAndItsCommandsAreOffered) {
    CViewDeviceForm *status = OpenWindow("CViewTQ421AData");
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(wxString("TQ421A - status rejestratora"), status->GetChildFrame()->GetTitle());
    EXPECT_EQ(wxString("Komunikacja: Ok"), status->GetStateBar()->GetStatusText(0));
    EXPECT_EQ(wxString("421"), Text(status, kTq421aSerial));
    EXPECT_EQ(wxString::FromUTF8("TQ-404 numer 4660"), Text(status, kTq421aDeviceA));
    EXPECT_EQ(wxString::FromUTF8("TQ-408 numer 22136"), Text(status, kTq421aDeviceB));
    EXPECT_EQ(wxString("Temperatura1"),
              dynamic_cast<wxWindow *>(status->Control(Tq421aRowControls(0, 0).caption))->GetLabel());
    EXPECT_EQ(wxString::FromUTF8("21,5 °C"), Text(status, Tq421aRowControls(0, 0).value));
    EXPECT_EQ(wxString::FromUTF8("100,0 °C"), Text(status, Tq421aRowControls(0, 0).upper));
    // Input 1 reports no data: no contact shown.
    EXPECT_EQ(wxString(), Text(status, Tq421aRowControls(0, 4).value));
    EXPECT_EQ(wxString::FromUTF8("1013,2 hPa"), Text(status, Tq421aRowControls(1, 2).value));
    EXPECT_EQ(wxString::FromUTF8("rejestracja wyłączona"), Text(status, kTq421aState));

    // Data kept: read-out, erase and the writes are offered, the stop not.
    for (int command : {42102, 42104, 42105, 42106, 42107, 42108, 42109, 42111, 42112})
        EXPECT_TRUE(device->IsCommandEnabled(command)) << command;
    EXPECT_FALSE(device->IsCommandEnabled(42110));
}

TEST_F(Tq421aSite, TheLogIsReadIntoTheLogDataWindowAndSavedAsAFile) {
    const time_t t0 = time(nullptr) / 3600 * 3600 - 7200;
    struct tm at{};
    localtime_r(&t0, &at);
    std::vector<uint8_t> records;
    for (const auto &r : {record(215, 220, 230, 240, 0x1, 200, 450, 10132), record(216, 221, 231, 241, 0x0, 201, 451, 10133),
                          record(217, 222, 232, 242, 0x0, 202, 452, 10134)})
        records.insert(records.end(), r.begin(), r.end());
    sim.SetLogBlock(0, at.tm_year + 1900, at.tm_mon + 1, at.tm_mday, at.tm_hour, at.tm_min, records, 3, 3, 3);
    ASSERT_TRUE(ReadLogToDocument(*device, [&]() -> std::unique_ptr<LogReadout> {
        return std::make_unique<Tq421aReadout>(*device->CopyStatus(), "lab", "TQ421A", time(nullptr));
    }, false, &opener));
    PumpEvents();
    ASSERT_NE(nullptr, DataView());
    CLogData *set = Document()->GetLogData();
    ASSERT_NE(nullptr, set);
    const auto t = static_cast<uint32_t>(t0);
    EXPECT_EQ((std::vector<uint32_t>{215, 216, 217}), LogValues(*set, k_a + "TQ404 T1"));
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 0}), LogValues(*set, k_a + "TQ404 W\xB3\xB9" "cznik1"));
    EXPECT_EQ((std::vector<LogEpisode>{{t + 60, 60, "Otwarty"}}), LogEpisodes(*set, k_a + "TQ404 W\xB3\xB9" "cznik1 Otwarty"));
    EXPECT_EQ((std::vector<uint32_t>{10132, 10133, 10134}), LogValues(*set, k_b + "TQ408 P"));
    auto texts = LogTexts(*set);
    EXPECT_EQ("QELTRO TQ421A", texts["type"]);
    EXPECT_EQ("421", texts["sn"]);

    // Saved through the command, then reopened.
    const std::string path = folder / "saved.qdm";
    prompt.AnswerFile(wxString(path));
    ASSERT_TRUE(device->OnCommand(42105));
    ASSERT_FALSE(prompt.shown().empty());
    const std::string offered(prompt.shown().back().file.name.mb_str());
    EXPECT_EQ(0u, offered.rfind("QELTRO_TQ421A_421_", 0)) << offered;
    CLogData file;
    file.Open(path.c_str(), 1, nullptr);
    EXPECT_EQ((std::vector<uint32_t>{215, 216, 217}), LogValues(file, k_a + "TQ404 T1"));
    EXPECT_EQ((std::vector<LogEpisode>{{t + 60, 60, "Otwarty"}}), LogEpisodes(file, k_a + "TQ404 W\xB3\xB9" "cznik1 Otwarty"));
    EXPECT_EQ("lab - TQ421A", LogTexts(file)["domain"]);
    file.Close();
}

TEST_F(Tq421aSite, ThresholdsAndSettingsAreWrittenAndReadBack) {
    sim.SetState(0x04, 0, 384, 0);  // an empty memory: nothing to erase
    ASSERT_TRUE(PumpUntil([&] {
        const std::optional<Tq421aStatus> s = device->CopyStatus();
        return s && s->MemoryState() == 1;
    }));
    Tq421aDialogs dialogs;
    dialogs.alarms = [](tq421a_alarms_t &s) {
        s.alarm_low_a[0] = -125;
        s.alarm_high_b[2] = 10500;
        return true;
    };
    dialogs.settings = [](const wxString &, tq421a_alarms_t &s, bool &) {
        s.flags[kTq421aBuzzerOn] = 1;
        return true;
    };
    device->Dialogs() = dialogs;
    const bool alarms = device->OnCommand(42102);
    // The settings are written over the setup the poll brings back.
    const bool polled = PumpUntil([&] {
        const std::optional<Tq421aStatus> s = device->CopyStatus();
        return s && s->Config().alarm_low_a[0] == -125;
    });
    const bool settings = polled && device->OnCommand(42108);
    ASSERT_TRUE(alarms);
    ASSERT_TRUE(polled);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(prompt.Messages().empty());
    ASSERT_TRUE(PumpUntil([&] {
        const std::optional<Tq421aStatus> s = device->CopyStatus();
        return s && s->Config().alarm_low_a[0] == -125 && s->Option(kTq421aBuzzerOn);
    }));
    // The panel's configuration memory: flags, then the low thresholds of
    // A from address 7 and the high ones of B from 55.
    const std::vector<uint8_t> memory = sim.Memory(0, 128);
    EXPECT_EQ(0x04, memory[2] & 0x04);
    EXPECT_EQ(0x83, memory[7]);
    EXPECT_EQ(0xFF, memory[8]);
    EXPECT_EQ(0x04, memory[59]);
    EXPECT_EQ(0x29, memory[60]);
    // What the dialogs did not touch stays: the types, input 1's alarm.
    EXPECT_EQ(9, memory[5]);
    EXPECT_EQ(0x28, memory[6]);
    EXPECT_EQ(0x10, memory[15]);
    EXPECT_EQ(0x10, memory[16]);
}

TEST_F(Tq421aSite, AMissionStartsWithItsDescription) {
    sim.SetState(0x04, 0, 384, 0);
    ASSERT_TRUE(PumpUntil([&] {
        const std::optional<Tq421aStatus> s = device->CopyStatus();
        return s && s->MemoryState() == 1;
    }));
    Tq421aDialogs dialogs;
    dialogs.mission = [](unsigned serial, int capacity, Tq421aMissionChoice &m) {
        EXPECT_EQ(421u, serial);
        EXPECT_EQ(256, capacity);
        m.interval = 15;
        m.description = "Komora 2";
        m.rollover = true;
        return true;
    };
    device->Dialogs() = dialogs;
    const bool started = device->OnCommand(42109);
    ASSERT_TRUE(started);
    EXPECT_TRUE(sim.Logging());
    const std::vector<uint8_t> memory = sim.Memory(0, 8);
    EXPECT_EQ(15, memory[4]);
    EXPECT_EQ(0x01, memory[2] & 0x01);
    ASSERT_TRUE(PumpUntil([&] {
        const std::optional<Tq421aStatus> s = device->CopyStatus();
        return s && s->Description() == "Komora 2";
    }));
}
