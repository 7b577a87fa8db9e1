// `logger FILE.qdm` from its start to the first paint of the file's data,
// against a bare toolkit frame (startup_frame) started the same way, in the
// same run, alternately. Run on a display of its own (xvfb-run).
//
// Both programs get a fresh settings folder (the language already chosen)
// and are watched through the root window's pixels: the time of a start is
// that of the first picture of the screen within 1% of the picture the
// program settles at (taken after it has been still). So the program's
// time includes its data list painted; a later change of a few toolbar
// icons does not count. Goal: the program within 2x the bare frame
// (medians). Exits 1 when missed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "qvxcwin/logdata/CLogData.h"

namespace {

constexpr int kSeries = 4;
constexpr uint32_t kRecords = 100000;
constexpr const char *kDescriptor =
    "x3.1|\xb0"
    "C|888.8|6|4|f830|157c|7fff|7";
// How long a start is watched; the program is still well before.
constexpr double kWatchSeconds = 4.0;
constexpr int kReps = 5;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void write_qdm(const std::string &path) {
    qdb_params_t params;
    qdb_params_default(&params);
    CLogData log;
    log.Open(path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, &params);
    log.WriteText("type", "%s", "QELTRO TQ205");
    log.WriteText("sn", "%s", "1");
    std::vector<qdm_cell_t> cells(kRecords);
    for (int k = 0; k < kSeries; k++) {
        for (uint32_t i = 0; i < kRecords; i++)
            cells[i] = {1700000000u + 60 * i, static_cast<uint16_t>(std::lround(150 + 120 * std::sin(i / 700.0 + k)))};
        char name[8];
        snprintf(name, sizeof name, "t%d", k + 1);
        qdb_entry_t *e = nullptr;
        log.Check(qdb_entry_open(&log, &e, QDM_RECORDS, name, kDescriptor, 1, 6));
        log.Check(qdm_record_append_cells(&log, e, cells.data(), cells.size()));
    }
    log.Close();
}

struct Shot {
    double at;
    std::vector<uint32_t> pixels;
};

class RootPixels {
public:
    RootPixels() : m_display(XOpenDisplay(nullptr)) {
        if (m_display == nullptr) {
            fprintf(stderr, "no display: run under xvfb-run\n");
            exit(2);
        }
        XWindowAttributes a;
        XGetWindowAttributes(m_display, DefaultRootWindow(m_display), &a);
        m_width = a.width;
        m_height = a.height;
    }
    ~RootPixels() { XCloseDisplay(m_display); }
    std::vector<uint32_t> Pixels() {
        XImage *image = XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, m_width, m_height, AllPlanes, ZPixmap);
        std::vector<uint32_t> out(static_cast<size_t>(m_width) * m_height);
        // 24-bit depth: 32 bits a pixel, as Xvfb gives them.
        if (image->bits_per_pixel != 32) {
            fprintf(stderr, "the display is not of 32 bits a pixel\n");
            exit(2);
        }
        for (int y = 0; y < m_height; y++)
            std::memcpy(out.data() + static_cast<size_t>(y) * m_width,
                        image->data + static_cast<size_t>(y) * image->bytes_per_line, static_cast<size_t>(m_width) * 4);
        XDestroyImage(image);
        return out;
    }

private:
    Display *m_display;
    int m_width = 0, m_height = 0;
};

size_t differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
    return n;
}

// Seconds from the start of the program to its first picture within 1% of
// the one it settles at; negative when it never shows anything.
double first_paint(RootPixels &screen, const std::vector<std::string> &argv, const std::vector<std::string> &env) {
    const std::vector<uint32_t> blank = screen.Pixels();
    const double start = now();
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    std::vector<Shot> shots;
    std::vector<uint32_t> last = blank;
    while (now() - start < kWatchSeconds) {
        std::vector<uint32_t> pixels = screen.Pixels();
        const double at = now() - start;
        if (pixels != last) {
            last = pixels;
            shots.push_back({at, std::move(pixels)});
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (shots.empty()) return -1;
    const std::vector<uint32_t> &settled = shots.back().pixels;
    const size_t area = differing(blank, settled);
    for (const Shot &s : shots)
        if (differing(s.pixels, settled) * 100 <= area) return s.at;
    return -1;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/startup_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string dir = pattern;
    const std::string qdm = dir + "/data.qdm";
    write_qdm(qdm);
    RootPixels screen;
    std::vector<double> own, base;
    for (int r = 0; r < kReps; r++) {
        // A fresh settings folder each time: nothing left from the last run.
        const std::string home = dir + "/run" + std::to_string(r);
        std::filesystem::create_directories(home + "/config/QELTRO/logger");
        std::filesystem::create_directories(home + "/runtime");
        std::ofstream(home + "/config/QELTRO/logger/logger.conf") << "[language]\nlanguage=0\n";
        const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home + "/config",
                                              "XDG_RUNTIME_DIR=" + home + "/runtime", "HOME=" + home};
        const double b = first_paint(screen, {QVX_BENCH_FRAME}, env);
        const double o = first_paint(screen, {QVX_BENCH_LOGGER, qdm}, env);
        if (b <= 0 || o <= 0) {
            fprintf(stderr, "a program showed nothing\n");
            return 1;
        }
        base.push_back(b);
        own.push_back(o);
        printf("  run %d: bare frame %6.0f ms, logger with its data %6.0f ms\n", r + 1, b * 1000, o * 1000);
    }
    std::filesystem::remove_all(dir);
    const double b = median(base), o = median(own), ratio = o / b;
    printf(
        "start to first paint (4 series x %u records), medians of %d: bare frame %.0f ms, logger %.0f ms, "
        "%.2fx%s\n",
        kRecords, kReps, b * 1000, o * 1000, ratio, ratio <= 2 ? "" : " MISS");
    printf("goal: within 2x the bare frame\n%s\n", ratio <= 2 ? "all goals met" : "GOAL MISSED");
    return ratio <= 2 ? 0 : 1;
}
