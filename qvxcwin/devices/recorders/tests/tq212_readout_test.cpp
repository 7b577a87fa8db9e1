// The TQ-212 read-out without a window or device: the eleven series with
// their descriptors, the threshold and gap episodes, the header, the file
// name, and an answer of more records than the memory holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/bbuf.h"
#include "qvxcwin/devices/recorders/Tq212LogReadout.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"

namespace {

// Checks the path from decoded records to a finished log. Synthetic entries a minute apart go
// through Tq212WriteRecords, with thresholds and flags, into a CLogData opened without a file, and
// the Log helpers read series, descriptors and episodes back. Fixture tests adjust the records
// first, then call Convert, then inspect the log. The header, the file names and the decoding of a
// raw answer are tested apart from the fixture. Expected Polish texts are single bytes in
// Windows-1250, so they must not be retyped as UTF-8.
constexpr uint32_t k_t0 = 1700000040;  // 2023-11-14 22:14:00 UTC
// Marks a missing temperature in a record; the written T series keeps the same value.
constexpr int16_t k_none = 0x7FFF;
// Marks a missing derived value. As a 32-bit number it is 65535, not -1, and the log replaces it
// with each series' own marker: 0x7FFF for DP, 0xFFFFFFFF for WM, 0x7FFFFFFF for ENT.
constexpr uint32_t k_none_derived = 0x0000FFFF;

// Builds record i, stamped i minutes after k_t0. The two counters grow with i (7, 8, 9... and 70,
// 71, 72...), so a swapped or shifted record shows up in the expected lists. Temperatures,
// humidities and the dew point are in tenths.
tq212_log_entry_t entry(uint32_t i, int16_t t, int16_t rh = 500, int32_t dp = 100) {
    tq212_log_entry_t e{};
    e.time = k_t0 + 60 * i;
    e.temperature = t;
    e.humidity = rh;
    e.extra[0] = static_cast<uint16_t>(7 + i);
    e.extra[1] = static_cast<uint16_t>(70 + i);
    e.dew_point = dp;
    e.mixing_ratio = 812;
    e.enthalpy = -45;
    return e;
}

// Holds six records that between them give a low episode, a gap and a high episode. Changing one
// of them shifts the expected values of several tests.
class Tq212Conversion : public ::testing::Test {
protected:
    // Converts the current records into log. The answer points into the vector's storage, so edits
    // to records belong before the call. Thresholds are in tenths: T -2.5 to 30.0, RH 30.0 to
    // 90.0.
    void Convert(bool humidity, bool extra, bool ac_signed = false) {
        tq212_log_t answer{static_cast<uint32_t>(records.size()), 60, humidity, extra, records.data(),
                           static_cast<uint32_t>(records.size())};
        Tq212LogSetup setup;
        setup.low[0] = -25;
        setup.high[0] = 300;
        setup.low[1] = 300;
        setup.high[1] = 900;
        setup.ac_signed = ac_signed;
        log.OpenNoFile();
        Tq212WriteRecords(log, answer, setup, Tq212LogNames::Load());
    }

    // T below -2.5 for two records, a record without T, then above 30.0
    // to the end; DP missing in the record T misses.
    std::vector<tq212_log_entry_t> records{
        entry(0, -30), entry(1, -26), entry(2, 100), entry(3, k_none, 510, k_none_derived), entry(4, 310),
        entry(5, 310),
    };
    CLogData log;
};

// The comparison is exact text, so even the case of the hex digits counts. The last field but one
// is the series' missing marker, the same value the conversion tests expect in the records.
TEST(Tq212Readout, Descriptors) {
    const struct {
        int series;
        // The degree texts below are split before the C because C is a hex digit and would
        // otherwise be taken into the \xB0 escape.
        const char *descriptor;
    } cases[] = {
        {k_tq212_t, "x3.1|\xB0" "C|888.8|6|4|fe70|0352|7fff|7"},
        {k_tq212_rh, "w3.1|%|888.8|5|4|0000|03e8|7fff|7"},
        {k_tq212_dp, "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7"},
        {k_tq212_wm, "u3.2|g/kg|888.88|22|4|00000000|00989680|FFFFFFFF|7"},
        {k_tq212_ent, "s3.1|kJ/kg|888.8|23|4|FFF0BDC0|000F4240|7FFFFFFF|7"},
        {k_tq212_ac_t, "u3||888|24|4|0|7FFFFFFF|FFFFFFFF|7"},
        {k_tq212_ac_rh, "u3||888|25|4|0|7FFFFFFF|FFFFFFFF|7"},
        {k_tq212_t_high, "x3.1|\xB0" "C|888.8|6|4|fe70|0352|7fff|7"},
        {k_tq212_t_low, "x3.1|\xB0" "C|888.8|6|4|fe70|0352|7fff|7"},
        {k_tq212_rh_high, "w3.1|%|888.8|5|4|0000|03e8|7fff|7"},
        {k_tq212_rh_low, "w3.1|%|888.8|5|4|0000|03e8|7fff|7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.series);
        EXPECT_STREQ(c.descriptor, Tq212Descriptor(c.series, false));
    }
    // The AC T counter of the signed variant.
    EXPECT_STREQ("s3.2||888.88|24|4|80000000|7ffffffe|7fffffff|7", Tq212Descriptor(k_tq212_ac_t, true));
    // The signed variant changes the AC T descriptor alone; AC RH keeps the unsigned one.
    EXPECT_STREQ("u3||888|25|4|0|7FFFFFFF|FFFFFFFF|7", Tq212Descriptor(k_tq212_ac_rh, true));
}

TEST(Tq212Readout, NamesAndThresholdTexts) {
    const Tq212LogNames names = Tq212LogNames::Load();
    // The order must follow the series numbers, as the loop uses one index for both arrays.
    const char *const series[] = {"T",  "RH", "DP", "WM", "ENT", "AC T", "AC RH", "T - alarm g\xF3rny",
                                  "T - alarm dolny", "RH - alarm g\xF3rny", "RH - alarm dolny"};
    for (int s = 0; s < k_tq212_series_count; s++) EXPECT_EQ(series[s], names.series[s]);
    EXPECT_EQ("T - dolny", names.low[0]);
    EXPECT_EQ("T - g\xF3rny", names.high[0]);
    EXPECT_EQ("RH - dolny", names.low[1]);
    EXPECT_EQ("RH - g\xF3rny", names.high[1]);
    // Every gap episode has a name, the derived values' too.
    const char *const gaps[] = {"T - brak danych", "RH - brak danych", "DP - brak danych", "WM - brak danych",
                                "ENT - brak danych"};
    for (int c = 0; c < k_tq212_episode_channels; c++) EXPECT_EQ(gaps[c], names.gap[c]);

    EXPECT_EQ("< -2.5", Tq212ThresholdText(true, -25));
    EXPECT_EQ("< 1.0", Tq212ThresholdText(true, 10));
    EXPECT_EQ("> 30.0", Tq212ThresholdText(false, 300));
    // The sign has to survive a whole part of zero: -5 / 10 is 0 in integer arithmetic, which
    // alone would give "0.5".
    EXPECT_EQ("> -0.5", Tq212ThresholdText(false, -5));
}

TEST_F(Tq212Conversion, ElevenSeriesInRecordOrder) {
    Convert(true, true);
    const char *const order[] = {"T", "RH", "DP", "WM", "ENT", "AC T", "AC RH", "T - alarm g\xF3rny",
                                 "T - alarm dolny", "RH - alarm g\xF3rny", "RH - alarm dolny"};
    for (const char *name : order) {
        SCOPED_TRACE(name);
        EXPECT_EQ(6u, LogRecords(log, name).size());
    }
    // Negative temperatures are stored as their low 16 bits: -30 becomes 0xFFE2 and -26 becomes
    // 0xFFE6. The missing record keeps its place in the series.
    EXPECT_EQ((std::vector<uint32_t>{0xFFE2, 0xFFE6, 100, 0x7FFF, 310, 310}), LogValues(log, "T"));
    EXPECT_EQ(k_t0 + 300, LogRecords(log, "T")[5].time);
    EXPECT_EQ((std::vector<uint32_t>{500, 500, 500, 510, 500, 500}), LogValues(log, "RH"));
    // The dew point's low 16 bits; missing as 0x7FFF.
    EXPECT_EQ((std::vector<uint32_t>{100, 100, 100, 0x7FFF, 100, 100}), LogValues(log, "DP"));
    EXPECT_EQ(812u, LogValues(log, "WM")[0]);
    // Enthalpy keeps all 32 bits, so -45 reads back as 0xFFFFFFD3.
    EXPECT_EQ(static_cast<uint32_t>(-45), LogValues(log, "ENT")[0]);
    EXPECT_EQ((std::vector<uint32_t>{7, 8, 9, 10, 11, 12}), LogValues(log, "AC T"));
    EXPECT_EQ(70u, LogValues(log, "AC RH")[0]);
    // The thresholds with every record.
    EXPECT_EQ(std::vector<uint32_t>(6, 300), LogValues(log, "T - alarm g\xF3rny"));
    // The lower T threshold of -25 is stored as 16 bits like T itself, giving 0xFFE7.
    EXPECT_EQ(std::vector<uint32_t>(6, 0xFFE7), LogValues(log, "T - alarm dolny"));
    EXPECT_EQ(std::vector<uint32_t>(6, 900), LogValues(log, "RH - alarm g\xF3rny"));
    EXPECT_EQ(std::vector<uint32_t>(6, 300), LogValues(log, "RH - alarm dolny"));
    EXPECT_EQ(Tq212Descriptor(k_tq212_ent, false), LogDescriptor(log, "ENT"));
    // A threshold series carries the descriptor of the quantity it limits.
    EXPECT_EQ(Tq212Descriptor(k_tq212_rh, false), LogDescriptor(log, "RH - alarm dolny"));
}

TEST_F(Tq212Conversion, MissingValuesAndTheSignedCounter) {
    records[1].mixing_ratio = k_none_derived;
    records[1].enthalpy = static_cast<int32_t>(k_none_derived);
    // As a signed number 0xFFFF would be -1, but it marks a missing counter in both variants.
    records[2].extra[0] = 0xFFFF;
    records[2].extra[1] = 0xFFFF;
    records[3].extra[0] = 0xFFFE;  // -2 hundredths
    Convert(true, true, true);
    EXPECT_EQ(0xFFFFFFFFu, LogValues(log, "WM")[1]);
    EXPECT_EQ(0x7FFFFFFFu, LogValues(log, "ENT")[1]);
    // The signed counter is sign-extended, so 0xFFFE becomes 0xFFFFFFFE, while the missing 0xFFFF
    // becomes 0x7FFFFFFF, the marker in the signed descriptor.
    EXPECT_EQ((std::vector<uint32_t>{7, 8, 0x7FFFFFFF, 0xFFFFFFFE, 11, 12}), LogValues(log, "AC T"));
    EXPECT_EQ("s3.2||888.88|24|4|80000000|7ffffffe|7fffffff|7", LogDescriptor(log, "AC T"));
    EXPECT_EQ(0xFFFFFFFFu, LogValues(log, "AC RH")[2]);
}

// The humidity flag governs everything derived from humidity, and AC RH too, even though the
// counters are switched on here.
TEST_F(Tq212Conversion, WithoutHumidityOnlyTemperature) {
    Convert(false, true);
    EXPECT_EQ(6u, LogRecords(log, "T").size());
    EXPECT_EQ(6u, LogRecords(log, "AC T").size());
    EXPECT_EQ(6u, LogRecords(log, "T - alarm dolny").size());
    for (const char *absent : {"RH", "DP", "WM", "ENT", "AC RH", "RH - alarm g\xF3rny", "RH - alarm dolny"}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ("<none>", LogDescriptor(log, absent));
    }
    EXPECT_TRUE(LogEpisodes(log, "RH - brak danych").empty());
    // Record 3 does lack its dew point, yet no gap is reported for a series that is not written.
    EXPECT_TRUE(LogEpisodes(log, "DP - brak danych").empty());
    // Without the counters either.
    CLogData bare;
    // A second log keeps the series already written to the fixture's log out of this check.
    bare.OpenNoFile();
    tq212_log_t answer{static_cast<uint32_t>(records.size()), 60, 0, 0, records.data(),
                       static_cast<uint32_t>(records.size())};
    Tq212WriteRecords(bare, answer, Tq212LogSetup{}, Tq212LogNames::Load());
    EXPECT_EQ("<none>", LogDescriptor(bare, "AC T"));
}

TEST_F(Tq212Conversion, ThresholdAndGapEpisodes) {
    Convert(true, false);
    // Below -2.5 from the first record until the one before 10.0.
    EXPECT_EQ((std::vector<LogEpisode>{{k_t0, 60, "< -2.5"}}), LogEpisodes(log, "T - dolny"));
    // Above 30.0 to the end: it ends at the last valid record.
    EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 240, 60, "> 30.0"}}), LogEpisodes(log, "T - g\xF3rny"));
    // The record without T: from the last valid one to the next.
    EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 120, 120, "T - brak danych"}}), LogEpisodes(log, "T - brak danych"));
    EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 120, 120, "DP - brak danych"}}),
              LogEpisodes(log, "DP - brak danych"));
    // RH stays within 30.0..90.0 and never misses; WM and ENT never miss.
    EXPECT_TRUE(LogEpisodes(log, "RH - dolny").empty());
    EXPECT_TRUE(LogEpisodes(log, "RH - g\xF3rny").empty());
    EXPECT_TRUE(LogEpisodes(log, "RH - brak danych").empty());
    EXPECT_TRUE(LogEpisodes(log, "WM - brak danych").empty());
}

// With no later valid record to close the gap, its end has to be computed.
TEST_F(Tq212Conversion, LogEndingOnMissingValues) {
    records = {entry(0, 100), entry(1, 100), entry(2, k_none), entry(3, k_none)};
    Convert(false, false);
    // The missing records plus one interval.
    EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 60, 180, "T - brak danych"}}), LogEpisodes(log, "T - brak danych"));
    // Records exactly one interval apart never make a gap.
    records = {entry(0, 100), entry(1, 100), entry(2, 100)};
    CLogData other;
    other.OpenNoFile();
    tq212_log_t answer{3, 60, 0, 0, records.data(), 3};
    Tq212WriteRecords(other, answer, Tq212LogSetup{}, Tq212LogNames::Load());
    EXPECT_TRUE(LogEpisodes(other, "T - brak danych").empty());
}

TEST(Tq212Readout, HeaderAndFileNames) {
    tq212_status_t record{};
    // This field supplies the serial number in the header and the file name.
    record.generation = 1021;
    record.settings.interval = 5;
    record.log_count = 12;
    record.log_first = 1680682500;  // 2023.04.05 10:15:00 in Warsaw
    record.log_last = 1680686100;
    record.device_time = 1680690000;
    strcpy(record.ident.text1, "Ch\xB3odnia");
    strcpy(record.ident.text2, "Rega\xB3 3");
    const Tq212Status status(record);
    CLogData log;
    log.OpenNoFile();
    Tq212WriteLogHeader(log, status, "Lab", "TQ212");
    const auto texts = LogTexts(log);
    EXPECT_EQ("Lab - TQ212", texts.at("domain"));
    EXPECT_EQ("QELTRO TQ212", texts.at("type"));
    EXPECT_EQ("1021", texts.at("sn"));
    // The header holds raw seconds, while the file name below shows the first record's time in
    // Warsaw: 08:15 UTC becomes 10-15-00 in summer time.
    EXPECT_EQ("1680682500", texts.at("time_start"));
    EXPECT_EQ("1680686100", texts.at("time_stop"));
    EXPECT_EQ("5 min", texts.at("sample_rate"));
    EXPECT_EQ("Ch\xB3odnia", texts.at("name"));
    EXPECT_EQ("Rega\xB3 3", texts.at("description"));
    EXPECT_EQ("QELTRO_TQ212-nr1021-2023.04.05_10-15-00.qdm", Tq212DefaultFileName(status));
    EXPECT_EQ("TQ-212_1021", Tq212EmbeddedName(1021));

    // No log information: the device clock, and no range in the header.
    record.log_count = -1;
    record.log_first = record.log_last = -1;
    const Tq212Status unknown(record);
    // The name falls back to device_time, 10:20 UTC, which is 12-20-00 in Warsaw.
    EXPECT_EQ("QELTRO_TQ212-nr1021-2023.04.05_12-20-00.qdm", Tq212DefaultFileName(unknown));
    CLogData bare;
    bare.OpenNoFile();
    Tq212WriteLogHeader(bare, unknown, "Lab", "TQ212");
    // The keys must be absent altogether, not present with -1.
    EXPECT_EQ(0u, LogTexts(bare).count("time_start"));
    EXPECT_EQ(0u, LogTexts(bare).count("time_stop"));
}

// The answer as the server writes it: period, count, the two flags, then
// 24 bytes a record.
std::vector<uint8_t> answer_bytes(uint32_t count) {
    // Ten header bytes precede the records, so 36000 records take 864010 bytes.
    std::vector<uint8_t> bytes(10 + size_t{count} * 24, 0);
    bytes[0] = 60;
    // The count is little-endian: 36000 is 0x8CA0 and gives the bytes A0 8C 00 00.
    for (int i = 0; i < 4; i++) bytes[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
    bytes[8] = 1;
    return bytes;
}

// Feeds raw bytes to the decoder that the read-out supplies with its request and returns 0 on
// success. The decoded result is then seen through readout.Answer().
int read_answer(Tq212Readout &readout, const std::vector<uint8_t> &bytes) {
    DeviceRequest request = readout.Request(false);
    bbuf_t stream;
    bbuf_zero(&stream);
    int rc = bbuf_set(&stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Decoding starts at the stream's current position, so the stream is put back to its beginning
    // first.
    bbuf_rewind(&stream);
    if (rc == 0) rc = request.unmarshal_answer(&stream, MARSHAL_READ, request.answer);
    bbuf_free(&stream);
    return rc;
}

TEST(Tq212Readout, RequestsAndTheMemorysRoom) {
    tq212_status_t record{};
    record.generation = 7;
    const Tq212Status status(record);
    Tq212Readout readout(status, "Lab", "TQ212");
    EXPECT_EQ(7u, readout.Request(false).code);
    EXPECT_EQ(20u, readout.Request(true).code);
    // Code 20 is requested either by the argument of Request or by the constructor's last
    // argument, which holds even when Request gets false.
    EXPECT_EQ(20u, Tq212Readout(status, "Lab", "TQ212", true).Request(false).code);
    EXPECT_EQ(ReadoutRun::kProgressCancellable, readout.Run(false));
    EXPECT_EQ("Bezpo\x9Credni odczyt z pami\xEA" "ci TQ-212", readout.DocumentName());

    // The memory holds 36000 records: more is a failed request.
    EXPECT_EQ(0, read_answer(readout, answer_bytes(36000)));
    EXPECT_EQ(36000u, readout.Answer().count);
    // The bytes for all 36001 records are supplied, so the refusal comes from the count and not
    // from a short answer.
    EXPECT_NE(0, read_answer(readout, answer_bytes(36001)));
}

}  // namespace
