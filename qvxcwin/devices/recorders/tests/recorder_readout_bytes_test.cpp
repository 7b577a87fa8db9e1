// The recorders' read-outs from the log memory as the recorder holds it:
// the bytes written from the memory's layout, the server's decoding, the
// answer across the marshaller, the read-out's series and episodes, and
// the ".qdm" file written and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/lock.h"
#include "common/records/tq205_records.h"
#include "common/records/tq212_records.h"
#include "common/records/tq423_records.h"
#include "qvxcwin/devices/recorders/Tq205LogReadout.h"
#include "qvxcwin/devices/recorders/Tq212LogReadout.h"
#include "qvxcwin/devices/recorders/Tq237LogReadout.h"
#include "qvxcwin/devices/recorders/tests/readout_bytes_helper.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/devices/recorders/tests/tq205_test_util.h"
#include "qvxcwin/devices/recorders/tests/tq237_test_util.h"
#include "server/drivers/tq205/tq205_comm.h"
#include "server/drivers/tq212/dev_tq212.h"
#include "server/drivers/tq423/tq423_comm.h"

namespace {

// 2026-01-01 00:00 UTC.
constexpr uint32_t k_t0 = 1767225600;

std::vector<uint32_t> Times(CLogData &log, const std::string &name) {
    std::vector<uint32_t> times;
    for (const qdm_cell_t &cell : LogRecords(log, name)) times.push_back(cell.time);
    return times;
}

}  // namespace

// A TQ-212 log file record (128 bytes): the period in minutes, the flags
// (0x80 in use, 0x04 two counters, 0x01 humidity), the start in minutes
// since 2000 (byte 5 high, bytes 2 and 3), the sample count in bytes 4, 6
// and 7, then 60 big-endian words of samples (T, RH, the two counters as
// the flags have them). A history of a file of two samples, then one whose
// samples fill its 120 data bytes, for each sample shape.
TEST(RecorderReadoutBytes, Tq212FilesToSeriesEpisodesAndFile) {
    struct Case {
        const char *name;
        uint8_t flags;
        uint32_t words;  // per sample
    };
    const Case cases[] = {
        {"T alone", 0x00, 1}, {"T and RH", 0x01, 2}, {"T and the counters", 0x04, 2}, {"all four", 0x05, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool humidity = c.flags & 0x01, counters = c.flags & 0x04;
        const uint32_t full = 60 / c.words, n = 2 + full;
        // Sample i: T 20.0 but 35.0 (above 30.0) for the last two; RH 40.0
        // + i tenths; the counters 7 + i and 70 + i.
        auto words_of = [&](uint32_t i) {
            std::vector<uint16_t> w{static_cast<uint16_t>(i + 2 >= n ? 350 : 200)};
            if (humidity) w.push_back(static_cast<uint16_t>(400 + i));
            if (counters) w.push_back(static_cast<uint16_t>(7 + i)), w.push_back(static_cast<uint16_t>(70 + i));
            if (counters && !humidity) w.pop_back();
            return w;
        };
        auto file_of = [&](uint32_t first, uint32_t count) {
            std::vector<uint8_t> f(128, 0);
            const uint32_t minutes = (k_t0 - 946684800) / 60 + first;
            f[0] = 1;
            f[1] = static_cast<uint8_t>(0x80 | c.flags);
            f[5] = static_cast<uint8_t>(minutes >> 16);
            f[2] = static_cast<uint8_t>(minutes >> 8);
            f[3] = static_cast<uint8_t>(minutes);
            f[4] = f[6] = f[7] = static_cast<uint8_t>(count);
            size_t at = 8;
            for (uint32_t i = first; i < first + count; ++i)
                for (uint16_t w : words_of(i)) {
                    f[at++] = static_cast<uint8_t>(w >> 8);
                    f[at++] = static_cast<uint8_t>(w);
                }
            return f;
        };
        // Files 507 and 508, the last of the ring, in the order the log is
        // built.
        const std::vector<uint8_t> files[] = {file_of(0, 2), file_of(2, full)};
        std::vector<tq212_log_entry_t> room(TQ212_LOG_ROOM);
        tq212_log_t decoded{0, 60, 0, 0, room.data(), TQ212_LOG_ROOM};
        for (uint32_t k = 0; k < 2; ++k) {
            dev_tq212_file_t entry;
            ASSERT_TRUE(dev_tq212_decode_file(nullptr, 507 + k, files[k].data(), &entry));
            ASSERT_EQ(0, dev_tq212_build_log(&entry, &decoded));
        }
        std::vector<tq212_log_entry_t> answer_room(TQ212_LOG_ROOM);
        tq212_log_t answer{0, 0, 0, 0, answer_room.data(), TQ212_LOG_ROOM};
        ASSERT_TRUE(CrossAnswer(marshal_tq212_log_records, decoded,
                                [&](bbuf_t *s) { return marshal_tq212_log_records(s, MARSHAL_READ, &answer); }));
        Tq212LogSetup setup;
        setup.low[0] = -100;
        setup.high[0] = 300;
        setup.low[1] = 0;
        setup.high[1] = 1000;
        SavedReadout saved;
        ASSERT_TRUE(saved.Save([&](CLogData &file) {
            file.WriteText("type", "%s", "QELTRO TQ212");
            Tq212WriteRecords(file, answer, setup, Tq212LogNames::Load());
        }));
        CLogData &file = saved.file;

        std::vector<uint32_t> times, t, rh, ac;
        for (uint32_t i = 0; i < n; ++i) {
            times.push_back(k_t0 + 60 * i);
            t.push_back(i + 2 >= n ? 350 : 200);
            rh.push_back(400 + i);
            ac.push_back(7 + i);
        }
        EXPECT_EQ(times, Times(file, "T"));
        EXPECT_EQ(t, LogValues(file, "T"));
        if (humidity) {
            EXPECT_EQ(rh, LogValues(file, "RH"));
        } else {
            EXPECT_EQ("<none>", LogDescriptor(file, "RH"));
        }
        if (counters) {
            EXPECT_EQ(ac, LogValues(file, "AC T"));
        }
        // Above 30.0 for the last two samples, to the end.
        EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 60 * (n - 2), 60, "> 30.0"}}), LogEpisodes(file, "T - g\xF3rny"));
        EXPECT_TRUE(LogEpisodes(file, "T - dolny").empty());
    }
}

namespace {

// CRC-16/CCITT-FALSE, as the recorder closes its pages.
uint16_t crc_ccitt(const uint8_t *p, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc = static_cast<uint16_t>(crc ^ p[i] << 8);
        for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

}  // namespace

// A TQ-205 or TQ-226 log page (512 bytes): byte 0 the channels absent
// (bit per channel; 0: page not in use), the interval in minutes, the
// first sample's minutes since 2018 (3 bytes, low first), the sample
// count, then the samples' 16-bit values (low first) of the channels
// present, and the page's CRC in its last two bytes. With T (kind 2,
// tenths) and RH (kind 3) a page holds 126 samples to its byte 509.
// Unwrapped, the memory's last two pages hold the history; wrapped, the
// write page (the oldest) is the memory's last, then page 0, then the page
// being written, full.
TEST(RecorderReadoutBytes, Tq205PagesToSeriesEpisodesAndFile) {
    struct Case {
        const char *name;
        const Tq205Model *model;
        int (*marshal)(bbuf_t *, marshal_mode_t, tq205_log_t *);
        bool wrapped;
    };
    const Case cases[] = {
        {"TQ-205, the last page full", &k_tq205_model, marshal_tq205_log_records, false},
        {"TQ-205, wrapped, the page being written full", &k_tq205_model, marshal_tq205_log_records, true},
        {"TQ-226, wrapped, the page being written full", &k_tq226_model, marshal_tq226_log_records, true}};
    constexpr uint32_t k_minutes = (k_t0 - 1514764800) / 60;  // since 2018
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pages of the history in time order, with their sample counts.
        struct Page {
            int number;  // -1: the page being written
            uint32_t samples;
        };
        const std::vector<Page> pages = c.wrapped ? std::vector<Page>{{127, 126}, {0, 2}, {-1, 126}}
                                                  : std::vector<Page>{{126, 2}, {127, 126}};
        uint32_t n = 0;
        for (const Page &p : pages) n += p.samples;
        // Sample i: T 20.0 but 35.0 for the last two; RH 40.0 + i % 500
        // tenths, out of its range (no value) in sample 30.
        auto t1 = [n](uint32_t i) { return static_cast<uint16_t>(i + 2 >= n ? 350 : 200); };
        auto rh = [](uint32_t i) { return static_cast<uint16_t>(i == 30 ? 2000 : 400 + i % 500); };

        tq205_comm_t context{};
        context.model = c.model == &k_tq226_model ? 226 : 205;
        ASSERT_EQ(0, lock_init(&context.cache_lock));
        // As the driver keeps it; closing the context frees it.
        context.cache = static_cast<uint8_t *>(std::calloc(TQ205_PAGES, TQ205_PAGE_SIZE));
        ASSERT_NE(nullptr, context.cache);
        auto set_head = [&](auto &head) {
            head.channel_type[0] = 2;
            head.channel_type[1] = 3;
            head.active_channels = 2;
            head.memory_wrapped = c.wrapped;
            head.write_page = 127;
        };
        if (context.model == 226) set_head(context.head.tq226);
        else set_head(context.head.tq205);
        uint32_t first = 0;
        for (const Page &p : pages) {
            uint8_t *b = p.number < 0 ? context.current : context.cache + p.number * TQ205_PAGE_SIZE;
            const uint32_t minutes = k_minutes + first;
            b[0] = 0xFC;
            b[1] = 1;
            b[2] = static_cast<uint8_t>(minutes);
            b[3] = static_cast<uint8_t>(minutes >> 8);
            b[4] = static_cast<uint8_t>(minutes >> 16);
            b[5] = static_cast<uint8_t>(p.samples);
            for (uint32_t s = 0; s < p.samples; ++s) {
                uint8_t *v = b + 6 + 4 * s;
                v[0] = static_cast<uint8_t>(t1(first + s));
                v[1] = static_cast<uint8_t>(t1(first + s) >> 8);
                v[2] = static_cast<uint8_t>(rh(first + s));
                v[3] = static_cast<uint8_t>(rh(first + s) >> 8);
            }
            const uint16_t crc = crc_ccitt(b, TQ205_PAGE_SIZE - 2);
            b[TQ205_PAGE_SIZE - 2] = static_cast<uint8_t>(crc >> 8);
            b[TQ205_PAGE_SIZE - 1] = static_cast<uint8_t>(crc);
            first += p.samples;
        }
        const int decoding = tq205_decode_samples(&context, false);
        // The answer of request 5: the decoded samples and the interval.
        tq205_log_t decoded;
        ASSERT_EQ(0, tq205_log_init(&decoded));
        decoded.interval_s = 60;
        for (uint32_t i = 0; i < tq205_sample_count(&context); ++i) {
            auto *copy = static_cast<tq205_sample_t *>(std::malloc(sizeof(tq205_sample_t)));
            *copy = *tq205_sample_at(&context, i);
            list_append(&decoded.samples, copy);
        }
        tq205_comm_close(&context);
        ASSERT_EQ(0, decoding);

        Tq205Record record = ValidRecord({2, 3});
        record[k_tq205_settings_offset + 23] = 1;
        record[k_tq205_settings_offset + 15] = 1;  // T's upper threshold, 30.0
        PutU16(record, k_tq205_settings_offset + 52, 300);
        Tq205Readout readout(Tq205Status(*c.model, record), "lab", "rec");
        const bool crossed = HandAnswer(readout, c.marshal, decoded);
        tq205_log_free(&decoded);
        ASSERT_TRUE(crossed);
        SavedReadout saved;
        ASSERT_TRUE(saved.Save(readout));
        CLogData &file = saved.file;

        std::vector<uint32_t> times, t, h;
        for (uint32_t i = 0; i < n; ++i) {
            times.push_back(k_t0 + 60 * i);
            t.push_back(t1(i));
            h.push_back(i == 30 ? 0x7FFF : rh(i));
        }
        // One temperature channel: its series is "T".
        EXPECT_EQ(times, Times(file, "T"));
        EXPECT_EQ(t, LogValues(file, "T"));
        EXPECT_EQ(h, LogValues(file, "RH"));
        // Above 30.0 for the last two samples.
        EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 60 * (n - 2), 60, "> 30.0"}}),
                  LogEpisodes(file, "T - alarm g\xF3rny"));
    }
}

namespace {

// Items of a TQ-237 or TQ-423 log page from byte at up to end: blocks of
// samples of size bytes (a block's first byte its length + 1, at most 126
// bytes of samples), the fewest blocks whose samples fill the room to end
// exactly; put(page, at) writes one sample. The samples written, 0 when
// none fill it.
template <typename Put>
uint32_t FillBlocks(uint8_t *page, size_t at, size_t end, uint32_t size, Put put) {
    const uint32_t room = static_cast<uint32_t>(end - at), most = 126 / size;
    for (uint32_t blocks = 1; blocks < room; ++blocks) {
        const uint32_t samples = (room - blocks) / size;
        if ((room - blocks) % size != 0 || samples > blocks * most) continue;
        for (uint32_t b = 0; b < blocks; ++b) {
            const uint32_t in = samples / blocks + (b < samples % blocks ? 1 : 0);
            page[at++] = static_cast<uint8_t>(in * size + 1);
            for (uint32_t s = 0; s < in; ++s) at = put(page, at);
        }
        return samples;
    }
    return 0;
}

}  // namespace

// A TQ-237 or TQ-423 log page (1024 bytes): byte 0 in use (1), then items
// up to byte 1021: a time mark (128; the time since 2000 and the interval
// in seconds, low first; the group; on the TQ-237 the channel mask and a
// word, on the TQ-423 the device types of its three inputs and their
// serial numbers) or a block of samples (its length + 1, then the values
// low first, the top bit of a value's last byte no value); the page's CRC
// in bytes 1022-1023 (not checked on page 0). A mark's state goes on over
// the following pages. Unwrapped: page 0 (the mark and samples) and the
// page being written (samples), each filled to its last item byte;
// wrapped: the write page is the memory's last but one, so the history
// runs from the memory's last page over to page 0.
TEST(RecorderReadoutBytes, Tq237PagesToSeriesAndFile) {
    struct Case {
        const char *name;
        const Tq237Model *model;
        int (*marshal)(bbuf_t *, marshal_mode_t, list_t *);
        size_t record_size;
        bool wrapped;
        int first_page, second_page;  // -1: the page being written
    };
    const Case cases[] = {
        {"TQ-237, the first page and the page being written", &k_tq237_model, marshal_tq237_log_records,
         sizeof(tq237_log_record_t), false, 0, -1},
        {"TQ-237, wrapped from the last page to the first", &k_tq237_model, marshal_tq237_log_records,
         sizeof(tq237_log_record_t), true, TQ423_PAGES - 1, 0},
        {"TQ-423, wrapped from the last page to the first", &k_tq423_model, marshal_tq423_log_records,
         sizeof(tq423_log_record_t), true, TQ423_PAGES - 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool t237 = c.model == &k_tq237_model;
        tq423_comm_t context{};
        context.model = t237 ? 237 : 423;
        context.trace.log_level = -1;
        ASSERT_EQ(0, list_init(&context.records, 1));
        ASSERT_EQ(0, lock_init(&context.cache_lock));
        context.flash = static_cast<uint8_t *>(std::calloc(TQ423_PAGES, TQ423_PAGE_SIZE));
        ASSERT_NE(nullptr, context.flash);
        auto page_of = [&](int number) {
            return number < 0 ? context.current : context.flash + static_cast<size_t>(number) * TQ423_PAGE_SIZE;
        };
        // Sample i, two bytes a value: the TQ-237 panel's T1 20.0 + i % 50
        // tenths, T2 15.0 (none in sample 30), RH 40.0 + i % 500 tenths,
        // P 1013.0 + i % 10 tenths; the TQ-423's input 1 a device of type
        // 10 (two values, quantities 5 and 3: RH, then T) with RH and T1.
        auto values_of = [&](uint32_t i) {
            const std::vector<uint16_t> panel{static_cast<uint16_t>(200 + i % 50),
                                              static_cast<uint16_t>(i == 30 ? 0x8000 : 150),
                                              static_cast<uint16_t>(400 + i % 500),
                                              static_cast<uint16_t>(10130 + i % 10)};
            return t237 ? panel : std::vector<uint16_t>{panel[2], panel[0]};
        };
        const uint32_t size = t237 ? 8 : 4;
        uint32_t n = 0;
        auto put = [&](uint8_t *page, size_t at) {
            for (uint16_t v : values_of(n)) {
                page[at++] = static_cast<uint8_t>(v);
                page[at++] = static_cast<uint8_t>(v >> 8);
            }
            ++n;
            return at;
        };
        const uint32_t mark_time = k_t0 - TQ423_TIME_2000;
        std::vector<uint8_t> mark{128,
                                  static_cast<uint8_t>(mark_time),
                                  static_cast<uint8_t>(mark_time >> 8),
                                  static_cast<uint8_t>(mark_time >> 16),
                                  static_cast<uint8_t>(mark_time >> 24),
                                  60,
                                  0,
                                  3};  // the interval (60 s) and the group
        if (t237) mark.insert(mark.end(), {0x0F, 0, 0});
        else mark.insert(mark.end(), {10, 0, 0, 0xD2, 0x04, 0, 0, 0, 0});  // type 10, serial 1234
        uint8_t *first = page_of(c.first_page);
        first[0] = 1;
        std::copy(mark.begin(), mark.end(), first + 1);
        const size_t after_mark = 1 + mark.size();
        ASSERT_NE(0u, FillBlocks(first, after_mark, TQ423_ITEM_END, size, put));
        uint8_t *second = page_of(c.second_page);
        second[0] = 1;
        ASSERT_NE(0u, FillBlocks(second, 1, TQ423_ITEM_END, size, put));
        for (uint8_t *p : {first, second}) {
            const uint16_t crc = crc_ccitt(p, TQ423_PAGE_SIZE - 2);
            p[TQ423_PAGE_SIZE - 2] = static_cast<uint8_t>(crc >> 8);
            p[TQ423_PAGE_SIZE - 1] = static_cast<uint8_t>(crc);
        }
        const int parsed = tq423_comm_parse_eeprom(&context, c.wrapped ? TQ423_PAGES - 2 : 0, c.wrapped);
        // The answer of request 5: the records parsed.
        list_t decoded;
        list_zero(&decoded);
        ASSERT_EQ(0, list_init(&decoded, 1));
        list_node_t *cursor = list_begin(&context.records);
        while (const void *r = list_next_data(&context.records, &cursor)) {
            void *copy = std::malloc(c.record_size);
            std::memcpy(copy, r, c.record_size);
            list_append(&decoded, copy);
        }
        tq423_comm_close(&context);
        ASSERT_EQ(0, parsed);

        Tq237Readout readout(Tq237Bytes(*c.model).Status(), "lab", "rec", false);
        const bool crossed = HandAnswer(readout, c.marshal, decoded);
        list_dispose(&decoded);
        ASSERT_TRUE(crossed);
        SavedReadout saved;
        ASSERT_TRUE(saved.Save(readout));
        CLogData &file = saved.file;

        std::vector<uint32_t> times, t1, t2, rh, p, groups;
        for (uint32_t i = 0; i < n; ++i) {
            times.push_back(k_t0 + 60 * i);
            t1.push_back(200 + i % 50);
            t2.push_back(i == 30 ? 0x7FFF : 150);
            rh.push_back(400 + i % 500);
            p.push_back(10130 + i % 10);
            groups.push_back(3);
        }
        EXPECT_EQ(groups, LogValues(file, "Grupa pomiaru"));
        // The TQ-423's names: the input and the device's short names.
        const std::string t_name = t237 ? "T1" : "Wej\x9C" "cie 1, T", rh_name = t237 ? "RH" : "Wej\x9C" "cie 1, RH";
        EXPECT_EQ(times, Times(file, t_name));
        EXPECT_EQ(t1, LogValues(file, t_name));
        EXPECT_EQ(rh, LogValues(file, rh_name));
        if (t237) {
            EXPECT_EQ(t2, LogValues(file, "T2"));
            EXPECT_EQ(p, LogValues(file, "P"));
        }
    }
}
