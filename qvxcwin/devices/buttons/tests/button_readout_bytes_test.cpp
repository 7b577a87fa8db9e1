// The history read-outs of the button loggers from the chip's bytes: its
// register block and its log memory written from the chip's layout, the
// server's decoding (the DS1922 and DS1923 read page by page over the
// simulated 1-Wire line), the answer across the marshaller, the read-out's
// series and periods, and the ".qdm" file written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/records/kapsel_ds1921_records.h"
#include "common/records/kapsel_ds1922_records.h"
#include "common/records/kapsel_ds1923_records.h"
#include "common/records/tq211_records.h"
#include "qvxcwin/devices/buttons/ButtonReadout.h"
#include "qvxcwin/devices/recorders/tests/readout_bytes_helper.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "server/drivers/kapsel/kapsel_ds1921_comm.h"
#include "server/drivers/kapsel/kapsel_ds1922_comm.h"
#include "server/drivers/kapsel/kapsel_ds1923_comm.h"
#include "server/drivers/mission_chip.h"
#include "sim/sim_ds1922.h"
#include "sim/sim_ds1923.h"
#include "sim/sim_onewire.h"
#include "sim/tests/sim_channel.h"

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

namespace {

uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

// The DS1922's and DS1923's register pages (0x200-0x23F): clock and
// mission start in BCD (the month's bit 7 for 20xx), the interval in
// minutes, raw thresholds (raw / 2 - 41 degrees), alarm enables, mission
// control (bit 0 temperature logging, 1 humidity, 2 and 3 their 16-bit
// formats, 4 rollover), the mission's sample count (24 bits) and the
// configuration byte.
std::vector<uint8_t> ds1922_registers(uint32_t samples, uint8_t mission_control, uint8_t configuration) {
    std::vector<uint8_t> r(64, 0);
    r[0x03] = bcd(2);  // the clock: 2026-01-02 00:00:00
    r[0x04] = static_cast<uint8_t>(bcd(1) | 0x80);
    r[0x05] = bcd(26);
    r[0x06] = 1;                                  // every minute
    r[0x08] = 72;                                 // -5.0
    r[0x09] = 142;                                // 30.0
    r[0x10] = 0x03;                               // both alarms on
    r[0x12] = 0x01;                               // oscillator
    r[0x13] = mission_control;
    r[0x1C] = bcd(1);                             // the mission start: 2026-01-01 00:00
    r[0x1D] = static_cast<uint8_t>(bcd(1) | 0x80);
    r[0x1E] = bcd(26);
    r[0x20] = static_cast<uint8_t>(samples);
    r[0x21] = static_cast<uint8_t>(samples >> 8);
    r[0x22] = static_cast<uint8_t>(samples >> 16);
    r[0x26] = configuration;
    return r;
}

class ButtonOneWireReadoutBytes : public SimChannelTest {
protected:
    void Connect(SimOneWirePart *part, bool ds1923) {
        m_ds1923 = ds1923;
        master.AddPart(part);
        CreateChannel(&master);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, ds1923 ? kapsel_ds1923_comm_open(&context, &channel_, path_.c_str(), false)
                            : kapsel_ds1922_comm_open(&context, &channel_, path_.c_str(), false));
        context.interface_mode = OW_INTERFACE_ADAPTER;
        context.timeout_ms = 300;
        ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_SEARCH));
    }
    int Call(uint32_t command, void *output = nullptr) {
        qvxs_comm_request_t request = {command, nullptr, output, nullptr, nullptr};
        return m_ds1923 ? kapsel_ds1923_comm_call(&context, &request) : kapsel_ds1922_comm_call(&context, &request);
    }
    void TearDown() override {
        kapsel_ds1922_comm_close(&context);
        SimChannelTest::TearDown();
    }

    SimOneWireMaster master;
    ow_context_t context{};

private:
    bool m_ds1923 = false;
};

// Sample k of n: high byte 122 (20.0 degrees) but 150 (34.0, above 30.0)
// for the last two, low byte k % 4 * 64 (+ k % 4 / 8 degrees in the 16-bit
// format).
uint8_t high_of(uint32_t k, uint32_t n) { return k + 2 >= n ? 150 : 122; }
uint8_t low_of(uint32_t k) { return static_cast<uint8_t>(k % 4 * 64); }

}  // namespace

// The DS1922L in its 16-bit format: 4096 samples fill the log memory to
// its last byte (0x2FFF), or a rolled-over mission whose oldest sample
// sits 50 samples into the ring.
TEST_F(ButtonOneWireReadoutBytes, Ds1922MemoryToSeriesPeriodsAndFile) {
    SimDs1922 part;
    const struct {
        const char *name;
        uint32_t samples;
        uint8_t mission_control;
    } cases[] = {{"the log memory full to its end", 4096, 0x05}, {"rolled over", 4096 + 50, 0x15}};
    Connect(&part, false);
    if (HasFatalFailure()) return;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        part.SetMemory(KAPSEL_DS1922_REGISTERS, ds1922_registers(c.samples, c.mission_control, KAPSEL_DS1922_CONFIG_L));
        std::vector<uint8_t> log(8192, 0xFF);
        for (uint32_t k = 0; k < c.samples; ++k) {
            log[2 * (k % 4096)] = high_of(k, c.samples);
            log[2 * (k % 4096) + 1] = low_of(k);
        }
        part.SetMemory(KAPSEL_DS1922_LOG_FIRST, log);
        auto decoded = std::make_unique<kapsel_ds1922_log_samples_t>();
        ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_LOG, decoded.get()));

        ButtonStatus status;
        status.sample_rate = 60;
        status.t.hi_res = true;
        status.t.low = -50;
        status.t.high = 300;
        std::unique_ptr<ButtonReadout> readout =
            ButtonReadout::Make(ButtonReadout::Part::kHistory, k_ds1922_model, status, "lab", "btn");
        ASSERT_TRUE(HandAnswer(*readout, marshal_kapsel_ds1922_log_samples, *decoded));
        SavedReadout saved;
        ASSERT_TRUE(saved.Save(*readout));
        CLogData &file = saved.file;

        // Degrees = high / 2 - 41 + low / 512, kept in hundredths.
        const uint32_t first = c.samples - 4096;
        std::vector<uint32_t> times, values;
        for (uint32_t k = first; k < c.samples; ++k) {
            times.push_back(k_t0 + 60 * k);
            values.push_back(static_cast<uint32_t>(high_of(k, c.samples) * 50 - 4100 + low_of(k) * 100 / 512));
        }
        EXPECT_EQ(times, Times(file, k_ds1922_model.t.series));
        EXPECT_EQ(values, LogValues(file, k_ds1922_model.t.series));
        EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 60 * (c.samples - 2), 60, ">= 30.0"}}),
                  LogEpisodes(file, Cp1250Bytes(LoadString(k_ds1922_model.t.high_name))));
    }
}

// The DS1923 logging temperature and humidity in the 8-bit format: 4096
// samples each, the temperatures from 0x1000, the humidities from 0x2000
// to the log memory's last byte.
TEST_F(ButtonOneWireReadoutBytes, Ds1923MemoryToSeriesAndFile) {
    SimDs1923 part;
    constexpr uint32_t n = 4096;
    part.SetMemory(KAPSEL_DS1922_REGISTERS, ds1922_registers(n, 0x03, KAPSEL_DS1923_CONFIG));
    std::vector<uint8_t> log(8192, 0xFF);
    auto rh_raw = [](uint32_t k) { return static_cast<uint8_t>(48 + k % 100); };
    for (uint32_t k = 0; k < n; ++k) {
        log[k] = high_of(k, n);
        log[4096 + k] = rh_raw(k);
    }
    part.SetMemory(KAPSEL_DS1922_LOG_FIRST, log);
    Connect(&part, true);
    if (HasFatalFailure()) return;
    auto decoded = std::make_unique<kapsel_ds1923_log_samples_t>();
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_LOG, decoded.get()));

    ButtonStatus status;
    status.sample_rate = 60;
    status.t.low = -50;
    status.t.high = 300;
    status.rh.low = 0;
    status.rh.high = 1000;
    std::unique_ptr<ButtonReadout> readout =
        ButtonReadout::Make(ButtonReadout::Part::kHistory, k_ds1923_model, status, "lab", "btn");
    ASSERT_TRUE(HandAnswer(*readout, marshal_kapsel_ds1923_log_samples, *decoded));
    SavedReadout saved;
    ASSERT_TRUE(saved.Save(*readout));
    CLogData &file = saved.file;

    // Degrees = raw / 2 - 41 in tenths; humidity: V = raw * 5.02 / 256,
    // (V - 0.958) / 0.0307 percent, in tenths truncated.
    std::vector<uint32_t> times, t, rh;
    for (uint32_t k = 0; k < n; ++k) {
        times.push_back(k_t0 + 60 * k);
        t.push_back(static_cast<uint32_t>(high_of(k, n) * 5 - 410));
        const double v = rh_raw(k) * 5.02 / 256;
        // Kept in a 16-bit cell.
        rh.push_back(static_cast<uint16_t>(std::trunc((v - 0.958) / 0.0307 * 10)));
    }
    EXPECT_EQ(times, Times(file, k_ds1923_model.t.series));
    EXPECT_EQ(t, LogValues(file, k_ds1923_model.t.series));
    EXPECT_EQ(times, Times(file, k_ds1923_model.rh.series));
    EXPECT_EQ(rh, LogValues(file, k_ds1923_model.rh.series));
    EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 60 * (n - 2), 60, ">= 30.0"}}),
              LogEpisodes(file, Cp1250Bytes(LoadString(k_ds1923_model.t.high_name))));
}
