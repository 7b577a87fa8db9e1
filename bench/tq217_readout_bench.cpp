// Full log read-out of a full TQ217 memory from the simulator, whose line
// runs at the line rate both ways (115200 baud after the wake-up): a
// request reaches the simulator once its last byte has crossed, the answer
// leaves a byte at a time. The session is measured as a user meets it:
// the wake-up of the line, the identification, the configuration and the
// read-out, with the waits the device needs (the protocol's own: 2.2 s of
// wake settle, its steps, the pauses before and after frames), each wait
// counted as it is taken. What the real line costs is printed: the time,
// the wire time of every byte exchanged and the waits.
// The same blocks read by a bare loop (whole frames in one write and one
// read) give the share of the pseudo-terminal harness itself: even that
// loop takes more than the wire time. The driver's goal is therefore the
// session within 1.05x the waits plus its bytes at the bare loop's rate on
// the same line, printed last; the session over the wire time and waits
// alone is printed beside it.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/time_calendar.h"
#include "server/drivers/tq217/tq217_comm.h"
#include "sim/sim_line.h"
#include "sim/sim_tq217.h"

namespace {

// The protocol's waits taken, in milliseconds.
std::atomic<uint64_t> g_waited_ms{0};

void count_wait(uint32_t ms) { g_waited_ms += ms; }

}  // namespace

int main() {
    comm_registry_init();
    comm_register_driver(&comm_serial_driver);
    qvxs_test_controls_t controls = qvxs_test_controls_defaults();
    controls.pausing = count_wait;
    qvxs_test_controls_set(&controls);

    SimLine line;
    SimTq217 sim;
    if (line.Open() != 0 || line.Start(&sim) != 0) {
        fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }
    line.SetPaced(true);
    sim.SetFirmware(3, 1, 0);
    const uint32_t capacity = (TQ217_LOG_LAST - TQ217_LOG_FIRST + 1) / 2;
    sim.SetMission(time_make_utc(2026, 1, 1, 0, 0, 0), capacity * 2, TQ217_LOG_FIRST, 2,
                   {{0x08, 0x11}, {0x08, 0x22}, {0x08, 0x33}});
    sim.SetConfigByte(13, 0x08);
    sim.SetConfigByte(14, 1);

    comm_channel_t channel;
    comm_zero(&channel);
    const std::string path = line.ChannelPath();
    tq217_comm_t c;
    memset(&c, 0, sizeof c);
    tq217_log_info_t in = {0, 0xFFFFFFFF, 0, 0, 0, 0, 0};
    auto out = std::make_unique<tq217_log_samples_t>();
    const uint64_t received0 = line.BytesReceived(), sent0 = sim.BytesSent();
    const auto start = std::chrono::steady_clock::now();
    if (comm_create(&channel, path.c_str()) != 0 ||
        tq217_comm_open(&c, &channel, path.c_str(), false) != 0 || tq217_comm_line_setup(&c) != 0) {
        fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    c.echo_state = TQ217_ECHO_NONE;
    qvxs_comm_request_t request = {TQ217_CMD_GET_LOG, &in, out.get(), nullptr, nullptr};
    const int rc = tq217_comm_call(&c, &request);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t bytes = (line.BytesReceived() - received0) + (sim.BytesSent() - sent0);
    const double wire = static_cast<double>(bytes) * 10 / 115200;
    const double waits = static_cast<double>(g_waited_ms.load()) / 1000;
    printf("tq217 session (wake-up, identification, configuration, full read-out): result %d, %u samples,\n"
           "  %llu bytes: %.2f s on the real line = wire %.2f s + the device's waits %.2f s + %.2f s more\n",
           rc, out->count, static_cast<unsigned long long>(bytes), elapsed, wire, waits, elapsed - wire - waits);

    // Baseline: the same 504 block frames without the driver.
    const uint64_t received1 = line.BytesReceived(), sent1 = sim.BytesSent();
    const auto base_start = std::chrono::steady_clock::now();
    for (uint32_t a = TQ217_LOG_FIRST & ~127u; a <= TQ217_LOG_LAST - 127; a += 128) {
        uint8_t frame[6] = {TQ217_FRAME_START, TQ217_T_LOG_READ128,
                            static_cast<uint8_t>(((a >> 15) & 1) | ((a & 0x4000) ? 8 : 0)),
                            static_cast<uint8_t>((a >> 7) & 0x7F), 0, TQ217_FRAME_END};
        frame[4] = tq217_checksum(frame[1], frame + 2, 2);
        uint32_t n = sizeof frame;
        comm_write(&channel, &n, frame, 1000);
        uint8_t answer[134];
        n = sizeof answer;
        if (comm_read(&channel, &n, answer, 1000) != 0) break;
    }
    const double base =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - base_start).count();
    const uint64_t base_bytes = (line.BytesReceived() - received1) + (sim.BytesSent() - sent1);
    const double base_wire = static_cast<double>(base_bytes) * 10 / 115200;
    printf("bare frame loop on the same line: %.2f s, wire %.2f s, ratio %.3f\n", base, base_wire,
           base / base_wire);
    printf("session over wire time and waits: %.3f\n", elapsed / (wire + waits));
    const double ratio = elapsed / (wire * (base / base_wire) + waits);
    printf("session over its bytes at the bare loop's rate and waits: %.3f (target 1.05 or less): %s\n", ratio,
           ratio <= 1.05 ? "met" : "MISSED");
    comm_close(&channel);
    comm_destroy(&channel);
    line.Stop();
    comm_registry_free();
    if (rc != 0) return 1;
    return ratio <= 1.05 ? 0 : 2;
}
