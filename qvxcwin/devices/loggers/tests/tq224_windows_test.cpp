// What the TQ-224's status and information windows show of a status
// record, and its mission form: plain functions, without a display.
#include <gtest/gtest.h>

#include <cstring>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/devices/loggers/Tq224MissionForm.h"
#include "qvxcwin/devices/loggers/tests/logger_cells_fixture.h"
#include "qvxcwin/devices/loggers/tests/tq224_test_util.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Checks the cell lists that Tq224StatusCells and Tq224InfoCells build from a status record, then
// the mission form and its remembered settings. SetUp leaves a logger that has kept its data, with
// a mix of measured and unmeasured channels. The tests change the shared record s between checks
// and expect the next TextOf or Find to follow it. Numbers are stored as tenths and shown with a
// decimal comma.
class Tq224Cells : public LoggerCellsTest<Tq224Status, Tq224StatusCells> {
protected:
    void SetUp() override {
        LoggerCellsTest::SetUp();
        // State 2 sets neither the empty nor the recording flag, so the windows describe the last
        // registration.
        s = Tq224Record(2, 1767225600);
        tq224_config_t &c = s.r.body.config;
        // T4 and inputs 2 and 4 stay unmeasured, and T1 alone has its alarm on, so greyed and live
        // rows stand side by side.
        c.channels.temp_measured[0] = c.channels.temp_measured[1] = c.channels.temp_measured[2] = 1;
        c.channels.input_measured[0] = c.channels.input_measured[2] = 1;
        c.alarms.temp_alarm[0] = 1;
        c.alarms.lower[0] = 50;
        c.alarms.upper[0] = 300;
        // Equal to T1's lower threshold on purpose: the comparison must be strict, and 50 against
        // 50 is no alarm.
        c.measured[0] = 50;
        c.measured[1] = -125;
    }
};

}  // namespace

TEST_F(Tq224Cells, IdentityPowerAndTheKeptRegistration) {
    snprintf(s.r.ident.text, sizeof s.r.ident.text, "%s", "Magazyn\r\n100%");
    EXPECT_EQ(wxString("224"), TextOf(kTq224Serial));
    EXPECT_EQ(wxString("1.0.7"), TextOf(kTq224Version));
    // The line break inside the name must not reach the tooltip, where spaces stand in its place;
    // the percent sign has to come through unchanged.
    EXPECT_EQ(wxString::Format(LoadString(1655), "Magazyn   100%"), Find(kTq224Name)->tooltip);
    // None of the power flags is set in this record, which reads as a good battery.
    EXPECT_EQ(wxString("ok"), TextOf(kTq224Battery));
    EXPECT_EQ(wxColour(0, 128, 0), Find(kTq224Battery)->colour);
    EXPECT_EQ(wxString::FromUTF8("Ostatnia rejestracja"), TextOf(kTq224GroupMission));
    EXPECT_EQ(wxString::FromUTF8("rejestracja wyłączona"), TextOf(kTq224State));
    EXPECT_EQ(wxColour(255, 0, 0), Find(kTq224State)->colour);
    // The fill is in tenths, so 1000 shows as 100,0 and 5 as 0,5 with its leading zero.
    s.r.body.config.memory_fill = 1000;
    EXPECT_EQ(wxString("100,0"), TextOf(kTq224Fill));
    s.r.body.config.memory_fill = 5;
    EXPECT_EQ(wxString("0,5"), TextOf(kTq224Fill));
    EXPECT_EQ(wxString("ZATRZYMANIE "), TextOf(kTq224FullMode));
    EXPECT_EQ(wxString("10"), TextOf(kTq224Interval));
    EXPECT_TRUE(Find(kTq224FillLabel)->enabled);
    // Empty memory: the registration part greyed.
    s = Tq224Record(1, 1767225600);
    EXPECT_FALSE(Find(kTq224Fill)->enabled);
    EXPECT_FALSE(Find(kTq224IntervalLabel)->enabled);
    // Recording: green.
    s = Tq224Record(3, 1767225600);
    // Set after the record was replaced, since the assignment above drops every earlier change to
    // s.
    s.r.body.config.overwrite = 1;
    EXPECT_EQ(wxString("trwa rejestracja"), TextOf(kTq224State));
    EXPECT_EQ(wxColour(0, 128, 0), Find(kTq224State)->colour);
    EXPECT_EQ(wxString("Aktualna rejestracja"), TextOf(kTq224GroupMission));
    EXPECT_EQ(wxString("NADPISYWANIE "), TextOf(kTq224FullMode));
}

TEST_F(Tq224Cells, BatteryTextsByTheFirstFlagThatHolds) {
    const struct {
        int flag;  // of external, battery, charging, none
        unsigned text;
        bool alarm;
    } cases[] = {{3, 5063, true}, {2, 5065, true}, {0, 5066, false}, {1, 5067, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the flag of the previous case, which would otherwise still take part in the
        // choice.
        memset(s.r.body.config.flags_936, 0, 4);
        s.r.body.config.flags_936[c.flag] = 1;
        // A later flag never wins over an earlier one in the order.
        if (c.flag == 2) s.r.body.config.flags_936[0] = 1;
        // In the second case flags 2 and 0 are both set, and text 5065 must win over 5066.
        EXPECT_EQ(LoadString(c.text), TextOf(kTq224Battery));
        EXPECT_EQ(c.alarm, Find(kTq224Battery)->alarm);
    }
}

TEST_F(Tq224Cells, TheAlertNamesEveryFaultInItsOrder) {
    EXPECT_EQ(wxString(), TextOf(k_form_alert));
    s.r.body.config.flags_951[1] = 1;  // clock
    s.r.body.config.flag_952 = 1;      // EEPROM
    s.r.body.config.buzzer = 1;
    // The order is fixed by the window and not by the flags' places in the record: clock, buzzer,
    // EEPROM, with a space after each text.
    EXPECT_EQ(LoadString(146) + " " + LoadString(162) + " " + LoadString(152) + " ", TextOf(k_form_alert));
    EXPECT_TRUE(Find(kTq224Clock)->alarm);
    // A suppressed buzzer is no alert.
    s.r.body.config.state_948[5] = 1;
    EXPECT_EQ(LoadString(146) + " " + LoadString(152) + " ", TextOf(k_form_alert));
}

TEST_F(Tq224Cells, TemperaturesThresholdsAndInputs) {
    // A temperature takes three ids in a row: value, lower and upper threshold. T2's value is
    // therefore t1 + 3 and T4's t1 + 9, while captions and inputs advance by one.
    const int t1 = kTq224T1Value;
    // Exactly at the lower threshold: no alarm; a tenth below: the lower one.
    EXPECT_EQ(wxString::FromUTF8("5,0 °C"), TextOf(t1));
    EXPECT_FALSE(Find(t1 + 1)->alarm);
    // 49 is 4.9, a tenth under the limit of 5.0; the lower threshold's cell turns to alarm and the
    // upper one's does not.
    s.r.body.config.measured[0] = 49;
    EXPECT_TRUE(Find(t1 + 1)->alarm);
    EXPECT_FALSE(Find(t1 + 2)->alarm);
    EXPECT_EQ(wxString::FromUTF8("30,0 °C"), TextOf(t1 + 2));
    // A measurement error: its text in alarm, the thresholds never.
    s.r.body.config.flags_950[0] = 1;
    EXPECT_EQ(LoadString(1620), TextOf(t1));
    EXPECT_TRUE(Find(t1)->alarm);
    // The measured value is still 49, so the error has to suppress a threshold alarm that would
    // otherwise show.
    EXPECT_FALSE(Find(t1 + 1)->alarm);
    // T2 measured without its alarm: the thresholds greyed; T4 not measured.
    EXPECT_EQ(wxString::FromUTF8("-12,5 °C"), TextOf(t1 + 3));
    EXPECT_FALSE(Find(t1 + 4)->enabled);
    EXPECT_FALSE(Find(t1 + 9)->enabled);
    EXPECT_FALSE(Find(kTq224T1Caption + 3)->enabled);
    // Captions: the descriptions trimmed, or the numbered defaults.
    EXPECT_EQ(wxString::FromUTF8("Wejście 3"), TextOf(kTq224In1Caption + 2));
    EXPECT_EQ(wxString("Temperatura 3"), TextOf(kTq224T1Caption + 2));
    // Nine bytes hold eight characters and the terminator, which this text fills completely with
    // its two outer spaces.
    snprintf(s.r.body.desc.temp[0], 9, "%s", " Chlodn ");
    EXPECT_EQ(wxString("Chlodn"), TextOf(kTq224T1Caption));
    // Input 1, active when open: open when its state equals the level.
    s.r.body.config.channels.input_level[0] = 1;
    s.r.body.config.flags_930[0] = 1;
    EXPECT_EQ(wxString("Otwarty"), TextOf(kTq224In1State));
    // State 0 now differs from the level 1, so the input is in its inactive state.
    s.r.body.config.flags_930[0] = 0;
    EXPECT_EQ(wxString::FromUTF8("Zamknięty"), TextOf(kTq224In1State));
    // A description replaces the default word for that state; five bytes leave room for four
    // characters.
    snprintf(s.r.body.desc.inactive[0], 5, "%s", "ZAM");
    EXPECT_EQ(wxString("ZAM"), TextOf(kTq224In1State));
    // Its alarm: off greys it; on shows the active state's text.
    EXPECT_FALSE(Find(kTq224In1Alarm)->enabled);
    s.r.body.config.alarms.input_alarm[0] = 1;
    // Input 1's alarm flag is at index 4 of this array. The input itself still reads ZAM, yet the
    // alarm cell names the active state, Otwarty.
    s.r.body.config.flags_954[4] = 1;
    EXPECT_EQ(wxString("Otwarty"), TextOf(kTq224In1Alarm));
    EXPECT_TRUE(Find(kTq224In1Alarm)->alarm);
    // Input 2 is not measured.
    EXPECT_FALSE(Find(kTq224In1State + 1)->enabled);
}

TEST_F(Tq224Cells, WithoutTheLinkEveryDisplayIsGreyed) {
    usable = false;
    // Built here as well because the loop walks the list directly instead of looking cells up by
    // id.
    cells = Tq224StatusCells(s, false);
    for (const FormCell &cell : cells) {
        // The alert is left out of the loop and must be empty instead, as faults in an old record
        // say nothing about a device that is not answering.
        if (cell.id != k_form_alert) {
            EXPECT_FALSE(cell.enabled) << cell.id;
        }
    }
    EXPECT_EQ(wxString(), TextOf(k_form_alert));
}

TEST_F(Tq224Cells, TheInformationWindow) {
    tq224_config_t &c = s.r.body.config;
    c.values_912[0] = 230;
    c.values_918[0] = -52;
    c.values_924[2] = 853;
    c.flags_951[0] = 1;  // battery temperature error
    std::vector<FormCell> info = Tq224InfoCells(s, true);
    // The checks below index the list up to 8, so a shorter one must stop the test here.
    ASSERT_EQ(9u, info.size());
    EXPECT_EQ(2095, info[0].id);
    EXPECT_EQ(wxString("23,0 "), info[0].text);
    EXPECT_EQ(wxString("-5,2 "), info[3].text);
    // The battery temperature error marks this cell and leaves the voltage in cell 0 alone.
    EXPECT_TRUE(info[3].alarm);
    EXPECT_FALSE(info[0].alarm);
    // Humidity and radio only when present.
    EXPECT_FALSE(info[7].enabled);
    EXPECT_EQ(wxString(), info[7].text);
    EXPECT_FALSE(info[8].enabled);
    // The presence flag for cell 8: with it set, the 853 that was in the record all along appears
    // as 85,3.
    s.r.body.flags_847[2] = 1;
    info = Tq224InfoCells(s, true);
    EXPECT_EQ(wxString("85,3 "), info[8].text);
    EXPECT_TRUE(info[8].enabled);
    for (const FormCell &cell : Tq224InfoCells(s, false)) EXPECT_FALSE(cell.enabled);
}

TEST(Tq224MissionFormTest, IntervalRangeAndChoices) {
    // The values are interval, overwrite, buzzer and synchronised start. Overwrite keeps its value
    // as the choice index, but the buzzer and the start are reversed: index 0 means on, so buzzer
    // 0 gives choice 1.
    Tq224MissionForm form({10, 1, 0, 1});
    EXPECT_EQ(wxString("10"), form.Text(Tq224MissionForm::kInterval));
    EXPECT_EQ(1, form.Value(Tq224MissionForm::kOverwrite));
    EXPECT_EQ(1, form.Value(Tq224MissionForm::kBuzzer));  // off
    EXPECT_EQ(0, form.Value(Tq224MissionForm::kSync));    // on
    // 0 and 256 lie just outside the range of 1 to 255; the other two are not numbers.
    for (const char *bad : {"0", "256", "abc", ""}) {
        SCOPED_TRACE(bad);
        form.SetText(Tq224MissionForm::kInterval, bad);
        const std::optional<FormError> e = form.Validate();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(1630u, e->message_id);
        EXPECT_EQ(wxString::FromUTF8("Niepoprawna wartość okresu rejestracji danych\n\nDopuszczalny zakres to 1-255 minut"),
                  e->Text());
        EXPECT_EQ(Tq224MissionForm::kInterval, e->field);
    }
    for (const char *good : {"1", "255"}) {
        form.SetText(Tq224MissionForm::kInterval, good);
        EXPECT_FALSE(form.Validate().has_value()) << good;
    }
    form.SetValue(Tq224MissionForm::kOverwrite, 0);
    form.SetValue(Tq224MissionForm::kBuzzer, 0);
    form.SetValue(Tq224MissionForm::kSync, 1);
    // The interval text is still the last accepted one, 255. Choice 0 for the buzzer comes back as
    // 1 and choice 1 for the start as 0, undoing the reversal.
    ASSERT_FALSE(form.Commit().has_value());
    EXPECT_EQ(255, form.m_mission.interval);
    EXPECT_EQ(0, form.m_mission.overwrite);
    EXPECT_EQ(1, form.m_mission.buzzer);
    EXPECT_EQ(0, form.m_mission.start_sync);
}

TEST(Tq224MissionFormTest, RememberedChoicesAsBytes) {
    CConfigTree config;
    tq224_mission_start_t m = Tq224LoadMission(config);
    // Defaults: every choice on, one minute.
    EXPECT_EQ(1, m.interval);
    EXPECT_EQ(1, m.overwrite);
    EXPECT_EQ(1, m.buzzer);
    EXPECT_EQ(1, m.start_sync);
    Tq224StoreMission(config, {15, 0, 1, 0});
    // The fallback given to each GetInt differs from the expected value, so a key that was not
    // stored fails the check.
    EXPECT_EQ(15, config.GetInt("TQ-224", "sample_rate", 0));
    EXPECT_EQ(1, config.GetInt("TQ-224", "buzer_on", 0));
    EXPECT_EQ(0, config.GetInt("TQ-224", "start_synchro", 1));
    config.SetInt("TQ-224", "sample_rate", 300);
    // The interval is cut to one byte on loading: 300 - 256 = 44.
    EXPECT_EQ(44, Tq224LoadMission(config).interval);
    // Non-zero remembered values select "on".
    config.SetInt("TQ-224", "buzer_on", 7);
    EXPECT_EQ(0, Tq224MissionForm(Tq224LoadMission(config)).Value(Tq224MissionForm::kBuzzer));
}

// Greying or hiding a row never blanks its caption.
TEST(Tq224Windows, CaptionsKeepTheirText) {
    for (bool usable : {true, false}) {
        ExpectCaptionsKept(k_tq224_status_window.layout, Tq224StatusCells(Tq224Status{}, usable));
        ExpectCaptionsKept(k_tq224_info_window.layout, Tq224InfoCells(Tq224Status{}, usable));
    }
}

// Every number of the windows follows the options' separator.
TEST_F(Tq224Cells, NumbersFollowTheOptionsSeparator) {
    s.r.body.config.memory_fill = 5;
    // Comparing with an empty list makes a failure print the offending texts. The version is
    // exempt because its points are not decimal separators.
    EXPECT_EQ(std::vector<std::string>{}, PointDecimals([this] { return Tq224StatusCells(s, true); }, {kTq224Version}));
    EXPECT_EQ(std::vector<std::string>{}, PointDecimals([this] { return Tq224InfoCells(s, true); }, {kTq224Version}));
}
