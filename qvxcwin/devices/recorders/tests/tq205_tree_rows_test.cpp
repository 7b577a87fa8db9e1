// The rows of the TQ-205 and TQ-226 tree pages, read from status records
// without a window: captions, values, alarm colours and the row image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/recorders/Tq205TreeRows.h"
#include "qvxcwin/devices/recorders/tests/tq205_test_util.h"

namespace {

// Expected texts are UTF-8 literals with Polish letters and a degree sign. Decoding them
// explicitly keeps the comparisons independent of the locale the tests run in.
wxString U(const char *text) { return wxString::FromUTF8(text); }

// One row as a plain value, so it can be compared after the row list it came from is gone. The
// order of the fields matters: the expected table fills them by position. An image of -1 stands
// for a row without one.
struct Shown {
    int level;
    wxString caption, value;
    bool red;
    int image;
};

// Lists the rows in page order and asks for each value from the same status the rows were built
// from. The texts are finished here, so a later change of record or format options needs another
// call.
std::vector<Shown> Show(const Tq205Status &status) {
    std::vector<Shown> out;
    for (const Tq205TreeRow &row : Tq205BuildTreeRows(status)) {
        const Tq205TreeValue v = Tq205RowValue(row, status);
        out.push_back({row.level, row.Shown(), v.text, v.red, v.image});
    }
    return out;
}

// The row of a caption; the first when it repeats.
const Shown *Find(const std::vector<Shown> &rows, const char *caption) {
    // Captions do repeat: "temperatura 1 - próg górny:" is a threshold under the settings and an
    // alarm flag under the advanced rows, and the scan returns the threshold. The pointer refers
    // into the caller's vector, which must outlive it.
    for (const Shown &row : rows)
        if (row.caption == U(caption)) return &row;
    // Tests also use null as the proof that a row is absent, so a row that must exist is checked
    // against null before its fields are read in the loops.
    return nullptr;
}

// The cast keeps the two's complement bits: -52 becomes 0xFFCC and is stored as CC, FF, low byte
// first.
void PutS16(Tq205Record &r, size_t offset, int16_t v) { PutU16(r, offset, static_cast<uint16_t>(v)); }
size_t Set(size_t k) { return k_tq205_settings_offset + k; }

// A recording TQ-205 with two temperature channels: the second in its
// high alarm now, a past low alarm on the first, a clock error.
Tq205Record RecordingTwoTemperatures() {
    // Everything not set below stays zero, which is why the remaining flags are expected as "0" or
    // "0 - wyłączone". The build byte is among them, so the version reads "1.0.3" with no build
    // suffix.
    Tq205Record r = ValidRecord({1, 2});
    PutU16(r, 0, 205);
    PutU16(r, 2, 1);
    PutU16(r, 4, 0);
    PutU16(r, 6, 3);
    PutU16(r, 10, 2019);
    r[12] = 3;
    r[13] = 7;
    PutU16(r, 14, 1234);
    // Alarm flags are one byte per channel in runs of eight: the high alarms present now start at
    // 33, the past low alarms at 41. Only the present alarm turns its channel's value red; the
    // past one appears just in the remarks.
    r[33 + 1] = 1;  // high alarm now
    r[41 + 0] = 1;  // past low alarm
    r[58] = 1;      // mission active
    r[70] = 1;      // clock error
    // Raw words are scaled by channel kind: kind 1 counts hundredths, so 2345 is 23.45°C, while
    // kind 2 counts tenths, so -52 is -5.2°C.
    PutS16(r, 80, 2345);
    PutS16(r, 82, -52);
    // Both voltages are in hundredths of a volt: 361 gives 3.61 V for the battery and 498 gives
    // 4.98 V for the USB supply.
    PutU16(r, 96, 361);
    PutU16(r, 98, 498);
    PutU32(r, 100, 1514768400);  // 2018-01-01 01:00 UTC
    PutU32(r, 108, 1514764800);  // mission start 01:00 local
    PutU32(r, 272, 1514761200);  // first sample an hour before it
    PutU16(r, 104, 17);
    r[106] = 3;
    r[107] = 9;
    PutU16(r, 116, 11);
    PutU16(r, 118, 12);
    r[Set(1)] = 1;
    r[Set(3)] = 1;
    r[Set(6)] = 1;
    // The switches for signalling are per channel too, low thresholds from setting 7 and high ones
    // from setting 15. Each channel gets just one of the two, so a mix-up of sides or channels
    // shows in the expected rows.
    r[Set(7)] = 1;       // low alarm of channel 0
    r[Set(15 + 1)] = 1;  // high alarm of channel 1
    r[Set(23)] = 5;
    r[Set(24)] = 2;
    PutU32(r, Set(32), 60);
    // Thresholds take two bytes per channel, low ones from setting 36 and high ones from 52,
    // scaled like the measurements. Channel 0 gets 10.00 to 30.00°C and channel 1 gets -10.0 to
    // 5.0°C.
    PutS16(r, Set(36), 1000);
    PutS16(r, Set(38), -100);
    PutS16(r, Set(52), 3000);
    PutS16(r, Set(54), 50);
    // The row must read "Chłodnia A%d": byte B3 is decoded to ł, the line break becomes a space,
    // and the percent sign comes through untouched, so the text must not be used as a format
    // string.
    const char description[] = "Ch\xB3odnia\nA%d";  // CP1250
    // The terminator is left out; the zeros already in the record end the text.
    std::memcpy(&r[Set(68)], description, sizeof description - 1);
    return r;
}

}  // namespace

TEST(Tq205TreeRows, ARecordingTq205ShowsEveryRow) {
    // Dates in the fixed form, local time.
    TestFormatOptions fixed('.', 2);
    const Tq205Status status(k_tq205_model, RecordingTwoTemperatures());
    // The whole page in order. Position matters because "Alarmy" and several threshold captions
    // occur twice, so a lookup by caption could not tell them apart. Headings have an empty value,
    // and only the first row carries an image, here 2 because flags are set.
    const Shown expected[] = {
        {0, U("nazwa misji:"), U("Chłodnia A%d"), false, 2},
        {0, U("numer seryjny:"), U("1234"), false, -1},
        {0, U("temperatura 1:"), U("23.45°C"), false, -1},
        {0, U("temperatura 2:"), U("-5.2°C"), true, -1},
        {0, U("napięcie baterii:"), U("3.61 V"), false, -1},
        {0, U("czas:"), U("2018.01.01 02:00:00"), false, -1},
        {0, U("aktualny stan:"), U("trwa rejestracja"), false, -1},
        {0, U("czas rozpoczęcia misji:"), U("2018.01.01 00:00"), false, -1},
        {0, U("czas zakończenia misji:"), U("do zakończenia - rejestracja z nadpisywaniem"), false, -1},
        {0, U("Uwagi:"),
         U("Temperatura 1 - W przeszłości był alarm dolny. Temperatura 2 - Alarm górny. "
           "Błąd ustawień zegara, wystąpił reset urządzenia."),
         true, -1},
        {0, U("Ustawienia"), U(""), false, -1},
        {1, U("Rejestracja danych"), U(""), false, -1},
        {2, U("okres rejestracji:"), U("5 min"), false, -1},
        {2, U("start rejestracji z przycisku:"), U("1 - włączone"), false, -1},
        {2, U("możliwe jest zakończenie rejestracji z przycisku:"), U("0 - wyłączone"), false, -1},
        {2, U("rejestracja z nadpisywaniem:"), U("1 - włączone"), false, -1},
        {2, U("rejestracja przy 'okrągłych' minutach:"), U("0 - wyłączone"), false, -1},
        {2, U("opóźnienie rozpoczęcia misji:"), U("0"), false, -1},
        {2, U("zakończenie misji liczone od startu:"), U("60"), false, -1},
        {1, U("Alarmy"), U(""), false, -1},
        {2, U("temperatura 1 - sygnalizacja górnego progu alarmowego:"), U("0 - wyłączona"), false, -1},
        {2, U("temperatura 1 - sygnalizacja dolnego progu alarmowego:"), U("1 - włączona"), false, -1},
        {2, U("temperatura 2 - sygnalizacja górnego progu alarmowego:"), U("1 - włączona"), false, -1},
        {2, U("temperatura 2 - sygnalizacja dolnego progu alarmowego:"), U("0 - wyłączona"), false, -1},
        {2, U("temperatura 1 - próg górny:"), U("30.00°C"), false, -1},
        {2, U("temperatura 1 - próg dolny:"), U("10.00°C"), false, -1},
        {2, U("temperatura 2 - próg górny:"), U("5.0°C"), false, -1},
        {2, U("temperatura 2 - próg dolny:"), U("-10.0°C"), false, -1},
        {2, U("sygnalizacja tylko w trakcie trwania alarmu:"), U("1"), false, -1},
        {2, U("odroczenie alarmu:"), U("2"), false, -1},
        {0, U("Zaawansowane"), U(""), false, -1},
        {1, U("Informacje"), U(""), false, -1},
        {2, U("typ urządzenia:"), U("TQ-205"), false, -1},
        {2, U("wersja oprogramowania:"), U("1.0.3"), false, -1},
        {2, U("data wersji oprogramowania:"), U("2019.03.07"), false, -1},
        {2, U("wejście 1:"), U("temperatura 1"), false, -1},
        {2, U("wejście 2:"), U("temperatura 2"), false, -1},
        {1, U("Alarmy"), U(""), false, -1},
        {2, U("temperatura 1 - próg górny:"), U("0 - wyłączone"), false, -1},
        {2, U("temperatura 1 - próg dolny:"), U("0 - wyłączone"), false, -1},
        {2, U("temperatura 1 - zatrzaśnięty próg górny:"), U("0 - wyłączone"), false, -1},
        {2, U("temperatura 1 - zatrzaśnięty próg dolny:"), U("1 - włączone"), false, -1},
        {2, U("temperatura 2 - próg górny:"), U("1 - włączone"), false, -1},
        {2, U("temperatura 2 - próg dolny:"), U("0 - wyłączone"), false, -1},
        {2, U("temperatura 2 - zatrzaśnięty próg górny:"), U("0 - wyłączone"), false, -1},
        {2, U("temperatura 2 - zatrzaśnięty próg dolny:"), U("0 - wyłączone"), false, -1},
        {1, U("Status"), U(""), false, -1},
        {2, U("skasowana pamięć:"), U("0"), false, -1},
        {2, U("rozpoczęta misja:"), U("1"), false, -1},
        {2, U("pamięć została nadpisana:"), U("0"), false, -1},
        {2, U("słaba bateria:"), U("0"), false, -1},
        {1, U("Statusy błędów"), U(""), false, -1},
        {2, U("błąd obszaru z danymi kalibracyjnymi:"), U("0"), false, -1},
        {2, U("błąd obszaru z danymi konfiguracyjnymi:"), U("0"), false, -1},
        {2, U("błąd obszaru FLASH2:"), U("0"), false, -1},
        {2, U("błąd obszaru danych konfiguracyjnych użytkownika:"), U("0"), false, -1},
        {2, U("błąd zapisu do FLASH3:"), U("0"), false, -1},
        {2, U("błąd zapisu historii pomiarów:"), U("0"), false, -1},
        {2, U("rejestracja przerwana z powodu błędu:"), U("0"), false, -1},
        {2, U("błąd ustawień zegara:"), U("1"), false, -1},
        {2, U("zbyt niska wartość napięcia baterii:"), U("0"), false, -1},
        {2, U("temperatura 1 - błąd pomiaru:"), U("0"), false, -1},
        {2, U("temperatura 2 - błąd pomiaru:"), U("0"), false, -1},
        {1, U("Inne"), U(""), false, -1},
        {2, U("napięcie zasilania USB:"), U("4.98 V"), false, -1},
        {2, U("adres bieżącej strony zapisu:"), U("17"), false, -1},
        {2, U("numer bieżącego rekordu na stronie:"), U("3"), false, -1},
        {2, U("licznik zmian konfiguracji:"), U("9"), false, -1},
        {2, U("test 0:"), U("11"), false, -1},
        {2, U("test 1:"), U("12"), false, -1},
    };
    const std::vector<Shown> rows = Show(status);
    // Stops the test on a length mismatch, since the loop indexes both lists with the same number.
    ASSERT_EQ(std::size(expected), rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(std::string(expected[i].caption.utf8_str()));
        EXPECT_EQ(expected[i].level, rows[i].level);
        EXPECT_EQ(expected[i].caption, rows[i].caption);
        EXPECT_EQ(expected[i].value, rows[i].value);
        EXPECT_EQ(expected[i].red, rows[i].red);
        EXPECT_EQ(expected[i].image, rows[i].image);
    }
}

TEST(Tq205TreeRows, AnIdleRecorderWithItsBatteryNotMeasured) {
    Tq205Record r = ValidRecord({3});
    PutU16(r, 2, 1);
    PutU16(r, 6, 3);
    r[8] = 4;  // build
    // The low battery warning is set on purpose: while the next byte marks the battery as not
    // measured, it must reach neither its own row nor the remarks.
    r[60] = 1;
    r[61] = 1;  // battery not measured: its rows stay empty
    // A voltage is present all along, so the empty battery row comes from the not-measured flag
    // and not from a zero reading. It appears as 2.50 V once that flag is cleared.
    PutU16(r, 96, 250);
    PutS16(r, 80, 455);
    const Tq205Status status(k_tq205_model, r);
    const std::vector<Shown> rows = Show(status);
    const struct {
        const char *caption, *value;
    } cases[] = {
        {"nazwa misji:", ""},
        {"wilgotność:", "45.5%"},
        {"napięcie baterii:", ""},
        {"słaba bateria:", ""},
        {"aktualny stan:", "rejestracja wyłączona"},
        {"czas rozpoczęcia misji:", ""},
        {"czas zakończenia misji:", ""},
        {"wersja oprogramowania:", "1.0.3 b4"},
        {"okres rejestracji:", "0 min"},
        {"wilgotność - próg górny:", "0.0%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        const Shown *row = Find(rows, c.caption);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(U(c.value), row->value);
        EXPECT_FALSE(row->red);
    }
    // No alarm flags: the first image; no remarks, not red.
    EXPECT_EQ(1, Find(rows, "nazwa misji:")->image);
    EXPECT_EQ(U(""), Find(rows, "Uwagi:")->value);
    // Measured again: the low-battery flag shows.
    r[61] = 0;
    // Only the one byte differs from the first pass, so the voltage, the flag and the red remarks
    // all hang on it.
    const std::vector<Shown> measured = Show(Tq205Status(k_tq205_model, r));
    EXPECT_EQ(U("2.50 V"), Find(measured, "napięcie baterii:")->value);
    EXPECT_EQ(U("1"), Find(measured, "słaba bateria:")->value);
    EXPECT_TRUE(Find(measured, "Uwagi:")->red);
}

TEST(Tq205TreeRows, NumbersAndDatesFollowTheFormatOptions) {
    TestFormatOptions options(',', 2);
    // The same status serves both passes, which shows that the options are applied when the row
    // texts are made and not when the status is built.
    const Tq205Status status(k_tq205_model, RecordingTwoTemperatures());
    // The locale's date form differs between machines, so the expected text comes from the
    // formatters themselves. They follow the options in force at the call, so this has to be
    // called after the date format is changed.
    auto local = [](int64_t time, bool seconds) {
        wxString text;
        if (seconds)
            FormatDateTime(text, time, true);
        else
            FormatDateTimeMinutes(text, time);
        return text;
    };
    const struct {
        const char *caption, *fixed_comma;
        const char *point;  // null: a date, in the locale's form below
    } cases[] = {
        {"temperatura 1:", "23,45°C", "23.45°C"},
        {"napięcie baterii:", "3,61 V", "3.61 V"},
        {"napięcie zasilania USB:", "4,98 V", "4.98 V"},
        {"temperatura 2 - próg dolny:", "-10,0°C", "-10.0°C"},
        {"czas:", "2018.01.01 02:00:00", nullptr},
        {"czas rozpoczęcia misji:", "2018.01.01 00:00", nullptr},
        {"data wersji oprogramowania:", "2019.03.07", nullptr},
    };
    const std::vector<Shown> fixed = Show(status);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        const Shown *row = Find(fixed, c.caption);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(U(c.fixed_comma), row->value);
    }
    // The same record after the user chose a point and the locale's short
    // date: every text changes with them.
    options.separator = '.';
    options.date_format = 0;
    const std::vector<Shown> changed = Show(status);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        const Shown *row = Find(changed, c.caption);
        ASSERT_NE(nullptr, row);
        // For the date rows this is a real condition on the machine: its short date must differ
        // from the fixed year.month.day form.
        EXPECT_NE(U(c.fixed_comma), row->value);
        if (c.point != nullptr) {
            EXPECT_EQ(U(c.point), row->value);
        }
    }
    EXPECT_EQ(local(1514768400, true), Find(changed, "czas:")->value);
    // The mission start here is the first sample's time, an hour before the set start, and it is
    // shown without seconds.
    EXPECT_EQ(local(status.GetMissionStartTime(), false), Find(changed, "czas rozpoczęcia misji:")->value);
    EXPECT_EQ(FormatCalendarDate(2019, 3, 7), Find(changed, "data wersji oprogramowania:")->value);
}

TEST(Tq205TreeRows, ARecordThatIsNotValidHasNoRows) {
    Tq205Record r = RecordingTwoTemperatures();
    // All other fields stay filled, so this byte alone must empty the page.
    r[134] = 0;
    const Tq205Status status(k_tq205_model, r);
    EXPECT_TRUE(Tq205BuildTreeRows(status).empty());
    // Rows built from a valid record show nothing of an invalid one.
    const std::vector<Tq205TreeRow> rows = Tq205BuildTreeRows(Tq205Status(k_tq205_model, RecordingTwoTemperatures()));
    ASSERT_FALSE(rows.empty());
    // The second row is the serial number, which is 1234 in this record; an empty text therefore
    // comes from the validity check and not from an empty field.
    EXPECT_EQ(wxString(), Tq205RowValue(rows[1], status).text);
}

TEST(Tq205TreeRows, ATq226WithLightAndOneAccelerationMaximum) {
    // Temperature, light, acceleration X, Y, Z; one maximum instead of the
    // three axes.
    Tq205Record r = ValidRecord({1, 5, 6, 7, 8});
    PutU16(r, 0, 226);
    // Light is a packed code: the top four bits are an exponent, and bits 8 to 11 with bits 0 to 3
    // form the mantissa. For 0x1234 the exponent is 1 and the mantissa 0x24, or 36, so 36 * 2 * 50
    // = 3600 thousandths, shown as 3.600Lux.
    PutU16(r, 80 + 2, 0x1234);
    PutS16(r, 80 + 4, 15);
    // These flags sit one byte lower than on the TQ-205, where 70 is the clock error and 71 the
    // very low battery. Reading them with the wrong model's layout would move each to another row.
    r[69] = 1;  // the TQ-226's clock error
    r[70] = 1;  // and its low battery voltage
    r[71] = 1;  // measurement error of channel 0
    r[Set(0)] = 1;
    r[Set(5)] = 1;
    // Light thresholds use the same packed code as the measurement, at channel 1's place in the
    // high thresholds. The next line sets channel 2's low threshold, -20 tenths, or -2.0g.
    PutU16(r, Set(52 + 2), 0x1234);
    PutS16(r, Set(36 + 4), -20);
    const Tq205Status status(k_tq226_model, r);
    const std::vector<Shown> rows = Show(status);
    for (const Shown &row : rows) {
        SCOPED_TRACE(std::string(row.caption.utf8_str()));
        EXPECT_FALSE(row.caption.Contains(U("oś Y")) || row.caption.Contains(U("oś Z")));
    }
    const struct {
        const char *caption, *value;
        bool red;
    } cases[] = {
        {"temperatura:", "0.00°C", true},
        {"natężenie oświetlenia:", "3.600Lux", false},
        {"przyspieszenie:", "1.5g", false},
        {"rejestracja przyspieszenia dla 1 osi:", "1 - włączone", false},
        {"natężenie oświetlenia - próg górny:", "3.600Lux", false},
        {"przyspieszenie - próg dolny:", "-2.0g", false},
        {"wyłączanie LCD:", "1 - włączone", false},
        {"typ urządzenia:", "TQ-226", false},
        {"wejście 3:", "przyspieszenie", false},
        {"błąd ustawień zegara:", "1", false},
        {"zbyt niska wartość napięcia baterii:", "1", false},
        {"temperatura - błąd pomiaru:", "1", false},
        {"natężenie oświetlenia - błąd pomiaru:", "0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        const Shown *row = Find(rows, c.caption);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(U(c.value), row->value);
        EXPECT_EQ(c.red, row->red);
    }
    EXPECT_EQ(nullptr, Find(rows, "wejście 4:"));
    // The display switch hangs under its own "Inne" of the settings, after
    // the alarms.
    const auto lcd = std::find_if(rows.begin(), rows.end(), [](const Shown &s) { return s.caption == U("wyłączanie LCD:"); });
    // Must hold before the two rows in front of it are read. Those neighbours are checked by
    // position because "Inne" is also a heading among the advanced rows.
    ASSERT_NE(rows.end(), lcd);
    EXPECT_EQ(2, lcd->level);
    EXPECT_EQ(U("Inne"), (lcd - 1)->caption);
    EXPECT_EQ(U("odroczenie alarmu:"), (lcd - 2)->caption);

    // The TQ-205 has no display switch; without acceleration channels no
    // one-axis row.
    const std::vector<Shown> tq205 = Show(Tq205Status(k_tq205_model, RecordingTwoTemperatures()));
    EXPECT_EQ(nullptr, Find(tq205, "wyłączanie LCD:"));
    EXPECT_EQ(nullptr, Find(tq205, "rejestracja przyspieszenia dla 1 osi:"));
    // The three axes without the maximum setting.
    r[Set(5)] = 0;
    const std::vector<Shown> axes = Show(Tq205Status(k_tq226_model, r));
    EXPECT_NE(nullptr, Find(axes, "przyspieszenie oś Y:"));
    EXPECT_NE(nullptr, Find(axes, "przyspieszenie oś Z - próg górny:"));
    // The one-axis row depends on having acceleration channels, not on the setting being on, so it
    // stays and reads as switched off.
    EXPECT_EQ(U("0 - wyłączone"), Find(axes, "rejestracja przyspieszenia dla 1 osi:")->value);
}

TEST(Tq205TreeRows, RawConverterInputsOfTheTq205HaveNoThresholds) {
    Tq205Record r = ValidRecord({9, 10});
    // Kind 9 is a fraction of 32768 cut downward to five decimals: -1 gives -0.0000305, hence
    // -0.00004 and not -0.00003. Kind 10 is multiplied by four, so 300 reads 1200.
    PutS16(r, 80, -1);
    PutS16(r, 82, 300);
    const std::vector<Shown> rows = Show(Tq205Status(k_tq205_model, r));
    EXPECT_EQ(U("-0.00004"), Find(rows, "t AD:")->value);
    EXPECT_EQ(U("1200"), Find(rows, "rH AD:")->value);
    EXPECT_NE(nullptr, Find(rows, "t AD - błąd pomiaru:"));
    EXPECT_NE(nullptr, Find(rows, "wejście 2:"));
    for (const Shown &row : rows) EXPECT_FALSE(row.caption.Contains(U("próg"))) << row.caption;
    // On the TQ-226 the kinds are unknown inputs: named, without values,
    // with thresholds rows.
    const std::vector<Shown> tq226 = Show(Tq205Status(k_tq226_model, r));
    // This caption also belongs to the information row that names the input; the measurement row
    // comes first on the page and is the one found.
    EXPECT_EQ(U(""), Find(tq226, "wejście 1:")->value);
    EXPECT_EQ(U(""), Find(tq226, "wejście 1 - próg górny:")->value);
}

TEST(Tq205TreeRows, ValuesByKind) {
    const struct {
        int kind;
        int16_t raw;
        // Tells a threshold from a measurement. The raw converter kinds 9 and 10 have a text only
        // as measurements; light is decoded in both cases, and its raw word is taken as unsigned:
        // -1 is code 0xFFFF, or 255 * 32768 * 50 = 417792000 thousandths.
        bool threshold;
        const char *text;
    } cases[] = {
        {1, -1234, false, "-12.34°C"}, {2, 215, true, "21.5°C"}, {3, 1000, false, "100.0%"},
        {4, 10132, false, "1013.2hPa"}, {5, 0x1234, true, "3.600Lux"}, {5, -1, false, "417792.000Lux"},
        {6, -15, false, "-1.5g"}, {8, 7, true, "0.7g"}, {9, 16384, false, "0.50000"},
        {9, 32767, false, "0.99996"}, {9, -32768, false, "-1.00000"}, {9, 16384, true, ""},
        {10, -3, false, "-12"}, {10, 5, true, ""}, {0, 5, false, ""}, {11, 5, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(U(c.text), Tq205KindValueText(k_tq205_model, c.kind, c.raw, c.threshold));
    }
    // The same input reads 0.50000 on the TQ-205; the TQ-226 knows kinds 1 to 8 only.
    EXPECT_EQ(U(""), Tq205KindValueText(k_tq226_model, 9, 16384, false));
}
