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
         b.device = d;
     }},
    {"tq224", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq224>();
         d->SetSerial(224);
         b.device = d;
     }},
    {"tq226", "QELTRO TQ-226", [](SimBench &b) { b.device = tq205_family(b, 226); }},
    {"tq231", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq231>();
         d->SetClock(static_cast<uint32_t>(time(nullptr)), 0);
         d->SetMemory(text_meter_log(static_cast<uint32_t>(time(nullptr)), 0x3FFF));
         b.device = d;
     }},
    {"tq237", "QELTRO TQ-237",
     [](SimBench &b) {
         auto *d = b.Add<SimTq423>(uint16_t{237});
         d->clock = since_2000();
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
         d->SetClock(static_cast<uint32_t>(time(nullptr)), 0);
         d->SetMemory(text_meter_log(static_cast<uint32_t>(time(nullptr)), 0x7FFF));
         b.device = d;
     }},
    {"tq246", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq246>();
         d->SetClock(static_cast<uint32_t>(time(nullptr)), 0);
         // T1, pressure, RH, dew point and wet bulb logged; 1.6 % of the memory.
         d->SetRegister("I", "003C0101" "0079" "0010");
         d->SetMemory(binary_meter_log(static_cast<uint32_t>(time(nullptr)), false));
         b.device = d;
     }},
    {"tq251", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq251>();
         d->SetClock(static_cast<uint32_t>(time(nullptr)), 0);
         d->SetMemory(tq251_log(static_cast<uint32_t>(time(nullptr))));
         b.device = d;
     }},
    {"tq251v2", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq251v2>();
         d->SetClock(static_cast<uint32_t>(time(nullptr)), 0);
         d->SetMemory(binary_meter_log(static_cast<uint32_t>(time(nullptr)), true));
         b.device = d;
     }},
    {"tq414", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq414>();
         d->SetSerial(414);
         b.device = d;
     }},
    {"tq421a", nullptr,
     [](SimBench &b) {
         auto *d = b.Add<SimTq421a>();
         d->SetClock(time(nullptr));
         b.device = d;
     }},
    {"tq423", "QELTRO TQ-423",
     [](SimBench &b) {
         auto *d = b.Add<SimTq423>(uint16_t{423});
         d->clock = since_2000();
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
