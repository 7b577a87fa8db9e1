// Reader answers as the line delivers them: the first byte picks a TQ211
// command, the next eight the log range, the rest is what comes back.
// Whatever arrives, the driver ends with a code and stays in its records.
#include <cstring>
#include <memory>

#include "common/comm/fuzz/fuzz_line.h"
#include "server/drivers/tq211/tq211_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool registered = [] {
        fuzz_line::register_driver();
        return true;
    }();
    (void)registered;
    if (size < 9) return 0;
    tq211_log_range_t range;
    memcpy(&range.from, data + 1, 4);
    memcpy(&range.to, data + 5, 4);
    fuzz_line::Line line(data + 9, size - 9);
    if (!line.ok()) return 0;
    tq211_comm_t c;
    tq211_comm_open(&c, line.channel(), "fuzz:line", true, 0);
    c.attempts = 1;
    const uint32_t commands[] = {TQ211_CMD_SERIAL, TQ211_CMD_GET_NVRAM, TQ211_CMD_STATUS,
                                 TQ211_CMD_ALARMS, TQ211_CMD_HISTOGRAM, TQ211_CMD_LOG};
    auto log = std::make_unique<tq211_log_samples_t>();
    tq211_rom_id_t rom;
    tq211_block32_t block;
    tq211_status_block_t status;
    tq211_period_lists_t periods;
    tq211_histogram_t histogram;
    void *outputs[] = {&rom, &block, &status, &periods, &histogram, log.get()};
    uint32_t pick = data[0] % 6;
    qvxs_comm_request_t request = {commands[pick], &range, outputs[pick], nullptr, nullptr};
    tq211_comm_call(&c, &request);
    if (pick == 5 && log->count > TQ211_SAMPLES_MAX) __builtin_trap();
    return 0;
}
