// Runs a device simulator on a pseudo-terminal and prints the port's path,
// so that the system can be tried by hand: open "serial:" and that path.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "sim/sim_ds1921.h"
#include "sim/sim_line.h"
#include "sim/sim_tq212.h"
#include "sim/sim_onewire.h"
#include "sim/sim_tq211.h"
#include "sim/sim_tq217.h"
#include "sim/sim_tq231.h"
#include "sim/sim_tq241.h"
#include "sim/sim_tq246.h"
#include "sim/sim_tq421a.h"
#include "sim/sim_tq224.h"
#include "sim/sim_tq414.h"
#include "sim/sim_tq251.h"

namespace {

volatile sig_atomic_t g_stop = 0;
SimLine *g_line = nullptr;

void on_signal(int) {
    g_stop = 1;
    if (g_line != nullptr) g_line->Interrupt();
}

void usage() {
    fprintf(stderr,
            "usage: qvxsim-pty [--drop N] [--corrupt N] [--delay MS] [--silent] [--paced]\n"
            "                  [echo|ds1921|tq211|tq212|tq217|tq231|tq241|tq246|tq421a]\n");
    fprintf(stderr, "                  [tq224|tq414]\n");
    fprintf(stderr, "                  [tq251|tq251v2]\n");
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

}  // namespace

int main(int argc, char **argv) {
    SimFaults faults;
    bool paced = false;
    const char *device = "echo";
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        bool ok = true;
        if (strcmp(a, "--drop") == 0) ok = number_arg(argc, argv, &i, &faults.drop_every);
        else if (strcmp(a, "--corrupt") == 0) ok = number_arg(argc, argv, &i, &faults.corrupt_every);
        else if (strcmp(a, "--delay") == 0) ok = number_arg(argc, argv, &i, &faults.delay_ms);
        else if (strcmp(a, "--silent") == 0) faults.silent = true;
        else if (strcmp(a, "--paced") == 0) paced = true;
        else if (strcmp(a, "echo") == 0 || strcmp(a, "ds1921") == 0 || strcmp(a, "tq211") == 0 ||
                 strcmp(a, "tq212") == 0 || strcmp(a, "tq217") == 0 || strcmp(a, "tq241") == 0 ||
                 strcmp(a, "tq421a") == 0 || strcmp(a, "tq246") == 0 || strcmp(a, "tq231") == 0)
            device = a;
        else if (strcmp(a, "tq224") == 0 || strcmp(a, "tq414") == 0)
            device = a;
        else if (strcmp(a, "tq251") == 0 || strcmp(a, "tq251v2") == 0)
            device = a;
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
    printf("%s\n", line.SlavePath());
    fflush(stdout);
    SimEcho echo;
    SimTq212 tq212;
    SimTq217 tq217;
    SimTq421a tq421a;
    tq217.SetClock(static_cast<uint32_t>(time(nullptr)));
    tq421a.SetClock(time(nullptr));
    SimTq241 tq241;
    tq241.SetClock(static_cast<uint32_t>(time(nullptr)), 0);
    SimDevice *sim = &echo;
    if (strcmp(device, "tq212") == 0) sim = &tq212;
    if (strcmp(device, "tq217") == 0) sim = &tq217;
    if (strcmp(device, "tq421a") == 0) sim = &tq421a;
    if (strcmp(device, "tq241") == 0) sim = &tq241;
    SimTq246 tq246;
    tq246.SetClock(static_cast<uint32_t>(time(nullptr)), 0);
    if (strcmp(device, "tq246") == 0) sim = &tq246;
    SimTq231 tq231;
    tq231.SetClock(static_cast<uint32_t>(time(nullptr)), 0);
    if (strcmp(device, "tq231") == 0) sim = &tq231;
    // A serial 1-Wire line master (no reader) with one DS1921 on its line.
    SimOneWireMaster master;
    SimDs1921 ds1921;
    master.AddPart(&ds1921);
    std::vector<uint8_t> general(512);
    for (size_t i = 0; i < general.size(); ++i) general[i] = static_cast<uint8_t>(i * 7 + 1);
    ds1921.SetMemory(0, general);
    if (strcmp(device, "ds1921") == 0) sim = &master;
    SimTq211 tq211;
    if (strcmp(device, "tq211") == 0) sim = &tq211;
    SimTq224 tq224;
    tq224.SetSerial(224);
    if (strcmp(device, "tq224") == 0) sim = &tq224;
    SimTq414 tq414;
    tq414.SetSerial(414);
    if (strcmp(device, "tq414") == 0) sim = &tq414;
    SimTq251 tq251;
    tq251.SetClock(static_cast<uint32_t>(time(nullptr)), 0);
    if (strcmp(device, "tq251") == 0) sim = &tq251;
    SimTq251v2 tq251v2;
    tq251v2.SetClock(static_cast<uint32_t>(time(nullptr)), 0);
    if (strcmp(device, "tq251v2") == 0) sim = &tq251v2;
    return line.Run(sim, &g_stop) == 0 ? 0 : 1;
}
