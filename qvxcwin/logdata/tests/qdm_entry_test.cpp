/*
 * Exercises the entry functions of a log (records, texts, alarms, histograms) against logs held in
 * memory, with no file involved. The tests create an entry through an append, create or write
 * call, then read it back through the entry pointer, which stays usable while the entry grows or
 * is rewritten. Element sizes, the text kept with an entry and error codes are checked beside the
 * data, so a change of the stored layout shows up here. Refused calls are checked as well, some of
 * them for leaving nothing behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/err.h"
#include "qvxcwin/logdata/qdm.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

// An element is a 4-byte time followed by the value in the width its descriptor asks for: 4 + 2 =
// 6 bytes for x3.1, 4 + 4 = 8 for u4.3 and f3.1, 4 + 1 = 5 for b3.
TEST(QdmEntry, RecordElementSizeFollowsTheLetter) {
    auto log = MemoryLog();
    const std::pair<const char *, uint32_t> cases[] = {
        {kX31, 6}, {"u4.3|V|8888.888|31|4|||ffffffff|4", 8}, {"b3||888|0|4|||ff|4", 5}, {"f3.1|%|888.8|5|4|||7fffffff|4", 8},
    };
    int i = 0;
    for (auto [descriptor, size] : cases) {
        // A name per descriptor makes every append create its own entry instead of meeting one
        // made with another element size.
        std::string name = "ch" + std::to_string(i++);
        qdb_entry_t *e = nullptr;
        qdm_cell_t cell{100, 1};
        ASSERT_EQ(0, qdm_record_append(log.get(), &e, name.c_str(), descriptor, &cell));
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(size, e->elem_size) << descriptor;
        EXPECT_EQ(1u, e->user);
        EXPECT_STREQ(descriptor, e->text);
    }
    // A descriptor that does not parse must be refused before the entry is made, or the directory
    // would keep an entry nobody can decode.
    qdm_cell_t cell{100, 1};
    EXPECT_EQ(ERR_INVALID_PARAMETER, qdm_record_append(log.get(), nullptr, "bad", "q3|||0|4|||", &cell));
    EXPECT_EQ(nullptr, log->FindEntry(QDM_RECORDS, "bad"));
}

TEST(QdmEntry, RecordsReadBackInTheirWidth) {
    auto log = MemoryLog();
    AddRecords(*log, "t", kX31, {{10, 0xfffe}, {20, 0x7fff}, {30, 215}});
    qdb_entry_t *e = log->FindEntry(QDM_RECORDS, "t");
    ASSERT_NE(nullptr, e);
    ASSERT_EQ(3u, e->count);
    qdm_cell_t cell{};
    ASSERT_EQ(0, qdm_record_read(log.get(), e, 1, &cell));
    EXPECT_EQ(20u, cell.time);
    EXPECT_EQ(0x7fffu, cell.value);
    // Valid indexes run from 0 to count - 1, so reading index 3 of 3 records fails. Writing at
    // that same index below is allowed and appends.
    EXPECT_EQ(ERR_INVALID_PARAMETER, qdm_record_read(log.get(), e, 3, &cell));
    // A value wider than the channel keeps only its width.
    cell = {40, 0x12345678};
    // The channel stores two bytes per value, so 0x12345678 comes back as 0x5678; the count goes
    // from 3 to 4.
    ASSERT_EQ(0, qdm_record_write(log.get(), e, 3, &cell));
    std::vector<qdm_cell_t> all = Records(*log, "t");
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ(0x5678u, all[3].value);
}

// Records of every value width read in bulk across many blocks (records
// cut by block boundaries included), from any first record, a buffer at a
// time; a pass that stops gives its code back.
TEST(QdmEntry, BulkReadsDecodeEveryWidthAcrossBlocks) {
    auto log = MemoryLog();
    const char *const descriptors[] = {"b3||888|0|4|||ff|4", kX31, "u4.3|V|8888.888|31|4|||ffffffff|4"};
    for (const char *descriptor : descriptors) {
        SCOPED_TRACE(descriptor);
        // The descriptor's first letter keeps the three entries of the one log apart: cb, cx and
        // cu.
        const std::string name = std::string("c") + descriptor[0];
        qdb_entry_t *e = nullptr;
        qdm_descriptor_t d;
        ASSERT_EQ(0, qdm_descriptor_parse(&d, descriptor));
        ASSERT_EQ(0, qdm_record_create(log.get(), &e, name.c_str(), &d));
        // What remains of an element after its 4-byte time is the value: 1, 2 or 4 bytes. The
        // expected values are cut to that width, as the stored ones are.
        const uint32_t mask = e->elem_size == 5 ? 0xFFu : e->elem_size == 6 ? 0xFFFFu : 0xFFFFFFFFu;
        std::vector<qdm_cell_t> cells(20000);
        // Times 7 seconds apart identify the record, so a shifted read fails on the time; the
        // multiplication wraps in 32 bits and changes the value from one record to the next.
        for (uint32_t i = 0; i < cells.size(); i++) cells[i] = {1000000 + 7 * i, (i * 2654435761u) & mask};
        ASSERT_EQ(0, qdm_record_append_cells(log.get(), e, cells.data(), cells.size()));
        for (uint32_t first : {0u, 1u, 4095u, 12345u}) {
            std::vector<qdm_cell_t> got(cells.size() - first);
            ASSERT_EQ(0, qdm_record_read_cells(log.get(), e, first, static_cast<uint32_t>(got.size()), got.data()));
            for (size_t i = 0; i < got.size(); i++) {
                ASSERT_EQ(cells[first + i].time, got[i].time) << first + i;
                ASSERT_EQ(cells[first + i].value, got[i].value) << first + i;
            }
        }
        std::vector<qdm_cell_t> seen;
        // The vector arrives through the context pointer, as the lambda captures nothing. From
        // record 5 there are 19995 cells: 60 full parts of 333 make 19980, and the last part has
        // 15. Only that one returns 99, so the pass has delivered everything by the time it ends
        // with that code.
        auto keep = [](void *context, const qdm_cell_t *c, uint32_t n) {
            static_cast<std::vector<qdm_cell_t> *>(context)->insert(static_cast<std::vector<qdm_cell_t> *>(context)->end(),
                                                                    c, c + n);
            return n == 333 ? 0 : 99;  // the last part is shorter
        };
        qdm_cell_t buffer[333];
        EXPECT_EQ(99, qdm_record_scan(log.get(), e, 5, e->count - 5, buffer, 333, keep, &seen));
        ASSERT_EQ(cells.size() - 5, seen.size());
        EXPECT_EQ(cells.back().value, seen.back().value);
        seen.clear();
        auto stop = [](void *, const qdm_cell_t *, uint32_t) { return 7; };
        EXPECT_EQ(7, qdm_record_scan(log.get(), e, 0, e->count, buffer, 333, stop, nullptr));
        // Starting at 1 with the full count would reach one record past the end. The range is
        // checked before the first callback, which is why seen stays empty.
        EXPECT_EQ(ERR_INVALID_PARAMETER, qdm_record_scan(log.get(), e, 1, e->count, buffer, 333, keep, &seen));
        EXPECT_TRUE(seen.empty());
        // What a chunk's user throws comes out of the pass.
        EXPECT_THROW(log->ReadRecordChunks(e, [](const qdm_cell_t *, size_t) { throw std::runtime_error("x"); }),
                     std::runtime_error);
    }
}

TEST(QdmEntry, TextChannelsCarryTheirBytesApart) {
    auto log = MemoryLog();
    char text[6] = "abcde";
    qdm_cell_t cell{77, 0};
    qdb_entry_t *e = nullptr;
    // The channel's bytes travel in the separate text argument while the cell carries only the
    // time. Six bytes of text and four of time give the element size of 10.
    ASSERT_EQ(0, qdm_record_append(log.get(), &e, "note", "t6|||1|4|||", &cell, text));
    EXPECT_EQ(10u, e->elem_size);
    char back[6] = {};
    qdm_cell_t got{};
    ASSERT_EQ(0, qdm_record_read(log.get(), e, 0, &got, back));
    EXPECT_EQ(77u, got.time);
    EXPECT_STREQ("abcde", back);
    // The bulk reader is for value channels only.
    EXPECT_EQ(ERR_INVALID_PARAMETER, qdm_record_read_cells(log.get(), e, 0, 1, &got));
}

// A text is one element whose size includes the NUL: 4 for "abc", 7 for "abcdef". Rewriting must
// enlarge that element and leave the count at 1, not add a second element.
TEST(QdmEntry, TextRewrittenLongerIsKeptWhole) {
    auto log = MemoryLog();
    ASSERT_EQ(0, qdm_text_write(log.get(), "name", "abc"));
    qdb_entry_t *e = log->FindEntry(QDM_TEXT, "name");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(4u, e->elem_size);
    // Longer than its first version: stored whole, not cut to the size of
    // the first (which would keep "abc" and lose the rest).
    ASSERT_EQ(0, qdm_text_write(log.get(), "name", "abcdef"));
    std::string text;
    ASSERT_EQ(0, qdm_text_read(log.get(), e, &text));
    EXPECT_EQ("abcdef", text);
    EXPECT_EQ(7u, e->elem_size);
    EXPECT_EQ(1u, e->count);
    // Shorter: the old tail stays behind the NUL.
    ASSERT_EQ(0, qdm_text_write(log.get(), "name", "xy"));
    ASSERT_EQ(0, qdm_text_read(log.get(), e, &text));
    EXPECT_EQ("xy", text);
    ASSERT_EQ(0, qdm_text_printf(log.get(), "sn", "%u", 1234u));
    ASSERT_EQ(0, qdm_text_read(log.get(), log->FindEntry(QDM_TEXT, "sn"), &text));
    EXPECT_EQ("1234", text);
}

TEST(QdmEntry, TextWithoutNulIsBoundedByItsElement) {
    auto log = MemoryLog();
    qdb_entry_t *e = nullptr;
    ASSERT_EQ(0, qdb_entry_open(log.get(), &e, QDM_TEXT, "raw", nullptr, 0, 4));
    // Writing eight bytes past the text layer gives two elements of 4 without any NUL. Reading
    // must stop at the end of the first element, hence "abcd".
    ASSERT_EQ(0, qdb_write(log.get(), e, 0, 8, "abcdefgh"));
    std::string text;
    ASSERT_EQ(0, qdm_text_read(log.get(), e, &text));
    EXPECT_EQ("abcd", text);
}

// The longest name accepted is 81 characters: 82 are refused, and the same name one shorter is
// stored.
TEST(QdmEntry, NamesLongerThanTheDirectoryHoldsAreRefused) {
    auto log = MemoryLog();
    std::string name(82, 'n');
    EXPECT_EQ(ERR_INVALID_PARAMETER, qdm_text_write(log.get(), name.c_str(), "x"));
    name.pop_back();
    EXPECT_EQ(0, qdm_text_write(log.get(), name.c_str(), "x"));
}

// Both bounds are inclusive, and -1 means no bound instead of a time to compare with. Times
// compare as signed 32-bit numbers, so the record at 0x80000000 survives only the copy without a
// lower bound: from 21 on, just the value 4 is left.
TEST(QdmEntry, CopyByTimeRange) {
    auto src = MemoryLog();
    AddRecords(*src, "t", kX31, {{10, 1}, {20, 2}, {20, 3}, {30, 4}, {0x80000000u, 5}});
    AddAlarm(*src, "a", 15, 5, "hi");
    AddAlarm(*src, "a", 25, 5, "lo");
    struct Case {
        int32_t from;
        int32_t to;
        std::vector<uint32_t> values;
    };
    const Case cases[] = {
        {-1, -1, {1, 2, 3, 4, 5}},
        {20, 20, {2, 3}},
        {0, QDM_TIME_MAX, {1, 2, 3, 4}},  // a time past 2038 reads as negative
        {21, -1, {4}},
        {31, 40, {}},
    };
    for (const Case &c : cases) {
        auto dst = MemoryLog();
        ASSERT_EQ(0, qdm_copy_records(dst.get(), src.get(), src->FindEntry(QDM_RECORDS, "t"), c.from, c.to));
        std::vector<uint32_t> values;
        for (const qdm_cell_t &cell : Records(*dst, "t")) values.push_back(cell.value);
        EXPECT_EQ(c.values, values) << c.from << ".." << c.to;
        qdb_entry_t *e = dst->FindEntry(QDM_RECORDS, "t");
        ASSERT_NE(nullptr, e);  // made even when nothing is kept
        EXPECT_STREQ(kX31, e->text);
    }
    auto dst = MemoryLog();
    // An alarm is chosen by its start, not by its span: the one from 15 lasts until 20 and is
    // still left out, the one starting at 25 is kept. The last argument names the entry in the
    // target.
    ASSERT_EQ(0, qdm_copy_alarms(dst.get(), src.get(), src->FindEntry(QDM_ALARMS, "a"), 20, -1, "2/a"));
    auto alarms = Alarms(*dst, "2/a");
    ASSERT_EQ(1u, alarms.size());
    EXPECT_STREQ("lo", alarms[0].text);
    // A second copy appends again; the wrong kind of entry is refused.
    ASSERT_EQ(0, qdm_copy_alarms(dst.get(), src.get(), src->FindEntry(QDM_ALARMS, "a"), 20, -1, "2/a"));
    EXPECT_EQ(2u, Alarms(*dst, "2/a").size());
    EXPECT_EQ(ERR_INVALID_PARAMETER, qdm_copy_alarms(dst.get(), src.get(), src->FindEntry(QDM_RECORDS, "t"), -1, -1));
    EXPECT_EQ(ERR_INVALID_PARAMETER, qdm_copy_records(dst.get(), src.get(), src->FindEntry(QDM_ALARMS, "a"), -1, -1));
}

// A range copy reads its source a chunk of 8192 elements at a time: ranges
// that end, start or straddle a chunk's edge, and the short last chunk,
// keep every element in the range and no other.
TEST(QdmEntry, CopyByTimeRangeAcrossChunks) {
    constexpr uint32_t k = 8192;
    constexpr uint32_t n = 3 * k + 5;
    // Steps of 2 leave a free second between neighbours, so a bound can fall between records:
    // 16483..16485 keeps only index 8192, whose time is 16484.
    auto time_of = [](uint32_t i) { return 100 + 2 * i; };
    auto src = MemoryLog();
    std::vector<std::pair<uint32_t, uint32_t>> records;
    // The highest index, 24580, is below 0x7fff, so each value equals its record's index.
    for (uint32_t i = 0; i < n; i++) records.emplace_back(time_of(i), i & 0x7fff);
    AddRecords(*src, "t", kX31, records);
    for (uint32_t i : {0u, k - 1, k, 2 * k, n - 1}) AddAlarm(*src, "a", time_of(i), 1, "x");
    const struct {
        int64_t from, to;
        uint32_t first, last;  // the indexes kept, inclusive
    } cases[] = {
        {-1, -1, 0, n - 1},
        {time_of(k - 1), time_of(k), k - 1, k},
        {time_of(k) - 1, time_of(k) + 1, k, k},
        {time_of(5), time_of(2 * k + 3), 5, 2 * k + 3},
        {time_of(k - 1), time_of(k - 1), k - 1, k - 1},
        {time_of(3 * k), -1, 3 * k, n - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        auto dst = MemoryLog();
        ASSERT_EQ(0, qdm_copy_records(dst.get(), src.get(), src->FindEntry(QDM_RECORDS, "t"), c.from, c.to));
        const std::vector<qdm_cell_t> kept = Records(*dst, "t");
        ASSERT_EQ(c.last - c.first + 1, kept.size());
        for (uint32_t i = c.first; i <= c.last; i++) {
            ASSERT_EQ(time_of(i), kept[i - c.first].time) << i;
            ASSERT_EQ(i & 0x7fff, kept[i - c.first].value) << i;
        }
        // Without a target name the copy keeps the source's name. The alarms sit on chunk edges of
        // the records, but there are only five of them, so this checks the range test on a short
        // entry.
        ASSERT_EQ(0, qdm_copy_alarms(dst.get(), src.get(), src->FindEntry(QDM_ALARMS, "a"), c.from, c.to));
        std::vector<uint32_t> starts;
        for (const qdm_alarm_t &a : Alarms(*dst, "a")) starts.push_back(a.start);
        std::vector<uint32_t> expected;
        for (uint32_t i : {0u, k - 1, k, 2 * k, n - 1})
            if (i >= c.first && i <= c.last) expected.push_back(time_of(i));
        EXPECT_EQ(expected, starts);
    }
}

// A null entry asks for the whole log. With no records the first time is 0, while the last time of
// an empty entry is -1; t starts at 99 to show that the 0 was really written. The empty entry
// stays in the log and must not pull the later minimum of 300 down to 0.
TEST(QdmEntry, FirstAndLastTimes) {
    auto log = MemoryLog();
    int64_t t = 99;
    ASSERT_EQ(0, qdm_first_time(log.get(), nullptr, &t));
    EXPECT_EQ(0, t);
    AddRecords(*log, "empty", kX31, {});
    ASSERT_EQ(0, qdm_first_time(log.get(), nullptr, &t));
    EXPECT_EQ(0, t);
    ASSERT_EQ(0, qdm_last_time(log.get(), log->FindEntry(QDM_RECORDS, "empty"), &t));
    EXPECT_EQ(-1, t);
    AddRecords(*log, "a", kX31, {{500, 1}, {900, 1}});
    AddRecords(*log, "b", kX31, {{300, 1}, {700, 1}});
    ASSERT_EQ(0, qdm_first_time(log.get(), nullptr, &t));
    EXPECT_EQ(300, t);
    ASSERT_EQ(0, qdm_last_time(log.get(), nullptr, &t));
    EXPECT_EQ(900, t);
    ASSERT_EQ(0, qdm_first_time(log.get(), log->FindEntry(QDM_RECORDS, "a"), &t));
    EXPECT_EQ(500, t);
}

TEST(QdmEntry, AlarmsAppendThroughTheirCache) {
    auto log = MemoryLog();
    qdb_entry_t *cache = nullptr;
    qdm_alarm_t a{100, 60, "> 25.0"};
    ASSERT_EQ(0, qdm_append_alarm(log.get(), &cache, "t", &a, true));
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(uint32_t{QDM_SOFT_ALARMS}, cache->type);
    EXPECT_EQ(88u, cache->elem_size);
    a.start = 200;
    // The name is null here: the cache filled by the first append is enough to find the entry.
    ASSERT_EQ(0, qdm_append_alarm(log.get(), &cache, nullptr, &a, true));
    qdm_alarm_t back{};
    ASSERT_EQ(0, qdm_read_alarm(log.get(), cache, 1, &back));
    EXPECT_EQ(200u, back.start);
    EXPECT_EQ(60u, back.duration);
    EXPECT_STREQ("> 25.0", back.text);
}

// The header is kept as the entry's text, with the limits in hexadecimal and start and stop in
// decimal. The marker left at 0 is written as an empty field, hence the two bars after 157c.
TEST(QdmEntry, HistogramHeaderRoundTripAndRewrite) {
    auto log = MemoryLog();
    qdm_histogram_header_t h{};
    std::strcpy(h.type, "x3.1");
    std::strcpy(h.unit, "\xb0" "C");
    std::strcpy(h.mask, "888.8");
    h.minimum = 0xf830;
    h.maximum = 0x157c;
    std::strcpy(h.amount_unit, "min");
    h.start = 1000;
    h.stop = 2000;
    h.flags = 3;
    qdb_entry_t *e = nullptr;
    ASSERT_EQ(0, qdm_histogram_create(log.get(), &e, "hist", &h));
    EXPECT_STREQ("x3.1|\xb0" "C|888.8|f830|157c||min|1000|2000|3", e->text);
    qdm_histogram_header_t back;
    ASSERT_EQ(0, qdm_histogram_header_parse(&back, e->text));
    // Comparing whole structures works because h was zeroed first; the parser must likewise clear
    // the bytes behind each short string, as back starts uninitialised.
    EXPECT_EQ(0, std::memcmp(&h, &back, sizeof h));
    qdm_bin_t bin{-100, 5, 42};
    ASSERT_EQ(0, qdm_histogram_write_bin(log.get(), e, 0, &bin));
    // A second create finds the entry and gives it the new header.
    h.stop = 3000;
    // Starting from null forces a lookup by name. Getting the same entry back, with the bin
    // written before still in it, shows that a new header does not discard the bins.
    qdb_entry_t *again = nullptr;
    ASSERT_EQ(0, qdm_histogram_create(log.get(), &again, "hist", &h));
    EXPECT_EQ(e, again);
    EXPECT_STREQ("x3.1|\xb0" "C|888.8|f830|157c||min|1000|3000|3", again->text);
    qdm_bin_t got{};
    ASSERT_EQ(0, qdm_histogram_read_bin(log.get(), again, 0, &got));
    EXPECT_EQ(-100, got.lower);
    EXPECT_EQ(5, got.width);
    EXPECT_EQ(42u, got.amount);
    std::strcpy(h.type, "z");
    EXPECT_EQ(ERR_INVALID_PARAMETER, qdm_histogram_create(log.get(), &e, "bad", &h));
    // The minimum "zz" is no hexadecimal number. Bad stored text gives ERR_INVALID_DATA, whereas a
    // bad header passed by the caller gives ERR_INVALID_PARAMETER.
    EXPECT_EQ(ERR_INVALID_DATA, qdm_histogram_header_parse(&back, "x3.1|C|8|zz|||min|1|2|3"));
}

}  // namespace
