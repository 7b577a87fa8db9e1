// Answer frames as the line delivers them: the first byte picks the model
// (TQ205 or TQ226) and a command (status, settings, memory summary, log),
// the rest is what comes back in 64-byte reports. Whatever arrives, the
// protocol driver ends with a code and stays inside its pages and records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "server/drivers/proto_fuzz.h"
#include "server/drivers/tq205/tq205_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    proto_fuzz_setup();
    if (size < 1) return 0;
    fuzz_line::Line line(data + 1, size - 1);
    if (!line.ok()) return 0;
    auto c = std::make_unique<tq205_comm_t>();
    const uint16_t model = (data[0] & 0x80) ? 226 : 205;
    tq205_comm_open_model(c.get(), model, line.channel(), "fuzz:line", true);
    c->attempts = 1;
    if (c->cache == nullptr) {
        tq205_comm_close(c.get());
        return 0;
    }
    uint8_t accept = data[0] & 0x40 ? 1 : 0;
    uint8_t head[sizeof c->head];
    tq205_settings_t settings;
    tq205_memory_summary_t summary;
    tq205_log_t log;
    tq205_log_init(&log);
    tq205_log_request_t all = {static_cast<uint8_t>(data[0] & 1)};
    qvxs_comm_request_t requests[] = {
        {TQ205_CMD_STATUS, &accept, head, nullptr, nullptr},
        {TQ205_CMD_GET_SETTINGS, nullptr, &settings, nullptr, nullptr},
        {TQ205_CMD_MEMORY_SUMMARY, nullptr, &summary, nullptr, nullptr},
        {TQ205_CMD_READ_LOG, &all, &log, nullptr, nullptr},
    };
    // The status first, as the polls do, then the picked command.
    tq205_comm_call(c.get(), &requests[0]);
    tq205_comm_call(c.get(), &requests[1 + (data[0] >> 1) % 3]);
    tq205_log_free(&log);
    tq205_comm_close(c.get());
    return 0;
}
