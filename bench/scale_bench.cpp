// One server polling 10, 50 and 100 simulated TQ224 loggers, each on a
// pseudo-terminal of its own, answering at the line rate in both
// directions. The simulators run in a child process, so that the server's
// own CPU time (user and system, from getrusage) is what is measured. For
// each size: CPU per device as a share of one core, resident memory per
// device over the process before the server opened, and bytes per second
// per device on the lines. Last, CPU per device at 100 devices over the
// same at 10 (linear growth is 1.0 or less), with the goal of under 1 % of
// a core per device at the same bytes per second per device. Arguments:
// the measuring window in seconds (20), and one size to run alone.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/qvxs.h"
#include "server/qvxs_site.h"
#include "sim/sim_line.h"
#include "sim/sim_tq224.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Resident set in KiB.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return atol(line.c_str() + 6);
    return 0;
}

// The simulators' process: prints one slave path a line, then answers each
// byte it is sent with the bytes crossed on every line so far, and ends
// when its input closes.
struct Simulators {
    pid_t pid = -1;
    FILE *from = nullptr;
    int to = -1;
    std::vector<std::string> paths;

    bool Start(int count) {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(down[1]);
            close(up[0]);
            Child(count, down[0], up[1]);
        }
        close(down[0]);
        close(up[1]);
        to = down[1];
        from = fdopen(up[0], "r");
        char line[512];
        for (int i = 0; i < count; ++i) {
            if (fgets(line, sizeof line, from) == nullptr) return false;
            line[strcspn(line, "\n")] = '\0';
            paths.push_back(line);
        }
        return true;
    }
    unsigned long long Bytes() {
        char c = 'c';
        char line[64];
        if (write(to, &c, 1) != 1 || fgets(line, sizeof line, from) == nullptr) return 0;
        return strtoull(line, nullptr, 10);
    }
    void Stop() {
        if (to >= 0) close(to);
        if (from != nullptr) fclose(from);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    [[noreturn]] static void Child(int count, int in, int out) {
        std::vector<std::unique_ptr<SimLine>> lines;
        std::vector<std::unique_ptr<SimTq224>> sims;
        std::string text;
        for (int i = 0; i < count; ++i) {
            lines.push_back(std::make_unique<SimLine>());
            sims.push_back(std::make_unique<SimTq224>());
            sims.back()->SetSerial(uint16_t(1000 + i));
            if (lines.back()->Open() != 0 || lines.back()->Start(sims.back().get()) != 0) _exit(1);
            lines.back()->SetPaced(true);
            text += lines.back()->ChannelPath() + "\n";
        }
        if (write(out, text.data(), text.size()) != ssize_t(text.size())) _exit(1);
        char c;
        while (read(in, &c, 1) == 1) {
            unsigned long long bytes = 0;
            for (auto &line : lines) bytes += line->BytesReceived() + line->BytesSent();
            std::string reply = std::to_string(bytes) + "\n";
            if (write(out, reply.data(), reply.size()) != ssize_t(reply.size())) break;
        }
        for (auto &line : lines) line->Stop();
        _exit(0);
    }
};

struct figures_t {
    bool ok = false;
    double cpu_per_device = 0;   // share of one core
    double kib_per_device = 0;
    double bytes_per_device = 0;  // per second
};

figures_t measure(int count, double window_seconds) {
    figures_t f;
    Simulators sims;
    if (!sims.Start(count)) {
        fprintf(stderr, "cannot start %d simulators\n", count);
        sims.Stop();
        return f;
    }
    char name[] = "/tmp/qvxs_scale_bench_XXXXXX";
    if (mkdtemp(name) == nullptr) return f;
    const std::string dir = name;
    {
        std::ofstream cfg(dir + "/qvxs.cfg");
        cfg << "/site\nname scale\n/device\ntimeout 2000\nerror_retries 2\n";
        for (int i = 0; i < count; ++i)
            cfg << "/device/" << i + 1 << "\nname tq" << i + 1 << "\ntype TQ224\npath " << sims.paths[size_t(i)]
                << "\n";
    }
    const long base_kib = resident_kib();
    if (qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()) != 0) {
        fprintf(stderr, "cannot open the server\n");
        sims.Stop();
        std::filesystem::remove_all(dir);
        return f;
    }
    // Every logger read at least once before the window opens.
    auto all_ok = [count] {
        for (int i = 1; i <= count; ++i) {
            qvxs_device_t *d = qvxs_site_find_device(qvxs_get_site(), uint32_t(i));
            if (d == nullptr || qvxs_device_get_state(d) != QVXS_STATE_OK) return false;
        }
        return true;
    };
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (!all_ok() && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (all_ok()) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const unsigned long long bytes0 = sims.Bytes();
        const double cpu0 = cpu_seconds();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(window_seconds));
        const double cpu = cpu_seconds() - cpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const unsigned long long bytes = sims.Bytes() - bytes0;
        f.ok = all_ok();
        f.cpu_per_device = cpu / wall / count;
        f.kib_per_device = double(resident_kib() - base_kib) / count;
        f.bytes_per_device = double(bytes) / wall / count;
    } else {
        fprintf(stderr, "not every logger answered within 60 s\n");
    }
    qvxs_close();
    sims.Stop();
    std::filesystem::remove_all(dir);
    return f;
}

}  // namespace

int main(int argc, char **argv) {
    const double window = argc > 1 ? atof(argv[1]) : 20.0;
    // Sizes to run (for a profile of one); the figures need 10 and 100.
    std::vector<int> sizes = {10, 50, 100};
    if (argc > 2) sizes = {atoi(argv[2])};
    int result = 0;
    figures_t at10;
    figures_t at100;
    for (int count : sizes) {
        figures_t f = measure(count, window);
        if (!f.ok) result = 1;
        printf("%3d devices: CPU %.3f %% of a core per device, %.0f KiB resident per device, "
               "%.1f bytes/s per device on the line%s\n",
               count, f.cpu_per_device * 100, f.kib_per_device, f.bytes_per_device, f.ok ? "" : " FAILED");
        fflush(stdout);
        if (count == 10) at10 = f;
        if (count == 100) at100 = f;
    }
    const double rate = at10.bytes_per_device > 0 ? at100.bytes_per_device / at10.bytes_per_device : 0;
    const double growth = at10.cpu_per_device > 0 ? at100.cpu_per_device / at10.cpu_per_device : 0;
    const bool met = at100.ok && at100.cpu_per_device < 0.01 && rate > 0.95 && rate < 1.05;
    printf("bytes/s per device at 100 over at 10: %.3f (goal 0.95 to 1.05)\n", rate);
    printf("CPU per device at 100 over at 10: %.3f; at 100: %.3f %% of a core (goal under 1 %%): %s\n",
           growth, at100.cpu_per_device * 100, met ? "met" : "MISSED");
    return result != 0 ? result : (met ? 0 : 2);
}
