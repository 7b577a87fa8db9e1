// Runs a device simulator on a pseudo-terminal and prints the port's path,
// so that the system can be tried by hand: open "serial:" and that path.
// A USB recorder's terminal stands for its bulk endpoints: the program also
// prints the QVXSIM_USB setting that puts it on the libusb simulator's bus.
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/records/tq205_records.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_ds1922.h"
#include "sim/sim_ds1923.h"
#include "sim/sim_line.h"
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

volatile sig_atomic_t g_stop = 0;
SimLine *g_line = nullptr;

void on_signal(int) {
    g_stop = 1;
    if (g_line != nullptr) g_line->Interrupt();
}

// Seconds since 2000 of the computer's clock (the ASCII and TQ423 clocks).
uint32_t since_2000() { return static_cast<uint32_t>(time(nullptr) - 946684800); }

// The simulators a model needs; the first is the one on the line.
struct Bench {
    std::vector<std::shared_ptr<void>> parts;
    SimDevice *device = nullptr;
    template <class T, class... A>
    T *Add(A &&...args) {
        auto part = std::make_shared<T>(std::forward<A>(args)...);
        parts.push_back(part);
        return part.get();
    }
};

// A serial 1-Wire line master (no reader) with one part on its line.
template <class Part>
Part *on_onewire(Bench &b) {
    auto *master = b.Add<SimOneWireMaster>();
    auto *part = b.Add<Part>();
    master->AddPart(part);
    b.device = master;
    return part;
}

// A stopped mission of the last two hours, a sample a minute: T (0.1 °C)
// swinging below its low alarm at 10.0 now and then, and RH.
SimTq205 *tq205_family(Bench &b, uint16_t model) {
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
    std::lock_guard<std::mutex> guard(d->Lock());
    tq205_settings_encode(&settings, d->settings);
    return d;
}

struct Model {
    const char *name;
    const char *usb_product;  // the product text on the USB bus; null: a serial device
    void (*make)(Bench &b);
};

const Model kModels[] = {
    {"echo", nullptr, [](Bench &b) { b.device = b.Add<SimEcho>(); }},
    {"ds1921", nullptr,
     [](Bench &b) {
         std::vector<uint8_t> general(512);
         for (size_t i = 0; i < general.size(); ++i) general[i] = static_cast<uint8_t>(i * 7 + 1);
         on_onewire<SimDs1921>(b)->SetMemory(0, general);
     }},
    {"ds1922", nullptr, [](Bench &b) { on_onewire<SimDs1922>(b); }},
    {"ds1923", nullptr, [](Bench &b) { on_onewire<SimDs1923>(b); }},
    {"tq205", "QELTRO TQ-205", [](Bench &b) { b.device = tq205_family(b, 205); }},
    {"tq211", nullptr, [](Bench &b) { b.device = b.Add<SimTq211>(); }},
    {"tq212", nullptr, [](Bench &b) { b.device = b.Add<SimTq212>(); }},
    {"tq217", nullptr,
     [](Bench &b) {
         auto *d = b.Add<SimTq217>();
         d->SetClock(static_cast<uint32_t>(time(nullptr)));
         b.device = d;
     }},
    {"tq224", nullptr,
     [](Bench &b) {
         auto *d = b.Add<SimTq224>();
         d->SetSerial(224);
         b.device = d;
     }},
    {"tq226", "QELTRO TQ-226", [](Bench &b) { b.device = tq205_family(b, 226); }},
    {"tq231", nullptr,
     [](Bench &b) {
         auto *d = b.Add<SimTq231>();
         d->SetClock(static_cast<uint32_t>(time(nullptr)), 0);
         b.device = d;
     }},
    {"tq237", "QELTRO TQ-237",
     [](Bench &b) {
         auto *d = b.Add<SimTq423>(uint16_t{237});
         d->clock = since_2000();
         b.device = d;
     }},
    {"tq241", nullptr,
     [](Bench &b) {
         auto *d = b.Add<SimTq241>();
         d->SetClock(static_cast<uint32_t>(time(nullptr)), 0);
         b.device = d;
     }},
    {"tq246", nullptr,
     [](Bench &b) {
         auto *d = b.Add<SimTq246>();
         d->SetClock(static_cast<uint32_t>(time(nullptr)), 0);
         b.device = d;
     }},
    {"tq251", nullptr,
     [](Bench &b) {
         auto *d = b.Add<SimTq251>();
         d->SetClock(static_cast<uint32_t>(time(nullptr)), 0);
         b.device = d;
     }},
    {"tq251v2", nullptr,
     [](Bench &b) {
         auto *d = b.Add<SimTq251v2>();
         d->SetClock(static_cast<uint32_t>(time(nullptr)), 0);
         b.device = d;
     }},
    {"tq414", nullptr,
     [](Bench &b) {
         auto *d = b.Add<SimTq414>();
         d->SetSerial(414);
         b.device = d;
     }},
    {"tq421a", nullptr,
     [](Bench &b) {
         auto *d = b.Add<SimTq421a>();
         d->SetClock(time(nullptr));
         b.device = d;
     }},
    {"tq423", "QELTRO TQ-423",
     [](Bench &b) {
         auto *d = b.Add<SimTq423>(uint16_t{423});
         d->clock = since_2000();
         b.device = d;
     }},
};

void usage() {
    std::string names;
    for (const Model &m : kModels) names += std::string(names.empty() ? "" : "|") + m.name;
    fprintf(stderr,
            "usage: qvxsim-pty [--drop N] [--corrupt N] [--delay MS] [--silent] [--paced] [MODEL]\n"
            "MODEL: %s (echo when none)\n"
            "USB models (tq205, tq226, tq237, tq423) are reached through the libusb simulator:\n"
            "run the program with build/.../sim/usb first on LD_LIBRARY_PATH and the printed\n"
            "QVXSIM_USB setting in its environment.\n",
            names.c_str());
}

bool number_arg(int argc, char **argv, int *i, uint32_t *out) {
    if (*i + 1 >= argc) return false;
    char *end = nullptr;
    unsigned long v = strtoul(argv[*i + 1], &end, 10);
    if (end == argv[*i + 1] || *end != '\0' || v > 0xFFFFFFFFul) return false;
    *out = static_cast<uint32_t>(v);
    ++*i;
    return true;
}

const Model *find_model(const char *name) {
    for (const Model &m : kModels)
        if (strcmp(m.name, name) == 0) return &m;
    return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
    SimFaults faults;
    bool paced = false;
    const Model *model = &kModels[0];
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        bool ok = true;
        if (strcmp(a, "--drop") == 0) ok = number_arg(argc, argv, &i, &faults.drop_every);
        else if (strcmp(a, "--corrupt") == 0) ok = number_arg(argc, argv, &i, &faults.corrupt_every);
        else if (strcmp(a, "--delay") == 0) ok = number_arg(argc, argv, &i, &faults.delay_ms);
        else if (strcmp(a, "--silent") == 0) faults.silent = true;
        else if (strcmp(a, "--paced") == 0) paced = true;
        else if (const Model *m = find_model(a)) model = m;
        else ok = false;
        if (!ok) {
            usage();
            return 2;
        }
    }
    SimLine line;
    if (line.Open() != 0) {
        fprintf(stderr, "qvxsim-pty: cannot open a pseudo-terminal\n");
        return 1;
    }
    g_line = &line;
    line.SetFaults(faults);
    line.SetPaced(paced);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    Bench bench;
    model->make(bench);
    printf("%s\n", line.SlavePath());
    if (model->usb_product != nullptr)
        printf("QVXSIM_USB=2047:0A46:QELTRO:%s::%s\n", model->usb_product, line.SlavePath());
    fflush(stdout);
    return line.Run(bench.device, &g_stop) == 0 ? 0 : 1;
}
