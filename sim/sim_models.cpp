#include "sim/sim_models.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>

#include "common/records/tq205_records.h"
#include "sim/sim_bsl430.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_log_image.h"
#include "sim/sim_ds1922.h"
#include "sim/sim_ds1923.h"
#include "sim/sim_onewire.h"
#include "sim/sim_tq205.h"
#include "sim/sim_tq211.h"
#include "sim/sim_tq212.h"
#include "sim/sim_tq217.h"
#include "sim/sim_tq224.h"
#include "sim/sim_tq231.h"
#include "sim/sim_tq241.h"
#include "sim/sim_tq246.h"
#include "sim/sim_tq251.h"
#include "sim/sim_tq414.h"
#include "sim/sim_tq421a.h"
#include "sim/sim_tq423.h"

namespace {

// Seconds since 2000 of the computer's clock (the ASCII and TQ423 clocks).
uint32_t since_2000() { return static_cast<uint32_t>(time(nullptr) - 946684800); }

// A serial 1-Wire line master (no reader) with one part on its line.
template <class Part>
Part *on_onewire(SimBench &b) {
    auto *master = b.Add<SimOneWireMaster>();
    auto *part = b.Add<Part>();
    master->AddPart(part);
    b.device = master;
    return part;
}

// A button logger's clock runs with the computer's, and a mission started
// on it logs a temperature swinging around 21.5 degrees (RH around 45 %).
int64_t computer_seconds() { return static_cast<int64_t>(time(nullptr)); }

template <class Part>
void running_clock(Part *part) {
    part->SetTime(computer_seconds());
    part->FollowClock(computer_seconds);
}

// A meter's clock (with its summer-time digit) runs with the computer's.
template <class Meter>
void running_clock_from(Meter *meter, uint8_t digit) {
    meter->SetClock(static_cast<uint32_t>(computer_seconds()), digit);
    meter->FollowClock(computer_seconds);
}

// The mission chips' alarm thresholds: 15.0 and 30.0 °C (a byte b is
// b / 2 - 40 degrees).
const std::vector<uint8_t> k_chip_thresholds = {110, 140};

std::vector<uint8_t> chip_readings() {
    std::vector<uint8_t> out;
    for (int i = 0; i < 60; ++i) out.push_back(static_cast<uint8_t>(123 + std::lround(4 * std::sin(i / 5.0))));
    return out;
}

std::vector<SimDs1922::Reading> ds1922_readings(int offset) {
    std::vector<SimDs1922::Reading> out;
    for (int i = 0; i < 60; ++i) {
        const double t = (21.5 + offset + 2 * std::sin(i / 5.0)) * 512;
        const double v = (0.958 + 0.0307 * (45 + 5 * std::cos(i / 7.0))) * 4096 / 5.02 * 16;
        out.push_back({static_cast<uint16_t>(std::lround(t)), static_cast<uint16_t>(std::lround(v))});
    }
    return out;
}

// The boot loader a USB recorder restarts into.
template <class Recorder>
void with_boot_loader(SimBench &b, Recorder *recorder) {
    SimBsl430 *loader = b.Add<SimBsl430>();
    b.boot_loader = loader;
    recorder->on_upgrade = [loader] { loader->EnterBsl(); };
}

// The log of the last two hours of a meter, a sample a minute: a
// temperature swinging around 21.5 degrees and RH around 45.5 %.
constexpr int kMeterSamples = 120;
int32_t swing(int i, int32_t centre, int32_t amplitude) {
    return centre + static_cast<int32_t>(std::lround(amplitude * std::sin(i / 10.0)));
}

void put16(SimAsciiLogImage &image, int32_t v, uint32_t mask = 0xFFFF) {
    const uint32_t u = static_cast<uint32_t>(v) & mask;
    image.Put(u >> 8);
    image.Put(u & 0xFF);
}

// TQ231 and TQ241: group 1, T1 in hundredths (14 or 15 bits) and RH.
std::vector<uint8_t> text_meter_log(uint32_t now, uint32_t temperature_mask) {
    SimAsciiLogImage image;
    image.Header(0x80 | 1 | 0x10, now - 60 * kMeterSamples, 60);
    for (int i = 0; i < kMeterSamples; ++i) {
        image.Room(4);
        put16(image, swing(i, 2150, 300), temperature_mask);
        put16(image, swing(i, 455, 50));
    }
    return image.Image();
}

std::vector<uint8_t> tq251_log(uint32_t now) {
    SimAsciiLogImage image;
    // Internal temperature, pressure and RH (0.1 of their units); group 1.
    image.Header({0x80 | 0x20 | 0x10 | 0x02, 1}, now - 60 * kMeterSamples, 60);
    for (int i = 0; i < kMeterSamples; ++i) {
        image.Room(6);
        put16(image, swing(i, 215, 30), 0x3FFF);
        put16(image, swing(i, 10132, 20));
        put16(image, swing(i, 455, 50));
    }
    return image.Image();
}

// TQ246 and TQ251v2 (binary pages of 1024 bytes): group 1, a header word
// with T1 (bit 13), pressure (bit 12) and RH (bit 9), each sample high
// bytes first: T1 in hundredths, on the TQ251v2 in its 3-byte form (header
// bit 10), pressure and RH in tenths.
std::vector<uint8_t> binary_meter_log(uint32_t now, bool wide_temperature) {
    SimAsciiLogImage image(0, 2048, 1024);
    image.Header({static_cast<uint8_t>(wide_temperature ? 0xB6 : 0xB2), 0x01}, now - 60 * kMeterSamples, 60);
    for (int i = 0; i < kMeterSamples; ++i) {
        image.Room(wide_temperature ? 7 : 6);
        const int32_t t = swing(i, 2150, 300);
        if (wide_temperature) image.Put(static_cast<uint32_t>(t) >> 16 & 0x3F);
        put16(image, t, wide_temperature ? 0xFFFF : 0x7FFF);
        put16(image, swing(i, 10132, 20));
        put16(image, swing(i, 455, 50));
    }
    return image.Image();
}

// The TQ224 family's and the ZO-421V's fields of a local time: second,
// minute, hour, day, month, year - 2000, as their clocks keep them.
struct tm local_fields(time_t t) {
    struct tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

void put_le16(std::vector<uint8_t> &out, size_t at, int v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// A log block header of the TQ224 family and the ZO-421V: the local
// minute it began at; bit 7 of the month marks a mission's first block.
std::vector<uint8_t> block_head(time_t at, bool first) {
    const struct tm f = local_fields(at);
    std::vector<uint8_t> b(128, 0);
    b[0] = static_cast<uint8_t>(0x80 | (f.tm_year - 100));
    b[1] = static_cast<uint8_t>((f.tm_mon + 1) | (first ? 0x80 : 0));
    b[2] = static_cast<uint8_t>(f.tm_mday);
    b[3] = static_cast<uint8_t>(f.tm_hour);
    b[4] = static_cast<uint8_t>(f.tm_min);
    return b;
}

void block_count(std::vector<uint8_t> &b, uint8_t samples) { b[125] = b[126] = b[127] = samples; }

// Two values in three bytes, each raised by 2010 (12 bits each).
void put_packed(uint8_t *p, int first, int second) {
    const int a = first + 2010, b = second + 2010;
    p[0] = static_cast<uint8_t>(a & 0xFF);
    p[1] = static_cast<uint8_t>(((a >> 8) & 0x0F) | ((b >> 8) & 0x0F) << 4);
    p[2] = static_cast<uint8_t>(b & 0xFF);
}

// A TQ224 or TQ414 just switched on: its clock with the computer's, its
// name (a single line of plain letters reads the same in the device's code
// page) and configuration, in non-volatile memory and in the copy the
// working memory keeps of it.
void tq224_family_state(SimTq224 *d, const char *name, const std::vector<uint8_t> &config) {
    d->SetLocalClock(time(nullptr));
    d->FollowClock(computer_seconds);
    d->SetNv(256, std::vector<uint8_t>(name, name + strlen(name)));
    d->SetNv(0, config);
    d->SetRam(1152, config);
}

// The log's end: the block being filled and its samples.
void tq224_log_end(SimTq224 *d, uint32_t last_block, uint8_t samples) {
    const uint32_t address = 512 + 128 * last_block;
    d->SetRam(1038, {static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(address >> 8), samples});
}

// A TQ224 with T1, T2 and input 1 a minute apart, alarms of T1 and T2
// between 15.0 and 30.0 °C, a 23.0 V supply, and a stopped mission of the
// last two hours (30 samples a block: two packed temperatures, the input).
void tq224_seed(SimTq224 *d) {
    d->SetSerial(224);
    std::vector<uint8_t> config(26, 0);
    config[0] = 1;
    config[3] = 0x13;
    config[5] = 0x03;
    for (size_t i = 0; i < 2; ++i) {
        put_le16(config, 10 + 4 * i, 150);
        put_le16(config, 12 + 4 * i, 300);
    }
    tq224_family_state(d, "Hala 1", config);
    std::vector<uint8_t> live(4);
    put_le16(live, 0, 215);
    put_le16(live, 2, 218);
    d->SetRam(904, live);
    d->SetRam(912, {230, 0});
    const time_t start = time(nullptr) / 60 * 60 - 60 * kMeterSamples;
    constexpr int kPerBlock = 30;
    for (int k = 0; k < kMeterSamples / kPerBlock; ++k) {
        std::vector<uint8_t> b = block_head(start + 60 * kPerBlock * k, k == 0);
        for (int s = 0; s < kPerBlock; ++s) {
            const int i = kPerBlock * k + s;
            put_packed(b.data() + 5 + 4 * s, swing(i, 215, 30), swing(i, 218, 20));
            b[5 + 4 * s + 3] = static_cast<uint8_t>(i % 40 < 5 ? 1 : 0);
        }
        block_count(b, kPerBlock);
        d->SetNv(512 + 128 * static_cast<uint32_t>(k), b);
    }
    tq224_log_end(d, kMeterSamples / kPerBlock - 1, kPerBlock);
}

// A TQ414 with alarms at 30.0-70.0 % and 15.0-30.0 °C, the dehumidifier
// off below 50.0 % and on above 60.0 %, and the hourly log of the last day
// (its only interval; one block, after the hour counter at its start).
void tq414_seed(SimTq414 *d) {
    d->SetSerial(414);
    std::vector<uint8_t> config(26, 0);
    int at = 10;
    for (int v : {300, 700, 150, 300, 500, 600}) {
        put_le16(config, static_cast<size_t>(at), v);
        at += 2;
    }
    tq224_family_state(d, "Magazyn 2", config);
    std::vector<uint8_t> live(4);
    put_le16(live, 0, 455);
    put_le16(live, 2, 215);
    d->SetRam(904, live);
    constexpr uint32_t kHours = 1250;
    d->SetRam(912, {kHours & 0xFF, kHours >> 8 & 0xFF, 0});
    constexpr int kSamples = 24;
    std::vector<uint8_t> b = block_head(time(nullptr) / 3600 * 3600 - 3600 * (kSamples - 1), true);
    b[5] = static_cast<uint8_t>((kHours - kSamples) & 0xFF);
    b[6] = static_cast<uint8_t>((kHours - kSamples) >> 8);
    for (int s = 0; s < kSamples; ++s) {
        uint8_t *p = b.data() + 8 + 3 * s;
        const int h = swing(s * 5, 455, 50), t = swing(s * 5, 215, 30) + 2010;
        p[0] = static_cast<uint8_t>(h & 0xFF);
        p[1] = static_cast<uint8_t>(((h >> 8) & 0x07) | ((t >> 8) << 4));
        p[2] = static_cast<uint8_t>(t & 0xFF);
    }
    block_count(b, kSamples);
    d->SetNv(512, b);
    tq224_log_end(d, 0, kSamples);
}

// A ZO-421V with a TQ-404 (four probes, four inputs) on channel A and a
// TQ-408 (RH, T, pressure) on B, a sample a minute, alarms of the probes
// at 15.0-30.0 °C, of RH at 30.0-70.0 %, and a stopped mission of the
// last two hours (10 records of 12 bytes a block).
void tq421a_seed(SimTq421a *d) {
    std::vector<uint8_t> config(128, 0);
    put_le16(config, 0, 421);
    config[4] = 1;
    config[5] = 9;
    config[6] = 40;
    for (size_t k = 0; k < 4; ++k) {
        put_le16(config, 7 + 2 * k, 150);
        put_le16(config, 39 + 2 * k, 300);
    }
    put_le16(config, 23, 300);
    put_le16(config, 55, 700);
    put_le16(config, 25, 150);
    put_le16(config, 57, 300);
    d->SetMemory(0, config);
    // Name, then its description after a 0 (CP1250: "Chłodnia A").
    d->SetMemory(128, {'C', 'h', 0xB3, 'o', 'd', 'n', 'i', 'a', ' ', 'A', 0, 0});
    d->SetClock(time(nullptr));
    d->FollowClock(computer_seconds);
    const int16_t a[8] = {215, 218, 212, 220, 0, 0, 0, 0};
    const int16_t b[8] = {455, 215, 10132, 0, 0, 0, 0, 0};
    d->SetValues(a, b);
    const time_t start = time(nullptr) / 60 * 60 - 60 * kMeterSamples;
    constexpr int kPerBlock = 10;
    constexpr uint32_t kBlocks = kMeterSamples / kPerBlock;
    for (uint32_t k = 0; k < kBlocks; ++k) {
        const struct tm f = local_fields(start + 60 * kPerBlock * static_cast<time_t>(k));
        std::vector<uint8_t> records(120, 0);
        for (int s = 0; s < kPerBlock; ++s) {
            const int i = kPerBlock * static_cast<int>(k) + s;
            uint8_t *r = records.data() + 12 * s;
            put_packed(r, swing(i, 215, 30), swing(i, 218, 20));
            put_packed(r + 3, swing(i, 212, 25), swing(i, 220, 15));
            r[6] = static_cast<uint8_t>(i % 40 < 5 ? 0x10 : 0);
            put_packed(r + 7, swing(i, 455, 50), swing(i, 215, 30));
            const int pressure = swing(i, 10132, 20);
            r[10] = static_cast<uint8_t>(pressure & 0xFF);
            r[11] = static_cast<uint8_t>(pressure >> 8);
        }
        d->SetLogBlock(k, f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, records, kPerBlock,
                       kPerBlock, kPerBlock);
    }
    d->SetState(0, 0, static_cast<uint16_t>(384 + 128 * (kBlocks - 1)), kPerBlock);
}

// A stopped mission of the last two hours, a sample a minute: T (0.1 °C)
// swinging below its low alarm at 10.0 now and then, and RH.
SimTq205 *tq205_family(SimBench &b, uint16_t model) {
    auto *d = b.Add<SimTq205>();
    SimTq205Head head;
    head.model = model;
    head.type[0] = 2;
    head.type[1] = 3;
    head.value[0] = 215;
    head.value[1] = 450;
    head.write_page = 1;
    d->SetHead(head);
    d->SetClock(computer_seconds());
    d->FollowClock(computer_seconds);
    constexpr int kSamples = 120;
    const uint32_t now_minutes = static_cast<uint32_t>((time(nullptr) - TQ205_TIME_BASE) / 60);
    std::vector<int16_t> values;
    for (int i = 0; i < kSamples; ++i) {
        values.push_back(static_cast<int16_t>(150 + 70 * std::sin(i / 9.0)));
        values.push_back(static_cast<int16_t>(450 + i % 25));
    }
    d->SetPage(0, 0xFC, 1, now_minutes - kSamples, values, kSamples);
    d->SetPage(-1, 0xFC, 1, now_minutes, {215, 450}, 1);
    tq205_settings_t settings{};
    settings.interval_min = 1;
    settings.w2_low_bits[0] = 1;
    settings.channel_w14[0] = 100;
    std::memcpy(settings.w64, "Demo", 4);
    with_boot_loader(b, d);
    std::lock_guard<std::mutex> guard(d->Lock());
    tq205_settings_encode(&settings, d->settings);
    return d;
}

}  // namespace

// A stopped mission of the last two hours with humidity, a sample a
// minute, in four log files of 30 samples: T (0.1 °C) swinging around 21
// and below its low alarm at 20.0 now and then, RH around 45 %.
void tq212_mission(SimTq212 *d) {
    const uint32_t now = static_cast<uint32_t>(time(nullptr));
    d->SetClock(now);
    d->FollowClock(computer_seconds);
    d->SetInput(4, 0x0001);  // the humidity channel
    d->SetInput(10, 300);    // 3.00 V
    d->SetFloat(12, 45.5f);
    d->SetFloat(14, 21.5f);
    d->SetHolding(0, 1);  // a sample a minute
    d->SetHolding(5, 200);
    d->SetHolding(6, 300);
    d->SetHolding(7, 300);
    d->SetHolding(8, 900);
    const uint32_t first = (now - SimTq212::kEpoch2000) / 60 - 120;
    for (int f = 0; f < 4; ++f) {
        SimTq212::File file;
        file.flag_b = true;
        file.start_minutes = first + 30u * static_cast<uint32_t>(f);
        for (int k = 0; k < 30; ++k) {
            const int i = 30 * f + k;
            file.values.push_back(static_cast<uint16_t>(210 + (i % 20 < 3 ? -25 : i % 7)));
            file.values.push_back(static_cast<uint16_t>(450 + i % 11));
        }
        d->SetFile(f + 1, file);
    }
    d->SetCurrentFile(4);
}

const std::vector<SimModel> &sim_models() {
    static const std::vector<SimModel> models = {
    {"echo", nullptr, [](SimBench &b) { b.device = b.Add<SimEcho>(); }},
    {"ds1921", nullptr,
     [](SimBench &b) {
         // Page 0 holds the logger's name as the program writes it, a text
         // ended by NUL (CP1250: "Chłodnia 3"); the other pages byte
         // i = i * 7 + 1, which a peer's page reads are checked against.
         std::vector<uint8_t> general(512, 0);
         const uint8_t name[] = {'C', 'h', 0xB3, 'o', 'd', 'n', 'i', 'a', ' ', '3'};
         std::copy(std::begin(name), std::end(name), general.begin());
         for (size_t i = 32; i < general.size(); ++i) general[i] = static_cast<uint8_t>(i * 7 + 1);
         SimDs1921 *part = on_onewire<SimDs1921>(b);
         part->SetMemory(0, general);
         part->SetMemory(0x20B, k_chip_thresholds);
         running_clock(part);
         part->SetReadings(chip_readings());
     }},
    {"ds1922", nullptr,
     [](SimBench &b) {
         SimDs1922 *part = on_onewire<SimDs1922>(b);
         running_clock(part);
         part->SetReadings(ds1922_readings(41));
     }},
    {"ds1923", nullptr,
     [](SimBench &b) {
         SimDs1923 *part = on_onewire<SimDs1923>(b);
         running_clock(part);
         part->SetReadings(ds1922_readings(41));
     }},
    {"tq205", "QELTRO TQ-205", [](SimBench &b) { b.device = tq205_family(b, 205); }},
    {"tq211", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq211>();
         d->SetMemory(0x0B, k_chip_thresholds);
         running_clock(d);
         d->SetReadings(chip_readings());
         b.device = d;
     }},
    {"tq212", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq212>();
         tq212_mission(d);
         b.device = d;
     }},
    {"tq217", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq217>();
         d->SetClock(static_cast<uint32_t>(time(nullptr)));
         d->FollowClock(computer_seconds);
         b.device = d;
     }},
    {"tq224", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq224>();
         tq224_seed(d);
         b.device = d;
     }},
    {"tq226", "QELTRO TQ-226", [](SimBench &b) { b.device = tq205_family(b, 226); }},
    {"tq231", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq231>();
         running_clock_from(d, 0);
         d->SetMemory(text_meter_log(static_cast<uint32_t>(time(nullptr)), 0x3FFF));
         b.device = d;
     }},
    {"tq237", "QELTRO TQ-237",
     [](SimBench &b) {
         auto *d = b.Add<SimTq423>(uint16_t{237});
         d->clock = since_2000();
         d->FollowClock(computer_seconds);
         // Four channels present: T1, T2 (0.01 °C), RH (0.1 %), P (0.1 hPa).
         d->channel_flags[3] = 0x0F;
         d->group[2][0] = 2150;
         d->group[2][1] = 2250;
         d->group[2][2] = 455;
         d->group[2][3] = 10132;
         // The last two hours logged a minute apart.
         SimTq423LogFormat format;
         format.mask = 0x0F;
         d->StartLog(format, d->clock - 7200);
         for (int32_t k = 0; k < 120; ++k) d->LogSample({215 + k % 7, 225 - k % 5, 450 + k % 11, 10130 + k % 3});
         with_boot_loader(b, d);
         b.device = d;
     }},
    {"tq241", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq241>();
         running_clock_from(d, 0);
         d->SetMemory(text_meter_log(static_cast<uint32_t>(time(nullptr)), 0x7FFF));
         b.device = d;
     }},
    {"tq246", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq246>();
         running_clock_from(d, 0);
         // T1, pressure, RH, dew point and wet bulb logged; 1.6 % of the memory;
         // logging off until the program switches it on.
         d->SetRegister("I", "003C0100" "0079" "0010");
         d->SetMemory(binary_meter_log(static_cast<uint32_t>(time(nullptr)), false));
         b.device = d;
     }},
    {"tq251", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq251>();
         running_clock_from(d, 0);
         d->SetMemory(tq251_log(static_cast<uint32_t>(time(nullptr))));
         b.device = d;
     }},
    {"tq251v2", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq251v2>();
         running_clock_from(d, 0);
         d->SetMemory(binary_meter_log(static_cast<uint32_t>(time(nullptr)), true));
         b.device = d;
     }},
    {"tq414", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq414>();
         tq414_seed(d);
         b.device = d;
     }},
    {"tq421a", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq421a>();
         tq421a_seed(d);
         b.device = d;
     }},
    {"tq423", "QELTRO TQ-423",
     [](SimBench &b) {
         auto *d = b.Add<SimTq423>(uint16_t{423});
         d->clock = since_2000();
         d->FollowClock(computer_seconds);
         // A TQ-403 on input 1: RH and T in tenths.
         d->input_type[0] = 10;
         d->value[0][0] = 455;
         d->value[0][1] = 215;
         // The last two hours logged a minute apart.
         SimTq423LogFormat format;
         format.types[0] = 10;
         d->StartLog(format, d->clock - 7200);
         for (int32_t k = 0; k < 120; ++k) d->LogSample({450 + k % 11, 215 + k % 7});
         with_boot_loader(b, d);
         b.device = d;
     }},
    };
    return models;
}

const SimModel *sim_model_find(const char *name) {
    for (const SimModel &m : sim_models())
        if (strcmp(m.name, name) == 0) return &m;
    return nullptr;
}
