// The recorders' read-outs from the log memory as the recorder holds it:
// the bytes written from the memory's layout, the server's decoding, the
// answer across the marshaller, the read-out's series and episodes, and
// the ".qdm" file written and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/records/tq212_records.h"
#include "qvxcwin/devices/recorders/Tq212LogReadout.h"
#include "qvxcwin/devices/recorders/tests/readout_bytes_helper.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "server/drivers/tq212/dev_tq212.h"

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
