// The history read-outs of the button loggers from the chip's bytes: its
// register block and its log memory written from the chip's layout into a
// simulated part, read by the server's driver page by page over the line
// (the ZI-211's reader, the 1-Wire line of the others) and decoded there,
// the answer across the marshaller, the read-out's series and periods, and
// the ".qdm" file written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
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
#include "server/drivers/tq211/tq211_comm.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_ds1922.h"
#include "sim/sim_ds1923.h"
#include "sim/sim_onewire.h"
#include "sim/sim_tq211.h"
#include "sim/tests/sim_channel.h"

namespace {

// 2026-01-01 00:00 UTC, the mission's start.
constexpr uint32_t k_t0 = 1767225600;
constexpr uint32_t k_ring = 2048;  // samples of the mission chip's ring 0x1000-0x17FF

std::vector<uint32_t> Times(CLogData &log, const std::string &name) {
    std::vector<uint32_t> times;
    for (const qdm_cell_t &cell : LogRecords(log, name)) times.push_back(cell.time);
    return times;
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

class ButtonReadoutBytes : public SimChannelTest {
public:
    // The read-out's history request (its input as the program sends it)
    // run by the part's driver into answer.
    int ReadLog(LogReadout &readout, void *answer) {
        const DeviceRequest request = readout.Request(false);
        uint32_t log = KAPSEL_DS1922_CMD_LOG;
        if (m_kind == ButtonKind::kTq211) log = TQ211_CMD_LOG;
        if (m_kind == ButtonKind::kDs1921) log = KAPSEL_DS1921_CMD_LOG;
        return Call(log, request.request, answer);
    }

protected:
    // The ZI-211 on its reader.
    void Connect(SimTq211 *chip) {
        m_kind = ButtonKind::kTq211;
        CreateChannel(chip);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, tq211_comm_open(&m_tq211, &channel_, path_.c_str(), false, 0));
        m_open = true;
        m_tq211.timeout_ms = 300;
    }
    // A Kapsel part on the 1-Wire line.
    void Connect(SimOneWirePart *part, ButtonKind kind) {
        m_kind = kind;
        m_master.AddPart(part);
        CreateChannel(&m_master);
        if (HasFatalFailure()) return;
        const char *path = path_.c_str();
        ASSERT_EQ(0, kind == ButtonKind::kDs1921   ? kapsel_ds1921_comm_open(&m_1wire, &channel_, path, false)
                     : kind == ButtonKind::kDs1923 ? kapsel_ds1923_comm_open(&m_1wire, &channel_, path, false)
                                                   : kapsel_ds1922_comm_open(&m_1wire, &channel_, path, false));
        m_open = true;
        m_1wire.interface_mode = OW_INTERFACE_ADAPTER;
        m_1wire.timeout_ms = 300;
        const uint32_t search = kind == ButtonKind::kDs1921 ? uint32_t{KAPSEL_DS1921_CMD_SEARCH}
                                                            : uint32_t{KAPSEL_DS1922_CMD_SEARCH};
        ASSERT_EQ(0, Call(search, nullptr, nullptr));
    }
    void TearDown() override {
        if (m_open && m_kind == ButtonKind::kTq211) tq211_comm_close(&m_tq211);
        else if (m_open && m_kind == ButtonKind::kDs1921) kapsel_ds1921_comm_close(&m_1wire);
        else if (m_open) kapsel_ds1922_comm_close(&m_1wire);
        SimChannelTest::TearDown();
    }

private:
    int Call(uint32_t command, void *input, void *output) {
        qvxs_comm_request_t request = {command, input, output, nullptr, nullptr};
        switch (m_kind) {
        case ButtonKind::kTq211: return tq211_comm_call(&m_tq211, &request);
        case ButtonKind::kDs1921: return kapsel_ds1921_comm_call(&m_1wire, &request);
        case ButtonKind::kDs1923: return kapsel_ds1923_comm_call(&m_1wire, &request);
        default: return kapsel_ds1922_comm_call(&m_1wire, &request);
        }
    }
    SimOneWireMaster m_master;
    ow_context_t m_1wire{};
    tq211_comm_t m_tq211{};
    ButtonKind m_kind = ButtonKind::kDs1922;
    bool m_open = false;
};

// The mission chip's history: each case's registers and ring written into
// the part, the log read over the line, the read-out saved and checked.
template <typename Out>
void ReadChip(ButtonReadoutBytes &test, const ButtonModel &model, uint8_t century_bit,
              const std::function<void(const std::vector<uint8_t> &, const std::vector<uint8_t> &)> &set_memory,
              int (*marshal)(bbuf_t *, marshal_mode_t, Out *)) {
    for (const ChipCase &c : k_chip_cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> ring(k_ring, 0);
        for (uint32_t k = 0; k < c.samples; ++k) ring[k % k_ring] = raw_of(k, c.samples);
        set_memory(registers(century_bit, c.samples, c.rollover), ring);

        ButtonStatus status;
        status.sample_rate = 1;
        status.mission_samples = c.samples;
        status.rollover = c.rollover;
        status.t.low = -100;
        status.t.high = 400;
        std::unique_ptr<ButtonReadout> readout =
            ButtonReadout::Make(ButtonReadout::Part::kHistory, model, status, "lab", "btn");
        auto decoded = std::make_unique<Out>();
        ASSERT_EQ(0, test.ReadLog(*readout, decoded.get()));
        ASSERT_TRUE(HandAnswer(*readout, marshal, *decoded));
        SavedReadout saved;
        ASSERT_TRUE(saved.Save(*readout));
        CLogData &file = saved.file;

        // Degrees = raw / 2 - 40, kept in tenths.
        const uint32_t first = c.samples - k_ring;
        std::vector<uint32_t> times, values;
        for (uint32_t k = first; k < c.samples; ++k) {
            times.push_back(k_t0 + 60 * k);
            values.push_back(static_cast<uint32_t>(raw_of(k, c.samples) * 5 - 400));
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

// Sample k of n: high byte 122 (20.0 degrees) but 150 (34.0, above 30.0)
// for the last two, low byte k % 4 * 64 (+ k % 4 / 8 degrees in the 16-bit
// format).
uint8_t high_of(uint32_t k, uint32_t n) { return k + 2 >= n ? 150 : 122; }
uint8_t low_of(uint32_t k) { return static_cast<uint8_t>(k % 4 * 64); }

}  // namespace

// The DS1922L in its 16-bit format: 4096 samples fill the log memory to
// its last byte (0x2FFF), or a rolled-over mission whose oldest sample
// sits 50 samples into the ring.
TEST_F(ButtonReadoutBytes, Ds1922MemoryToSeriesPeriodsAndFile) {
    SimDs1922 part;
    const struct {
        const char *name;
        uint32_t samples;
        uint8_t mission_control;
    } cases[] = {{"the log memory full to its end", 4096, 0x05}, {"rolled over", 4096 + 50, 0x15}};
    Connect(&part, ButtonKind::kDs1922);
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
        ButtonStatus status;
        status.sample_rate = 60;
        status.t.hi_res = true;
        status.t.low = -50;
        status.t.high = 300;
        std::unique_ptr<ButtonReadout> readout =
            ButtonReadout::Make(ButtonReadout::Part::kHistory, k_ds1922_model, status, "lab", "btn");
        auto decoded = std::make_unique<kapsel_ds1922_log_samples_t>();
        ASSERT_EQ(0, ReadLog(*readout, decoded.get()));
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
TEST_F(ButtonReadoutBytes, Ds1923MemoryToSeriesAndFile) {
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
    Connect(&part, ButtonKind::kDs1923);
    if (HasFatalFailure()) return;
    ButtonStatus status;
    status.sample_rate = 60;
    status.t.low = -50;
    status.t.high = 300;
    status.rh.low = 0;
    status.rh.high = 1000;
    std::unique_ptr<ButtonReadout> readout =
        ButtonReadout::Make(ButtonReadout::Part::kHistory, k_ds1923_model, status, "lab", "btn");
    auto decoded = std::make_unique<kapsel_ds1923_log_samples_t>();
    ASSERT_EQ(0, ReadLog(*readout, decoded.get()));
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

// The ZI-211: registers from address 0, its century bit marking 19xx.
TEST_F(ButtonReadoutBytes, Tq211MissionChipToSeriesPeriodsAndFile) {
    SimTq211 chip;
    Connect(&chip);
    if (HasFatalFailure()) return;
    ReadChip<tq211_log_samples_t>(
        *this, k_tq211_model, 0x00,
        [&](const std::vector<uint8_t> &block, const std::vector<uint8_t> &ring) {
            chip.SetMemory(0, block);
            chip.SetMemory(MISSION_CHIP_LOG_FIRST, ring);
        },
        marshal_tq211_log_samples);
}

// The DS1921: registers from 0x200, its century bit marking 20xx.
TEST_F(ButtonReadoutBytes, Ds1921MissionChipToSeriesPeriodsAndFile) {
    SimDs1921 part;
    Connect(&part, ButtonKind::kDs1921);
    if (HasFatalFailure()) return;
    ReadChip<kapsel_ds1921_log_samples_t>(
        *this, k_ds1921_model, 0x80,
        [&](const std::vector<uint8_t> &block, const std::vector<uint8_t> &ring) {
            part.SetMemory(0x200, block);
            part.SetMemory(MISSION_CHIP_LOG_FIRST, ring);
        },
        marshal_kapsel_ds1921_log_samples);
}
