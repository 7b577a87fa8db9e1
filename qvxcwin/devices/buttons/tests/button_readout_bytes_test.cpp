// The history read-out of the mission chip's button loggers (ZI-211 and
// DS1921) from the chip's bytes: its register block and its log ring
// written from the chip's layout, the server's decoding of both, the
// answer across the marshaller, the read-out's series and periods, and the
// ".qdm" file written and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/records/kapsel_ds1921_records.h"
#include "common/records/tq211_records.h"
#include "qvxcwin/devices/buttons/ButtonReadout.h"
#include "qvxcwin/devices/recorders/tests/readout_bytes_helper.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "server/drivers/kapsel/kapsel_ds1921_comm.h"
#include "server/drivers/mission_chip.h"

namespace {

// 2026-01-01 00:00 UTC, the mission's start.
constexpr uint32_t k_t0 = 1767225600;
constexpr uint32_t k_ring = 2048;  // samples of the ring 0x1000-0x17FF

std::vector<uint32_t> Times(CLogData &log, const std::string &name) {
    std::vector<uint32_t> times;
    for (const qdm_cell_t &cell : LogRecords(log, name)) times.push_back(cell.time);
    return times;
}

// The chip's memory as the reader gives it, byte for byte.
int read_memory(void *context, uint32_t first, uint32_t last, uint8_t *out) {
    const auto *memory = static_cast<const std::vector<uint8_t> *>(context);
    if (last >= memory->size() || last < first) return 13;
    std::memcpy(out, memory->data() + first, last - first + 1);
    return 0;
}

// The register block: BCD clock (the month's bit 7 the century bit),
// thresholds as raw bytes (raw / 2 - 40 degrees), rate in minutes, control
// (bit 3 rollover), status (bit 5 running: here ended), the mission start
// (minute, hour, date, month, year in BCD) and the mission's sample count
// (24 bits).
std::vector<uint8_t> registers(uint8_t century_bit, uint32_t samples, bool rollover) {
    std::vector<uint8_t> b(32, 0);
    b[4] = 0x02;  // 2026-01-02 00:00:00, the clock
    b[5] = static_cast<uint8_t>(0x01 | century_bit);
    b[6] = 0x26;
    b[MISSION_CHIP_LOW] = 60;    // -10.0
    b[MISSION_CHIP_HIGH] = 160;  // 40.0
    b[MISSION_CHIP_RATE] = 1;
    b[MISSION_CHIP_CONTROL] = rollover ? 0x08 : 0;
    b[0x17] = 0x01;
    b[0x18] = static_cast<uint8_t>(0x01 | century_bit);
    b[0x19] = 0x26;
    b[0x1A] = static_cast<uint8_t>(samples);
    b[0x1B] = static_cast<uint8_t>(samples >> 8);
    b[0x1C] = static_cast<uint8_t>(samples >> 16);
    return b;
}

// Sample k of the mission: 20.0 degrees (raw 120), 45.0 (raw 170, above
// 40.0) for the last two, 0.5 (raw 81) in sample 1000.
uint8_t raw_of(uint32_t k, uint32_t samples) {
    if (k + 2 >= samples) return 170;
    return k == 1000 ? 81 : 120;
}

struct ChipCase {
    const char *name;
    uint32_t samples;  // of the mission
    bool rollover;     // the newest 2048 kept, wrapped over the ring's end
};
// The ring filled to its last byte, and a rolled-over mission whose kept
// samples run from address 0x1064 over the ring's end to 0x1063.
const ChipCase k_chip_cases[] = {{"ring full to its end", k_ring, false}, {"rolled over", k_ring + 100, true}};

// One model: its memory written, decoded, read out into a file, checked.
template <typename Out, typename Tenths>
void ReadChip(const ButtonModel &model, mission_chip_century_t century, uint8_t century_bit, Tenths tenths,
              int (*marshal)(bbuf_t *, marshal_mode_t, Out *)) {
    for (const ChipCase &c : k_chip_cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> memory(MISSION_CHIP_LOG_LAST + 1, 0);
        for (uint32_t k = 0; k < c.samples; ++k) memory[MISSION_CHIP_LOG_FIRST + k % k_ring] = raw_of(k, c.samples);
        const std::vector<uint8_t> block = registers(century_bit, c.samples, c.rollover);

        mission_chip_registers_t r{};
        mission_chip_decode(block.data(), century, tenths, &r);
        auto decoded = std::make_unique<Out>();
        decoded->sample_rate_min = static_cast<uint16_t>(r.rate);
        ASSERT_EQ(0, mission_chip_log(r, read_memory, &memory, 0, 0x7FFFFFFF, tenths, decoded.get()));

        ButtonStatus status;
        status.sample_rate = r.rate;
        status.mission_start = r.mission_start;
        status.mission_samples = r.mission_samples;
        status.rollover = r.rollover;
        status.t.low = r.low_threshold;
        status.t.high = r.high_threshold;
        std::unique_ptr<ButtonReadout> readout = ButtonReadout::Make(ButtonReadout::Part::kHistory, model, status, "lab", "btn");
        ASSERT_TRUE(HandAnswer(*readout, marshal, *decoded));
        SavedReadout saved;
        ASSERT_TRUE(saved.Save(*readout));
        CLogData &file = saved.file;

        const uint32_t first = c.samples - k_ring;
        std::vector<uint32_t> times, values;
        for (uint32_t k = first; k < c.samples; ++k) {
            times.push_back(k_t0 + 60 * k);
            values.push_back(static_cast<uint32_t>(raw_of(k, c.samples) * 5 - 400) & model.t.line_mask);
        }
        EXPECT_EQ(times, Times(file, model.t.series));
        EXPECT_EQ(values, LogValues(file, model.t.series));
        // 45.0 from the sample before the last to the last; 0.5 in sample
        // 1000, below -10.0 never.
        EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 60 * (c.samples - 2), 60, ">= 40.0"}}),
                  LogEpisodes(file, Cp1250Bytes(LoadString(model.t.high_name))));
        EXPECT_TRUE(LogEpisodes(file, Cp1250Bytes(LoadString(model.t.low_name))).empty());
    }
}

}  // namespace

TEST(ButtonReadoutBytes, MissionChipMemoryToSeriesPeriodsAndFile) {
    {
        SCOPED_TRACE("ZI-211");
        // The ZI-211's scale: half degrees from -40.0; its century bit marks 19xx.
        ReadChip<tq211_log_samples_t>(k_tq211_model, MISSION_CHIP_CENTURY_1900, 0x00,
                                      [](uint8_t raw) { return raw * 5 - 400; }, marshal_tq211_log_samples);
    }
    {
        SCOPED_TRACE("DS1921");
        ReadChip<kapsel_ds1921_log_samples_t>(
            k_ds1921_model, MISSION_CHIP_CENTURY_2000, 0x80,
            [](uint8_t raw) { return kapsel_ds1921_raw_to_tenths(0, raw); }, marshal_kapsel_ds1921_log_samples);
    }
}
