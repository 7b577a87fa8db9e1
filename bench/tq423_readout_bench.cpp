// Full log read-out of a wrapped TQ423 memory (2048 pages and the current
// page) from the simulator behind the libusb simulator, step by step as
// the poll runs it, on a simulated bus paced as full speed carries bulk
// packets (19 of 64 bytes in each 1 ms frame): elapsed time over the bus
// time of the pages' 64-byte reports. The same pages fetched by a bare
// loop of "MM" exchanges on the same bus (no retries, no image, no
// parsing) are the baseline.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "common/comm/comm.h"
#include "common/comm/comm_usb.h"
#include "server/drivers/tq423/tq423_comm.h"
#include "sim/sim_line.h"
#include "sim/sim_tq423.h"
#include "sim/usb/libusb_sim.h"

namespace {

constexpr const char *kPath = "usb:libusb/2047/0A46////1/0/1/129/0";
// A bulk packet's share of a full-speed frame.
constexpr double kPacketSeconds = 1e-3 / 19;
constexpr uint32_t kReportsPerPage = 1 + (1035 + 61) / 62;  // request, answer

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int call(tq423_comm_t *c, uint32_t command, void *input, void *output) {
    qvxs_comm_request_t request = {command, input, output, nullptr, nullptr};
    return tq423_comm_call(c, &request);
}

}  // namespace

int main() {
    comm_registry_init();
    comm_register_driver(&comm_usb_driver);
    comm_usb_set_delays(0, 0);
    SimLine line;
    SimTq423 sim(423);
    if (line.Open() != 0 || line.Start(&sim) != 0) {
        fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }
    qvxsim_usb_config config{0x2047, 0x0A46, nullptr, nullptr, nullptr, 1, 5, 1, 0, 1, 0x81,
                             line.SlavePath()};
    qvxsim_usb_add(&config);
    qvxsim_usb_set_paced(1);
    SimTq423LogFormat format;
    format.interval = 10;
    format.types[0] = format.types[1] = format.types[2] = 76;
    sim.StartLog(format, 1000000);
    for (int32_t v = 0;; ++v) {
        {
            std::lock_guard<std::mutex> guard(sim.Lock());
            if (sim.wrapped && sim.write_page == 100) break;
        }
        sim.LogSample({v % 30000, 1, v, v, 2, 3, 4, v % 500, v, 5, 6, 7, 8, 9, 10});
    }
    const size_t held = sim.Held().size();

    comm_channel_t channel;
    comm_zero(&channel);
    tq423_comm_t c;
    if (comm_create(&channel, kPath) != 0 || tq423_comm_open(&c, &channel, kPath, false) != 0) {
        fprintf(stderr, "cannot open %s (is the libusb simulator on the library path?)\n", kPath);
        return 1;
    }
    c.timed_out = 0;
    uint8_t accept = 0;
    tq423_block848_t block;
    int rc = call(&c, TQ423_CMD_STATUS, &accept, &block);
    uint32_t frames0;
    {
        std::lock_guard<std::mutex> guard(sim.Lock());
        frames0 = sim.frames;
    }
    const auto start = std::chrono::steady_clock::now();
    tq423_log_progress_t progress{};
    uint32_t steps = 0;
    while (rc == 0 && !(progress.valid && progress.count != 0 && progress.percent == 0)) {
        rc = call(&c, TQ423_CMD_READ_LOG, nullptr, nullptr);
        if (rc == 0) rc = call(&c, TQ423_CMD_LOG_PROGRESS, nullptr, &progress);
        ++steps;
    }
    const double elapsed = seconds_since(start);
    uint32_t pages;
    {
        std::lock_guard<std::mutex> guard(sim.Lock());
        pages = sim.frames - frames0;
    }
    const double wire = pages * kReportsPerPage * kPacketSeconds;
    printf("tq423 wrapped read-out: result %d, %u steps, %u pages, %u records (memory holds %zu), "
           "%.3f s, bus %.3f s, ratio %.3f\n",
           rc, steps, pages, list_count(&c.records), held, elapsed, wire, elapsed / wire);

    // Baseline: the same number of "MM" exchanges by hand.
    const auto base_start = std::chrono::steady_clock::now();
    uint16_t sequence = 1;
    for (uint32_t i = 0; i < pages; ++i) {
        uint8_t payload[2] = {static_cast<uint8_t>(i % 2048), static_cast<uint8_t>((i % 2048) >> 8)};
        uint8_t frame[16];
        uint32_t length = 0;
        tq423_frame_build("MM", sequence++, payload, 2, frame, &length);
        uint8_t report[TQ423_REPORT_SIZE];
        tq423_frame_report(frame, length, 0, report);
        uint32_t n = sizeof(report);
        comm_write(&channel, &n, report, 1000);
        for (uint32_t r = 1; r < kReportsPerPage; ++r) {
            n = sizeof(report);
            if (comm_read(&channel, &n, report, 1000) != 0) break;
        }
    }
    const double base = seconds_since(base_start);
    printf("bare exchange loop on the same bus: %.3f s, ratio %.3f\n", base, base / wire);
    printf("read-out over the bare loop: %.3f\n", elapsed / base);

    tq423_comm_close(&c);
    comm_destroy(&channel);
    line.Stop();
    comm_registry_free();
    return rc == 0 ? 0 : 1;
}
