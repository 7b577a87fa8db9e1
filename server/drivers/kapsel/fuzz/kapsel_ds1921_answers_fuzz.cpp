// Line master answers as the line delivers them: the first byte picks a
// DS1921 command, the next eight the log range, the rest is what comes
// back. Whatever arrives, the driver ends with a code and stays in its
// records.
#include <cstring>
#include <memory>

#include "common/comm/fuzz/fuzz_line.h"
#include "server/drivers/kapsel/kapsel_ds1921_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool registered = [] {
        fuzz_line::register_driver();
        return true;
    }();
    (void)registered;
    if (size < 9) return 0;
    kapsel_ds1921_log_range_t range;
    memcpy(&range.from, data + 1, 4);
    memcpy(&range.to, data + 5, 4);
    fuzz_line::Line line(data + 9, size - 9);
    if (!line.ok()) return 0;
    ow_context_t c;
    kapsel_ds1921_comm_open(&c, line.channel(), "fuzz:line", true);
    c.attempts = 1;
    c.found = 1;
    c.rom[0] = 0x21;
    c.variant_code = static_cast<uint16_t>((data[0] & 0x30) == 0x10   ? 0x4F2
                                           : (data[0] & 0x30) == 0x20 ? 0x3B2
                                                                      : 0xFFFF);
    const uint32_t commands[] = {KAPSEL_DS1921_CMD_SERIAL, KAPSEL_DS1921_CMD_STATUS,
                                 KAPSEL_DS1921_CMD_ALARMS, KAPSEL_DS1921_CMD_HISTOGRAM,
                                 KAPSEL_DS1921_CMD_LOG};
    auto log = std::make_unique<kapsel_ds1921_log_samples_t>();
    kapsel_ds1921_rom_id_t rom;
    kapsel_ds1921_status_block_t status;
    kapsel_ds1921_period_lists_t periods;
    kapsel_ds1921_histogram_t histogram;
    void *outputs[] = {&rom, &status, &periods, &histogram, log.get()};
    uint32_t pick = (data[0] & 0x0F) % 5;
    qvxs_comm_request_t request = {commands[pick], &range, outputs[pick], nullptr, nullptr};
    kapsel_ds1921_comm_call(&c, &request);
    if (pick == 4 && log->count > KAPSEL_DS1921_SAMPLES_MAX) __builtin_trap();
    return 0;
}
