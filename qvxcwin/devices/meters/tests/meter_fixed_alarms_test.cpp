// The alarm thresholds of the TQ-231, TQ-241 and TQ-251 without a window:
// what each row stores of a typed text or the exact refusal, what stays
// as it came (untouched values, rows the variant lacks, alarming off),
// and the command that reads the record, runs the dialog and writes it.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "common/records/tq231_records.h"
#include "common/records/tq241_records.h"
#include "common/records/tq251_records.h"
#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/meters/MeterAlarms.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/tests/meter_alarms_test_util.h"

namespace {

wxString U(const char *text) { return wxString::FromUTF8(text); }



struct Case {
    const MeterAlarmTable *table;
    size_t rows;
    int edit;
    const char *text;
    std::optional<int64_t> stored;  // none: refused with message
    const char *message = nullptr;
};

const char *k_t231 = "Wpisz poprawną wartość alarmu z przedziału <-20, 55>";
const char *k_d231 = "Wpisz poprawną wartość alarmu z przedziału <-75, 75>";
const char *k_rh = "Wpisz poprawną wartość alarmu z przedziału <0, 100>";
const char *k_t241 = "Wpisz poprawną wartość alarmu z przedziału <-40, 85>";
const char *k_t2_241 = "Wpisz poprawną wartość alarmu z przedziału <-50, 120>";
const char *k_d241 = "Wpisz poprawną wartość alarmu z przedziału <-135, 160>";
const char *k_rh251 = "Wpisz poprawną wartość alarmu z przedziału <0,1, 100,0>";
const char *k_flow251 = "Wpisz poprawną wartość alarmu z przedziału <-30,0, 30,0>";
const char *k_p251 = "Wpisz poprawną wartość alarmu z przedziału <500,0, 1100,0>";

TEST(MeterFixedAlarmsForm, TypedTextsGiveTheStoredValueOrTheRowsRefusal) {
    TestFormatOptions options(',');
    const MeterAlarmTable *t231 = &k_tq231_alarm_table, *t241 = &k_tq241_alarm_table, *t251 = &k_tq251_alarm_table;
    const Case cases[] = {
        // Thousandths of a degree, typed in hundredths.
        {t231, 4, 2163, "0,29", 290},
        {t231, 4, 2163, "0.29", 290},
        {t231, 4, 2166, "-12,5", -12500},
        {t231, 4, 2163, "18,5", 18500},
        {t231, 4, 2163, "0,299", 290},  // truncated, not rounded
        {t231, 4, 2163, "-0,299", -290},
        {t231, 4, 2166, "55", 55000},
        {t231, 4, 2163, "-20", -20000},
        {t231, 4, 2166, "55,01", std::nullopt, k_t231},
        {t231, 4, 2163, "-20,01", std::nullopt, k_t231},
        {t231, 4, 2166, "550", std::nullopt, k_t231},
        {t231, 4, 2167, "1e30", std::nullopt, k_t231},
        {t231, 4, 2164, "123456789012345678901234567890", std::nullopt, k_t231},
        {t231, 4, 2163, "abc", std::nullopt, k_t231},
        {t231, 4, 2165, "-75", -75000},
        {t231, 4, 2168, "75,01", std::nullopt, k_d231},
        {t231, 4, 2272, "100", 1000},
        {t231, 4, 2271, "-0,1", std::nullopt, k_rh},
        {t231, 4, 2272, "100,1", std::nullopt, k_rh},
        {t241, 5, 2163, "655,36", std::nullopt, k_t241},  // would wrap to 0 in 16 bits
        {t241, 5, 2166, "85", 8500},
        {t241, 5, 2167, "120", 12000},
        {t241, 5, 2164, "-50,01", std::nullopt, k_t2_241},
        {t241, 5, 2165, "-135", -13500},
        {t241, 5, 2274, "160,01", std::nullopt, k_d241},
        {t241, 5, 2273, "21,379", 2137},
        {t241, 5, 2272, "99,99", 999},
        {t251, 7, 2537, "", std::nullopt, k_rh251},
        {t251, 7, 2537, "0", std::nullopt, k_rh251},
        {t251, 7, 2537, "0,1", 1},
        {t251, 7, 2271, "100", 1000},
        {t251, 7, 2540, "-30,00", -3000},
        {t251, 7, 2274, "30,01", std::nullopt, k_flow251},
        {t251, 7, 2276, "1100", 11000},
        {t251, 7, 2542, "499,99", std::nullopt, k_p251},
        {t251, 7, 2270, "550,09", 5500},
        {t251, 7, 2536, "99999999999", std::nullopt, "Wpisz poprawną wartość alarmu z przedziału <-200,0, 550,0>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.edit << " " << c.text);
        MeterAlarmsForm form(*c.table, InRangeRecord(*c.table), std::vector<bool>(c.rows, true));
        form.SetText(c.edit, U(c.text));
        const std::optional<FormError> e = form.Commit();
        const RecordField *field = nullptr;
        for (const RecordField &f : form.Fields())
            if (f.field == c.edit) field = &f;
        ASSERT_NE(nullptr, field);
        if (c.stored) {
            ASSERT_FALSE(e) << e->Text();
            EXPECT_EQ(*c.stored, form.Get(*field));
        } else {
            ASSERT_TRUE(e);
            EXPECT_EQ(U(c.message), e->Message());
            // The refusal names the row and column, and focuses the edit.
            EXPECT_TRUE(e->Text().StartsWith(e->field_name + ":\n")) << e->Text();
            EXPECT_EQ(c.edit, e->field);
            EXPECT_EQ(field->min, form.Get(*field));  // nothing stored
        }
    }
}

TEST(MeterFixedAlarmsForm, ARefusalNamesItsRowAndColumn) {
    TestFormatOptions options(',');
    MeterAlarmsForm form(k_tq231_alarm_table, InRangeRecord(k_tq231_alarm_table), {true, true, true, true});
    form.SetText(2168, U("99999"));
    const std::optional<FormError> e = form.Commit();
    ASSERT_TRUE(e);
    EXPECT_EQ(U("Różnica temperatur - alarm górny:\nWpisz poprawną wartość alarmu z przedziału <-75, 75>"), e->Text());
    EXPECT_EQ(2168, e->field);
}

TEST(MeterFixedAlarmsForm, Tq231UntouchedHundredthsStayAtEitherResolution) {
    TestFormatOptions options(',');
    tq231_alarms_t in{};
    in.active = 1;
    in.t1_lower = 23450;
    in.t1_t2_upper = -1;
    in.rh_upper = 555;
    for (const auto &[table, shown] :
         {std::pair{&k_tq231_alarm_table, "23,5"}, std::pair{&k_tq231_hr_alarm_table, "23,45"}}) {
        MeterAlarmsForm form(*table, RecordBytes(in), {true, true, true, true});
        EXPECT_EQ(U(shown), form.Text(2163));
        EXPECT_EQ(U("55,5"), form.Text(2272));
        form.SetText(2166, U("30"));
        ASSERT_FALSE(form.Commit());
        const tq231_alarms_t out = RecordOf<tq231_alarms_t>(form);
        EXPECT_EQ(23450, out.t1_lower);
        EXPECT_EQ(-1, out.t1_t2_upper);
        EXPECT_EQ(555, out.rh_upper);
        EXPECT_EQ(30000, out.t1_upper);
    }
    MeterAlarmsForm hr(k_tq231_hr_alarm_table, RecordBytes(in), {true, true, true, true});
    EXPECT_EQ(U("23,45"), hr.Text(2163));
}

TEST(MeterFixedAlarmsForm, RowsTheVariantLacksAreEmptyAndKeepTheirValues) {
    TestFormatOptions options(',');
    tq231_alarms_t in{};
    in.active = 1;
    in.t2_lower = 999999;  // out of range: not read, not checked
    in.t1_t2_upper = 77;
    in.rh_lower = 5000;
    MeterAlarmsForm form(k_tq231_alarm_table, RecordBytes(in), {true, false, false, false});
    for (int id : {2164, 2167, 2165, 2168, 2271, 2272}) EXPECT_EQ(U(""), form.Text(id)) << id;
    EXPECT_TRUE(form.RowEnabled(0));
    EXPECT_FALSE(form.RowEnabled(1));
    EXPECT_FALSE(form.RowEnabled(3));
    form.SetText(2163, U("-10"));
    ASSERT_FALSE(form.Commit());
    const tq231_alarms_t out = RecordOf<tq231_alarms_t>(form);
    EXPECT_EQ(-10000, out.t1_lower);
    EXPECT_EQ(999999, out.t2_lower);
    EXPECT_EQ(77, out.t1_t2_upper);
    EXPECT_EQ(5000, out.rh_lower);
}

TEST(MeterFixedAlarmsForm, WithAlarmingOffTheRowsKeepTheirValuesUnchecked) {
    tq231_alarms_t in{};
    in.active = 1;
    in.t1_upper = 60000;  // beyond 550 °C
    MeterAlarmsForm form(k_tq231_alarm_table, RecordBytes(in), {true, true, true, true});
    form.SetValue(MeterAlarmsForm::k_active, 0);
    form.SetText(2163, U("9999"));
    EXPECT_FALSE(form.RowEnabled(0));
    ASSERT_FALSE(form.Commit());
    const tq231_alarms_t out = RecordOf<tq231_alarms_t>(form);
    EXPECT_EQ(0, out.active);
    EXPECT_EQ(60000, out.t1_upper);
    EXPECT_EQ(0, out.t1_lower);
}

TEST(MeterFixedAlarmsForm, Tq251KeepsTheMetersTriggeredFlags) {
    TestFormatOptions options(',');
    tq251_alarms_t in{};
    in.active = 1;
    in.low[0] = in.high[0] = 1;        // humidity: 0 is refused
    in.low[4] = in.high[4] = 10000;   // pressure
    in.low_triggered[2] = 1;
    in.high_triggered[6] = 1;
    in.high[5] = 1234;  // flow, hundredths
    MeterAlarmsForm form(k_tq251_alarm_table, RecordBytes(in), std::vector<bool>(TQ251_CHANNELS, true));
    EXPECT_EQ(U("12,34"), form.Text(2274));
    form.SetText(2541, U("-40"));
    ASSERT_FALSE(form.Commit());
    const tq251_alarms_t out = RecordOf<tq251_alarms_t>(form);
    EXPECT_EQ(-400, out.low[2]);
    EXPECT_EQ(1234, out.high[5]);
    EXPECT_EQ(1, out.low_triggered[2]);
    EXPECT_EQ(1, out.high_triggered[6]);
}

TEST(MeterFixedAlarmsForm, CaptionsCarryTheSerialNumber) {
    EXPECT_EQ(U("TQ-231 nr 1234 - alarmy"), MeterAlarmsTitle(k_tq231_alarm_table, "m", 1234));
    EXPECT_EQ(U("TQ-231 nr 7 - alarmy"), MeterAlarmsTitle(k_tq231_hr_alarm_table, "m", 7));
    EXPECT_EQ(U("TQ241 nr 65535 - alarmy"), MeterAlarmsTitle(k_tq241_alarm_table, "m", 65535));
    EXPECT_EQ(U("TQ-251 nr 3 - alarmy"), MeterAlarmsTitle(k_tq251_alarm_table, "m", 3));
}

// The command through the dialog's seam.
struct Seen {
    int runs = 0;
    std::vector<bool> present;
    wxString title;
    const MeterAlarmTable *table = nullptr;
    int edit = 0;
    wxString text;
} g_seen;

bool scripted(const MeterAlarmTable &table, const wxString &title, std::vector<uint8_t> &record,
              const std::vector<bool> &present) {
    ++g_seen.runs;
    g_seen.present = present;
    g_seen.title = title;
    g_seen.table = &table;
    MeterAlarmsForm form(table, record, present);
    form.SetValue(MeterAlarmsForm::k_active, 1);
    form.SetText(g_seen.edit, g_seen.text);
    if (form.Commit()) return false;
    record = form.Record();
    return true;
}

class RecordingMeter : public CDeviceMeter {
public:
    RecordingMeter(qvxc_device_t *context, const MeterModel &model) : CDeviceMeter(context, nullptr, model) {
        Dialogs().alarms = scripted;
    }
    bool RunRequest(const CommandRequest &c) override {
        codes.push_back(c.request->code);
        captions.push_back(c.caption);
        std::vector<uint8_t> in;
        EXPECT_TRUE(RequestInputBytes(*c.request, in));
        inputs.push_back(in);
        return true;
    }
    std::vector<uint32_t> codes;
    std::vector<unsigned> captions;
    std::vector<std::vector<uint8_t>> inputs;
};

class FixedAlarmsCommand : public ::testing::Test {
protected:
    void Open(const char *kind) {
        memset(&context, 0, sizeof context);
        ASSERT_EQ(0, qvxc_device_open(&context, 1, "miernik", kind, "1"));
        context.link_state = 0;
        opened = true;
    }
    void SetUp() override { g_seen = {}; }
    void TearDown() override {
        if (opened) qvxc_device_close(&context);
    }
    template <typename Status>
    Status &status() {
        return *static_cast<Status *>(context.status);
    }
    qvxc_device_t context;
    bool opened = false;
};

TEST_F(FixedAlarmsCommand, Tq231ReadsEditsAndWritesWithItsRowsAndResolution) {
    Open("TQ231");
    qvxc_device_lock(&context);
    auto &s = status<tq231_status_t>();
    s.body.serial = 4321;
    s.body.values.second_probe = 0;
    s.body.values.rh_read = 1;
    s.body.flags[7] = 1;
    qvxc_device_unlock(&context);
    g_seen.edit = 2163;
    g_seen.text = "18,5";
    RecordingMeter meter(&context, k_tq231_meter);
    EXPECT_TRUE(meter.IsCommandEnabled(23103));
    EXPECT_TRUE(meter.OnCommand(23103));
    ASSERT_EQ((std::vector<uint32_t>{3, 4}), meter.codes);
    EXPECT_EQ((std::vector<unsigned>{1110, 245}), meter.captions);
    EXPECT_EQ(U("TQ-231 nr 4321 - alarmy"), g_seen.title);
    EXPECT_EQ(&k_tq231_hr_alarm_table, g_seen.table);
    EXPECT_EQ((std::vector<bool>{true, false, false, true}), g_seen.present);
    // On the wire: the active flag, then T1 lower and upper, 32 bits low
    // byte first, in thousandths of a degree: 18,5 is 18500, 0x4844.
    const std::vector<uint8_t> &w = meter.inputs[1];
    ASSERT_EQ(29u, w.size());
    EXPECT_EQ((std::vector<uint8_t>{1, 0x44, 0x48, 0, 0, 0, 0, 0, 0}), std::vector<uint8_t>(w.begin(), w.begin() + 9));
}

TEST_F(FixedAlarmsCommand, Tq241RowsFollowThePanelVersion) {
    Open("TQ241");
    g_seen.edit = 2166;
    g_seen.text = "20";
    const std::pair<char, std::vector<bool>> versions[] = {
        {'A', {true, false, false, false, false}},
        {'H', {true, false, false, true, false}},
        {'P', {true, true, true, true, true}},
        {'X', {true, false, false, false, false}},
    };
    for (const auto &[version, rows] : versions) {
        qvxc_device_lock(&context);
        status<tq241_status_t>().version.variant = version;
        status<tq241_status_t>().body.serial = 12;
        qvxc_device_unlock(&context);
        RecordingMeter meter(&context, k_tq241_meter);
        EXPECT_TRUE(meter.OnCommand(24103));
        EXPECT_EQ(rows, g_seen.present) << version;
        EXPECT_EQ(U("TQ241 nr 12 - alarmy"), g_seen.title);
        EXPECT_EQ((std::vector<uint32_t>{3, 4}), meter.codes);
    }
}

TEST_F(FixedAlarmsCommand, Tq251RefusalWritesNothing) {
    Open("TQ251");
    g_seen.edit = 2537;
    g_seen.text = "";
    RecordingMeter meter(&context, k_tq251_meter);
    EXPECT_TRUE(meter.IsCommandEnabled(25103));
    EXPECT_FALSE(meter.OnCommand(25103));
    EXPECT_EQ(1, g_seen.runs);
    EXPECT_EQ(std::vector<bool>(TQ251_CHANNELS, true), g_seen.present);
    EXPECT_EQ((std::vector<uint32_t>{3}), meter.codes);
}

TEST_F(FixedAlarmsCommand, NotOfferedWhileThePanelCharges) {
    Open("TQ251");
    qvxc_device_lock(&context);
    status<tq251_status_t>().panel_mode.on = 1;
    qvxc_device_unlock(&context);
    RecordingMeter meter(&context, k_tq251_meter);
    EXPECT_FALSE(meter.IsCommandEnabled(25103));
}

}  // namespace
