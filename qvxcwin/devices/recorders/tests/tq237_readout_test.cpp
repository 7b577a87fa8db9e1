// The TQ-237 and TQ-423 read-outs without a window or device: entry names
// and their high-resolution split, stored widths, renaming after a probe
// change, header texts, file names and the answer's wire form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/bbuf.h"
#include "common/records/tq423_records.h"
#include "qvxcwin/devices/recorders/Tq237LogReadout.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/devices/recorders/tests/tq237_test_util.h"
#include "qvxcwin/logdata/qdm.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

// Builds read-out records by hand or from wire bytes, stores them in a log held in memory, and
// reads names, descriptors and values back. Tq237NameRecords sees the whole list before
// Tq237WriteRecords stores anything, because whether a name must be split depends on all the
// records together. The log has to be opened with OpenNoFile() before the first write; write()
// does so, and the header test does it itself. Entry names in the log are CP1250 bytes, so Polish
// names are converted by cp1250() before a lookup.
constexpr uint32_t kNo = 0x7FFFFFFF;
// Fields 6 to 8 are the hexadecimal minimum, maximum and no-value mark: f830 is -2000 and 157c is
// 5500, so -200.0 to 550.0 degrees in tenths. The literal is split after \xB0 because a hex escape
// would otherwise take the following C as another digit.
const char *const kT = "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7";
// The same range in hundredths needs 32 bits: ffffb1e0 is -20000 and 0000d6d8 is 55000.
const char *const kTHi = "s3.2|\xB0" "C|888.88|6|4|ffffb1e0|0000d6d8|7fffffff|7";
// 03e8 is 1000 tenths, or 100.0%.
const char *const kRH = "x3.1|%|888.8|5|4|0000|03e8|7fff|7";
const char *const kP = "w4.1|hPa|8888.8|7|4|0000|4e20|7fff|7";
const char *const kGroup = "w1||8|0|4|0000|00ff|ffff|7";

Tq237LogRecord panel(uint32_t time, bool hi, std::array<int32_t, 4> values, std::array<uint8_t, 4> present,
                     uint8_t group = 1) {
    Tq237LogRecord r;
    r.time = time;
    r.group = group;
    r.hi = hi;
    for (size_t c = 0; c < 4; c++) {
        r.values[c] = values[c];
        r.present[c] = present[c];
        // A panel record's code is simply the channel's index, whereas hub records carry the value
        // type delivered for the channel.
        r.codes[c] = static_cast<uint32_t>(c);
    }
    return r;
}

// Hub records: the hub always names a conflict by its HI variant.
Tq237LogRecord hub(uint32_t time, std::array<uint32_t, 3> types, std::array<uint16_t, 3> serials) {
    Tq237LogRecord r;
    r.time = time;
    r.hi = true;
    for (size_t i = 0; i < 3; i++) {
        r.types[i] = types[i];
        r.serials[i] = serials[i];
    }
    return r;
}

// Fills one channel of a hub record and marks it present. Each input has eight places: 0 to 7 are
// input 1, 8 to 15 input 2, and 16 onwards input 3.
void channel(Tq237LogRecord &r, size_t c, uint32_t code, int32_t value) {
    r.codes[c] = code;
    r.values[c] = value;
    r.present[c] = 1;
}

std::vector<std::string> names_of(CLogData &log) {
    std::vector<std::string> names;
    for (const std::string &line : LogDirectory(log)) names.push_back(line);
    return names;
}

// The names are worked out from the same list that is written, so the two always match. On the
// hub, with_devices puts the device and its serial number into the name: "Wejście 1 (TQ-404 nr
// 1234) Temperatura 1" instead of "Wejście 1, T1".
void write(CLogDataNoFile &log, const Tq237Model &model, const std::vector<Tq237LogRecord> &records,
           bool with_devices) {
    log.OpenNoFile();
    Tq237WriteRecords(log, model, records, Tq237NameRecords(model, records, with_devices));
}

std::string cp1250(const char *utf8) {
    std::string out;
    ToCp1250(wxString::FromUTF8(utf8), out, nullptr);
    return out;
}

TEST(Tq237Readout, ResolutionChangeSplitsTheTemperatures) {
    const std::vector<Tq237LogRecord> records = {
        panel(100, false, {215, static_cast<int32_t>(kNo), 450, 10130}, {1, 1, 1, 1}, 3),
        panel(160, true, {21534, static_cast<int32_t>(kNo), 455, 10131}, {1, 1, 1, 1}, 3),
        // A channel not logged adds nothing; the group still has its record.
        panel(220, true, {21600, -5, 460, 10132}, {0, 1, 1, 1}, 4),
    };
    CLogDataNoFile log;
    write(log, k_tq237_model, records, true);
    // The group is stored for every record, so it has three values even though T1 is missing from
    // the last one.
    EXPECT_EQ((std::vector<uint32_t>{3, 3, 4}), LogValues(log, cp1250("Grupa pomiaru")));
    EXPECT_EQ(kGroup, LogDescriptor(log, cp1250("Grupa pomiaru")));
    EXPECT_EQ((std::vector<uint32_t>{215}), LogValues(log, "T1"));
    EXPECT_EQ(kT, LogDescriptor(log, "T1"));
    // Only the second record counts here: the third also carries 21600, but its present flag is 0.
    EXPECT_EQ((std::vector<uint32_t>{21534}), LogValues(log, "T1 HI"));
    EXPECT_EQ(kTHi, LogDescriptor(log, "T1 HI"));
    // No value: 0x7FFF in tenths, 0x7FFFFFFF kept in hundredths.
    EXPECT_EQ((std::vector<uint32_t>{0x7FFF}), LogValues(log, "T2"));
    // -5 is kept as a 32-bit two's complement number, 0xFFFFFFFB.
    EXPECT_EQ((std::vector<uint32_t>{0x7FFFFFFF, 0xFFFFFFFB}), LogValues(log, "T2 HI"));
    // Humidity is in tenths at either resolution, so its three values stay in one entry.
    EXPECT_EQ((std::vector<uint32_t>{450, 455, 460}), LogValues(log, "RH"));
    EXPECT_EQ(kRH, LogDescriptor(log, "RH"));
    EXPECT_EQ((std::vector<uint32_t>{10130, 10131, 10132}), LogValues(log, "P"));
    EXPECT_EQ(kP, LogDescriptor(log, "P"));
    // The group, T1, T1 HI, T2, T2 HI, RH and P.
    EXPECT_EQ(7u, names_of(log).size());
}

TEST(Tq237Readout, OneResolutionKeepsThePlainNames) {
    for (const bool hi : {false, true}) {
        SCOPED_TRACE(hi);
        const std::vector<Tq237LogRecord> records = {
            panel(100, hi, {2150, 2160, 450, 10130}, {1, 1, 1, 1}),
            panel(160, hi, {2151, 2161, 451, 10131}, {1, 1, 1, 1}),
        };
        CLogDataNoFile log;
        write(log, k_tq237_model, records, true);
        // With a single resolution the plain name may carry either descriptor, so a reader must
        // take the scale from the descriptor and not from the missing "HI".
        EXPECT_EQ(hi ? kTHi : kT, LogDescriptor(log, "T1"));
        EXPECT_EQ(2u, LogValues(log, "T2").size());
        EXPECT_EQ("<none>", LogDescriptor(log, "T1 HI"));
        EXPECT_EQ(5u, names_of(log).size());
    }
}

TEST(Tq237Readout, HubWidthsAndCodesWithoutEntries) {
    Tq237LogRecord r = hub(100, {2, 4, 114}, {0, 0, 77});
    channel(r, 0, 2, static_cast<int32_t>(kNo));   // resistance: 32 bits as delivered
    channel(r, 8, 4, static_cast<int32_t>(kNo));   // binary: one byte, 0xFF
    channel(r, 16, 21, static_cast<int32_t>(kNo));  // light in lux: 0xFFFFFFFF
    channel(r, 17, 0, 5);                           // no code, no entry
    channel(r, 18, 25, 5);                          // unknown code, no entry
    channel(r, 19, 1, -1);                          // 16 bits: -1 becomes 0xFFFF
    channel(r, 20, 17, 0x12345678);                 // the low half as delivered
    CLogDataNoFile log;
    // Without devices in the names, the serial number 77 of input 3 appears nowhere.
    write(log, k_tq423_model, {r}, false);
    // The same kNo is stored in a different form for each entry's width: unchanged in 32 bits
    // here, 0xFF in one byte, and 0xFFFFFFFF for light.
    EXPECT_EQ((std::vector<uint32_t>{0x7FFFFFFF}), LogValues(log, cp1250("Wejście 1, R")));
    EXPECT_EQ((std::vector<uint32_t>{0xFF}), LogValues(log, cp1250("Wejście 2, BIN")));
    // The eighth field, ff, is the entry's no-value mark and equals the byte stored above.
    EXPECT_EQ("b3| |888|12|4|00|64|ff|7", LogDescriptor(log, cp1250("Wejście 2, BIN")));
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFF}), LogValues(log, cp1250("Wejście 3, S")));
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF}), LogValues(log, cp1250("Wejście 3, U")));
    EXPECT_EQ((std::vector<uint32_t>{0x5678}), LogValues(log, cp1250("Wejście 3, CO2 ppm")));
    // The group and five channels.
    EXPECT_EQ(6u, names_of(log).size());
}

TEST(Tq237Readout, ProbeChangeRenamesFromTheChangedRecordOn) {
    std::vector<Tq237LogRecord> records;
    // Two records with the first probe show that its entries collect several values before the
    // change.
    for (uint32_t t : {100u, 160u}) {
        Tq237LogRecord r = hub(t, {16, 0, 0}, {1234, 0, 0});
        channel(r, 0, 6, 2150);
        channel(r, 1, 6, 2250);
        records.push_back(r);
    }
    // The serial number stays 1234 and only the device type changes, from 16 to 10, so the type
    // alone must be enough for new names.
    Tq237LogRecord r = hub(220, {10, 0, 0}, {1234, 0, 0});
    channel(r, 0, 5, 455);
    channel(r, 1, 3, 215);
    records.push_back(r);
    CLogDataNoFile log;
    write(log, k_tq423_model, records, true);
    // The third record adds nothing here; its values go to new entries, and what was logged before
    // keeps the old probe's name.
    EXPECT_EQ((std::vector<uint32_t>{2150, 2150}), LogValues(log, cp1250("Wejście 1 (TQ-404 nr 1234) Temperatura 1")));
    EXPECT_EQ((std::vector<uint32_t>{2250, 2250}), LogValues(log, cp1250("Wejście 1 (TQ-404 nr 1234) Temperatura 2")));
    EXPECT_EQ((std::vector<uint32_t>{455}), LogValues(log, cp1250("Wejście 1 (TQ-403 nr 1234) Wilgotność")));
    EXPECT_EQ((std::vector<uint32_t>{215}), LogValues(log, cp1250("Wejście 1 (TQ-403 nr 1234) Temperatura")));
    // The new probe measures temperature in tenths (code 3), where the old one used hundredths
    // (code 6), so the descriptor changes along with the name.
    EXPECT_EQ(kT, LogDescriptor(log, cp1250("Wejście 1 (TQ-403 nr 1234) Temperatura")));
}

TEST(Tq237Readout, HubNameOfTwoDescriptorsTakesItsHiVariant) {
    // A one-channel TQ-404 in tenths, then one in hundredths: both "T1".
    Tq237LogRecord a = hub(100, {23, 0, 0}, {1, 0, 0});
    channel(a, 0, 3, 215);
    Tq237LogRecord b = hub(160, {15, 0, 0}, {1, 0, 0});
    // Code 6 is hundredths and code 3 above is tenths, so one "T1" would need two descriptors.
    // Both records have hi set, so it is the code and not the flag that separates them.
    channel(b, 0, 6, 2150);
    CLogDataNoFile log;
    write(log, k_tq423_model, {a, b}, false);
    EXPECT_EQ((std::vector<uint32_t>{215}), LogValues(log, cp1250("Wejście 1, T1")));
    // On the hub HI stands before the number, "T HI1", unlike the panel's "T1 HI".
    EXPECT_EQ((std::vector<uint32_t>{2150}), LogValues(log, cp1250("Wejście 1, T HI1")));
    EXPECT_EQ(kTHi, LogDescriptor(log, cp1250("Wejście 1, T HI1")));
}

TEST(Tq237Readout, HeaderTextsAndNames) {
    Tq237Bytes b(k_tq237_model);
    // The session name starts at offset 16 on the panel but at 15 on the hub.
    b.U16(434, 1234).Text(16, "Sesja 5%");
    CLogDataNoFile log;
    log.OpenNoFile();
    Tq237WriteLogHeader(log, b.Status(), "lab", "rec");
    const auto texts = LogTexts(log);
    EXPECT_EQ("lab - rec", texts.at("domain"));
    EXPECT_EQ("QELTRO TQ237", texts.at("type"));
    EXPECT_EQ("1234", texts.at("sn"));
    EXPECT_EQ("Sesja 5%", texts.at("session"));
    Tq237Bytes h(k_tq423_model);
    h.U16(826, 77).Text(15, "Hub");
    CLogDataNoFile hub_log;
    hub_log.OpenNoFile();
    Tq237WriteLogHeader(hub_log, h.Status(), "lab", "hub");
    EXPECT_EQ("QELTRO TQ423", LogTexts(hub_log).at("type"));
    EXPECT_EQ("77", LogTexts(hub_log).at("sn"));
    EXPECT_EQ("Hub", LogTexts(hub_log).at("session"));

    // 2024-05-06 07:08:09 in Warsaw.
    EXPECT_EQ("QELTRO_TQ237_1234_2024.05.06_07-08-09.qdm", Tq237DefaultFileName(k_tq237_model, 1234, 1714972089));
    // 1714972089 is 05:08:09 UTC, and Warsaw summer time adds two hours. The time is written with
    // dashes, as a Windows file name cannot contain colons.
    EXPECT_EQ("QELTRO_TQ423_7_2024.05.06_07-08-09.qdm", Tq237DefaultFileName(k_tq423_model, 7, 1714972089));
    EXPECT_EQ("TQ-237_1234", Tq237EmbeddedName(k_tq237_model, 1234));
    EXPECT_EQ("TQ-423_1234", Tq237EmbeddedName(k_tq423_model, 1234));
    Tq237Readout readout(b.Status(), "lab", "rec", true);
    EXPECT_EQ(cp1250("Bezpośredni odczyt z pamięci TQ-237 nr 1234"), readout.DocumentName());
    // Message 5296 is given while the memory use at offset 278 is zero. One tenth of a percent,
    // set below, is enough to give 0, no message.
    EXPECT_EQ(5296u, readout.EmptyMessage());
    b.U16(278, 1);
    EXPECT_EQ(0u, Tq237Readout(b.Status(), "lab", "rec", true).EmptyMessage());
}

TEST(Tq237Readout, HighResolutionDecodeLimits) {
    qdm_descriptor_t d{};
    // The descriptor must parse before its limits are read, so a failure stops the test here.
    ASSERT_EQ(0, qdm_descriptor_parse(&d, kTHi));
    int64_t low = 0, high = 0;
    // The type decides how the raw bits are read: as a signed 32-bit number ffffb1e0 is -20000.
    ASSERT_TRUE(qdm_value_to_int(d.minimum, d.type, &low));
    ASSERT_TRUE(qdm_value_to_int(d.maximum, d.type, &high));
    EXPECT_EQ(-20000, low);
    EXPECT_EQ(55000, high);
    EXPECT_FALSE(qdm_value_is_valid(0x7FFFFFFF, &d));
    // The minimum itself is still a valid value; only the no-value mark is refused.
    EXPECT_TRUE(qdm_value_is_valid(static_cast<uint32_t>(-20000), &d));
}

// Request 5's answer as the server sends it: a count, then 32-byte
// records {time, group, 3 bytes, 4 x i32 values, 4 present flags, the
// high-resolution flag, 3 bytes}.
TEST(Tq237Readout, PanelAnswerOnTheWire) {
    // The count is a 32-bit number with the low byte first, like the other numbers in the answer.
    std::vector<uint8_t> wire = {2, 0, 0, 0};
    auto record = [&wire](uint32_t time, uint8_t group, std::array<int32_t, 4> v, std::array<uint8_t, 4> p,
                          uint8_t hi) {
        for (int i = 0; i < 4; i++) wire.push_back(static_cast<uint8_t>(time >> (8 * i)));
        wire.insert(wire.end(), {group, 0, 0, 0});
        for (int32_t x : v)
            for (int i = 0; i < 4; i++) wire.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * i)));
        wire.insert(wire.end(), p.begin(), p.end());
        // This completes 32 bytes: 4 for the time, 4 with the group, 16 of values, 4 flags and
        // these 4. A wrong length would shift every later record.
        wire.insert(wire.end(), {hi, 0, 0, 0});
    };
    record(1000, 2, {-215, 216, 450, 10130}, {1, 0, 1, 1}, 0);
    record(1060, 3, {21534, 2160, 451, 10131}, {1, 1, 1, 1}, 1);
    bbuf_t stream;
    bbuf_zero(&stream);
    ASSERT_EQ(0, bbuf_set(&stream, wire.data(), static_cast<uint32_t>(wire.size())));
    bbuf_rewind(&stream);
    list_t answer;
    list_init(&answer, 1);
    ASSERT_EQ(0, marshal_tq237_log_records(&stream, MARSHAL_READ, &answer));
    bbuf_free(&stream);
    // The records hold their own copies of the values, so the list can be disposed of before they
    // are checked.
    const std::vector<Tq237LogRecord> records = Tq237LogRecords(k_tq237_model, answer);
    list_dispose(&answer);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(1000u, records[0].time);
    EXPECT_EQ(2, records[0].group);
    EXPECT_FALSE(records[0].hi);
    EXPECT_EQ(-215, records[0].values[0]);
    // The 216 sent for T2 is marked as not present, so it must not reach the log below.
    EXPECT_EQ(0, records[0].present[1]);
    EXPECT_TRUE(records[1].hi);
    EXPECT_EQ(21534, records[1].values[0]);
    CLogDataNoFile log;
    write(log, k_tq237_model, records, true);
    // -215 in tenths is stored in 16 bits as 0xFF29, that is 65536 - 215 = 65321.
    EXPECT_EQ((std::vector<uint32_t>{0xFF29}), LogValues(log, "T1"));
    EXPECT_EQ((std::vector<uint32_t>{21534}), LogValues(log, "T1 HI"));
    // T2 is logged in one resolution only: its plain name.
    EXPECT_EQ((std::vector<uint32_t>{2160}), LogValues(log, "T2"));
}

}  // namespace
