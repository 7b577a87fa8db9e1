// The meters' read-outs as a user starts them, against the simulated
// TQ-231, TQ-241, TQ-246, TQ-251 and TQ-251v2 on pseudo-terminals: "Historia pomiarów" opens
// the log in the log-data window, "Zapis danych do pliku" writes a ".qdm"
// file that opens again with the same series and header.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/MeterReadout.h"
#include "qvxcwin/devices/meters/tests/meter_site_helper.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"
#include "qvxcwin/logview/tests/log_windows_helper.h"
#include "qvxcwin/res/Cp1250.h"
#include "server/drivers/tq231/tests/tq231_log_helper.h"
#include "server/drivers/tq241/tests/tq241_log_helper.h"
#include "sim/sim_models.h"
#include "sim/sim_tq231.h"
#include "sim/sim_tq241.h"
#include "sim/sim_tq246.h"
#include "sim/sim_tq251.h"

namespace {

constexpr uint32_t k_start = 1767225600;

std::string cp(const char *utf8) {
    std::string bytes;
    ToCp1250(wxString::FromUTF8(utf8), bytes, nullptr);
    return bytes;
}

class MeterReadoutWindow : public LogWindows {
protected:
    void TearDown() override { site.Stop(); }

    // Reads the meter out into the window and checks the series there,
    // then saves it into a file, which opens with the same series and
    // header texts.
    void ReadSaveAndReopen(const char *file_prefix,
                           const std::vector<std::pair<std::string, std::vector<uint32_t>>> &series) {
        GetClientConfig().Load(site.folder.path());
        ASSERT_TRUE(site.device->ReadLog(&opener));
        PumpEvents();
        ASSERT_NE(nullptr, DataView());
        CLogData *set = Document()->GetLogData();
        ASSERT_NE(nullptr, set);
        for (const auto &[name, values] : series) EXPECT_EQ(values, LogValues(*set, name)) << name;
        EXPECT_EQ("lab - miernik", LogTexts(*set).at("domain"));
        EXPECT_TRUE(prompt.Messages().empty());

        const std::string path = site.folder / "odczyt.qdm";
        prompt.AnswerFile(wxString(path));
        ASSERT_TRUE(site.device->OnSaveAs());
        ASSERT_EQ(1u, prompt.shown().size());
        const std::string offered(prompt.shown()[0].file.name.mb_str());
        EXPECT_EQ(0u, offered.find(file_prefix)) << offered;
        EXPECT_EQ(1, files.config_asked);

        CLogData file;
        file.Open(path.c_str(), 1, nullptr);
        for (const auto &[name, values] : series) EXPECT_EQ(values, LogValues(file, name)) << name;
        EXPECT_EQ(LogTexts(*set), LogTexts(file));
        file.Close();

        // The file opens in the program's window too, once the read-out's
        // window (whose data the window's set already holds) is closed
        // without saving.
        prompt.AnswerMessage(wxID_NO);
        ASSERT_TRUE(manager->CloseDocument(Document(), false));
        PumpEvents();
        prompt.Clear();
        EXPECT_NE(nullptr, OpenFile(path));
        EXPECT_EQ(std::vector<wxString>{}, prompt.Messages());
    }

    // The TQ-251 with one block of two pressure samples, 1013.2 and 1013.3
    // hPa, on the site.
    void StartTq251() {
        sim251.SetMemory(Tq251PressureImage());
        site.Start(sim251, "TQ251", k_tq251_meter);
    }

    // The simulators outlive the site that runs them.
    SimTq231 sim231;
    SimTq241 sim241;
    SimTq251 sim251;
    SimTq246 sim246;
    SimTq251v2 sim251v2;
    MeterSimSite site;
    ScriptedLogDataPromptInForce files;
};

TEST_F(MeterReadoutWindow, Tq231) {
    SimTq231 &sim = sim231;
    // Normal samples with humidity, then precise ones.
    sim.SetMemory(tq231_image_of({
        {1, false, false, true, 0, k_start, 60, {{2150, 0, 455}, {2160, 0, 460}, {kTq231None, 0, 0x7FFF}}},
        {2, true, false, false, 1, k_start + 600, 60, {{21505, 0, 0}}},
    }));
    site.Start(sim, "TQ231", k_tq231_meter);
    if (HasFatalFailure()) return;
    ReadSaveAndReopen("QELTRO_TQ231_",
                      // 21.50 and 21.60 °C as tenths, 21.505 °C as hundredths.
                      {{"TQ-231 T1", {215, 216, 0x7FFF}},
                       {"TQ-231 T1 (prec)", {2151}},
                       {"TQ-231 RH", {455, 460, 0x7FFF}},
                       {"TQ-231 Grupa", {1, 1, 1, 2}},
                       {cp("TQ-231 pomiar ręczny"), {0, 0, 0, 1}}});
}

TEST_F(MeterReadoutWindow, Tq241) {
    SimTq241 &sim = sim241;
    sim.SetMemory(tq241_image_of({{3, true, true, 0, k_start, 30, {{2150, 1890, 455}, {-1234, 1900, 456}}}}));
    site.Start(sim, "TQ241", k_tq241_meter);
    if (HasFatalFailure()) return;
    const bool hundredths = site.device->Status()->high_resolution;
    ReadSaveAndReopen("QELTRO_TQ241_",
                      {{"TQ-241 T1", hundredths ? std::vector<uint32_t>{2150, 0xFB2E} : std::vector<uint32_t>{215, 0xFF85}},
                       {"TQ-241 RH", {455, 456}},
                       {"TQ-241 Grupa", {3, 3}}});
}

TEST_F(MeterReadoutWindow, Tq251) {
    StartTq251();
    if (HasFatalFailure()) return;
    ReadSaveAndReopen("QELTRO_TQ251_",
                      {{cp("TQ-251 Ciśnienie"), {10132, 10133}}, {"TQ-251 Grupa", {1, 1}}});
}

// A binary-page log memory (TQ-246, TQ-251v2) of one block of group 1
// from k_start, a sample a minute: page 0 marked in use, the header word
// (bit 15, the channel bits, the group), the time since 2000 and the
// interval, then the sample sets, high bytes first.
std::vector<uint8_t> binary_image(std::vector<uint8_t> block) {
    std::vector<uint8_t> image(2048 * 1024, 0xFF);
    image[0] = 0x00;
    std::copy(block.begin(), block.end(), image.begin() + 1);
    return image;
}

TEST_F(MeterReadoutWindow, Tq246) {
    // T1 (bit 13), pressure (bit 12), RH (bit 9): 21.50 °C, 1013.2 hPa,
    // 45.5 %, then 21.60 °C, 1013.3 hPa, 46.0 %.
    sim246.SetMemory(binary_image({0xB2, 0x01, 0x30, 0xE8, 0x75, 0x80, 0x00, 0x3C,  //
                                   0x08, 0x66, 0x27, 0x94, 0x01, 0xC7,              //
                                   0x08, 0x70, 0x27, 0x95, 0x01, 0xCC}));
    // Channels 0-4 logged, the memory 1.6 % full.
    sim246.SetRegister("I", "003C0101001F0010");
    site.Start(sim246, "TQ246", k_tq246_meter);
    if (HasFatalFailure()) return;
    const bool hundredths = site.device->Status()->high_resolution;
    ReadSaveAndReopen("QELTRO_TQ246_",
                      {{"TQ-246 T1", hundredths ? std::vector<uint32_t>{2150, 2160} : std::vector<uint32_t>{215, 216}},
                       {"TQ-246 P", {10132, 10133}},
                       {"TQ-246 RH", {455, 460}},
                       {"TQ-246 Grupa", {1, 1}},
                       {cp("TQ-246 pomiar ręczny"), {0, 0}}});
}

TEST_F(MeterReadoutWindow, Tq251v2) {
    // Temperature in its 3-byte form (bits 13 and 10), pressure, RH: 21.50
    // °C, 1013.2 hPa, 45.5 %, then 21.60 °C, 1013.3 hPa, 46.0 %.
    sim251v2.SetMemory(binary_image({0xB6, 0x01, 0x30, 0xE8, 0x75, 0x80, 0x00, 0x3C,  //
                                     0x00, 0x08, 0x66, 0x27, 0x94, 0x01, 0xC7,        //
                                     0x00, 0x08, 0x70, 0x27, 0x95, 0x01, 0xCC}));
    site.Start(sim251v2, "TQ251v2", k_tq251v2_meter);
    if (HasFatalFailure()) return;
    const bool hundredths = site.device->Status()->high_resolution;
    ReadSaveAndReopen("QELTRO_TQ251v2_",
                      {{"TQ-251 T", hundredths ? std::vector<uint32_t>{2150, 2160} : std::vector<uint32_t>{215, 216}},
                       {cp("TQ-251 Ciśnienie"), {10132, 10133}},
                       {"TQ-251 RH", {455, 460}},
                       {"TQ-251 Grupa", {1, 1}}});
}

// Report 1 of the read-out carries its percentage; every other report is
// the progress dialog's own.
TEST_F(MeterReadoutWindow, TheReadOutShowsItsPercentage) {
    qvxc_device_t context{};
    ASSERT_EQ(0, qvxc_device_open(&context, 1, "miernik", "TQ231", "1"));
    {
        CDeviceMeter meter(&context, nullptr, k_tq231_meter);
        const std::unique_ptr<LogReadout> readout = MakeTq231Readout(meter, *meter.Status());
        CDialogConnectionProgress dialog(nullptr);
        const uint32_t percent = 37;
        EXPECT_TRUE(readout->OnProgress(dialog, 1, sizeof percent, &percent));
        EXPECT_EQ(37, dialog.GetState().bar);
        EXPECT_EQ(wxString::FromUTF8("Czekaj, trwa operacja ..."), dialog.GetState().state);
        EXPECT_TRUE(readout->OnProgress(dialog, 1, 0, nullptr));
        EXPECT_EQ(37, dialog.GetState().bar);
        for (int32_t value : {0, 50, -3, 1002, 1005}) EXPECT_FALSE(readout->OnProgress(dialog, value, 0, nullptr));
    }
    qvxc_device_close(&context);
}

// What a user tries by hand: the simulators qvxsim-pty runs hold the last
// two hours, a sample a minute.
TEST_F(MeterReadoutWindow, TheSimulatorsOfTheToolHoldALogToReadOut) {
    const struct {
        const char *sim, *type;
        const MeterModel &model;
        const char *series;
    } cases[] = {{"tq231", "TQ231", k_tq231_meter, "TQ-231 T1"},
                 {"tq241", "TQ241", k_tq241_meter, "TQ-241 RH"},
                 {"tq251", "TQ251", k_tq251_meter, "TQ-251 T wewn."},
                 {"tq246", "TQ246", k_tq246_meter, "TQ-246 T1"},
                 {"tq251v2", "TQ251v2", k_tq251v2_meter, "TQ-251 RH"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sim);
        SimBench bench;
        sim_model_find(c.sim)->make(bench);
        MeterSimSite one;
        one.Start(*bench.device, c.type, c.model);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(one.device->ReadLog(&opener));
        PumpEvents();
        ASSERT_NE(nullptr, Document());
        EXPECT_EQ(120u, LogValues(*Document()->GetLogData(), c.series).size());
        EXPECT_TRUE(prompt.Messages().empty());
        one.Stop();
        Document()->Modify(false);
        opener.CloseDocuments();
        PumpEvents();
    }
}

TEST_F(MeterReadoutWindow, ADeclinedFileProtectionWritesNoFileAndIsNoSuccess) {
    StartTq251();
    if (HasFatalFailure()) return;
    GetClientConfig().Load(site.folder.path());
    const std::string path = site.folder / "declined.qdm";
    prompt.AnswerFile(wxString(path));
    files.confirm_config = false;
    EXPECT_FALSE(site.device->OnSaveAs());
    struct stat st;
    EXPECT_NE(0, stat(path.c_str(), &st));
    EXPECT_EQ(nullptr, Document());
}

TEST_F(MeterReadoutWindow, AReadOutThatFailsLeavesNoDocumentAndNoFile) {
    StartTq251();
    if (HasFatalFailure()) return;
    GetClientConfig().Load(site.folder.path());
    // A meter the server does not have, with data in its memory: its
    // requests fail.
    qvxc_device_t ghost_context{};
    ASSERT_EQ(0, qvxc_device_open(&ghost_context, 99, "ghost", "TQ251", "ghost"));
    ghost_context.session = &site.site.session;
    ghost_context.site = &site.site;
    static_cast<tq251_status_t *>(ghost_context.status)->body.log_settings.memory_fill = 10;
    {
        CDeviceMeter ghost(&ghost_context, nullptr, k_tq251_meter);
        EXPECT_FALSE(ghost.ReadLog(&opener));
        PumpEvents();
        EXPECT_EQ(nullptr, Document());
        EXPECT_EQ(1u, prompt.Messages().size());

        const std::string path = site.folder / "failed.qdm";
        prompt.AnswerFile(wxString(path));
        EXPECT_FALSE(ghost.OnSaveAs());
        struct stat st;
        EXPECT_NE(0, stat(path.c_str(), &st));
        EXPECT_EQ(2u, prompt.Messages().size());
    }
    qvxc_device_close(&ghost_context);
}

}  // namespace
