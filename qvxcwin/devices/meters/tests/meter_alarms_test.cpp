// The TQ-246's and TQ-251v2's alarm thresholds without a window: the form
// over each model's alarm record (what stays, what is read, what is
// refused and with which message), and the command that reads the record,
// runs the dialog with the site held and writes it back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/common/tests/recording_device.h"
#include "qvxcwin/devices/meters/MeterAlarms.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/tests/meter_alarms_test_util.h"
#include "qvxcwin/testing/ScriptedPrompt.h"

namespace {

wxString U(const char *text) { return wxString::FromUTF8(text); }


tq246_alarms_t tq246_alarms() {
    tq246_alarms_t a{};
    a.active = 1;
    a.lower[0] = 2345;  // 23.45 °C, more decimals than the edit shows
    a.upper[0] = 3000;
    a.lower[2] = 9999;  // T3, not measured: out of range, kept
    a.lower[3] = 9800;  // pressure, tenths
    a.upper[3] = 10500;
    a.lower[14] = 77;   // flow: no row
    a.enable[5] = 1;    // the meter's own flags go back as they came
    return a;
}
std::vector<bool> tq246_present() {
    std::vector<bool> p(TQ246_CHANNELS, true);
    p[2] = false;
    return p;
}

TEST(Tq246AlarmsForm, UntouchedValuesStayAndTypedOnesAreReadExactly) {
    TestFormatOptions options(',');
    MeterAlarmsForm form(k_tq246_alarm_table, RecordBytes(tq246_alarms()), tq246_present());
    // Temperatures shown at one decimal, pressure in tenths; T3 empty.
    EXPECT_EQ(U("23,5"), form.Text(2622));
    EXPECT_EQ(U("980,0"), form.Text(2633));
    EXPECT_EQ(U(""), form.Text(2629));
    EXPECT_TRUE(form.RowEnabled(0));
    EXPECT_FALSE(form.RowEnabled(2));

    form.SetText(2623, U("0,3"));    // tenths of a degree, stored as hundredths
    form.SetText(2625, U("-12,5"));
    form.SetText(2272, U("55,5"));   // RH upper, tenths
    ASSERT_FALSE(form.Commit());
    const tq246_alarms_t a = RecordOf<tq246_alarms_t>(form);
    EXPECT_EQ(2345, a.lower[0]);  // untouched: not rounded to 2350
    EXPECT_EQ(30, a.upper[0]);
    EXPECT_EQ(-1250, a.lower[1]);
    EXPECT_EQ(555, a.upper[4]);
    EXPECT_EQ(9800, a.lower[3]);
    EXPECT_EQ(9999, a.lower[2]);  // not measured: neither read nor checked
    EXPECT_EQ(77, a.lower[14]);
    EXPECT_EQ(1, a.enable[5]);
    EXPECT_EQ(1, a.active);
}

TEST(Tq246AlarmsForm, OutOfRangeIsRefusedWithTheRowsLimitsNotClamped) {
    TestFormatOptions options(',');
    MeterAlarmsForm form(k_tq246_alarm_table, RecordBytes(tq246_alarms()), tq246_present());
    form.SetText(2623, U("200"));
    const std::optional<FormError> e = form.Commit();
    ASSERT_TRUE(e);
    EXPECT_EQ(U("Temperatura 1 - alarm górny:\nWpisz poprawną wartość alarmu z przedziału <-40, 85>"), e->Text());
    EXPECT_EQ(2623, e->field);
    EXPECT_EQ(3000, RecordOf<tq246_alarms_t>(form).upper[0]);  // nothing stored
    // The pressure's limits in hPa, the differences' in degrees.
    form.SetText(2623, U("85"));
    form.SetText(2634, U("1100,1"));
    ASSERT_TRUE(form.Commit());
    EXPECT_EQ(U("Wpisz poprawną wartość alarmu z przedziału <500, 1100>"), form.Commit()->Message());
    form.SetText(2634, U("1100"));
    form.SetText(2641, U("-200,1"));
    EXPECT_EQ(U("Wpisz poprawną wartość alarmu z przedziału <-200, 200>"), form.Commit()->Message());
    form.SetText(2641, U("abc"));
    EXPECT_EQ(2641, form.Commit()->field);
}

TEST(Tq246AlarmsForm, KeptOrOverPreciseValuesAreRefusedWithTheRow) {
    TestFormatOptions options(',');
    // The meter holds 0,0 / 0,0 hPa: shown as it is, refused when kept.
    tq246_alarms_t in = tq246_alarms();
    in.lower[3] = in.upper[3] = 0;
    MeterAlarmsForm form(k_tq246_alarm_table, RecordBytes(in), tq246_present());
    EXPECT_EQ(U("0,0"), form.Text(2633));
    std::optional<FormError> e = form.Commit();
    ASSERT_TRUE(e);
    EXPECT_EQ(U("Ciśnienie - alarm dolny:\nWpisz poprawną wartość alarmu z przedziału <500, 1100>"), e->Text());
    EXPECT_EQ(2633, e->field);
    form.SetText(2633, U("1000"));
    e = form.Commit();
    ASSERT_TRUE(e);
    EXPECT_EQ(2634, e->field);
    form.SetText(2634, U("1100"));
    ASSERT_FALSE(form.Commit());
    EXPECT_EQ(10000, RecordOf<tq246_alarms_t>(form).lower[3]);
    // A temperature edited in tenths: 35,25 is refused, not stored as 35,3.
    form.SetText(2626, U("35,25"));
    e = form.Commit();
    ASSERT_TRUE(e);
    EXPECT_EQ(U("Wpisz poprawną wartość alarmu z przedziału <-50, 150>"), e->Message());
    EXPECT_EQ(2626, e->field);
    form.SetText(2626, U("35,2"));
    ASSERT_FALSE(form.Commit());
    EXPECT_EQ(3520, RecordOf<tq246_alarms_t>(form).upper[1]);
}

TEST(Tq246AlarmsForm, WithAlarmingOffNothingIsReadOrChecked) {
    MeterAlarmsForm form(k_tq246_alarm_table, RecordBytes(tq246_alarms()), tq246_present());
    form.SetValue(MeterAlarmsForm::k_active, 0);
    form.SetText(2623, U("200"));
    EXPECT_FALSE(form.RowEnabled(0));
    ASSERT_FALSE(form.Commit());
    const tq246_alarms_t a = RecordOf<tq246_alarms_t>(form);
    EXPECT_EQ(0, a.active);
    EXPECT_EQ(3000, a.upper[0]);
}

TEST(Tq251v2AlarmsForm, UnitsPerChannelAndTheSeparatorInTheMessage) {
    tq251v2_alarms_t in{};
    in.active = 1;
    in.low[0] = in.high[0] = 10000;  // pressure, tenths of hPa
    in.low[5] = -1234;  // dew point hundredths, shown as tenths
    in.low[9] = -100;   // altitude
    in.high[2] = 500;   // air speed 5.00
    const std::vector<bool> present(TQ251V2_CHANNELS, true);
    for (char separator : {',', '.'}) {
        TestFormatOptions options(separator);
        MeterAlarmsForm form(k_tq251v2_alarm_table, RecordBytes(in), present);
        const wxString sep(separator);
        EXPECT_EQ("-12" + sep + "3", form.Text(2637));
        EXPECT_EQ("-100", form.Text(2764));
        EXPECT_EQ("5" + sep + "00", form.Text(2759));
        form.SetText(2642, U("85,01"));
        const std::optional<FormError> e = form.Commit();
        ASSERT_TRUE(e);
        EXPECT_EQ(U("Wpisz poprawną wartość alarmu z przedziału <-40") + sep + "00, 85" + sep + "00>", e->Message());
        EXPECT_EQ(2642, e->field);
        form.SetText(2642, U("85"));
        form.SetText(2765, U("12.7"));  // whole metres: the fraction dropped
        form.SetText(2761, U("1600,0"));
        ASSERT_FALSE(form.Commit());
        const tq251v2_alarms_t out = RecordOf<tq251v2_alarms_t>(form);
        EXPECT_EQ(8500, out.high[5]);
        EXPECT_EQ(12, out.high[9]);
        EXPECT_EQ(16000, out.high[7]);
        EXPECT_EQ(-1234, out.low[5]);  // untouched
        EXPECT_EQ(500, out.high[2]);
    }
}

// The command through the dialog's seam.
struct Seen {
    int runs = 0;
    std::vector<bool> present;
    wxString name;
    const MeterAlarmTable *table = nullptr;
    bool accept = true;
    int edit = 2622;  // what the user types, and where
    wxString text = "-5";
} g_seen;

bool scripted(const MeterAlarmTable &table, const wxString &name, std::vector<uint8_t> &record,
              const std::vector<bool> &present) {
    ++g_seen.runs;
    g_seen.present = present;
    g_seen.name = name;
    g_seen.table = &table;
    if (!g_seen.accept) return false;
    MeterAlarmsForm form(table, record, present);
    form.SetValue(MeterAlarmsForm::k_active, 1);
    form.SetText(g_seen.edit, g_seen.text);
    if (form.Commit()) return false;
    record = form.Record();
    return true;
}

using Sent = SentRequest;

class RecordingMeter : public RecordingDevice<CDeviceMeter> {
public:
    RecordingMeter(qvxc_device_t *context, const MeterModel &model) : RecordingDevice(context, nullptr, model) {
        Dialogs().alarms = scripted;
    }
};

class Tq246AlarmsCommand : public ::testing::Test {
protected:
    void SetUp() override {
        memset(&context, 0, sizeof context);
        ASSERT_EQ(0, qvxc_device_open(&context, 1, "miernik", "TQ246", "1"));
        qvxc_device_lock(&context);
        context.link_state = 0;
        auto *s = static_cast<tq246_status_t *>(context.status);
        s->body.values.present[0] = 1;
        s->body.values.present[7] = 1;
        qvxc_device_unlock(&context);
        g_seen = {};
    }
    void TearDown() override {
        qvxc_device_close(&context);
    }
    qvxc_device_t context;
    ScriptedPrompt prompt;
};

TEST_F(Tq246AlarmsCommand, ReadsEditsAndWritesTheThresholds) {
    RecordingMeter meter(&context, k_tq246_meter);
    EXPECT_TRUE(meter.IsCommandEnabled(24603));
    EXPECT_TRUE(meter.OnCommand(24603));
    ASSERT_EQ(2u, meter.sent.size());
    EXPECT_EQ(3u, meter.sent[0].code);
    EXPECT_EQ(1110u, meter.sent[0].caption);
    EXPECT_EQ(4u, meter.sent[1].code);
    EXPECT_EQ(245u, meter.sent[1].caption);
    // The record on the wire: the active flag, then per channel its two
    // flags and its thresholds, 16 bits each, low byte first.
    ASSERT_EQ(91u, meter.sent[1].input.size());
    EXPECT_EQ(1, meter.sent[1].input[0]);
    EXPECT_EQ(0x0C, meter.sent[1].input[3]);   // T1 lower -500: 0xFE0C
    EXPECT_EQ(0xFE, meter.sent[1].input[4]);
    EXPECT_EQ(1, g_seen.runs);
    EXPECT_EQ(U("miernik - Ustawienia progów alarmowych"), g_seen.name);
    ASSERT_EQ(TQ246_CHANNELS, g_seen.present.size());
    EXPECT_TRUE(g_seen.present[7]);
    EXPECT_FALSE(g_seen.present[1]);
}

TEST_F(Tq246AlarmsCommand, CancelWritesNothing) {
    RecordingMeter meter(&context, k_tq246_meter);
    g_seen.accept = false;
    EXPECT_FALSE(meter.OnCommand(24603));
    ASSERT_EQ(1u, meter.sent.size());
    EXPECT_EQ(3u, meter.sent[0].code);
}

}  // namespace
