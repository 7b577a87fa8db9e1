// Channel throughput and overhead over a pseudo-terminal.
//
// 1. Bulk transfer from a peer that sends at the line rate: achieved
//    throughput over the line rate, for 9600, 19200 and 115200 baud (the
//    channel should keep up: 0.95 or better), and the reading thread's CPU
//    time per byte meanwhile.
// 2. The same unpaced: the reader's CPU time per byte, and the headroom
//    over a 115200-baud line (bytes one core could read per second over the
//    line's bytes per second).
// 3. Round trips of small frames through an echo peer: time through the
//    channel over the time of a raw write/poll/read loop on the same line,
//    the two in alternating rounds; the median round's ratio is printed
//    last (goal 1.10 or less). The echo runs apart from the caller's CPU
//    (bench_cpus.h).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_cpus.h"
#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "sim/sim_line.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the calling thread.
double thread_cpu() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// On any byte from the system, sends a block of the given size.
class Burst : public SimDevice {
public:
    explicit Burst(size_t size) : block_(size, 0xA5) {}
    void OnReceive(SimLine &line, const uint8_t *, size_t) override {
        line.Send(block_.data(), block_.size());
    }

private:
    std::vector<uint8_t> block_;
};

bool open_channel(SimLine &line, comm_channel_t *channel, const char *settings) {
    std::string path = line.ChannelPath(settings);
    return comm_create(channel, path.c_str()) == 0 &&
           comm_open(channel, path.c_str(), false) == 0;
}

void close_channel(comm_channel_t *channel) {
    comm_close(channel);
    comm_destroy(channel);
}

struct bulk_t {
    double ratio;        // achieved throughput over the line rate (paced)
    double cpu_per_byte; // reader's CPU seconds per byte
    double bytes_per_cpu_second;
};

// Reads bytes sent in one burst, in chunks as a protocol driver reads them.
bulk_t bulk(uint32_t baud, size_t bytes, bool paced) {
    bulk_t result = {0, 0, 0};
    SimLine line;
    Burst burst(bytes);
    if (line.Open() != 0) return result;
    line.SetPaced(paced);
    line.Start(&burst);
    comm_channel_t channel;
    std::string settings = std::to_string(baud) + "/8/N/1/N";
    if (!open_channel(line, &channel, settings.c_str())) return result;
    std::vector<uint8_t> buf(bytes);
    uint8_t go = 1;
    uint32_t length = 1;
    auto start = Clock::now();
    const double cpu0 = thread_cpu();
    comm_write(&channel, &length, &go, 1000);
    size_t got = 0;
    while (got < bytes) {
        uint32_t want = static_cast<uint32_t>(bytes - got < 64 ? bytes - got : 64);
        length = want;
        int rc = comm_read(&channel, &length, buf.data() + got, 2000);
        got += length;
        if (rc != 0) break;
    }
    const double cpu = thread_cpu() - cpu0;
    double elapsed = seconds_since(start);
    close_channel(&channel);
    line.Stop();
    if (got < bytes) return result;
    result.ratio = (static_cast<double>(bytes) * 10 / baud) / elapsed;
    result.cpu_per_byte = cpu / double(bytes);
    result.bytes_per_cpu_second = cpu > 0 ? double(bytes) / cpu : 0;
    return result;
}

constexpr int kFrames = 2000;
constexpr uint32_t kFrameSize = 8;

double channel_round_trips(SimLine &line) {
    comm_channel_t channel;
    if (!open_channel(line, &channel, "115200/8/N/1/N")) return 0;
    uint8_t out[kFrameSize] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t in[kFrameSize];
    auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        uint32_t length = kFrameSize;
        comm_write(&channel, &length, out, 1000);
        length = kFrameSize;
        if (comm_read(&channel, &length, in, 1000) != 0) return 0;
    }
    double elapsed = seconds_since(start);
    close_channel(&channel);
    return elapsed;
}

double raw_round_trips(SimLine &line) {
    int fd = open(line.SlavePath(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return 0;
    uint8_t out[kFrameSize] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t in[kFrameSize];
    auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        if (write(fd, out, kFrameSize) != static_cast<ssize_t>(kFrameSize)) break;
        size_t got = 0;
        while (got < kFrameSize) {
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) break;
            ssize_t n = read(fd, in + got, kFrameSize - got);
            if (n > 0) got += static_cast<size_t>(n);
        }
    }
    double elapsed = seconds_since(start);
    close(fd);
    return elapsed;
}

}  // namespace

int main(int argc, char **argv) {
    double line_seconds = argc > 1 ? atof(argv[1]) : 1.0;
    comm_registry_init();
    comm_register_driver(&comm_serial_driver);
    printf("bulk transfer at the line rate, throughput / line rate (target 0.95 or better):\n");
    for (uint32_t baud : {9600u, 19200u, 115200u}) {
        bulk_t b = bulk(baud, static_cast<size_t>(baud / 10 * line_seconds), true);
        printf("  %6u baud: %.3f, reader CPU %.2f us per byte\n", baud, b.ratio, b.cpu_per_byte * 1e6);
        fflush(stdout);
    }
    bulk_t unpaced = bulk(115200, 4 * 1024 * 1024, false);
    printf("unpaced bulk: reader CPU %.3f us per byte, %.0f bytes per CPU second: %.0f x a 115200-baud line\n",
           unpaced.cpu_per_byte * 1e6, unpaced.bytes_per_cpu_second, unpaced.bytes_per_cpu_second / 11520);
    SimLine line;
    SimEcho echo;
    const cpu_split_t cpus = split_cpus();
    pin_to(cpus.rest);
    if (line.Open() != 0 || line.Start(&echo) != 0) return 1;
    pin_to(cpus.own);
    std::vector<double> ratios, raws, channels;
    for (int round = 0; round < 7; ++round) {
        double raw = raw_round_trips(line);
        double channel = channel_round_trips(line);
        if (raw <= 0 || channel <= 0) {
            printf("round trips FAILED\n");
            return 1;
        }
        ratios.push_back(channel / raw);
        raws.push_back(raw);
        channels.push_back(channel);
    }
    line.Stop();
    comm_registry_free();
    std::sort(ratios.begin(), ratios.end());
    std::sort(raws.begin(), raws.end());
    std::sort(channels.begin(), channels.end());
    const double ratio = ratios[ratios.size() / 2];
    printf("round trips of %u-byte frames (median of 7 alternating rounds): channel %.1f us, raw poll "
           "loop %.1f us\n",
           kFrameSize, channels[channels.size() / 2] * 1e6 / kFrames, raws[raws.size() / 2] * 1e6 / kFrames);
    printf("channel / raw poll loop: %.3f (goal 1.10 or less): %s\n", ratio, ratio <= 1.10 ? "met" : "MISSED");
    return ratio <= 1.10 ? 0 : 2;
}
