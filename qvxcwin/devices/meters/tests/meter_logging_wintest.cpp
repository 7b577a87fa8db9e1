// Logging switched on from the program, end to end for each meter: its
// simulator on a pseudo-terminal with the two hours it logged before,
// "Rejestracja danych" ticked on with an interval of 30 s, the meter's time
// moved on, and the new samples read into the log-data window after the
// earlier ones, saved as ".qdm" and found again in the file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <wx/checkbox.h>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/CDurationCtrl.h"
#include "qvxcwin/devices/meters/MeterLogSettings.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/tests/meter_site_helper.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"
#include "qvxcwin/logview/tests/log_windows_helper.h"
#include "sim/sim_ascii.h"
#include "sim/sim_models.h"

namespace {

struct MeterCase {
    const char *sim;      // the simulator's model name
    const char *type;     // the device type of the site
    const MeterModel *model;
    int log_command;      // "Rejestracja danych"
    const char *series;   // the temperature the meter logs
    bool fine_always;     // the series keeps hundredths whatever the resolution
};

void PrintTo(const MeterCase &c, std::ostream *os) { *os << c.sim; }

const MeterCase k_cases[] = {
    {"tq231", "TQ231", &k_tq231_meter, 23116, "TQ-231 T1 (prec)", true},
    {"tq241", "TQ241", &k_tq241_meter, 24109, "TQ-241 T1", false},
    {"tq246", "TQ246", &k_tq246_meter, 24609, "TQ-246 T1", false},
    {"tq251", "TQ251", &k_tq251_meter, 25116, "TQ-251 T", true},
    {"tq251v2", "TQ251v2", &k_tq251v2_meter, 25159, "TQ-251 T", false},
};

class MeterLoggingWindow : public LogWindows, public ::testing::WithParamInterface<MeterCase> {
protected:
    void TearDown() override { site.Stop(); }

    SimBench bench;  // outlives the site that runs it
    MeterSimSite site;
    ScriptedLogDataPromptInForce files;
};

// The samples the meter logged from first on, every 30 s: the last n
// entries of the series (any earlier ones before them), at 21.50 degrees
// in the read-out's unit.
void ExpectLogged(CLogData &log, const std::string &series, uint32_t first, size_t n, uint32_t value) {
    const std::vector<qdm_cell_t> cells = LogRecords(log, series);
    ASSERT_GE(cells.size(), n) << ::testing::PrintToString(LogDirectory(log));
    for (size_t i = 0; i < n; ++i) {
        const qdm_cell_t &cell = cells[cells.size() - n + i];
        EXPECT_EQ(first + 30 * i, cell.time) << i;
        EXPECT_EQ(value, cell.value) << i;
    }
    if (cells.size() > n) {
        EXPECT_LT(cells[cells.size() - n - 1].time, first);
    }
}

TEST_P(MeterLoggingWindow, LoggingSwitchedOnLoggedReadAndSaved) {
    const MeterCase &c = GetParam();
    sim_model_find(c.sim)->make(bench);
    auto *meter = dynamic_cast<SimAscii *>(bench.device);
    ASSERT_NE(nullptr, meter);
    ASSERT_NO_FATAL_FAILURE(site.Start(*meter, c.type, *c.model));
    GetClientConfig().Load(site.folder.path());

    // The meter's clock stands until the test moves it; logging switched on
    // now starts at its next whole half minute.
    meter->FollowClock({});
    const uint32_t clock = meter->Clock();
    const uint32_t first = (clock + 29) / 30 * 30;
    bool written = false;
    WhenShown<CDialogMeterLogSettings> settings([&](CDialogMeterLogSettings *d) {
        auto *logging = dynamic_cast<wxCheckBox *>(d->FindWindow(MeterLogForm::k_logging));
        ASSERT_NE(nullptr, logging);
        logging->SetValue(true);
        wxCommandEvent click(wxEVT_CHECKBOX, MeterLogForm::k_logging);
        click.SetEventObject(logging);
        click.SetInt(1);
        logging->GetEventHandler()->ProcessEvent(click);
        d->Interval()->SetSeconds(30);
        Click(d, wxID_OK);
        written = true;
    });
    ASSERT_TRUE(site.device->OnCommand(c.log_command))
        << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
    ASSERT_TRUE(written);

    // Three samples due: the read-out brings them after the earlier log.
    meter->AdvanceClock(first - clock + 2 * 30);
    const bool hundredths = c.fine_always || site.device->Status()->high_resolution;
    const uint32_t value = hundredths ? 2150 : 215;
    ASSERT_TRUE(site.device->ReadLog(&opener));
    PumpEvents();
    ASSERT_NE(nullptr, Document());
    CLogData *set = Document()->GetLogData();
    ASSERT_NE(nullptr, set);
    ASSERT_NO_FATAL_FAILURE(ExpectLogged(*set, c.series, first, 3, value));
    EXPECT_TRUE(prompt.Messages().empty());

    // "Zapis danych do pliku", then the file opened again.
    const std::string path = site.folder / "rejestracja.qdm";
    prompt.AnswerFile(wxString(path));
    // Saving reads the log again and refuses a device without a link or
    // whose status shows an empty memory: on a loaded machine a status poll
    // may have timed out or found no fill meanwhile, which the next poll
    // mends. The user saves from a window that shows the data held.
    ASSERT_TRUE(PumpUntil([&] {
        if (!site.device->IsCommunicating()) return false;
        const std::optional<MeterStatus> status = site.device->Status();
        return status && status->memory_fill != 0;
    }));
    ASSERT_TRUE(site.device->OnSaveAs())
        << (prompt.Messages().empty() ? wxString() : prompt.Messages().back());
    CLogData file;
    file.Open(path.c_str(), 1, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectLogged(file, c.series, first, 3, value));
    file.Close();
    Document()->Modify(false);
}

INSTANTIATE_TEST_SUITE_P(Meters, MeterLoggingWindow, ::testing::ValuesIn(k_cases),
                         [](const ::testing::TestParamInfo<MeterCase> &info) { return std::string(info.param.sim); });

}  // namespace
