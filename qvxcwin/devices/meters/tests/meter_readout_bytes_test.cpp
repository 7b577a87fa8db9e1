// The meters' read-outs from the log memory as the meter holds it: its
// pages written from the page layout, the server's decoding,
// the answer across the marshaller, the read-out's series and periods, and
// the ".qdm" file written and read back.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/records/tq231_records.h"
#include "common/list.h"
#include "common/records/tq241_records.h"
#include "common/records/tq246_records.h"
#include "common/records/tq251_records.h"
#include "common/records/tq251v2_records.h"
#include "qvxcwin/devices/meters/MeterReadout.h"
#include "qvxcwin/devices/recorders/tests/readout_bytes_helper.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "server/drivers/tq231/tq231_comm.h"
#include "server/drivers/tq241/tq241_comm.h"
#include "server/drivers/tq246/tq246_comm.h"
#include "server/drivers/tq251/tq251_comm.h"
#include "server/drivers/tq251/tq251v2_comm.h"

namespace {

// 2026-01-01 00:00 UTC, and as the meters count it, from 2000.
constexpr uint32_t k_t0 = 1767225600;
constexpr uint32_t k_since_2000 = k_t0 - 946684800;

std::vector<uint32_t> Times(CLogData &log, const std::string &name) {
    std::vector<uint32_t> times;
    for (const qdm_cell_t &cell : LogRecords(log, name)) times.push_back(cell.time);
    return times;
}

// The log memory: a page in use has byte 0 other than 0xFF; from byte 1,
// blocks of a header (a byte of flags with bit 7 set, a second one on the
// TQ-251; the block's time since 2000 and its interval in seconds, most
// significant first) and samples
// that never cross a page: a block goes on at byte 1 of the next page.
// Erased bytes are 0xFF.
class PagedMemory {
public:
    explicit PagedMemory(uint32_t pages = 256, uint32_t page_size = 256)
        : bytes(static_cast<size_t>(pages) * page_size, 0xFF), m_pages(pages), m_size(page_size) {}
    std::vector<uint8_t> bytes;

    // Starts writing page p at byte 1.
    void Page(uint32_t p) {
        m_at = static_cast<size_t>(m_size) * p;
        bytes[m_at++] = 0x00;
    }
    // The TQ-251's header has a second byte of flags, the TQ-246's and the
    // TQ-251v2's are a 16-bit word.
    void Header(uint8_t flags, uint32_t time, uint16_t interval) { Header({flags}, time, interval); }
    void Header(std::initializer_list<uint8_t> flags, uint32_t time, uint16_t interval) {
        for (uint8_t b : flags) bytes[m_at++] = b;
        const uint8_t h[6] = {static_cast<uint8_t>(time >> 24),
                              static_cast<uint8_t>(time >> 16),
                              static_cast<uint8_t>(time >> 8),
                              static_cast<uint8_t>(time),
                              static_cast<uint8_t>(interval >> 8),
                              static_cast<uint8_t>(interval)};
        for (uint8_t b : h) bytes[m_at++] = b;
    }
    void Put(uint8_t b) { bytes[m_at++] = b; }
    void Put16(uint32_t w) {
        Put(static_cast<uint8_t>(w >> 8));
        Put(static_cast<uint8_t>(w));
    }
    // Where the next byte goes within its page.
    uint32_t InPage() const { return static_cast<uint32_t>(m_at % m_size); }
    uint32_t LastPage() const { return m_pages - 1; }

private:
    uint32_t m_pages, m_size;
    size_t m_at = 0;
};

// How a history lies in the memory: its block begins on one page and goes
// on over the next, which ends the block: the memory's last two pages, or
// wrapped from its last page to its first.
struct PageCase {
    const char *name;
    bool wrapped;
    uint32_t First(const PagedMemory &m) const { return wrapped ? m.LastPage() : m.LastPage() - 1; }
    uint32_t Second(const PagedMemory &m) const { return wrapped ? 0 : m.LastPage(); }
};
const PageCase k_page_cases[] = {{"across the last two pages", false}, {"wrapped over the end", true}};

// The answer's lists as the server leaves them and the client reads them.
template <typename Log>
struct ListLog {
    ListLog() {
        for (list_t &l : log.channels) list_init(&l, 1);
        list_init(Events(), 1);
    }
    ~ListLog() {
        for (list_t &l : log.channels) list_dispose(&l);
        list_dispose(Events());
    }
    list_t *Events() {
        if constexpr (requires { log.events; })
            return &log.events;
        else
            return &log.records;
    }
    Log log{};
};

// The series above its upper threshold for the two samples before the last
// of n, never below its lower one.
void ExpectOneUpperEpisode(CLogData &file, const std::string &series, uint32_t n, const char *limit) {
    EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 60 * (n - 3), 120, limit}}),
              LogEpisodes(file, series + " Alarm g\xF3rny"));
    EXPECT_TRUE(LogEpisodes(file, series + " Alarm dolny").empty());
}

}  // namespace

// TQ-231 precise samples of T1 alone, three bytes each (22 bits in
// thousandths): 82 follow the header on
// its page and the two bytes left stay erased, as the sample that does not
// fit goes on to the next page; 85 fill the next page to its last byte.
TEST(MeterReadoutBytes, Tq231MemoryToSeriesPeriodsAndFile) {
    for (const PageCase &c : k_page_cases) {
        SCOPED_TRACE(c.name);
        constexpr uint32_t n = 82 + 85;
        // 21.000 degrees, -12.345 in sample 100, 26.000 for the two
        // samples before the last.
        auto value = [](uint32_t i) -> int32_t {
            if (i == 100) return -12345;
            return i == n - 3 || i == n - 2 ? 26000 : 21000;
        };
        PagedMemory memory;
        auto put = [&](uint32_t i) {
            const uint32_t v = static_cast<uint32_t>(value(i));
            memory.Put(static_cast<uint8_t>(v >> 16 & 0x3F));
            memory.Put(static_cast<uint8_t>(v >> 8));
            memory.Put(static_cast<uint8_t>(v));
        };
        memory.Page(c.First(memory));
        memory.Header(0x80 | 0x08 | 1, k_since_2000, 60);  // code 1, precise, no T2, no RH
        for (uint32_t i = 0; i < 82; ++i) put(i);
        ASSERT_EQ(254u, memory.InPage());
        memory.Page(c.Second(memory));
        for (uint32_t i = 82; i < n; ++i) put(i);
        ASSERT_EQ(0u, memory.InPage());

        auto decoded = std::make_unique<tq231_log_t>();
        tq231_log_decode(memory.bytes.data(), decoded.get());
        decoded->alarms.t1_upper = 2500;  // 25.00 degrees, as the meter held it
        decoded->alarms.t1_lower = -1000;
        auto answer = std::make_unique<tq231_log_t>();
        ASSERT_TRUE(CrossAnswer(marshal_tq231_log_records, *decoded,
                                [&](bbuf_t *s) { return marshal_tq231_log_records(s, MARSHAL_READ, answer.get()); }));
        SavedReadout saved;
        ASSERT_TRUE(saved.Save([&](CLogData &file) {
            WriteMeterHeader(file, {.device = "miernik", .type = "QELTRO TQ231", .serial = 231});
            Tq231WriteRecords(file, *answer, MeterAlarmNames::Load());
        }));
        CLogData &file = saved.file;

        // Precise samples are kept in hundredths.
        std::vector<uint32_t> times, values;
        for (uint32_t i = 0; i < n; ++i) {
            times.push_back(k_t0 + 60 * i);
            values.push_back(i == 100 ? static_cast<uint32_t>(-1235) : (i == n - 3 || i == n - 2 ? 2600 : 2100));
        }
        EXPECT_EQ(times, Times(file, "TQ-231 T1 (prec)"));
        EXPECT_EQ(values, LogValues(file, "TQ-231 T1 (prec)"));
        EXPECT_TRUE(LogValues(file, "TQ-231 T1").empty());
        EXPECT_EQ(n, LogValues(file, "TQ-231 Grupa").size());
        // Above 25.00 for two samples, back below at the last.
        EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 60 * (n - 3), 120, "> 25.00"}}),
                  LogEpisodes(file, "TQ-231 T1 Alarm g\xF3rny"));
        EXPECT_EQ("QELTRO TQ231", LogTexts(file)["type"]);
    }
}

// TQ-241 samples of T1 and RH, four bytes each (T1 15-bit signed in
// hundredths, RH in tenths with bit 6 of its first byte no value): 62
// fill the header's page to its last byte, 63 the next page to byte 252.
TEST(MeterReadoutBytes, Tq241MemoryToSeriesPeriodsAndFile) {
    for (const PageCase &c : k_page_cases) {
        SCOPED_TRACE(c.name);
        constexpr uint32_t n = 62 + 63;
        // T1 20.00, -12.34 in sample 5, 25.00 for the two samples before the
        // last; RH 40.0 + i tenths, none in sample 70.
        auto t1 = [](uint32_t i) -> int32_t {
            if (i == 5) return -1234;
            return i == n - 3 || i == n - 2 ? 2500 : 2000;
        };
        PagedMemory memory;
        auto put = [&](uint32_t i) {
            const uint32_t t = static_cast<uint32_t>(t1(i)) & 0x7FFF;
            memory.Put(static_cast<uint8_t>(t >> 8));
            memory.Put(static_cast<uint8_t>(t));
            const uint32_t rh = 400 + i;
            memory.Put(i == 70 ? 0x40 : static_cast<uint8_t>(rh >> 8));
            memory.Put(static_cast<uint8_t>(rh));
        };
        memory.Page(c.First(memory));
        memory.Header(0x80 | 0x10 | 3, k_since_2000, 60);  // code 3, humidity, no T2
        for (uint32_t i = 0; i < 62; ++i) put(i);
        ASSERT_EQ(0u, memory.InPage());
        memory.Page(c.Second(memory));
        for (uint32_t i = 62; i < n; ++i) put(i);

        auto decoded = std::make_unique<tq241_log_t>();
        tq241_log_decode(memory.bytes.data(), decoded.get());
        decoded->alarms.t1_upper = 2400;  // 24.00 degrees
        decoded->alarms.t1_lower = -2000;
        auto answer = std::make_unique<tq241_log_t>();
        ASSERT_TRUE(CrossAnswer(marshal_tq241_log_records, *decoded,
                                [&](bbuf_t *s) { return marshal_tq241_log_records(s, MARSHAL_READ, answer.get()); }));
        SavedReadout saved;
        ASSERT_TRUE(saved.Save([&](CLogData &file) {
            WriteMeterHeader(file, {.device = "miernik", .type = "QELTRO TQ241H", .serial = 241});
            Tq241WriteRecords(file, *answer, false, MeterAlarmNames::Load());
        }));
        CLogData &file = saved.file;

        // The panel at tenths: temperatures stored as tenths.
        std::vector<uint32_t> times, t, rh;
        for (uint32_t i = 0; i < n; ++i) {
            times.push_back(k_t0 + 60 * i);
            t.push_back(i == 5 ? 0xFF85 : (i == n - 3 || i == n - 2 ? 250 : 200));
            rh.push_back(i == 70 ? 0x7FFF : 400 + i);
        }
        EXPECT_EQ(times, Times(file, "TQ-241 T1"));
        EXPECT_EQ(t, LogValues(file, "TQ-241 T1"));
        EXPECT_EQ(times, Times(file, "TQ-241 RH"));
        EXPECT_EQ(rh, LogValues(file, "TQ-241 RH"));
        ExpectOneUpperEpisode(file, "TQ-241 T1", n, "> 24.0");
        EXPECT_EQ("QELTRO TQ241H", LogTexts(file)["type"]);
    }
}

// TQ-251 samples of the wide temperature (22 bits in hundredths) and
// humidity (14 bits in tenths, bit 14 no value): five bytes, 49 after the
// 8-byte header with two bytes left erased, 51 filling the next page to
// its last byte.
TEST(MeterReadoutBytes, Tq251MemoryToSeriesPeriodsAndFile) {
    for (const PageCase &c : k_page_cases) {
        SCOPED_TRACE(c.name);
        constexpr uint32_t n = 49 + 51;
        // 20.00 degrees, -12.34 in sample 7, 26.00 for the two samples
        // before the last.
        auto t = [](uint32_t i) -> int32_t {
            if (i == 7) return -1234;
            return i == n - 3 || i == n - 2 ? 2600 : 2000;
        };
        PagedMemory memory;
        auto put = [&](uint32_t i) {
            const uint32_t v = static_cast<uint32_t>(t(i)) & 0x3FFFFF;
            memory.Put(static_cast<uint8_t>(v >> 16));
            memory.Put(static_cast<uint8_t>(v >> 8));
            memory.Put(static_cast<uint8_t>(v));
            const uint32_t rh = i == 30 ? 0x4000 : 400 + i;
            memory.Put(static_cast<uint8_t>(rh >> 8));
            memory.Put(static_cast<uint8_t>(rh));
        };
        memory.Page(c.First(memory));
        // Temperature (bit 3), wide (bit 2), humidity (bit 1); group 2.
        memory.Header({0x80 | 0x08 | 0x04 | 0x02, 0x02}, k_since_2000, 60);
        for (uint32_t i = 0; i < 49; ++i) put(i);
        ASSERT_EQ(254u, memory.InPage());
        memory.Page(c.Second(memory));
        for (uint32_t i = 49; i < n; ++i) put(i);
        ASSERT_EQ(0u, memory.InPage());

        auto area = std::make_unique<tq251_log_area_t>();
        tq251_log_t decoded{};
        decoded.area = area.get();
        tq251_log_decode(memory.bytes.data(), &decoded);
        decoded.alarms.active = 1;
        decoded.alarms.low[1] = -200;  // temperature, tenths
        decoded.alarms.high[1] = 255;
        auto answer_area = std::make_unique<tq251_log_area_t>();
        tq251_log_t answer{};
        answer.area = answer_area.get();
        ASSERT_TRUE(CrossAnswer(marshal_tq251_log_records, decoded,
                                [&](bbuf_t *s) { return marshal_tq251_log_records(s, MARSHAL_READ, &answer); }));
        SavedReadout saved;
        ASSERT_TRUE(saved.Save([&](CLogData &file) {
            WriteMeterHeader(file, {.device = "miernik", .type = "QELTRO TQ251", .serial = 251});
            Tq251WriteRecords(file, answer, false, MeterAlarmNames::Load());
        }));
        CLogData &file = saved.file;

        // The panel at tenths: the temperatures stored as tenths.
        std::vector<uint32_t> times, temperatures, groups;
        for (uint32_t i = 0; i < n; ++i) {
            times.push_back(k_t0 + 60 * i);
            temperatures.push_back(i == 7 ? static_cast<uint32_t>(-123) : (i == n - 3 || i == n - 2 ? 260 : 200));
            groups.push_back(2);
        }
        EXPECT_EQ(times, Times(file, "TQ-251 T"));
        EXPECT_EQ(temperatures, LogValues(file, "TQ-251 T"));
        EXPECT_EQ(groups, LogValues(file, "TQ-251 Grupa"));
        ExpectOneUpperEpisode(file, "TQ-251 T", n, "> 25.5");
    }
}

// TQ-246 samples of T1, P and RH (bits 13, 12 and 9 of the header word;
// two bytes each, most significant first: T1 15 bits signed in
// hundredths, P and RH with bit 14 no value) in pages of 1024 bytes: 169
// after the header with a byte left, 170 on the next page.
TEST(MeterReadoutBytes, Tq246MemoryToSeriesPeriodsAndFile) {
    for (const PageCase &c : k_page_cases) {
        SCOPED_TRACE(c.name);
        constexpr uint32_t n = 169 + 170;
        auto t1 = [](uint32_t i) -> int32_t {
            if (i == 7) return -1234;
            return i == n - 3 || i == n - 2 ? 2600 : 2000;
        };
        PagedMemory memory(2048, 1024);
        auto put = [&](uint32_t i) {
            memory.Put16(static_cast<uint32_t>(t1(i)) & 0x7FFF);
            memory.Put16(10132 + i % 10);
            memory.Put16(i == 30 ? 0x4000 : 400 + i % 500);
        };
        memory.Page(c.First(memory));
        memory.Header({0xB2, 0x01}, k_since_2000, 60);  // code 1
        for (uint32_t i = 0; i < 169; ++i) put(i);
        ASSERT_EQ(1023u, memory.InPage());
        memory.Page(c.Second(memory));
        for (uint32_t i = 169; i < n; ++i) put(i);

        ListLog<tq246_log_t> decoded, answer;
        const uint8_t logged[TQ246_CHANNELS] = {1, 0, 0, 1, 1};
        ASSERT_EQ(0, tq246_log_decode(memory.bytes.data(), logged, &decoded.log));
        decoded.log.alarms.active = 1;
        decoded.log.alarms.lower[0] = -2000;  // hundredths, compared as tenths
        decoded.log.alarms.upper[0] = 2550;
        ASSERT_TRUE(CrossAnswer(marshal_tq246_log_records, decoded.log,
                                [&](bbuf_t *s) { return marshal_tq246_log_records(s, MARSHAL_READ, &answer.log); }));
        SavedReadout saved;
        ASSERT_TRUE(saved.Save([&](CLogData &file) {
            WriteMeterHeader(file, {.device = "miernik", .type = "QELTRO TQ246", .serial = 246});
            Tq246WriteRecords(file, answer.log, false, MeterAlarmNames::Load());
        }));
        CLogData &file = saved.file;

        std::vector<uint32_t> times, t, p, rh;
        for (uint32_t i = 0; i < n; ++i) {
            times.push_back(k_t0 + 60 * i);
            t.push_back(i == 7 ? 0xFF85 : (i == n - 3 || i == n - 2 ? 260 : 200));
            p.push_back(10132 + i % 10);
            rh.push_back(i == 30 ? 0x7FFF : 400 + i % 500);
        }
        EXPECT_EQ(times, Times(file, "TQ-246 T1"));
        EXPECT_EQ(t, LogValues(file, "TQ-246 T1"));
        EXPECT_EQ(p, LogValues(file, "TQ-246 P"));
        EXPECT_EQ(rh, LogValues(file, "TQ-246 RH"));
        EXPECT_EQ(times, Times(file, "TQ-246 RH"));
        ExpectOneUpperEpisode(file, "TQ-246 T1", n, "> 25.5");
    }
}

// TQ-251v2 samples of the wide temperature (3 bytes, 22 bits signed in
// hundredths), pressure and RH (two bytes, bit 14 no value), bits 13, 10,
// 12 and 9 of the header word: seven bytes, 145 fill the header's page of
// 1024 bytes to its last byte, 146 the next page with a byte left.
TEST(MeterReadoutBytes, Tq251v2MemoryToSeriesPeriodsAndFile) {
    for (const PageCase &c : k_page_cases) {
        SCOPED_TRACE(c.name);
        constexpr uint32_t n = 145 + 146;
        auto t = [](uint32_t i) -> int32_t {
            if (i == 7) return -1234;
            return i == n - 3 || i == n - 2 ? 2600 : 2000;
        };
        PagedMemory memory(2048, 1024);
        auto put = [&](uint32_t i) {
            const uint32_t v = static_cast<uint32_t>(t(i)) & 0x3FFFFF;
            memory.Put(static_cast<uint8_t>(v >> 16));
            memory.Put16(v);
            memory.Put16(10132 + i % 10);
            memory.Put16(i == 30 ? 0x4000 : 400 + i % 500);
        };
        memory.Page(c.First(memory));
        memory.Header({0xB6, 0x02}, k_since_2000, 60);  // group 2
        for (uint32_t i = 0; i < 145; ++i) put(i);
        ASSERT_EQ(0u, memory.InPage());
        memory.Page(c.Second(memory));
        for (uint32_t i = 145; i < n; ++i) put(i);

        ListLog<tq251v2_log_t> decoded, answer;
        const uint8_t logged[TQ251V2_CHANNELS] = {1, 1, 0, 0, 1};
        ASSERT_EQ(0, tq251v2_log_decode(memory.bytes.data(), logged, &decoded.log));
        decoded.log.alarms.active = 1;
        decoded.log.alarms.low[1] = -200;  // temperature, tenths
        decoded.log.alarms.high[1] = 255;
        ASSERT_TRUE(CrossAnswer(marshal_tq251v2_log_records, decoded.log,
                                [&](bbuf_t *s) { return marshal_tq251v2_log_records(s, MARSHAL_READ, &answer.log); }));
        SavedReadout saved;
        ASSERT_TRUE(saved.Save([&](CLogData &file) {
            WriteMeterHeader(file, {.device = "miernik", .type = "QELTRO TQ251v2", .serial = 252});
            Tq251v2WriteRecords(file, answer.log, false, MeterAlarmNames::Load());
        }));
        CLogData &file = saved.file;

        std::vector<uint32_t> times, temperatures, groups;
        for (uint32_t i = 0; i < n; ++i) {
            times.push_back(k_t0 + 60 * i);
            temperatures.push_back(i == 7 ? static_cast<uint32_t>(-123) : (i == n - 3 || i == n - 2 ? 260 : 200));
            groups.push_back(2);
        }
        EXPECT_EQ(times, Times(file, "TQ-251 T"));
        EXPECT_EQ(temperatures, LogValues(file, "TQ-251 T"));
        EXPECT_EQ(groups, LogValues(file, "TQ-251 Grupa"));
        ExpectOneUpperEpisode(file, "TQ-251 T", n, "> 25.5");
    }
}
