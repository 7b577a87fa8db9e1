// What the ZO-421V's device window shows of a status record, worked out
// without a display: the header, the mission group by memory state, the
// attached devices and the measurement rows by device type.
#include <gtest/gtest.h>

#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/devices/common/tests/form_cells.h"
#include "qvxcwin/devices/loggers/Tq421aWindow.h"
#include "qvxcwin/devices/loggers/tests/tq421a_test_util.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Gives the expected texts their decimal comma: a stored -5 in tenths has to read "-0,5 °C",
// whatever the program's own options are.
struct CommaOptions : FormatOptions {
    char DecimalSeparator() const override { return ','; }
    int DateFormat() const override { return 2; }
};

// Show works out the cells of one record, and Cell and Row then look things up in that last
// result. A test has to call Show again after it changes the record, since the cells don't follow
// the record by themselves.
class Tq421aWindowTest : public ::testing::Test {
protected:
    void SetUp() override { SetFormatOptions(&options); }
    // The options object is a member of the fixture, so the global pointer is dropped here, before
    // the fixture is destroyed and the pointer would dangle.
    void TearDown() override { SetFormatOptions(nullptr); }
    // A missing cell is recorded as a failure, but the test goes on with a static empty cell
    // instead of dereferencing null.
    const FormCell &Cell(int id) {
        if (const FormCell *shown = ShownCell(cells, id)) return *shown;
        ADD_FAILURE() << "no cell " << id;
        static const FormCell none{.id = 0};
        return none;
    }
    // Replaces the whole vector, so a reference taken from Cell or Row must not be kept across a
    // second call.
    void Show(const Tq421aStatus &s, bool usable = true) { cells = Tq421aStatusCells(s, usable); }
    // Channel 0 is device A and 1 is device B; columns 0 to 3 are caption, value, lower and upper
    // threshold.
    const FormCell &Row(int channel, int row, int column) {
        const Tq421aRowIds ids = Tq421aRowControls(channel, row);
        return Cell(column == 0 ? ids.caption : column == 1 ? ids.value : column == 2 ? ids.lower : ids.upper);
    }
    static wxString U(const char *utf8) { return wxString::FromUTF8(utf8); }

    CommaOptions options;
    std::vector<FormCell> cells;
};

}  // namespace

TEST_F(Tq421aWindowTest, HeaderAndMissionGroupByMemoryState) {
    Tq421aStatus s = Tq421aRecord(1, 1767225600);
    // The version bytes run from the last part to the first: 3, 2, 1 is shown as 1.2.3.
    s.r.head.version[0] = 3;
    s.r.head.version[1] = 2;
    s.r.head.version[2] = 1;
    // The line break in the name must not split the tooltip; it comes out as three blanks.
    snprintf(s.r.ident.name, sizeof s.r.ident.name, "%s", "Hala\r\nA");
    s.r.config.state[kTq421aRtcReadError] = 1;
    s.r.config.state[kTq421aIicError] = 1;
    s.r.config.state[kTq421aBatteryLow] = 1;
    Show(s);
    EXPECT_EQ(wxString("421"), Cell(kTq421aSerial).text);
    EXPECT_EQ(wxString("TQ421A 1.2.3"), Cell(kTq421aVersion).text);
    EXPECT_EQ(U("Nazwa: Hala   A"), Cell(kTq421aName).tooltip);
    EXPECT_EQ(U("słaba"), Cell(kTq421aBattery).text);
    EXPECT_TRUE(Cell(kTq421aBattery).alarm);
    EXPECT_TRUE(Cell(kTq421aClock).alarm);
    // The faults, each with a blank, the weak battery not among them.
    EXPECT_EQ(U("Błąd odczytu z RTC. Błąd sprzętowy IIC. "), Cell(k_form_alert).text);
    // States 1 and 2 share their group title and red text; only the enabling of the mission cells
    // tells them apart, so an empty memory is the one case with mission false.
    const struct {
        int state;
        const char *group, *text;
        bool mission;
        wxColour colour;
    } cases[] = {{1, "Ostatnia rejestracja", "rejestracja wyłączona", false, wxColour(255, 0, 0)},
                 {2, "Ostatnia rejestracja", "rejestracja wyłączona", true, wxColour(255, 0, 0)},
                 {3, "Aktualna rejestracja", "trwa rejestracja", true, wxColour(0, 128, 0)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        // A fresh record for each state, so that the faults set above don't carry over and the
        // alert has to be empty.
        Tq421aStatus m = Tq421aRecord(c.state, 0);
        m.r.config.flags[kTq421aRollover] = 1;
        m.r.config.interval_min = 15;
        m.r.memory_percent = 42;
        Show(m);
        EXPECT_EQ(U(c.group), Cell(kTq421aMissionGroup).text);
        EXPECT_EQ(U(c.text), Cell(kTq421aState).text);
        EXPECT_EQ(c.colour, Cell(kTq421aState).colour);
        EXPECT_EQ(wxString(), Cell(k_form_alert).text);
        for (int id : {kTq421aDescription, kTq421aFullMode, kTq421aInterval, kTq421aFill, kTq421aIntervalLabel})
            EXPECT_EQ(c.mission, Cell(id).enabled) << id;
        // With an empty memory only the disabling is checked, not what the greyed cells hold.
        if (c.mission) {
            EXPECT_EQ(wxString("NADPISYWANIE "), Cell(kTq421aFullMode).text);
            EXPECT_EQ(wxString("15"), Cell(kTq421aInterval).text);
            EXPECT_EQ(wxString("42"), Cell(kTq421aFill).text);
        }
    }
}

TEST_F(Tq421aWindowTest, RowsByDeviceType) {
    Tq421aStatus s = Tq421aRecord(2, 0);
    // A: a TQ-404 with three probes; B: a TQ-403 (humidity, temperature,
    // dew point, enthalpy, mixing ratio).
    s.r.config.type_a = 2;
    s.r.config.type_b = 16;
    // word1 is the number shown for device A, word2 the one for device B.
    s.r.config.word1 = 1234;
    s.r.config.word2 = 77;
    // Tenths of a degree: -5 is -0,5 °C, which lies below the low limit 0 and under the high limit
    // 300, so only the lower threshold cell is marked.
    s.r.config.value_a[0] = -5;
    s.r.config.alarm_low_a[0] = 0;
    s.r.config.alarm_high_a[0] = 300;
    s.r.config.value_a[1] = 0x7FFFFFFC;  // no data
    s.r.config.alarm_low_a[1] = 100;  // the marker's number would exceed both
    s.r.config.alarm_high_a[1] = 100;
    s.r.config.value_a[2] = 0x7FFFFFFE;  // calibration error
    // The scale belongs to the row, not to the device: 455 in row 0 has one decimal (45,5 %), 2105
    // in row 4 has two (21,05 g/kg).
    s.r.config.value_b[0] = 455;
    s.r.config.value_b[4] = 2105;
    s.r.config.value_b[2] = 0x7FFFFFFD;  // measurement error
    Show(s);
    EXPECT_EQ(U("TQ-404 numer 1234"), Cell(kTq421aDeviceA).text);
    EXPECT_EQ(U("TQ-403 numer 77"), Cell(kTq421aDeviceB).text);
    EXPECT_EQ(wxString("Temperatura1"), Row(0, 0, 0).text);
    EXPECT_EQ(wxString("Temperatura3"), Row(0, 2, 0).text);
    EXPECT_EQ(U("-0,5 °C"), Row(0, 0, 1).text);
    EXPECT_TRUE(Row(0, 0, 2).alarm);  // below 0,0
    EXPECT_EQ(U("0,0 °C"), Row(0, 0, 2).text);
    EXPECT_EQ(U("30,0 °C"), Row(0, 0, 3).text);
    EXPECT_FALSE(Row(0, 0, 3).alarm);
    EXPECT_EQ(wxString(), Row(0, 1, 1).text);
    EXPECT_FALSE(Row(0, 1, 1).alarm);
    EXPECT_FALSE(Row(0, 1, 3).alarm);
    EXPECT_EQ(U("BŁ.KAL."), Row(0, 2, 1).text);
    EXPECT_TRUE(Row(0, 2, 1).alarm);
    // Three probes fill rows 0 to 2; the other five must be off in all four columns, caption
    // included.
    for (int row = 3; row < 8; row++)
        for (int column = 0; column < 4; column++) EXPECT_FALSE(Row(0, row, column).enabled) << row << column;
    EXPECT_EQ(U("Wilgotność"), Row(1, 0, 0).text);
    EXPECT_EQ(U("45,5 %"), Row(1, 0, 1).text);
    EXPECT_EQ(U("BŁ.POM."), Row(1, 2, 1).text);
    EXPECT_EQ(U("21,05 g/kg"), Row(1, 4, 1).text);
    // Only humidity and temperature show thresholds.
    EXPECT_TRUE(Row(1, 1, 2).enabled);
    EXPECT_FALSE(Row(1, 2, 2).enabled);
    EXPECT_FALSE(Row(1, 4, 3).enabled);
    // The type has five quantities, rows 0 to 4, so row 5 is the first one off.
    EXPECT_FALSE(Row(1, 5, 0).enabled);

    // No device, and a code the tables do not know.
    s.r.config.type_a = 255;
    s.r.config.type_b = 41;
    Show(s);
    // 255 is a known code with a text of its own, while the unknown 41 leaves the label empty;
    // both switch off all eight rows.
    EXPECT_EQ(U("Brak urządzenia"), Cell(kTq421aDeviceA).text);
    EXPECT_EQ(wxString(), Cell(kTq421aDeviceB).text);
    for (int channel = 0; channel < 2; channel++)
        for (int row = 0; row < 8; row++) EXPECT_FALSE(Row(channel, row, 1).enabled);
    // Without a usable link every row is disabled too.
    s.r.config.type_a = 2;
    // Device A has a known type again, so its row is off because of the link and not for want of a
    // device. The fill cell would be enabled in memory state 2 as well.
    Show(s, false);
    EXPECT_FALSE(Row(0, 0, 1).enabled);
    EXPECT_FALSE(Cell(kTq421aSerial).enabled);
    EXPECT_FALSE(Cell(kTq421aFill).enabled);
}

// On a switch row the sign of the low threshold names the alarming contact: 10 the open one, -10
// the closed one. Row 4 (value 1 against 10) and row 6 (value 0 against -10) match and are marked;
// row 5 (value 0 against 10) does not. The upper threshold has no use here and stays disabled.
TEST_F(Tq421aWindowTest, SwitchRowsShowContactsAndTheirAlarm) {
    Tq421aStatus s = Tq421aRecord(2, 0);
    s.r.config.type_a = 9;  // rows 4-7 are inputs 1-4
    s.r.config.alarm_flag_a[4] = 1;
    s.r.config.alarm_low_a[4] = 10;  // alarm on the open contact
    s.r.config.alarm_flag_a[5] = 1;
    s.r.config.alarm_low_a[5] = 10;
    s.r.config.alarm_flag_a[6] = 1;
    s.r.config.alarm_low_a[6] = -10;
    s.r.config.value_a[4] = 1;  // open
    s.r.config.value_a[5] = 0;  // closed
    s.r.config.value_a[6] = 0;
    s.r.config.value_a[7] = 1;  // its alarm is off
    Show(s);
    EXPECT_EQ(U("Włącznik1"), Row(0, 4, 0).text);
    EXPECT_EQ(wxString("Otwarty"), Row(0, 4, 1).text);
    EXPECT_EQ(wxString("Otwarty"), Row(0, 4, 2).text);
    EXPECT_TRUE(Row(0, 4, 2).alarm);
    EXPECT_FALSE(Row(0, 4, 3).enabled);
    EXPECT_EQ(U("Zamknięty"), Row(0, 5, 1).text);
    EXPECT_FALSE(Row(0, 5, 2).alarm);
    EXPECT_EQ(U("Zamknięty"), Row(0, 6, 2).text);
    EXPECT_TRUE(Row(0, 6, 2).alarm);
    // Without its alarm flag the row shows no alarm contact, even though the input is open.
    EXPECT_FALSE(Row(0, 7, 2).enabled);
    // Every marker is no contact: no text, never "Otwarty", no alarm.
    for (const int32_t marker : {0x7FFFFFFC, 0x7FFFFFFD, 0x7FFFFFFE, 0x7FFFFFFF}) {
        // Row 4 still has its alarm on the open contact, so a marker taken for any non-zero value
        // would read as open and raise it.
        s.r.config.value_a[4] = marker;
        Show(s);
        EXPECT_EQ(wxString(), Row(0, 4, 1).text) << marker;
        EXPECT_FALSE(Row(0, 4, 1).alarm);
        EXPECT_FALSE(Row(0, 4, 2).alarm);
    }
}

// Pins the unit and the decimals of each type, for the value and the low threshold alike. Types 45
// and 47 both give a pressure in Pa, but -5 is -0,5 Pa in the first, while -9999 stays whole in
// the second.
TEST_F(Tq421aWindowTest, FormsOfTheOtherTypes) {
    const struct {
        int type;
        int row;
        int32_t value;
        int16_t low;
        const char *caption, *value_text, *low_text;
    } cases[] = {
        {18, 0, 270, 90, "Kierunek", "270 °", "90 °"},
        {18, 1, 55, 10, "Prędkość", "5,5 m/s", "1,0 m/s"},
        {19, 0, 1500, 100, "Promieniowanie", "1500 umol/sm2", "100 umol/sm2"},
        {144, 1, 2105, -1250, "Temperatura", "21,05 °C", "-12,50 °C"},
        {40, 2, 10132, 9000, "Ciśnienie", "1013,2 hPa", "900,0 hPa"},
        {45, 0, -5, -100, "Ciśnienie", "-0,5 Pa", "-10,0 Pa"},
        {47, 0, -9999, 5, "Ciśnienie", "-9999 Pa", "5 Pa"},
        {21, 0, 123, 0, "Promieniowanie", "12,3 klx", "0,0 klx"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        Tq421aStatus s = Tq421aRecord(2, 0);
        // The codes go up to 144, which fits the byte only as an unsigned number.
        s.r.config.type_b = static_cast<uint8_t>(c.type);
        s.r.config.value_b[c.row] = c.value;
        s.r.config.alarm_low_b[c.row] = c.low;
        Show(s);
        EXPECT_EQ(U(c.caption), Row(1, c.row, 0).text);
        EXPECT_EQ(U(c.value_text), Row(1, c.row, 1).text);
        EXPECT_EQ(U(c.low_text), Row(1, c.row, 2).text);
    }
}

// Thresholds never set (both 0, as the configuration memory is erased) mark
// no alarm; a 0 beside a set partner still does.
TEST_F(Tq421aWindowTest, UnsetThresholdsMarkNoAlarm) {
    Tq421aStatus s = Tq421aRecord(2, 0);
    s.r.config.type_b = 40;
    s.r.config.value_b[0] = 455;
    s.r.config.alarm_low_b[0] = 300;
    s.r.config.alarm_high_b[0] = 700;
    // The two rows lie on opposite sides of zero, so a plain comparison with 0 and 0 would mark
    // the upper cell of one and the lower cell of the other.
    s.r.config.value_b[2] = 10132;  // 1013,2 hPa against 0,0 / 0,0
    s.r.config.value_b[1] = -15;    // -1,5 °C against 0,0 / 0,0
    Show(s);
    EXPECT_EQ(U("0,0 hPa"), Row(1, 2, 3).text);
    EXPECT_FALSE(Row(1, 2, 2).alarm);
    EXPECT_FALSE(Row(1, 2, 3).alarm);
    EXPECT_FALSE(Row(1, 1, 2).alarm);
    EXPECT_FALSE(Row(1, 1, 3).alarm);
    // The control row: 455 lies between its set limits 300 and 700.
    EXPECT_FALSE(Row(1, 0, 2).alarm);
    // One limit set makes the pair count: 10132 is above the high limit 0, which is now marked,
    // but not below 9000.
    s.r.config.alarm_low_b[2] = 9000;
    Show(s);
    EXPECT_TRUE(Row(1, 2, 3).alarm);
    EXPECT_FALSE(Row(1, 2, 2).alarm);
}

// Greying or hiding a row never blanks its caption.
TEST(Tq421aWindow, CaptionsKeepTheirText) {
    // Runs on a default record, with the link usable and not, so both ways of disabling rows are
    // covered.
    for (bool usable : {true, false})
        ExpectCaptionsKept(k_tq421a_status_window.layout, Tq421aStatusCells(Tq421aStatus{}, usable));
}
