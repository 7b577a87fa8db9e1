// Line master answers as the line delivers them: the first byte picks the
// part (DS1922 or DS1923) and a command (serial, status, SRAM, log), the
// rest is what comes back. Whatever arrives, the driver ends with a code and
// stays in its records.
#include <cstring>
#include <memory>

#include "server/drivers/kapsel/kapsel_ds1922_comm.h"
#include "server/drivers/kapsel/kapsel_ds1923_comm.h"
#include "server/drivers/proto_fuzz.h"

namespace {

template <class Status, class Log, size_t kMax>
void run(ow_context_t *c, int (*call)(ow_context_t *, qvxs_comm_request_t *), uint8_t pick) {
    const uint32_t commands[] = {KAPSEL_DS1922_CMD_SERIAL, KAPSEL_DS1922_CMD_STATUS,
                                 KAPSEL_DS1922_CMD_GET_SRAM, KAPSEL_DS1922_CMD_LOG};
    auto log = std::make_unique<Log>();
    kapsel_ds1922_rom_id_t rom;
    Status status;
    kapsel_ds1922_block512_t sram;
    void *outputs[] = {&rom, &status, &sram, log.get()};
    qvxs_comm_request_t request = {commands[pick], nullptr, outputs[pick], nullptr, nullptr};
    call(c, &request);
    if (pick == 3 && log->count > kMax) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    proto_fuzz_setup();
    if (size < 1) return 0;
    fuzz_line::Line line(data + 1, size - 1);
    if (!line.ok()) return 0;
    const bool ds1923 = (data[0] & 0x80) != 0;
    const uint8_t pick = (data[0] & 0x0F) % 4;
    ow_context_t c;
    if (ds1923) kapsel_ds1923_comm_open(&c, line.channel(), "fuzz:line", true);
    else kapsel_ds1922_comm_open(&c, line.channel(), "fuzz:line", true);
    c.attempts = 1;
    c.found = 1;
    c.rom[0] = 0x41;  // the family code both parts have
    if (ds1923)
        run<kapsel_ds1923_status_block_t, kapsel_ds1923_log_samples_t, KAPSEL_DS1923_SAMPLES_MAX>(
            &c, kapsel_ds1923_comm_call, pick);
    else
        run<kapsel_ds1922_status_block_t, kapsel_ds1922_log_samples_t, KAPSEL_DS1922_SAMPLES_MAX>(
            &c, kapsel_ds1922_comm_call, pick);
    ds1923 ? kapsel_ds1923_comm_close(&c) : kapsel_ds1922_comm_close(&c);
    return 0;
}
