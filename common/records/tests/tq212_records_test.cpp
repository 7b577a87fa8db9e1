/*
 * Checks the TQ212 records against fixed sizes, exact bytes and damaged streams. A recurring theme
 * is that the size a marshal function reports can exceed the bytes its fields take: texts are
 * sized at their full width and log records at 32 bytes instead of 24. The tests therefore compare
 * encode, which yields the reported size, with encode_fields, which yields the written part, and
 * show that a read needs just the fields. The log tests go through log_fixture, which supplies the
 * entry buffer that a log record points to.
 */
#include "common/records/tq212_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/records/tests/model_record_check.h"

namespace {

using record_check::boxed;
using record_check::bytes_t;
using record_check::decode;
using record_check::encode;

TEST(Tq212Records, FixedRecordsRoundTripAtTheirSizes)
{
    struct fixed_case {
        const char *name;
        std::function<void()> check;
    };
    // Random bytes also show that the settings' unused words travel unchanged.
    const fixed_case cases[] = {
        {"settings", [] { record_check::check_fixed<tq212_settings_t>(marshal_tq212_settings, 32); }},
        {"service", [] { record_check::check_fixed<tq212_service_t>(marshal_tq212_service, 44); }},
        {"config", [] { record_check::check_fixed<tq212_config_t>(marshal_tq212_config, 8); }},
        {"clock", [] { record_check::check_fixed<tq212_clock_t>(marshal_tq212_clock, 6); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// Fields with two different bytes, such as 0x0102 sent as 2, 1, prove the little-endian order. The
// two unused words get patterns of their own and must appear at offsets 6 and 30.
TEST(Tq212Records, SettingsAndClockBytes)
{
    tq212_settings_t st{};
    st.interval = 10;
    st.mission_flags = 2;
    st.start_delay = 0x0102;
    st.unused_6 = 0xAAAA;
    st.start_time = -1;
    st.stop_count = 0x0304;
    st.stop_time = 0x05060708;
    st.alarm[0] = -20, st.alarm[3] = 0x0900;
    st.utc_offset = 3600;
    st.unused_30 = 0x5555;
    bytes_t want = {10, 0, 2, 0, 2, 1, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 0, 0,
                    8, 7, 6, 5, 0xEC, 0xFF, 0, 0, 0, 0, 0, 9, 0x10, 0x0E, 0x55, 0x55};
    EXPECT_EQ(encode(marshal_tq212_settings, &st), want);

    // Four bytes of time and a signed 16-bit offset: -3600 is 0xF1F0, sent as F0 F1.
    tq212_clock_t clock{-1, -3600};
    EXPECT_EQ(encode(marshal_tq212_clock, &clock), (bytes_t{0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xF1}));
}

// Neighbouring fields get different values so that a swap would change the expected bytes. The
// texts are left alone, which lets callers choose them.
void fill_status(tq212_status_t *st)
{
    st->version_a[0] = 1, st->version_a[1] = 2, st->version_a[2] = 3;
    st->generation = 0x0405;
    st->version_b[0] = 6, st->version_b[1] = 7, st->version_b[2] = 8;
    st->state[0] = 0x1011, st->state[3] = 0x1213;
    st->flags = 0x000C;
    st->state5 = 0x1415, st->state6 = 0x1617;
    st->log_file = 508;
    // The cast gives a negative number whose bytes 01 80 show that the sign bit travels in the
    // second byte.
    st->temperature = static_cast<int16_t>(0x8001);
    st->humidity = 456;
    st->device_time = 0x20212223;
    st->stamp = 0xFFFFFFFF;
    st->settings.interval = 5;
    st->settings.unused_30 = 0x3132;
    st->log_count = -1;
    st->log_progress = 999;
    st->log_first = -1;
    st->log_last = 0x40414243;
}

TEST(Tq212Records, StatusWithEmptyTextsWrites83BytesOfFieldsAndHas608)
{
    boxed<tq212_status_t> st;
    fill_status(st.p);
    // The reported size is 80 bytes of fixed fields, 516 for the identifier and 12 for the
    // password, whatever the texts hold.
    EXPECT_EQ(marshal_tq212_status(nullptr, MARSHAL_SIZE, st.p), 608);
    bytes_t bytes = record_check::encode_fields(marshal_tq212_status, st.p);
    ASSERT_EQ(bytes.size(), 83u);
    // The wire order is not the order in fill_status: version_b comes before version_a, and state5
    // and state6 come after the humidity. As an example of a value, log_file 508 is 0x01FC and
    // appears as FC 1 at offset 18.
    const bytes_t head = {6,    7,    8,    1,    2,    3,    5,    4,    0x11, 0x10, 0,    0,
                          0,    0,    0x13, 0x12, 0x0C, 0,    0xFC, 1,    1,    0x80, 0xC8, 1,
                          0x15, 0x14, 0x17, 0x16, 0x23, 0x22, 0x21, 0x20, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytes_t(bytes.begin(), bytes.begin() + 36), head);
    // The settings take bytes 36 to 67, so the interval opens them and unused_30 closes them at 36
    // + 30 = 66.
    EXPECT_EQ(bytes[36], 5);
    EXPECT_EQ(bytes[66], 0x32);
    EXPECT_EQ(bytes[67], 0x31);
    // Counter -1, progress 999 (0x03E7), then the first and last log values, ending at byte 80
    // where the texts begin.
    EXPECT_EQ(bytes_t(bytes.begin() + 68, bytes.begin() + 80),
              (bytes_t{0xFF, 0xFF, 0xE7, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0x43, 0x42, 0x41, 0x40}));
    // The three NULs end the record.
    EXPECT_EQ(bytes_t(bytes.begin() + 80, bytes.end()), bytes_t(3, 0));
}

TEST(Tq212Records, StatusTextsFollowEachOtherAndReadBack)
{
    struct texts_case {
        std::string text1, text2, password;
    };
    // The last case fills the three texts to their limits: 80 + 257 + 257 + 11 = 605 bytes, still
    // under the 608 reported. Lengths are counted in bytes, so a letter encoded in several bytes
    // counts as several.
    const texts_case cases[] = {
        {"", "", ""},
        {"Chłodnia 3", "mission A", "secret"},
        {std::string(256, 'n'), std::string(256, 'd'), "0123456789"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text1.size());
        boxed<tq212_status_t> st, back;
        fill_status(st.p);
        std::strcpy(st->ident.text1, c.text1.c_str());
        std::strcpy(st->ident.text2, c.text2.c_str());
        std::strcpy(st->password.text, c.password.c_str());
        EXPECT_EQ(marshal_tq212_status(nullptr, MARSHAL_SIZE, st.p), 608);
        bytes_t bytes = record_check::encode_fields(marshal_tq212_status, st.p);
        // The texts are packed without padding, so where the second and third start depends on the
        // lengths before them.
        std::string texts = c.text1 + '\0' + c.text2 + '\0' + c.password + '\0';
        ASSERT_EQ(bytes.size(), 80 + texts.size());
        EXPECT_EQ(std::string(bytes.begin() + 80, bytes.end()), texts);
        ASSERT_EQ(decode(marshal_tq212_status, bytes, back.p), 0);
        EXPECT_EQ(std::memcmp(st.p, back.p, sizeof *st.p), 0);
        record_check::expect_truncations_fail<tq212_status_t>(marshal_tq212_status, bytes);
    }
}

TEST(Tq212Records, IdentifierAndPasswordHaveTheirFullSizes)
{
    tq212_ident_t id{}, id_back;
    std::strcpy(id.text1, "name");
    std::strcpy(id.text2, "desc");
    EXPECT_EQ(marshal_tq212_ident(nullptr, MARSHAL_SIZE, &id), 516);
    bytes_t bytes = encode(marshal_tq212_ident, &id);
    bytes_t fields(bytes.begin(), bytes.begin() + 10);
    // The explicit length of 10 is needed because a string built from the bare literal would stop
    // at the first NUL.
    EXPECT_EQ(std::string(fields.begin(), fields.end()), std::string("name\0desc\0", 10));
    EXPECT_EQ(bytes_t(bytes.begin() + 10, bytes.end()), bytes_t(506, 0));
    uint32_t left = 0;
    ASSERT_EQ(decode(marshal_tq212_ident, bytes, &id_back, &left), 0);
    // 516 bytes were sent and the two texts with their NULs used 10, so 506 remain unread.
    EXPECT_EQ(left, 506u);
    EXPECT_EQ(std::memcmp(&id, &id_back, sizeof id), 0);
    // The two texts and their NULs alone read: the rest is only counted.
    std::memset(&id_back, 0x55, sizeof id_back);
    ASSERT_EQ(decode(marshal_tq212_ident, fields, &id_back), 0);
    // The 0x55 fill is gone from the whole record, which shows that a read also clears the bytes
    // behind each text.
    EXPECT_EQ(std::memcmp(&id, &id_back, sizeof id), 0);
    record_check::expect_truncations_fail<tq212_ident_t>(marshal_tq212_ident, fields);

    tq212_password_t pw{}, pw_back;
    std::strcpy(pw.text, "pass");
    bytes = encode(marshal_tq212_password, &pw);
    EXPECT_EQ(bytes, (bytes_t{'p', 'a', 's', 's', 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(decode(marshal_tq212_password, bytes, &pw_back, &left), 0);
    EXPECT_STREQ(pw_back.text, "pass");
    // The read stops after the NUL, having used 5 of the 12 bytes.
    EXPECT_EQ(left, 7u);
    fields = {'p', 'a', 's', 's', 0};
    ASSERT_EQ(decode(marshal_tq212_password, fields, &pw_back), 0);
    EXPECT_STREQ(pw_back.text, "pass");
    record_check::expect_truncations_fail<tq212_password_t>(marshal_tq212_password, fields);

    // Eleven characters do not fit the field.
    bytes_t too_long = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 0};
    // The stream has the full 12 bytes and a NUL, so the text's length alone causes the failure.
    EXPECT_EQ(decode(marshal_tq212_password, too_long, &pw_back), 13);
}

// The buffer must stay declared before the log, since members are initialised in that order and
// the log takes its address. A copy of the fixture would still point into the original's buffer,
// as would a log whose buffer has been resized.
struct log_fixture {
    std::vector<tq212_log_entry_t> buffer = std::vector<tq212_log_entry_t>(TQ212_LOG_ROOM);
    tq212_log_t log{0, 0, 0, 0, buffer.data(), TQ212_LOG_ROOM};
};

// The count must not exceed the buffer's capacity, which is not checked here. Times step by 600 to
// agree with the period.
void fill_log(tq212_log_t *log, uint32_t count)
{
    log->count = count;
    log->period = 600;
    log->humidity = 1;
    log->extra = count % 2;
    for (uint32_t i = 0; i < count; i++) {
        tq212_log_entry_t &e = log->records[i];
        e = tq212_log_entry_t{};
        e.time = 1600000000 + i * 600;
        // The inner cast makes the sum signed: i = 0 gives -200 and i = 699 gives 499.
        e.temperature = static_cast<int16_t>(-200 + static_cast<int>(i % 700));
        e.humidity = static_cast<int16_t>(i % 1000);
        e.extra[0] = 0xFFFF;
        e.extra[1] = static_cast<uint16_t>(i);
        e.dew_point = -static_cast<int32_t>(i);
        e.mixing_ratio = i * 11;
        e.enthalpy = static_cast<int32_t>(i) - 5;
    }
}

TEST(Tq212Records, LogRoundTripsWithNoneOneAndManyRecords)
{
    // The largest count fills the buffer exactly, the upper edge that a read must still accept.
    for (uint32_t n : {0u, 1u, 300u, uint32_t{TQ212_LOG_ROOM}}) {
        SCOPED_TRACE(n);
        log_fixture in, out;
        fill_log(&in.log, n);
        bytes_t bytes = encode(marshal_tq212_log_records, &in.log);
        EXPECT_EQ(bytes.size(), 32 * n + 10);
        // The records alone read: the eight bytes per record the size adds
        // are not required.
        bytes.resize(24 * n + 10);
        ASSERT_EQ(decode(marshal_tq212_log_records, bytes, &out.log), 0);
        EXPECT_EQ(out.log.count, n);
        EXPECT_EQ(out.log.period, 600u);
        EXPECT_EQ(out.log.extra, n % 2);
        EXPECT_EQ(std::memcmp(in.buffer.data(), out.buffer.data(), n * sizeof(tq212_log_entry_t)), 0);
        if (n <= 300) {
            // Steps of 7 bytes keep the number of decodes moderate while still cutting at varying
            // places inside the 24-byte records. The output log is reused, so a count of 0 shows
            // that a failed read resets the earlier value.
            for (size_t cut = 0; cut < bytes.size(); cut += 7) {
                EXPECT_EQ(decode(marshal_tq212_log_records, bytes_t(bytes.begin(), bytes.begin() + static_cast<long>(cut)),
                                 &out.log),
                          13);
                EXPECT_EQ(out.log.count, 0u);
            }
        }
    }
}

TEST(Tq212Records, LogBytesAndCountsBeyondTheBuffer)
{
    log_fixture in, out;
    fill_log(&in.log, 1);
    in.log.records[0].time = 0x01020304;
    in.log.records[0].humidity = -1;
    bytes_t bytes = encode(marshal_tq212_log_records, &in.log);
    // Ten header bytes come first: period 600 (0x0258), the count, and two one-byte flags. The
    // record follows, with temperature -200 as 38 FF and enthalpy -5 as FB FF FF FF.
    bytes_t want = {0x58, 2, 0, 0, 1, 0, 0, 0, 1, 1,
                    4,    3, 2, 1, 0x38, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,
                    0,    0, 0, 0, 0,    0,    0,    0,    0xFB, 0xFF, 0xFF, 0xFF};
    want.insert(want.end(), 8, 0);
    EXPECT_EQ(bytes, want);
    uint32_t left = 0;
    ASSERT_EQ(decode(marshal_tq212_log_records, bytes, &out.log, &left), 0);
    EXPECT_EQ(left, 8u);
    EXPECT_EQ(out.buffer[0].time, 0x01020304u);

    // A buffer smaller than the count: refused before anything is written.
    out.log.capacity = 0;
    // The 77 is a marker: the entry still held 0x01020304 from the successful read, and only an
    // untouched buffer keeps the new value.
    out.buffer[0].time = 77;
    EXPECT_EQ(decode(marshal_tq212_log_records, bytes, &out.log), 13);
    EXPECT_EQ(out.buffer[0].time, 77u);
    EXPECT_EQ(out.log.count, 0u);
}

TEST(Tq212Records, HugeCountInACutHeaderTouchesNothing)
{
    log_fixture out;
    // Nine bytes, one short of the header, with 0xFFFFFFFF where the count stands. Multiplied by
    // 24 in 32 bits such a count would wrap, so it must not be used to size or index anything.
    bytes_t cut = {0x1B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x58};
    EXPECT_EQ(decode(marshal_tq212_log_records, cut, &out.log), 13);
    EXPECT_EQ(out.log.count, 0u);
}

}  // namespace
