// Runs a device simulator on a pseudo-terminal and prints the port's path,
// so that the system can be tried by hand: open "serial:" and that path.
// A USB recorder's terminal stands for its bulk endpoints: the program also
// prints the QVXSIM_USB setting that puts it on the libusb simulator's bus,
// together with the recorder's boot loader on a terminal of its own, so
// that a firmware update can be tried.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "sim/sim_bsl430.h"
#include "sim/sim_line.h"
#include "sim/sim_models.h"

namespace {

volatile sig_atomic_t g_stop = 0;
SimLine *g_line = nullptr;

void on_signal(int) {
    g_stop = 1;
    if (g_line != nullptr) g_line->Interrupt();
}

void usage() {
    std::string names;
    for (const SimModel &m : sim_models()) names += std::string(names.empty() ? "" : "|") + m.name;
    fprintf(stderr,
            "usage: qvxsim-pty [--drop N] [--corrupt N] [--delay MS] [--silent] [--paced]\n"
            "                  [--link PATH] [MODEL]\n"
            "MODEL: %s (echo when none)\n"
            "--link PATH: a symbolic link PATH names the port (printed in its place); a\n"
            "program restarted with the same PATH is the device plugged in again (a USB\n"
            "recorder's boot loader behind PATH-bsl).\n"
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

}  // namespace

int main(int argc, char **argv) {
    SimFaults faults;
    bool paced = false;
    const SimModel *model = &sim_models().front();
    const char *link_arg = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        bool ok = true;
        if (strcmp(a, "--drop") == 0) ok = number_arg(argc, argv, &i, &faults.drop_every);
        else if (strcmp(a, "--corrupt") == 0) ok = number_arg(argc, argv, &i, &faults.corrupt_every);
        else if (strcmp(a, "--delay") == 0) ok = number_arg(argc, argv, &i, &faults.delay_ms);
        else if (strcmp(a, "--silent") == 0) faults.silent = true;
        else if (strcmp(a, "--paced") == 0) paced = true;
        else if (strcmp(a, "--link") == 0 && i + 1 < argc) link_arg = argv[++i];
        else if (const SimModel *m = sim_model_find(a)) model = m;
        else ok = false;
        if (!ok) {
            usage();
            return 2;
        }
    }
    // The port is opened by its path: a link named relative to here is
    // named from the root.
    std::string link_path;
    if (link_arg != nullptr) {
        link_path = link_arg;
        char here[4096];
        if (link_arg[0] != '/' && getcwd(here, sizeof here) != nullptr) link_path = std::string(here) + "/" + link_arg;
    }
    const char *link = link_arg != nullptr ? link_path.c_str() : nullptr;
    SimLine line;
    if (line.Open(link) != 0) {
        if (link != nullptr)
            fprintf(stderr, "qvxsim-pty: cannot open a pseudo-terminal behind the link %s\n", link);
        else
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
    SimBench bench;
    model->make(bench);
    // The boot loader comes back under its own link, as the recorder does.
    const std::string boot_link = link != nullptr ? link_path + "-bsl" : std::string();
    SimLine boot_line;
    if (bench.boot_loader != nullptr &&
        (boot_line.Open(link != nullptr ? boot_link.c_str() : nullptr) != 0 || boot_line.Start(bench.boot_loader) != 0)) {
        fprintf(stderr, "qvxsim-pty: cannot open a pseudo-terminal for the boot loader\n");
        return 1;
    }
    printf("%s\n", line.Port());
    if (model->usb_product != nullptr) {
        printf("QVXSIM_USB=2047:0A46:QELTRO:%s::%s", model->usb_product, line.Port());
        if (bench.boot_loader != nullptr) printf(";2047:0200::MSP430 USB BSL::%s", boot_line.Port());
        printf("\n");
    }
    fflush(stdout);
    const int rc = line.Run(bench.device, &g_stop);
    boot_line.Stop();
    return rc == 0 ? 0 : 1;
}
