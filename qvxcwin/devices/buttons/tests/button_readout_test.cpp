// The button loggers' read-outs without a device: the alarm periods a
// history gives, the histogram bins, the device's alarm lists, the header
// texts and the default file name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/buttons/ButtonReadout.h"
#include "qvxcwin/logdata/CLogData.h"

namespace {

// One alarm or no-data period as the tests compare it: start and duration in seconds, plus the
// period's text. A period runs from its first to its last sample in alarm, so a single sample
// gives a duration of 0.
struct Period {
    uint32_t start;
    uint32_t duration;
    std::string text;
    // EXPECT_EQ on vectors of periods needs this; start, duration and text must all match.
    bool operator==(const Period &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Period. Without it a failed comparison would not print the periods in readable form.
void PrintTo(const Period &p, std::ostream *os) { *os << "{" << p.start << ", " << p.duration << ", " << p.text << "}"; }

// Keeps one in-memory data set per test and reads back what the writers put into it. The helpers
// look entries up by type and name, because the same name can stand under more than one type.
class ButtonLog : public ::testing::Test {
protected:
    void SetUp() override { log.OpenNoFile(); }

    // A missing entry gives an empty list, just like an entry without elements, so an empty result
    // does not tell the two apart.
    std::vector<Period> Periods(uint32_t type, const char *name) {
        std::vector<Period> out;
        qdb_entry_t *e = log.FindEntry(type, name);
        for (uint32_t i = 0; e != nullptr && i < e->count; ++i) {
            qdm_alarm_t a;
            log.ReadElement(e, i, &a);
            out.push_back({a.start, a.duration, a.text});
        }
        return out;
    }
    std::vector<Period> Derived(const char *name) { return Periods(QDM_SOFT_ALARMS, name); }
    // Gives the raw cells of a series, without sign extension: a test on a negative value has to
    // expect its stored bit pattern. A missing series gives no cells.
    std::vector<qdm_cell_t> Records(const char *name) {
        std::vector<qdm_cell_t> cells;
        if (qdb_entry_t *e = log.FindEntry(QDM_RECORDS, name)) log.ReadRecords(e, &cells);
        return cells;
    }
    std::string Text(const char *name) {
        std::string text;
        qdb_entry_t *e = log.FindEntry(QDM_TEXT, name);
        // The marker keeps a text that was never written distinct from one written empty.
        if (e == nullptr) return "<none>";
        qdm_text_read(&log, e, &text);
        return text;
    }

    CLogData log;
};

// Thresholds are in tenths of a degree: Status(100, 300) means 10.0 and 30.0. The other fields
// keep their defaults.
ButtonStatus Status(int32_t low, int32_t high) {
    ButtonStatus s;
    s.t.low = low;
    s.t.high = high;
    return s;
}

// A temperature-only history. The samples are pairs of time in seconds and value; the alarm enable
// flags keep their defaults, which the tests rely on to get both low and high periods.
ButtonHistory History(uint32_t interval, std::vector<std::pair<uint32_t, int32_t>> samples) {
    ButtonHistory h;
    h.interval_s = interval;
    h.t.logged = true;
    h.t.samples = std::move(samples);
    return h;
}

constexpr int32_t X = k_button_no_value;
// Entry names are in a single-byte encoding (\xF3 is the Polish o with acute), so they must match
// byte for byte. The no-data name depends on the model: the TQ-211 has no quantity prefix, while
// the DS1922 uses "T - Brak danych".
const char *const k_low = "T - dolny";
const char *const k_high = "T - g\xF3rny";
const char *const k_gap211 = "Brak danych";

// Each case feeds one history through WriteButtonHistory and checks three period lists. At an
// interval of 60 s, valid samples 90 s apart leave no gap, while 120 s apart do. In the third case
// the step from 1060 to 1300 is a gap of 240 s: the low period 1000 to 1060 closes with 60 s, and
// the sample at 1300 opens a new one.
TEST_F(ButtonLog, DerivedPeriodsOfTheHistory) {
    // Interval 60 s, thresholds 10.0 and 30.0 degrees, both bounds inclusive.
    const struct {
        const char *what;
        std::vector<std::pair<uint32_t, int32_t>> samples;
        std::vector<Period> low, high, gaps;
    } cases[] = {
        {"no samples", {}, {}, {}, {}},
        {"the only sample has no value", {{1000, X}}, {}, {}, {{1000, 60, k_gap211}}},
        {"a gap closes the open period at its last time in alarm",
         {{1000, 90}, {1060, 80}, {1300, 70}, {1360, 120}},
         {{1000, 60, "<= 10.0"}, {1300, 0, "<= 10.0"}},
         {},
         {{1060, 240, k_gap211}}},
        {"a value equal to a threshold is in alarm",
         {{1000, 100}, {1060, 150}, {1120, 300}, {1180, 150}},
         {{1000, 0, "<= 10.0"}},
         {{1120, 0, ">= 30.0"}},
         {}},
        {"no value: the gap before it closes, adds no period, and prev stays",
         {{1000, 90}, {1300, X}, {1360, 90}},
         {{1000, 0, "<= 10.0"}, {1360, 0, "<= 10.0"}},
         {},
         {{1000, 360, k_gap211}}},
        {"no value inside an alarm neither ends nor extends it",
         {{1000, 310}, {1060, X}, {1090, 320}, {1150, 200}},
         {},
         {{1000, 90, ">= 30.0"}},
         {}},
        {"a no-value sample leaves the valid ones two intervals apart",
         {{1000, 310}, {1060, X}, {1120, 320}, {1180, 200}},
         {},
         {{1000, 0, ">= 30.0"}, {1120, 0, ">= 30.0"}},
         {{1000, 120, k_gap211}}},
        {"the last sample without a value adds one interval of no data",
         {{1000, 200}, {1060, X}},
         {},
         {},
         {{1000, 120, k_gap211}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case on an empty data set, so that periods of the case before cannot answer
        // for this one.
        log.Close();
        log.OpenNoFile();
        WriteButtonHistory(log, k_tq211_model, Status(100, 300), History(60, c.samples));
        EXPECT_EQ(c.low, Derived(k_low));
        EXPECT_EQ(c.high, Derived(k_high));
        EXPECT_EQ(c.gaps, Derived(k_gap211));
        // Samples without a value are still stored as records; they only drop out of the alarm
        // comparison.
        EXPECT_EQ(c.samples.size(), Records("t").size());
    }
}

TEST_F(ButtonLog, AnIntervalOfZeroMakesNoGaps) {
    // With an interval of 60 s these steps of 4000 s would count as no data. An interval of zero
    // gives nothing to measure a gap against, so none may be reported.
    WriteButtonHistory(log, k_tq211_model, Status(100, 300), History(0, {{1000, 90}, {5000, 90}, {9000, 200}}));
    EXPECT_TRUE(Derived(k_gap211).empty());
    EXPECT_EQ((std::vector<Period>{{1000, 9000 - 1000, "<= 10.0"}}), Derived(k_low));
}

// Values of the TQ-211 series are 16 bits wide, so negative numbers and the no-value marker have
// to fit that width, in the descriptor as well as in the cells.
TEST_F(ButtonLog, SeriesDescriptorsCarryTheNoValueMarker) {
    WriteButtonHistory(log, k_tq211_model, Status(-15, 300), History(60, {{1000, -20}, {1060, X}}));
    const qdb_entry_t *t = log.FindEntry(QDM_RECORDS, "t");
    ASSERT_NE(nullptr, t);
    // fe70 is -400 in 16 bits and 0352 is 850, that is -40.0 and 85.0 degrees; 7fff is the
    // no-value marker. The literal is split after \xB0 because C is a hex digit and would
    // otherwise be read as part of the escape.
    EXPECT_STREQ("x3.1|\xB0" "C|888.8|6|4|fe70|0352|7fff|7", t->text);
    const auto cells = Records("t");
    ASSERT_EQ(2u, cells.size());
    EXPECT_EQ(0xFFECu, cells[0].value);  // -2.0 in 16 bits
    EXPECT_EQ(0x7FFFu, cells[1].value);
    // The lines hold the thresholds at every sample.
    const auto low = Records("t_alarm_l");
    ASSERT_EQ(2u, low.size());
    EXPECT_EQ(0xFFF1u, low[0].value);
    // Index 1 is the sample without a value: the threshold line still holds 300 there.
    EXPECT_EQ(300u, Records("t_alarm_h")[1].value);
    EXPECT_STREQ(t->text, log.FindEntry(QDM_RECORDS, "t_alarm_l")->text);
    // The period text of a negative threshold.
    EXPECT_EQ((std::vector<Period>{{1000, 0, "<= -1.5"}}), Derived(k_low));
}

// Samples are in hundredths, thresholds stay in tenths, so 100 is compared as 1000 and 300 as
// 3000. 1001 and 2999 lie just inside the limits, 1000 and 3000 exactly on them, which catches a
// missing scale factor or a comparison that rounds to tenths first.
TEST_F(ButtonLog, HighResolutionComparesHundredthsWithTheThresholdsTimesTen) {
    ButtonStatus s = Status(100, 300);
    s.t.hi_res = true;
    ButtonHistory h = History(10, {{1000, 1001}, {1010, 1000}, {1020, 2999}, {1030, 3000}});
    h.t.hi_res = true;
    WriteButtonHistory(log, k_ds1922_model, s, h);
    // The range is in hundredths as well: fffff830 is -2000 and 2134 is 8500, so -20.00 to 85.00
    // degrees. This model's descriptor writes its numbers with 32 bits.
    EXPECT_STREQ("x3.2|\xB0" "C|888.88|6|4|fffff830|00002134|00007fff|7fffffff|7",
                 log.FindEntry(QDM_RECORDS, "t")->text);
    // Lines and texts keep tenths and the normal descriptor.
    EXPECT_STREQ("x3.1|\xB0" "C|888.8|6|4|ffffff38|00000352|00007fff|7fffffff|7",
                 log.FindEntry(QDM_RECORDS, "t_alarm_h")->text);
    EXPECT_EQ(100u, Records("t_alarm_l")[0].value);
    EXPECT_EQ((std::vector<Period>{{1010, 0, "<= 10.0"}}), Derived(k_low));
    EXPECT_EQ((std::vector<Period>{{1030, 0, ">= 30.0"}}), Derived(k_high));
    // The DS1922's no-data name.
    EXPECT_TRUE(Derived("T - Brak danych").empty());
}

TEST_F(ButtonLog, DisabledAlarmsAndQuantitiesNotLogged) {
    ButtonHistory h = History(10, {{1000, 50}, {1010, 500}});
    // The first sample, 5.0 degrees, is below the low threshold, so only the cleared flag can keep
    // the low period and its line out.
    h.t.low_enabled = false;
    WriteButtonHistory(log, k_ds1922_model, Status(100, 300), h);
    EXPECT_EQ(nullptr, log.FindEntry(QDM_RECORDS, "t_alarm_l"));
    EXPECT_TRUE(Derived(k_low).empty());
    EXPECT_EQ(1u, Derived(k_high).size());

    // A DS1923 that logged humidity only.
    log.Close();
    log.OpenNoFile();
    ButtonStatus s = Status(100, 300);
    s.rh.low = 200;
    s.rh.high = 905;
    ButtonHistory rh;
    rh.interval_s = 10;
    // Temperature samples are present but "logged" is not set for them, so no "t" series may
    // appear.
    rh.t.samples = {{1000, 50}, {1010, 50}};
    // Positional initialisation: it depends on the order of the members, and swapping two of the
    // flags there would still compile.
    rh.rh = {true, false, true, true, {{1000, 150}, {1010, 950}, {1040, 500}}};
    WriteButtonHistory(log, k_ds1923_model, s, rh);
    EXPECT_EQ(nullptr, log.FindEntry(QDM_RECORDS, "t"));
    EXPECT_EQ(3u, Records("rh").size());
    // 3e8 is 1000, so the humidity range is 0.0 to 100.0 percent.
    EXPECT_STREQ("x3.1|%|888.8|5|4|00000000|000003e8|00007fff|7fffffff|7", log.FindEntry(QDM_RECORDS, "rh")->text);
    EXPECT_EQ((std::vector<Period>{{1000, 0, "<= 20.0"}}), Derived("RH - dolny"));
    EXPECT_EQ((std::vector<Period>{{1010, 0, ">= 90.5"}}), Derived("RH - g\xF3rny"));
    // The step from 1010 to 1040 is three intervals of 10 s, hence 30 s of no data. It also closes
    // the high period at 1010 with a duration of 0.
    EXPECT_EQ((std::vector<Period>{{1010, 30, "RH - Brak danych"}}), Derived("RH - Brak danych"));
    EXPECT_EQ(905u, Records("rh_alarm_h")[0].value);
}

// The logger's own lists count in minutes and the data set in seconds: 3 becomes 180 and 10
// becomes 600. A period of 0 minutes is kept. Only "count" pairs are taken from each list.
TEST_F(ButtonLog, DeviceAlarmListsInMinutes) {
    ButtonStatus s = Status(-25, 305);
    s.periods.low.count = 2;
    s.periods.low.pairs[0] = {1000, 3};
    s.periods.low.pairs[1] = {5000, 0};
    s.periods.high.count = 1;
    s.periods.high.pairs[0] = {7000, 10};
    WriteButtonAlarms(log, k_ds1921_model, s);
    EXPECT_EQ((std::vector<Period>{{1000, 180, "t <= -2.5 \xB0" "C"}, {5000, 0, "t <= -2.5 \xB0" "C"}}),
              Periods(QDM_ALARMS, k_low));
    EXPECT_EQ((std::vector<Period>{{7000, 600, "t >= 30.5 \xB0" "C"}}), Periods(QDM_ALARMS, k_high));
    // Device alarms and derived periods share entry names and differ in type; writing the first
    // must not create the second.
    EXPECT_TRUE(Derived(k_low).empty());
}

// An alarm read-out that adds nothing says where the alarms are: those of
// the logger's lists on the data set's alarm tab, or, with empty lists, the
// crossings the history gave on its own tab.
TEST(ButtonAlarmsRead, NothingAddedSaysWhereToLook) {
    ButtonStatus s = Status(-25, 305);
    // The status is captured by reference and a new read-out is made at each call, so the change
    // to the high list below is seen by the later calls.
    const auto text = [&s](ButtonReadout::Part part) {
        return ButtonReadout::Make(part, k_tq211_model, s, "lab", "btn")->NothingAddedText();
    };
    EXPECT_EQ(wxString::FromUTF8("Rejestrator nie zapisał w pamięci żadnych alarmów: nic nie dodano do zbioru danych."
                                 "\n\nPrzekroczenia progów wyznaczone z historii pomiarów są w oknie \"Zbiór danych\", "
                                 "na zakładce \"Alarmy wg historii pomiarów\"."),
              text(ButtonReadout::Part::kAlarms));
    s.periods.high.count = 1;
    s.periods.high.pairs[0] = {7000, 10};
    EXPECT_EQ(wxString::FromUTF8("Alarmy z pamięci rejestratora są już w zbiorze danych: nic nie dodano.\n\n"
                                 "Znajdziesz je w oknie \"Zbiór danych\", na zakładce \"Alarmy\"."),
              text(ButtonReadout::Part::kAlarms));
    // The other parts keep the general message.
    EXPECT_TRUE(text(ButtonReadout::Part::kHistory).empty());
    EXPECT_TRUE(text(ButtonReadout::Part::kHistogram).empty());
}

// Bin geometry comes from the logger's answer when it gives one, otherwise from the model. A bin's
// amount is its sample count times the interval: 4 samples at 10 minutes are 40 minutes.
TEST_F(ButtonLog, HistogramBinsFromTheAnswerOrTheModel) {
    ButtonStatus s;
    s.sample_rate = 10;
    s.mission_start = 1700000000;
    s.mission_samples = 3000;
    ButtonHistogram answer;
    answer.counts[0] = 4;
    answer.counts[62] = 1;
    // A 0.125-degree DS1921 variant: 0.5-degree bins from -5.5 degrees.
    answer.width = 5;
    answer.low = -55;
    answer.high = 265;
    CLogDataHistogram h = MakeButtonHistogram(k_ds1921_model, s, answer);
    ASSERT_EQ(63u, h.m_bins.size());
    EXPECT_EQ(-55, h.m_bins[0].lower);
    EXPECT_EQ(5, h.m_bins[0].width);
    EXPECT_EQ(40u, h.m_bins[0].amount);  // minutes spent in the bin
    // The last lower bound is -55 + 62 * 5 = 255.
    EXPECT_EQ(255, h.m_bins[62].lower);
    EXPECT_EQ(10u, h.m_bins[62].amount);
    EXPECT_STREQ("s3.1", h.m_header.type);
    EXPECT_STREQ("\xB0" "C", h.m_header.unit);
    EXPECT_STREQ("88888", h.m_header.mask);
    EXPECT_STREQ("min", h.m_header.amount_unit);
    EXPECT_EQ(static_cast<uint32_t>(-55), h.m_header.minimum);
    // The maximum is the answer's "high", not the upper edge of the last bin, which would be 260.
    EXPECT_EQ(265u, h.m_header.maximum);
    EXPECT_EQ(0x7FFFFFFFu, h.m_header.invalid);
    EXPECT_EQ(7, h.m_header.flags);
    EXPECT_EQ(1700000000u, h.m_header.start);
    // Not capped at the 2048 samples the memory keeps.
    EXPECT_EQ(1700000000u + 2999u * 600u, h.m_header.stop);

    // The TQ-211's fixed geometry; a mission without samples ends at its start.
    s.mission_samples = 0;
    // An empty answer leaves the model's geometry: 2.0-degree bins from -40.0, the last one
    // starting at -400 + 62 * 20 = 840.
    CLogDataHistogram z = MakeButtonHistogram(k_tq211_model, s, ButtonHistogram{});
    EXPECT_EQ(-400, z.m_bins[0].lower);
    EXPECT_EQ(20, z.m_bins[0].width);
    EXPECT_EQ(840, z.m_bins[62].lower);
    EXPECT_EQ(1700000000u, z.m_header.stop);
}

TEST_F(ButtonLog, HeaderTexts) {
    ButtonStatus s;
    s.rom = {0x21, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    s.name = "Ch\xB3odnia 1";
    s.description = "Transport";
    s.sample_rate = 10;
    s.mission_start = 1700000000;
    s.mission_samples = 3000;
    WriteButtonHeader(log, k_tq211_model, s, "Magazyn", "Przycisk");
    EXPECT_EQ("Magazyn - Przycisk", Text("domain"));
    EXPECT_EQ("QELTRO TQ211", Text("type"));
    // The family byte comes first and the remaining six ROM bytes follow in reverse order.
    EXPECT_EQ("21665544332211", Text("sn"));
    EXPECT_EQ("Ch\xB3odnia 1", Text("name"));
    EXPECT_EQ("Transport", Text("description"));
    EXPECT_EQ("1700000000", Text("time_start"));
    EXPECT_EQ(std::to_string(1700000000 + 2047 * 600), Text("time_stop"));  // 2048 samples kept
    EXPECT_EQ("10 min", Text("sample_rate"));

    // The DS1922: seconds, not capped; a start of all bits set writes no times.
    log.Close();
    log.OpenNoFile();
    // For this model sample_rate counts seconds, so the stop time is 8192 intervals of 10 s after
    // the start.
    s.mission_samples = 8193;
    WriteButtonHeader(log, k_ds1922_model, s, "A", "B");
    EXPECT_EQ("QELTRO KAPSEL", Text("type"));
    EXPECT_EQ(std::to_string(1700000000 + 8192 * 10), Text("time_stop"));
    EXPECT_EQ("10 sek", Text("sample_rate"));
    // A mission without samples ends where it starts.
    log.Close();
    log.OpenNoFile();
    s.mission_samples = 0;
    WriteButtonHeader(log, k_ds1922_model, s, "A", "B");
    EXPECT_EQ("1700000000", Text("time_stop"));
    log.Close();
    log.OpenNoFile();
    s.mission_start = -1;
    WriteButtonHeader(log, k_ds1921_model, s, "A", "B");
    EXPECT_EQ("<none>", Text("time_start"));
    EXPECT_EQ("<none>", Text("time_stop"));
}

TEST(ButtonFileName, NamePartAndSafeCharacters) {
    ButtonStatus s;
    s.rom = {0x23, 0x01, 0x02, 0x03, 0x04, 0x05, 0xAB};
    s.mission_start = 1700000000;
    wxString when;
    // The expected date goes through the program's own formatter, so the test does not depend on
    // the time zone or date format of the machine.
    FormatDateTime(when, s.mission_start, true);
    std::string date(when.utf8_str());
    // Blanks become "_", ":" and a date's "/" (a folder on this system) "-".
    for (char &c : date) c = c == ' ' ? '_' : c == ':' || c == '/' ? '-' : c;

    s.name = "  Ch\xB3odnia 1 ";
    // Outer blanks are trimmed, the inner one becomes "_", and the single-byte \xB3 turns into the
    // UTF-8 pair \xC5\x82.
    EXPECT_EQ("TQ211-Ch\xC5\x82odnia_1-" + date + ".qdm", ButtonFileName(k_tq211_model, s));
    // An all-blank name: the ROM id, family byte first.
    s.name = "   ";
    EXPECT_EQ("TQ211-23ab0504030201-" + date + ".qdm", ButtonFileName(k_tq211_model, s));
    // The Kapsel loggers keep the name as stored, even empty.
    s.name = "";
    // The empty name leaves its place between the two dashes; there is no fallback to the ROM id
    // as for the TQ-211.
    EXPECT_EQ("QELTRO_KAPSEL--" + date + ".qdm", ButtonFileName(k_ds1921_model, s));
    // A name cannot lead the file into another folder.
    s.name = "../x";
    // Only the slash is replaced. The dots may stay, since without a separator they are plain
    // characters of the file name.
    EXPECT_EQ("QELTRO_KAPSEL-..-x-" + date + ".qdm", ButtonFileName(k_ds1922_model, s));
}

}  // namespace
