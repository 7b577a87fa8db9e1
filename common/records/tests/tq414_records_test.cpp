/*
 * Checks the byte form of the tq414 records: fixed blocks, a status that holds a text of varying
 * length, and a log kept in an array inside the record itself. Most expectations are literal
 * bytes, low byte first, so a change of field order shows even when writing and reading still
 * agree with each other. Streams that are cut, or that claim more log records than the array
 * holds, must give 13. The log tests share fill_log, which sets the count together with the
 * entries it covers.
 */
#include "common/records/tq414_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/records/tests/model_record_check.h"

namespace {

using record_check::boxed;
using record_check::bytes_t;
using record_check::decode;
using record_check::encode;

TEST(Tq414Records, FixedRecordsRoundTripAtTheirSizes)
{
    struct fixed_case {
        const char *name;
        std::function<void()> check;
    };
    // The 48 bytes of the status body are a 2-byte serial and the 46 of the config, whose last 14
    // are the alarms.
    const fixed_case cases[] = {
        {"status body", [] { record_check::check_fixed<tq414_status_body_t>(marshal_tq414_status_body, 48); }},
        {"config", [] { record_check::check_fixed<tq414_config_t>(marshal_tq414_config, 46); }},
        {"alarms", [] { record_check::check_fixed<tq414_alarms_t>(marshal_tq414_alarms, 14); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(Tq414Records, ThresholdsTravelHumidityFirst)
{
    // The wire order is elements 2, 3, 0, 1, 4, 5, 6, so the second pair leads and the rest keep
    // their places. The -7 at the end goes out as F9 FF.
    tq414_alarms_t a = {{1, 2, 3, 4, 5, 6, -7}};
    EXPECT_EQ(encode(marshal_tq414_alarms, &a), (bytes_t{3, 0, 4, 0, 1, 0, 2, 0, 5, 0, 6, 0, 0xF9, 0xFF}));
    // Left uninitialised on purpose of the comparison below: memcmp can be relied on to match when
    // the read sets the whole struct.
    tq414_alarms_t back;
    ASSERT_EQ(decode(marshal_tq414_alarms, encode(marshal_tq414_alarms, &a), &back), 0);
    EXPECT_EQ(std::memcmp(&a, &back, sizeof a), 0);
}

TEST(Tq414Records, ConfigFieldsSitAtTheirOffsets)
{
    boxed<tq414_config_t> c;
    c->measured[0] = -1;
    c->measured[2] = 0x0203;
    c->flags_910[6] = 1;
    c->flag_911 = 1;
    c->counter = 0x00ABCDEF;
    c->state_948[1] = 1;
    c->flag_952 = 1;
    c->block_samples = 0x44;
    c->memory_fill = 1000;
    c->log_address = 0x1122;
    c->clock = 0x05060708;
    c->alarms.a[2] = 0x0A0B;
    c->alarms.a[6] = 0x0C0D;
    // Starts from 46 zeros, so a field that strays to another offset fails the comparison even
    // where no byte is listed for it.
    bytes_t want(46, 0);
    want[0] = 0xFF, want[1] = 0xFF;
    want[4] = 3, want[5] = 2;
    want[12] = 1, want[13] = 1;
    want[14] = 0xEF, want[15] = 0xCD, want[16] = 0xAB;
    want[19] = 1, want[22] = 1;
    want[23] = 0x44;
    want[24] = 0xE8, want[25] = 0x03;
    want[26] = 0x22, want[27] = 0x11;
    want[28] = 8, want[29] = 7, want[30] = 6, want[31] = 5;
    // The alarms begin at 32 in their own wire order, which puts element 2 first, at 32, and
    // element 6 last, at 44.
    want[32] = 0x0B, want[33] = 0x0A;
    want[44] = 0x0D, want[45] = 0x0C;
    EXPECT_EQ(encode(marshal_tq414_config, c.p), want);
}

TEST(Tq414Records, StatusCarriesHeadIdentifierBodyAndReadsBack)
{
    // The empty text is the shortest status; the other has 10 characters and moves the body by as
    // many bytes.
    for (const char *ident : {"", "TQ414 hall"}) {
        SCOPED_TRACE(ident);
        boxed<tq414_status_t> st, back;
        st->build = 3, st->minor = 4, st->major = 5;
        std::strcpy(st->ident.text, ident);
        st->body.serial = 0x1234;
        st->body.config.alarms.a[0] = -50;
        st->body.config.flags_910[3] = 1;
        size_t len = std::strlen(ident);
        // Size mode takes no buffer. For the 10-character text it answers 3 + 10 + 2 + 48 = 63
        // while 62 bytes are written, so the size serves as an upper bound here and not as the
        // stream length.
        EXPECT_EQ(marshal_tq414_status(nullptr, MARSHAL_SIZE, st.p), static_cast<int>(3 + len + 2 + 48));
        bytes_t bytes = record_check::encode_fields(marshal_tq414_status, st.p);
        ASSERT_EQ(bytes.size(), 3 + len + 1 + 48);  // the byte the size adds is not written
        EXPECT_EQ(bytes[0], 3);
        // The terminating NUL sits right after the text, and the serial follows it, low byte
        // first.
        EXPECT_EQ(bytes[3 + len], 0);
        EXPECT_EQ(bytes[4 + len], 0x34);
        EXPECT_EQ(bytes[5 + len], 0x12);
        ASSERT_EQ(decode(marshal_tq414_status, bytes, back.p), 0);
        EXPECT_EQ(std::memcmp(st.p, back.p, sizeof *st.p), 0);
        record_check::expect_truncations_fail<tq414_status_t>(marshal_tq414_status, bytes);
    }
}

// The count must fit both the array and 16 bits. Every fifth humidity is 0x7FFF, the others run
// from 400 to 599; the block flag is set on the first record alone. Entries past the count are
// left as they were.
void fill_log(tq414_log_t *log, uint32_t count)
{
    log->count = static_cast<uint16_t>(count);
    for (uint32_t i = 0; i < count; i++) {
        tq414_log_entry_t &e = log->records[i];
        e.time = 1700000000 + i * 300;
        e.humidity = static_cast<int16_t>(i % 5 == 0 ? 0x7FFF : 400 + static_cast<int>(i % 200));
        e.temperature = static_cast<int16_t>(-100 + static_cast<int>(i % 300));
        e.counter = i * 3;
        e.block_flag = i == 0 ? 0x80 : 0;
    }
    for (int i = 0; i < 4; i++)
        log->a[i] = static_cast<int16_t>(i + 1);
}

TEST(Tq414Records, LogRoundTripsWithNoneOneAndManyRecords)
{
    for (uint32_t n : {0u, 1u, 500u, 20000u}) {
        SCOPED_TRACE(n);
        boxed<tq414_log_t> log, back;
        fill_log(log.p, n);
        bytes_t bytes = encode(marshal_tq414_log_records, log.p);
        // 13 bytes per record (time 4, humidity 2, temperature 2, counter 4, flag 1) after a
        // 10-byte header of the count and four 16-bit values; 20000 records make 260010 bytes.
        EXPECT_EQ(bytes.size(), 13 * n + 10);
        ASSERT_EQ(decode(marshal_tq414_log_records, bytes, back.p), 0);
        // The comparison runs over the whole array, including entries past the count, so the read
        // must leave those equal to the unused ones of the source.
        EXPECT_EQ(std::memcmp(log.p, back.p, sizeof *log.p), 0);
        if (n <= 500)
            record_check::expect_truncations_fail<tq414_log_t>(marshal_tq414_log_records, bytes);
    }
}

TEST(Tq414Records, LogBytesAndBadCounts)
{
    boxed<tq414_log_t> log, back;
    fill_log(log.p, 1);
    log->records[0].humidity = 0x7FFF;
    log->records[0].temperature = -1;
    log->records[0].counter = 0x01020304;
    bytes_t want = {1, 0, 1, 0, 2, 0, 3, 0, 4, 0,
                    0x00, 0xF1, 0x53, 0x65,  // 1700000000 = 0x6553F100
                    0xFF, 0x7F, 0xFF, 0xFF, 4, 3, 2, 1, 0x80};
    EXPECT_EQ(encode(marshal_tq414_log_records, log.p), want);

    // This resets the count but not record 0, which still holds its values; the 10 bytes expected
    // show that the count alone decides what is written.
    fill_log(log.p, 0);
    EXPECT_EQ(encode(marshal_tq414_log_records, log.p), (bytes_t{0, 0, 1, 0, 2, 0, 3, 0, 4, 0}));

    // More records than the record holds, even when the bytes are there.
    bytes_t over(10 + 13 * 20001, 0);
    // 20001 is 0x4E21, sent as 21 4E. The buffer has the full 260023 bytes, so the refusal comes
    // from the count and not from a short stream.
    over[0] = 20001 & 0xFF, over[1] = 20001 >> 8;
    EXPECT_EQ(decode(marshal_tq414_log_records, over, back.p), 13);
    EXPECT_EQ(back->count, 0);
}

TEST(Tq414Records, IdentifierAndByteListAreThoseOfTheTq224)
{
    tq414_ident_t id{};
    std::strcpy(id.text, "ab");
    // On its own the identifier writes two zero bytes after the text, four bytes for "ab"; inside
    // the status one zero byte follows it.
    EXPECT_EQ(encode(marshal_tq414_ident, &id), (bytes_t{'a', 'b', 0, 0}));
    boxed<tq414_byte_list_t> list;
    list->count = 2;
    list->bytes[0] = 'h', list->bytes[1] = 'i';
    EXPECT_EQ(encode(marshal_tq414_byte_list, list.p), (bytes_t{2, 0, 0, 0, 'h', 'i'}));
}

TEST(Tq414Records, HugeCountInACutHeaderTouchesNothing)
{
    boxed<tq414_log_t> back;
    // The count of 65535 is complete but the 10-byte header stops after 7. The read has to fail
    // without leaving that count in the record, since users of the record would index the array by
    // it.
    bytes_t cut = {0xFF, 0xFF, 1, 0, 2, 0, 3};
    EXPECT_EQ(decode(marshal_tq414_log_records, cut, back.p), 13);
    EXPECT_EQ(back->count, 0);
}

}  // namespace
