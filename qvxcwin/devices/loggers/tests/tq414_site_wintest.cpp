// The TQ-414 as a user meets it: the server library loaded in-process as
// the program loads it, the logger simulated on a pseudo-terminal. Its
// device window shows the live device; its thresholds are written through
// their dialog and read back; its log is read out into the log-data window
// and saved as a ".qdm" file that reads back the same; a mission started
// from the program logs on the simulator's time and is read out and saved.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <optional>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/devices/loggers/CDeviceTQ414.h"
#include "qvxcwin/devices/loggers/Tq414Alarms.h"
#include "qvxcwin/devices/loggers/Tq414Readout.h"
#include "qvxcwin/devices/loggers/tests/logger_site_fixture.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "sim/sim_tq414.h"

namespace {

using D = CDeviceTQ414;

std::vector<uint8_t> le16(int v) { return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)}; }

// A log block of the device's memory begun at a local time: hourly samples
// of humidity and temperature (tenths; the humidity 1010 and the
// temperature -2010 are no value) and the hour counter at its start.
std::vector<uint8_t> block(const struct tm &at, uint32_t counter, const std::vector<std::array<int, 2>> &samples) {
    std::vector<uint8_t> b(128, 0);
    b[0] = static_cast<uint8_t>(0x80 | (at.tm_year - 100));
    b[1] = static_cast<uint8_t>((at.tm_mon + 1) | 0x80);
    b[2] = static_cast<uint8_t>(at.tm_mday);
    b[3] = static_cast<uint8_t>(at.tm_hour);
    b[4] = static_cast<uint8_t>(at.tm_min);
    b[5] = static_cast<uint8_t>(counter);
    b[6] = static_cast<uint8_t>(counter >> 8);
    b[7] = static_cast<uint8_t>(counter >> 16);
    for (size_t s = 0; s < samples.size(); ++s) {
        uint8_t *p = b.data() + 8 + 3 * s;
        const int h = samples[s][0], t = samples[s][1] + 2010;
        p[0] = static_cast<uint8_t>(h & 0xFF);
        p[1] = static_cast<uint8_t>(((h >> 8) & 0x07) | ((t >> 8) << 4));
        p[2] = static_cast<uint8_t>(t & 0xFF);
    }
    b[125] = b[126] = b[127] = static_cast<uint8_t>(samples.size());
    return b;
}

class Tq414Site : public LoggerSite<CDeviceTQ414> {
protected:
    void SetUp() override {
        ASSERT_EQ(0, line.Open());
        sim.SetSerial(414);
        // Humidity 45.5 %, temperature -0.5 °C, the dehumidifier on, data
        // kept; the clock now.
        std::vector<uint8_t> values = le16(455);
        const std::vector<uint8_t> t = le16(-5);
        values.insert(values.end(), t.begin(), t.end());
        sim.SetRam(904, values);
        sim.SetRam(911, {0x04});
        sim.SetRam(948, {0x00});
        sim.SetLocalClock(time(nullptr));
        // Thresholds: humidity 40.0 and 80.0 %, temperature -10.0 and 30.0 °C.
        std::vector<uint8_t> limits;
        for (int v : {400, 800, -100, 300}) {
            const std::vector<uint8_t> b = le16(v);
            limits.insert(limits.end(), b.begin(), b.end());
        }
        sim.SetRam(1162, limits);
        OpenSite(sim, "TQ414", k_tq414_device, [](CDeviceTQ414 &d) {
            const std::optional<Tq414Status> s = d.CopyStatus();
            return s && s->Serial() == 414;
        });
    }
    void TearDown() override { CloseSite(); }
    // The log read out into the log-data window, as "Historia pomiarów"
    // does; *set is its data set.
    void ReadOut(CLogData **set) {
        ASSERT_TRUE(ReadLogToDocument(*device, [&]() -> std::unique_ptr<LogReadout> {
            return std::make_unique<Tq414Readout>(*device->CopyStatus(), "lab", "TQ414", time(nullptr));
        }, false, &opener));
        PumpEvents();
        ASSERT_NE(nullptr, DataView());
        *set = Document()->GetLogData();
        ASSERT_NE(nullptr, *set);
    }

    SimTq414 sim;
};

}  // namespace

TEST_F(Tq414Site, TheDeviceWindowShowsTheLiveDevice) {
    CViewDeviceForm *view = OpenWindow("CViewTQ414Data");
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(wxString("TQ414 - status rejestratora"), view->GetChildFrame()->GetTitle());
    EXPECT_EQ(wxString("Komunikacja: Ok"), view->GetStateBar()->GetStatusText(0));
    EXPECT_EQ(wxString("414"), Text(view, kTq414Serial));
    EXPECT_EQ(wxString("1.0.1"), Text(view, kTq414Version));
    EXPECT_EQ(wxString::FromUTF8("-0,5 °C"), Text(view, kTq414Temperature));
    EXPECT_EQ(wxString::FromUTF8("-10,0 °C"), Text(view, kTq414Temperature + 1));
    EXPECT_EQ(wxString("45,5 %"), Text(view, kTq414Humidity));
    EXPECT_EQ(wxString("80,0 %"), Text(view, kTq414Humidity + 2));
    EXPECT_EQ(wxString::FromUTF8("Włączony"), Text(view, kTq414Dehumidifier));
    EXPECT_EQ(wxString::FromUTF8("rejestracja wyłączona"), Text(view, kTq414State));
    EXPECT_EQ(wxString("Osuszacz"), dynamic_cast<wxWindow *>(view->Control(kTq414DehumidifierCaption))->GetLabel());
    // The device's commands with data kept: all but the stop.
    for (int offset : {D::kStatus, D::kStartMission, D::kReadLog, D::kSaveLog, D::kEraseMemory, D::kName,
                       D::kSetClock, D::kAlarms, D::kEraseName})
        EXPECT_TRUE(device->IsCommandEnabled(41400 + offset)) << offset;
    EXPECT_FALSE(device->IsCommandEnabled(41400 + D::kStopMission));

    // A started mission shows in the window and turns the commands round.
    prompt.AnswerMessage(wxID_YES);  // the loss of the kept data
    ASSERT_TRUE(device->OnCommand(41400 + D::kStartMission));
    ASSERT_TRUE(WaitFor([](const Tq414Status &s) { return s.Recording(); }));
    view->OnUpdate(nullptr, nullptr);
    EXPECT_EQ(wxString("trwa rejestracja"), Text(view, kTq414State));
    EXPECT_TRUE(device->IsCommandEnabled(41400 + D::kStopMission));
    EXPECT_FALSE(device->IsCommandEnabled(41400 + D::kStartMission));
}

TEST_F(Tq414Site, ThresholdsAreWrittenThroughTheirDialogAndReadBack) {
    WhenModal<CDialogTQ414Alarms>([](CDialogTQ414Alarms *dialog) {
        EXPECT_EQ(wxString::FromUTF8("TQ-414 nr 414 - ustawienia progów"), dialog->GetTitle());
        auto *low = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(Tq414AlarmsForm::kTempLow));
        auto *off = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(Tq414AlarmsForm::kDehumOffLevel));
        ASSERT_NE(nullptr, low);
        ASSERT_NE(nullptr, off);
        // In the options' decimal separator, as every threshold edit shows it.
        EXPECT_EQ(wxString("-10,0"), low->GetValue());
        low->ChangeValue("-12,5");
        off->ChangeValue("55.5");
        Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(device->OnCommand(41400 + D::kAlarms));
    ASSERT_TRUE(WaitFor([](const Tq414Status &s) {
        const tq414_alarms_t &a = s.Config().alarms;
        return a.a[0] == -125 && a.a[4] == 555;
    }));
    // What was there stays.
    const tq414_alarms_t a = device->CopyStatus()->Config().alarms;
    EXPECT_EQ(300, a.a[1]);
    EXPECT_EQ(400, a.a[2]);
    EXPECT_EQ(800, a.a[3]);

    // A value out of range keeps the dialog open with its message.
    WhenModal<CDialogTQ414Alarms>([this](CDialogTQ414Alarms *dialog) {
        dynamic_cast<wxTextCtrl *>(dialog->FindWindow(Tq414AlarmsForm::kHumHigh))->ChangeValue("100.1");
        prompt.AnswerMessage(wxID_OK);
        Click(dialog, wxID_OK);
        EXPECT_TRUE(dialog->IsModal());
        EXPECT_EQ(wxString::FromUTF8("Wilgotność - alarm górny:\nWpisz poprawną wartość progu"), prompt.Messages().back());
        Click(dialog, wxID_CANCEL);
    });
    EXPECT_FALSE(device->OnCommand(41400 + D::kAlarms));
}

TEST_F(Tq414Site, TheLogIsReadIntoTheLogDataWindowAndSavedAsAFile) {
    const time_t t0 = time(nullptr) / 3600 * 3600 - 3 * 3600;
    struct tm at{};
    localtime_r(&t0, &at);
    // Humidity 45.5, 46.0 and none; temperature -0.5, -12.0 (below the
    // lower threshold) and 2.0.
    sim.SetNv(512, block(at, 70000, {{455, -5}, {460, -120}, {1010, 20}}));
    CLogData *set = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadOut(&set));
    EXPECT_EQ((std::vector<uint32_t>{455, 460, 0x7FFF}), LogValues(*set, "TQ-414 RH"));
    EXPECT_EQ((std::vector<uint32_t>{0xFFFB, 0xFF88, 20}), LogValues(*set, "TQ-414 T"));
    EXPECT_EQ((std::vector<uint32_t>{70000, 70000, 70000}), LogValues(*set, "TQ-414 Mh"));
    const auto t = static_cast<uint32_t>(t0);
    EXPECT_EQ((std::vector<LogEpisode>{{t + 3600, 3600, "< -10.0"}}), LogEpisodes(*set, "TQ-414 T Alarm dolny"));
    EXPECT_EQ((std::vector<LogEpisode>{{t + 3600, 7200, "Brak danych"}}), LogEpisodes(*set, "TQ-414 RH Brak danych"));
    EXPECT_EQ("QELTRO TQ414", LogTexts(*set)["type"]);

    // Saved through the command, then reopened.
    const std::string path = folder / "saved.qdm";
    prompt.AnswerFile(wxString(path));
    ASSERT_TRUE(device->OnCommand(41400 + D::kSaveLog));
    ASSERT_FALSE(prompt.shown().empty());
    const std::string offered(prompt.shown().back().file.name.mb_str());
    EXPECT_EQ(0u, offered.rfind("QELTRO_TQ414_414_", 0)) << offered;
    CLogData file;
    file.Open(path.c_str(), 1, nullptr);
    EXPECT_EQ((std::vector<uint32_t>{455, 460, 0x7FFF}), LogValues(file, "TQ-414 RH"));
    EXPECT_EQ((std::vector<LogEpisode>{{t + 3600, 3600, "< -10.0"}}), LogEpisodes(file, "TQ-414 T Alarm dolny"));
    const auto texts = LogTexts(file);
    EXPECT_EQ("lab - TQ414", texts.at("domain"));
    EXPECT_EQ("1.0.1", texts.at("version"));
    EXPECT_EQ(0u, texts.count("sn"));
    file.Close();
}

// "Start misji" on a logger holding data: the memory is erased, the
// mission logs an hour apart on the simulator's time, and its samples are
// read into the log-data window, saved as a file and read back the same.
TEST_F(Tq414Site, AStartedMissionLogsAndIsReadOutAndSaved) {
    // The logger's clock on a time the test moves, from the computer's (no
    // question about the clock).
    const int64_t t0 = time(nullptr);
    auto now = std::make_shared<std::atomic<int64_t>>(t0);
    sim.SetLocalClock(t0);
    sim.FollowClock([now] { return now->load(); });
    prompt.AnswerMessage(wxID_YES);  // the loss of the kept data
    ASSERT_TRUE(device->OnCommand(41400 + D::kStartMission));
    ASSERT_TRUE(WaitFor([](const Tq414Status &s) { return s.Recording() && s.MemoryEmpty(); }));

    // Each hour's sample of what the logger measures then; the third
    // temperature above the upper threshold of 30.0 °C.
    const int64_t first = t0 - t0 % 60 + 60;
    const std::vector<uint32_t> humidity = {450, 460, 470, 480}, temperature = {200, 205, 350, 215};
    std::vector<uint32_t> times;
    for (uint32_t k = 0; k < 4; ++k) {
        std::vector<uint8_t> values = le16(static_cast<int>(humidity[k]));
        const std::vector<uint8_t> t = le16(static_cast<int>(temperature[k]));
        values.insert(values.end(), t.begin(), t.end());
        sim.SetRam(904, values);
        times.push_back(static_cast<uint32_t>(first + 3600 * k));
        *now = times.back();
        ASSERT_TRUE(WaitFor([k](const Tq414Status &s) { return s.Config().block_samples == k + 1; })) << k;
    }

    CLogData *set = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadOut(&set));
    // The dehumidifier is on: its counter steps an hour a sample.
    const std::vector<uint32_t> hours = {1, 2, 3, 4};
    const std::vector<LogEpisode> high = {{times[2], 3600, "> 30.0"}};
    auto check = [&](CLogData &log) {
        EXPECT_EQ(humidity, LogValues(log, "TQ-414 RH"));
        EXPECT_EQ(temperature, LogValues(log, "TQ-414 T"));
        EXPECT_EQ(hours, LogValues(log, "TQ-414 Mh"));
        EXPECT_EQ(times, LogTimes(log, "TQ-414 RH"));
        EXPECT_EQ(times, LogTimes(log, "TQ-414 T"));
        EXPECT_EQ(high, LogEpisodes(log, "TQ-414 T Alarm g\xF3rny"));
    };
    check(*set);

    // "Zapis danych do pliku", then the file opened again.
    const std::string path = folder / "mission.qdm";
    prompt.AnswerFile(wxString(path));
    ASSERT_TRUE(device->OnCommand(41400 + D::kSaveLog));
    CLogData file;
    file.Open(path.c_str(), 1, nullptr);
    check(file);
    file.Close();
}
