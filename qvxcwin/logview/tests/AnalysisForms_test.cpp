/*
 * Drives the calculation, report, histogram and time-range forms directly, with no dialog created.
 * Init fills a form with starting values, a test then changes its public state, Validate returns a
 * refusal or nothing, and Take copies the accepted state into the m_ members and, for series, into
 * the caller's list. The profile tests also install a GraphEnvironment through a global pointer
 * before Start and reset it to null at the end. That shared environment is how a profile saved by
 * one form reaches the next one.
 */
#include <gtest/gtest.h>

#include "qvxcwin/logview/AnalysisForms.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/logdata/LogDataStatistics.h"
#include "qvxcwin/logdata/tests/analysis_fixture.h"

namespace {

using Names = std::vector<std::string>;

// A fixed "now" in seconds. Forms get it as an argument or through ManualClock, so expected times
// such as kNow - 3600 are exact.
const int64_t kNow = 1'750'000'000;

Names Texts(const std::vector<SeriesListRow> &rows) {
    Names out;
    for (const SeriesListRow &r : rows) out.push_back(r.text);
    return out;
}

using AnalysisFormsTest = AnalysisTest;

TEST_F(AnalysisFormsTest, CalcHandsBackTheChosenSeriesAndQuantities) {
    ThreeSeries();
    CalcForm form;
    // The false leaves every series in the available list; the profile test below passes true and
    // finds all of them selected. The 0 among the four flags is the minimum.
    form.Init(*log, false, 1, 0, 1, 1);
    EXPECT_EQ((Names{"t", "rh", "p"}), Texts(form.series.available));
    EXPECT_EQ(3, form.Value(CalcForm::kPeriod));  // "doba"
    EXPECT_EQ(0, form.Value(CalcForm::kMinimum));
    // The list starts with an entry so that the check after Take shows the chosen series being
    // appended, giving "kept", "t", and not replacing what was there.
    Names names{"kept"};
    // Nothing chosen: 5078, nothing handed back.
    auto refused = form.Validate();
    // ASSERT and not EXPECT, because the next lines dereference the refusal and must not run when
    // there is none.
    ASSERT_TRUE(refused);
    EXPECT_EQ(5078u, refused->message_id);
    EXPECT_EQ(wxICON_ERROR, refused->icon);

    form.series.MoveToSelected(0);
    form.SetValue(CalcForm::kPeriod, 0);  // "1 godzina"
    form.range = {1, Local(2024, 1, 2, 10), Local(2024, 1, 2, 11)};
    ASSERT_FALSE(form.Validate());
    form.Take(&names);
    EXPECT_EQ((Names{"kept", "t"}), names);
    EXPECT_EQ(0, form.m_period);
    EXPECT_EQ(1, form.m_calcAverage);
    EXPECT_EQ(0, form.m_calcMinimum);
    EXPECT_EQ(Local(2024, 1, 2, 11), form.m_to);

    // What the document does with the choice: "t 1h avg" is added.
    PeriodStatisticsRequest request;
    request.series = {"t"};
    request.from = form.m_from;
    request.to = form.m_to;
    request.average = form.m_calcAverage != 0;
    // Period index 0 is the one-hour choice, hence the "1h" in the name of the added series.
    request.period = form.m_period;
    ComputePeriodStatistics(*log, request);
    EXPECT_NE(nullptr, log->FindEntry(QDM_RECORDS, "t 1h avg"));
    EXPECT_EQ(nullptr, log->FindEntry(QDM_RECORDS, "t 1h min"));
}

TEST_F(AnalysisFormsTest, CalcProfileWithoutPeriodIsRefusedUntilOneIsChosen) {
    ThreeSeries();
    CalcForm form;
    form.Init(*log, true, 1, 1, 1, 1);
    EXPECT_EQ((Names{"t", "rh", "p"}), Texts(form.series.selected));
    EXPECT_TRUE(form.series.available.empty());
    // A period of -1 stands for "none chosen". The series are all selected by Init, so the missing
    // period is the only thing left for Validate to refuse.
    form.LoadQuantities(-1, 0, 1, 1, 0);
    Names names;
    auto refused = form.Validate();
    ASSERT_TRUE(refused);
    EXPECT_EQ(230u, refused->message_id);
    EXPECT_EQ(CalcForm::kPeriod, refused->field);
    form.SetValue(CalcForm::kPeriod, 4);
    ASSERT_FALSE(form.Validate());
    form.Take(&names);
    EXPECT_EQ((Names{"t", "rh", "p"}), names);
    EXPECT_EQ(0, form.m_calcAmplitude);
    EXPECT_EQ(1, form.m_calcMaximum);
    // The combo's five periods, without "tydzień" (228).
    EXPECT_EQ(229, CalcForm::kPeriodTexts[4]);
}

TEST_F(AnalysisFormsTest, ReportTakesSeriesInRowOrder) {
    ThreeSeries();
    ReportForm form;
    form.Init(*log, false);
    Names names;
    ASSERT_TRUE(form.Validate());
    EXPECT_EQ(5078u, form.Validate()->message_id);
    // Series are listed in the order they are moved. Taking row 2 and then row 0 gives p, t.
    // Sending p back puts it at the end of the available list, now rh, p, so row 1 is p and the
    // selection ends as t, p.
    form.series.MoveToSelected(2);  // p
    form.series.MoveToSelected(0);  // t
    form.series.MoveToAvailable(0);
    form.series.MoveToSelected(1);  // p again, now last of the available list
    EXPECT_EQ((Names{"t", "p"}), Texts(form.series.selected));
    // Both bounds are 2^32 plus a small number. Validate accepts them, and Take keeps only the low
    // 32 bits, 5 and 9.
    form.range = {0, 0x1'0000'0005, 0x1'0000'0009};
    ASSERT_FALSE(form.Validate());
    form.Take(&names);
    EXPECT_EQ((Names{"t", "p"}), names);
    // Picker times are 32-bit.
    EXPECT_EQ(5, form.m_from);
    EXPECT_EQ(9, form.m_to);
}

TEST_F(AnalysisFormsTest, HistogramSettingsParseCheckAndMendTheBins) {
    ThreeSeries();
    HistogramSettingsForm form;
    // Bounds and step are integers counted in units of the last decimal. With one decimal, 200 is
    // shown as "20,0" and the step 10 as "1,0".
    form.Init(log.get(), 200, 300, 10, 1, ',', -1, Local(2024, 1, 2, 10), Local(2024, 1, 2, 12), kNow);
    EXPECT_EQ("20,0", form.Text(HistogramSettingsForm::kLower));
    EXPECT_EQ("30,0", form.Text(HistogramSettingsForm::kUpper));
    EXPECT_EQ("1,0", form.Text(HistogramSettingsForm::kStep));
    EXPECT_EQ(0, form.range.preset);  // the requested range is all there is

    form.SetText(HistogramSettingsForm::kLower, "0,0");
    form.SetText(HistogramSettingsForm::kUpper, "50,0");
    form.SetText(HistogramSettingsForm::kStep, "0");
    ASSERT_FALSE(form.Validate());
    form.Take();
    EXPECT_EQ(0, form.m_lower);
    // The typed text goes back through the same scale: "50,0" with one decimal becomes 500.
    EXPECT_EQ(500, form.m_upper);
    EXPECT_EQ(1, form.m_step);  // 0 becomes one unit of the last decimal

    // Lower now equals upper, both 50,0. Equal bounds are refused too, although the message speaks
    // of a minimum greater than the maximum.
    form.SetText(HistogramSettingsForm::kLower, "50,0");
    auto refused = form.Validate();
    ASSERT_TRUE(refused);
    EXPECT_EQ(1581u, refused->message_id);
    EXPECT_EQ(wxString::FromUTF8("Wartość minimum większa od maksimum!"), refused->Text());

    // The first field that does not parse takes the focus.
    form.SetText(HistogramSettingsForm::kLower, "10,0");
    form.SetText(HistogramSettingsForm::kUpper, "x");
    refused = form.Validate();
    ASSERT_TRUE(refused);
    EXPECT_EQ(5117u, refused->message_id);
    EXPECT_EQ(HistogramSettingsForm::kUpper, refused->field);
}

// More bins than a histogram holds are refused at OK, with a message,
// instead of being made.
TEST_F(AnalysisFormsTest, HistogramSettingsRefuseTooManyBins) {
    HistogramSettingsForm form;
    form.Init(log.get(), 0, 100, 1, 0, ',', -1, 100, 200, kNow);
    // The requested 100 to 200 is not taken as everything the log has, so the form starts on
    // preset 1, which keeps the two bounds as given.
    EXPECT_EQ(1, form.range.preset);
    EXPECT_EQ(100, form.range.from);
    // With no decimals and a step of 1, the range 0 to 10001 needs 10001 bins, one over the limit.
    // The 10000 tried below is the largest count still accepted.
    form.SetText(HistogramSettingsForm::kUpper, "10001");
    auto refused = form.Validate();
    ASSERT_TRUE(refused);
    EXPECT_EQ(1189u, refused->message_id);
    EXPECT_EQ(wxString::FromUTF8("Zbyt wiele przedziałów histogramu (najwyżej 10000) !"), refused->Text());
    form.SetText(HistogramSettingsForm::kUpper, "10000");
    EXPECT_FALSE(form.Validate());
}

TEST_F(AnalysisFormsTest, RangeStartsByModeAndHandsBackThePreset) {
    RangeForm form;
    // With true the form starts on the range it was given, under preset 0.
    form.Init(true, 100, 200, kNow);
    EXPECT_EQ(0, form.range.preset);
    EXPECT_EQ(100, form.range.from);
    EXPECT_EQ(200, form.range.to);
    EXPECT_EQ(222, form.CaptionText());
    // With false the same arguments give preset 7, the 86400 seconds up to now, and the passed 100
    // and 200 are not used as the start. Calling Init again on a used form replaces the range and
    // the caption.
    form.Init(false, 100, 200, kNow);
    EXPECT_EQ(7, form.range.preset);
    EXPECT_EQ(kNow - 86400, form.range.from);
    EXPECT_EQ(kNow, form.range.to);
    EXPECT_EQ(221, form.CaptionText());
    form.range = {1, 120, 180};
    form.Take();
    EXPECT_EQ(1, form.m_preset);
    EXPECT_EQ(120, form.m_from);
    EXPECT_EQ(180, form.m_to);
}

TEST_F(AnalysisFormsTest, CalcProfileKeepsQuantitiesAndAMissingPeriod) {
    ThreeSeries();
    GraphEnvironment environment;  // a configuration tree of this test
    SetGraphEnvironment(&environment);
    ScriptedPrompt prompt;
    // ManualClock is set in milliseconds while kNow is in seconds, hence the factor of 1000.
    ManualClock clock(int64_t{kNow} * 1000);
    const int64_t from = Local(2024, 1, 2, 10), to = Local(2024, 1, 2, 12);
    {
        CalcForm form;
        form.Init(*log, false, 1, 1, 1, 1);
        // Start follows Init and reads the list of stored profiles, still empty here. The second
        // form below finds "noc" after the same two calls.
        form.Start(from, to);
        EXPECT_TRUE(form.profiles.names.empty());
        // Takes the place of the dialog that asks for a name: it fills in the name and returns
        // true for "accepted".
        form.ask_profile_name = [](std::string &name) {
            name = "noc";
            return true;
        };
        form.series.MoveToSelected(1);  // rh
        // Saved with no period on purpose, to show that -1 survives the round trip and is not
        // replaced by a default.
        form.LoadQuantities(-1, 0, 1, 0, 1);
        form.SaveProfile();
        EXPECT_EQ((Names{"noc"}), form.profiles.names);
        EXPECT_TRUE(form.profiles.delete_enabled);
        EXPECT_EQ(0, form.m_calcAmplitude);  // saving takes the boxes
        // Saving again under that name, answered No: nothing written.
        prompt.AnswerMessage(wxID_NO);
        // The callback gives "noc" again, so the form asks before overwriting. The answer has to
        // be queued beforehand because the question comes up inside this call.
        form.SaveProfile();
        EXPECT_EQ(1u, prompt.Messages().size());
        EXPECT_EQ(1u, form.profiles.names.size());
    }
    // A new form, made after the first one is gone, can know the profile only from the
    // environment.
    CalcForm form;
    form.Init(*log, false, 1, 1, 1, 1);
    form.Start(from, to);
    EXPECT_EQ((Names{"noc"}), form.profiles.names);
    form.LoadProfile(0);
    EXPECT_EQ((Names{"rh"}), Texts(form.series.selected));
    // The loaded profile overrides what Init had set, including the amplitude flag that was 1.
    EXPECT_EQ(-1, form.Value(CalcForm::kPeriod));
    EXPECT_EQ(0, form.Value(CalcForm::kAmplitude));
    EXPECT_EQ(1, form.Value(CalcForm::kMinimum));
    EXPECT_EQ(1, form.Value(CalcForm::kAverage));
    EXPECT_EQ(230u, form.Validate()->message_id);
    // A preset change forgets the profile, remembering its name.
    form.OnTimeRangeChange(kPresetLastHour);
    EXPECT_EQ(-1, form.profiles.selection);
    EXPECT_EQ("noc", form.profiles.m_profileName);
    // The hour is counted back from the ManualClock, not from the range given to Start.
    EXPECT_EQ(kNow - 3600, form.range.from);
    // The environment is a local object, so the global pointer is cleared before it goes out of
    // scope.
    SetGraphEnvironment(nullptr);
}

TEST_F(AnalysisFormsTest, ReportProfileRangeByPreset) {
    ThreeSeries();
    GraphEnvironment environment;
    SetGraphEnvironment(&environment);
    ManualClock clock(int64_t{kNow} * 1000);
    const int64_t from = Local(2024, 1, 2, 10), to = Local(2024, 1, 2, 12);
    struct Case {
        int preset;
        int64_t from, to;  // shown after loading
    } cases[] = {
        {kPresetFromTo, from + 60, to - 60},
        {kPresetToOnly, from, to - 60},      // "from" not stored: the available one
        {kPresetFromOnly, from + 60, to},
        {kPresetLast4Weeks, kNow - 28 * 86400, kNow},  // computed afresh
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.preset);
        ReportForm saving;
        saving.Init(*log, false);
        saving.Start(from, to);
        saving.ask_profile_name = [&c](std::string &name) {
            name = std::to_string(c.preset);
            return true;
        };
        saving.series.MoveToSelected(0);
        // Both bounds lie one minute inside the available range, so a stored bound can be told
        // from one filled in from that range when the profile is loaded.
        saving.range = {c.preset, from + 60, to - 60};
        saving.SaveProfile();

        ReportForm form;
        form.Init(*log, false);
        form.Start(from, to);
        // Each round adds one profile to the same environment, so the one just saved is expected
        // at the last index.
        form.LoadProfile(static_cast<int>(form.profiles.names.size()) - 1);
        EXPECT_EQ(c.preset, form.range.preset);
        EXPECT_EQ(c.from, form.range.from);
        EXPECT_EQ(c.to, form.range.to);
        EXPECT_EQ((Names{"t"}), Texts(form.series.selected));
    }
    SetGraphEnvironment(nullptr);
}

}  // namespace
