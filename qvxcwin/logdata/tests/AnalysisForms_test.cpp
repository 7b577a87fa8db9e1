/*
 * Drives the analysis forms as plain objects, without a window. Init fills the editable fields,
 * the test changes them as a user would, and Accept checks them and moves the result into the m_
 * members. The calc, report and histogram forms return a refusal with a message number from
 * Accept, or nothing when the input is good. The forms only collect a choice; the statistics are
 * computed by a separate call that takes the accepted values.
 */
#include <gtest/gtest.h>

#include "qvxcwin/logdata/AnalysisForms.h"
#include "qvxcwin/logdata/LogDataStatistics.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

using Names = std::vector<std::string>;

class AnalysisFormsTest : public ::testing::Test {
protected:
    AnalysisFormsTest() : log(MemoryLog()) {}
    // Series t, rh and p with records from 10:00 to 12:00; a text entry
    // between them is no series.
    void ThreeSeries() {
        AddRecords(*log, "t", kX31, {{Local(2024, 1, 2, 10), 215}, {Local(2024, 1, 2, 11), 225}});
        log->WriteText("name", "%s", "dev");
        AddRecords(*log, "rh", kX31, {{Local(2024, 1, 2, 10, 30), 500}, {Local(2024, 1, 2, 12), 510}});
        // p has no records: it is still listed as a series but adds nothing to the available
        // range.
        AddRecords(*log, "p", kX31, {});
    }
    std::unique_ptr<CLogDataNoFile> log;
};

TEST_F(AnalysisFormsTest, SeriesAndAvailableRangeComeFromTheRecordEntries) {
    EXPECT_TRUE(RecordSeriesNames(*log).empty());
    EXPECT_FALSE(AvailableRange(*log));
    ThreeSeries();
    EXPECT_EQ((Names{"t", "rh", "p"}), RecordSeriesNames(*log));
    auto range = AvailableRange(*log);
    ASSERT_TRUE(range);
    EXPECT_EQ(Local(2024, 1, 2, 10), range->first);
    EXPECT_EQ(Local(2024, 1, 2, 12), range->second);
}

TEST_F(AnalysisFormsTest, FixedPointFieldsParseStrictly) {
    struct Case {
        const char *text;
        int decimals;
        bool ok;
        int32_t value;
    } cases[] = {
        {"", 1, true, 0},        {"0,0", 1, true, 0},     {"50,0", 1, true, 500},  {"50", 1, true, 500},
        {"1,55", 1, true, 15},   {"-1,59", 1, true, -15}, {"-0,05", 2, true, -5},  {"7", 0, true, 7},
        {"1,2,3", 1, false, 0},  {"1.5", 1, false, 0},    {"1-", 1, false, 0},     {" 1", 1, false, 0},
        {"abc", 1, false, 0},    {"99999999999", 0, false, 0}, {"214748364,8", 1, false, 0},
    };
    for (const Case &c : cases) {
        // The marker must survive each refusal. "214748364,8" with one decimal would be
        // 2147483648, one more than an int32_t holds, so it is refused instead of wrapping.
        int32_t v = 4242;
        EXPECT_EQ(c.ok, ParseFixedPointText(c.text, c.decimals, ',', &v)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 4242, v) << c.text;
    }
}

TEST_F(AnalysisFormsTest, CalcHandsBackTheChosenSeriesAndQuantities) {
    ThreeSeries();
    CalcForm form;
    form.Init(*log, false, 1, 0, 1, 1);
    EXPECT_EQ((Names{"t", "rh", "p"}), form.series.available);
    EXPECT_EQ(3, form.period);  // "doba"
    EXPECT_FALSE(form.minimum);
    // Accept appends to the caller's list rather than replacing it, so "kept" shows both that a
    // refusal adds nothing and that a success keeps what was there.
    Names names{"kept"};
    // Nothing chosen: 5078, nothing handed back.
    auto refused = form.Accept(&names);
    ASSERT_TRUE(refused);
    EXPECT_EQ(5078, refused->message);
    EXPECT_EQ(Names{"kept"}, names);
    // The refusal came before the period was taken over: the form shows 3, but m_period still has
    // its starting value.
    EXPECT_EQ(-1, form.m_period);

    form.series.MoveToSelected(0);
    form.period = 0;  // "1 godzina"
    form.range = {1, Local(2024, 1, 2, 10), Local(2024, 1, 2, 11)};
    EXPECT_FALSE(form.Accept(&names));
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
    // The request's minimum is left at its default, so the log gains the average entry and no "t
    // 1h min".
    request.average = form.m_calcAverage != 0;
    request.period = form.m_period;
    ComputePeriodStatistics(*log, request);
    EXPECT_NE(nullptr, log->FindEntry(QDM_RECORDS, "t 1h avg"));
    EXPECT_EQ(nullptr, log->FindEntry(QDM_RECORDS, "t 1h min"));
}

TEST_F(AnalysisFormsTest, CalcProfileWithoutPeriodIsRefusedUntilOneIsChosen) {
    ThreeSeries();
    CalcForm form;
    // With true as the second argument the form starts with all series selected; with false they
    // all start as available.
    form.Init(*log, true, 1, 1, 1, 1);
    EXPECT_EQ((Names{"t", "rh", "p"}), form.series.selected);
    EXPECT_TRUE(form.series.available.empty());
    // The period of -1 stands for none chosen. Selected series alone do not satisfy Accept, and
    // the refusal names the combo as the control to correct.
    form.LoadQuantities(-1, 0, 1, 1, 0);
    Names names;
    auto refused = form.Accept(&names);
    ASSERT_TRUE(refused);
    EXPECT_EQ(230, refused->message);
    EXPECT_EQ(CalcForm::kPeriodCombo, refused->control);
    EXPECT_TRUE(names.empty());
    form.period = 4;
    EXPECT_FALSE(form.Accept(&names));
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
    EXPECT_EQ(5078, form.Accept(&names)->message);
    form.series.MoveToSelected(2);  // p
    form.series.MoveToSelected(0);  // t
    // Selected names keep the order in which they were added: the list is p, t here, so index 0
    // sends p back and leaves t first.
    form.series.MoveToAvailable(0);
    form.series.MoveToSelected(1);  // p again, now last of the available list
    EXPECT_EQ((Names{"t", "p"}), form.series.selected);
    // Both times have a bit set above the low 32. Accept keeps only the low half, so 0x100000005
    // comes back as 5.
    form.range = {0, 0x1'0000'0005, 0x1'0000'0009};
    EXPECT_FALSE(form.Accept(&names));
    EXPECT_EQ((Names{"t", "p"}), names);
    // Picker times are 32-bit.
    EXPECT_EQ(5, form.m_from);
    EXPECT_EQ(9, form.m_to);
}

TEST_F(AnalysisFormsTest, HistogramSettingsParseCheckAndMendTheBins) {
    ThreeSeries();
    HistogramSettingsForm form;
    // Limits and step are passed as scaled integers: with one decimal and a comma, 200 is shown as
    // "20,0" and 10 as "1,0". The preset of -1 leaves Init to find one that fits the requested
    // times.
    form.Init(log.get(), 200, 300, 10, 1, ',', -1, Local(2024, 1, 2, 10), Local(2024, 1, 2, 12));
    EXPECT_EQ("20,0", form.lower_text);
    EXPECT_EQ("30,0", form.upper_text);
    EXPECT_EQ("1,0", form.step_text);
    EXPECT_EQ(0, form.range.preset);  // the requested range is all there is

    form.lower_text = "0,0";
    form.upper_text = "50,0";
    form.step_text = "0";
    EXPECT_FALSE(form.Accept());
    EXPECT_EQ(0, form.m_lower);
    EXPECT_EQ(500, form.m_upper);
    EXPECT_EQ(1, form.m_step);  // 0 becomes one unit of the last decimal

    // Lower now equals upper, both 50,0, and a histogram without any width is refused.
    form.lower_text = "50,0";
    auto refused = form.Accept();
    ASSERT_TRUE(refused);
    EXPECT_EQ(1581, refused->message);

    // A field that parsed before the bad one keeps its new value.
    form.lower_text = "10,0";
    form.upper_text = "x";
    refused = form.Accept();
    ASSERT_TRUE(refused);
    EXPECT_EQ(5117, refused->message);
    EXPECT_EQ(HistogramSettingsForm::kUpper, refused->control);
    // Lower has the 100 parsed in this refused try, while upper still holds the 500 of an earlier
    // one. After a refusal the members can therefore be a mix of new and old values.
    EXPECT_EQ(100, form.m_lower);
    EXPECT_EQ(500, form.m_upper);
}

// Differs from the dialog as first written: more bins than a histogram
// holds are refused at OK instead of being made.
TEST_F(AnalysisFormsTest, HistogramSettingsRefuseTooManyBins) {
    HistogramSettingsForm form;
    form.Init(log.get(), 0, 100, 1, 0, ',', 1, 100, 200);
    EXPECT_EQ(1, form.range.preset);
    EXPECT_EQ(100, form.range.from);
    // From 0 to 10001 in steps of 1 makes 10001 bins, one above the limit that the refusal carries
    // as its argument. An upper limit of 10000 gives exactly the largest number allowed.
    form.upper_text = "10001";
    auto refused = form.Accept();
    ASSERT_TRUE(refused);
    EXPECT_EQ(1189, refused->message);
    EXPECT_EQ((Names{"10000"}), refused->args);
    form.upper_text = "10000";
    EXPECT_FALSE(form.Accept());
}

TEST_F(AnalysisFormsTest, RangeStartsByModeAndHandsBackThePreset) {
    RangeForm form;
    // The first argument decides both the starting preset, 0 or 7, and the caption; the times
    // passed are the same in both calls.
    form.Init(true, 100, 200);
    EXPECT_EQ(0, form.range.preset);
    EXPECT_EQ(222, form.CaptionText());
    form.Init(false, 100, 200);
    EXPECT_EQ(7, form.range.preset);
    EXPECT_EQ(221, form.CaptionText());
    form.range = {1, 120, 180};
    form.Accept();
    EXPECT_EQ(1, form.m_preset);
    EXPECT_EQ(120, form.m_from);
    EXPECT_EQ(180, form.m_to);
}

}  // namespace
