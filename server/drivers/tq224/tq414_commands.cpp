// TQ414 command set: the TQ224's version, text, clock and serial steps with
// its own head and limit, thresholds, status, the hourly log and the
// mission commands (each change followed by the after-write delay).
#include <cstdlib>
#include <cstring>

#include "common/err.h"
#include "server/drivers/tq224/tq224_comm.h"

// Carries out TQ414 requests: tq414_comm_call stores the caller's progress callback in the context
// and looks the command up in kCommands, whose handlers work through the shared query and memory
// functions. tq414_comm_read_config gathers settings and state from three RAM ranges; status, log
// and clearing all depend on it. TRY returns the first nonzero code from the enclosing function or
// lambda, so a sequence of steps stops where it fails.
#define TRY(expr)                \
    do {                         \
        int rc_ = (expr);        \
        if (rc_ != 0) return rc_; \
    } while (0)

namespace {

// Low byte first: 0x34, 0x12 gives 0x1234.
uint16_t u16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t s16(const uint8_t *p) { return static_cast<int16_t>(u16(p)); }
uint8_t bit(uint8_t b, int i) { return static_cast<uint8_t>((b >> i) & 1); }

tq414_comm_t *ctx(void *p) { return static_cast<tq414_comm_t *>(p); }

// Configuration-block bytes of the thresholds a0..a6.
const uint32_t kThresholdByte[7] = {14, 16, 10, 12, 18, 20, 22};

void after_write(tq414_comm_t *c) { proto_pause(c->port, static_cast<uint32_t>(c->after_write_delay_ms)); }

int cmd_set_config(void *p, void *input, void *) {
    auto *c = ctx(p);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    const auto *a = static_cast<const tq414_alarms_t *>(input);
    uint8_t block[TQ224_QUERY_BUFFER] = {};
    // The whole block is read first so that the bytes between and around the thresholds are
    // written back unchanged. If the read fails, nothing is written.
    TRY(tq224_comm_read_eeprom(c, 0, TQ224_CONFIG_SIZE - 1, block, false));
    for (int i = 0; i < 7; ++i) {
        block[kThresholdByte[i]] = static_cast<uint8_t>(a->a[i] & 0xFF);
        block[kThresholdByte[i] + 1] = static_cast<uint8_t>((a->a[i] >> 8) & 0xFF);
    }
    return tq224_comm_write_eeprom(c, 0, TQ224_CONFIG_SIZE, block);
}

int cmd_get_status(void *p, void *, void *output) {
    auto *c = ctx(p);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    // Between these two steps the RAM reads report their own byte counts to the same callback.
    TRY(tq224_comm_progress(c, 0, 1));
    TRY(tq414_comm_read_config(c, &static_cast<tq414_status_body_t *>(output)->config));
    return tq224_comm_progress(c, 1, 1);
}

int cmd_get_log(void *p, void *, void *output) {
    auto *c = ctx(p);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    tq414_config_t config;
    memset(&config, 0, sizeof config);
    // Read before the log because the decoder copies the first four thresholds from it.
    TRY(tq414_comm_read_config(c, &config));
    return tq224_comm_read_log(
        c, [&](const uint8_t *memory) { tq414_decode_log(memory, &config, static_cast<tq414_log_t *>(output)); });
}

int cmd_clear_memory(void *p, void *, void *) {
    auto *c = ctx(p);
    // Running or waiting for its start: stopped first.
    return tq224_comm_clear_memory(
        c,
        [c](bool *running) {
            tq414_config_t config;
            memset(&config, 0, sizeof config);
            // TRY returns from the lambda here, so a failed read is handed to
            // tq224_comm_clear_memory as its result.
            TRY(tq414_comm_read_config(c, &config));
            *running = config.state_948[1] || config.state_948[2];
            return 0;
        },
        true);
}

int cmd_set_start(void *p, void *, void *) {
    auto *c = ctx(p);
    TRY(tq224_comm_progress(c, 0, 2));
    TRY(tq224_comm_set_write_mode(c));
    TRY(tq224_comm_progress(c, 1, 2));
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    // The long timeout differs from the normal one, so the query does not shorten it after an
    // earlier timeout.
    TRY(tq224_comm_query(c, TQ224_T_START, buf, 0, 0, c->long_timeout_ms));
    after_write(c);
    return tq224_comm_progress(c, 2, 2);
}

const proto_command_t kCommands[] = {
    {TQ414_CMD_GET_VERSION, "call: get version", tq224_comm_get_version},
    {TQ414_CMD_SET_USER_DATA, "call: set user data", tq224_comm_set_user_data},
    {TQ414_CMD_GET_USER_DATA, "call: get user data", tq224_comm_get_user_data},
    {TQ414_CMD_SET_TIME, "call: set time", tq224_comm_set_time},
    {TQ414_CMD_SET_CONFIG, "call: set config", cmd_set_config},
    {TQ414_CMD_GET_STATUS, "call: get status", cmd_get_status},
    {TQ414_CMD_GET_SN, "call: get sn", tq224_comm_get_sn},
    {TQ414_CMD_GET_LOG, "call: get log data", cmd_get_log},
    {TQ414_CMD_CLEAR_MEMORY, "call: clear memory", cmd_clear_memory},
    {TQ414_CMD_SET_START, "call: set start", cmd_set_start},
    {TQ414_CMD_STOP_MISSION, "call: stop mission", tq224_comm_stop_mission},
};

}  // namespace

int tq414_comm_read_config(tq414_comm_t *c, tq414_config_t *out) {
    uint8_t b[TQ224_QUERY_BUFFER] = {};
    TRY(tq224_comm_read_ram(c, 880, 954, b));
    // The view is indexed by logger address and takes off the base itself: m[910] is b[30].
    tq224_ram_view_t m = {b, 880};
    for (int i = 0; i < 3; ++i) out->measured[i] = static_cast<int16_t>(u16(m + 904 + 2 * i));
    for (int i = 0; i < 7; ++i) out->flags_910[i] = bit(m[910], i);
    out->flag_911 = bit(m[911], 2);
    out->counter = static_cast<uint32_t>(m[912] | m[913] << 8 | m[914] << 16);
    for (int i = 0; i < 4; ++i) out->state_948[i] = bit(m[948], i);
    out->flag_952 = bit(m[952], 0);

    memset(b, 0, sizeof b);
    TRY(tq224_comm_read_ram(c, 1024, 1040, b));
    m = {b, 1024};
    out->clock = tq224_clock_of(m + 1030);
    out->log_address = u16(m + 1038);
    out->block_samples = m[1040];

    memset(b, 0, sizeof b);
    TRY(tq224_comm_read_ram(c, 1152, 1177, b));
    m = {b, 1152};
    // Each address is 1152 plus the entry of kThresholdByte, as 1152 + 14 = 1166 for a0. Both
    // tables must keep the same order, or thresholds would be read back under other indexes than
    // they were set.
    const uint32_t from[7] = {1166, 1168, 1162, 1164, 1170, 1172, 1174};
    for (int i = 0; i < 7; ++i) out->alarms.a[i] = s16(m + from[i]);

    if (out->state_948[0] || out->log_address < TQ224_NV_LOG) {
        out->memory_fill = 0;
    } else {
        // Fill in thousandths, with 3 bytes for each sample of the current block. Address 33000
        // with 10 samples gives 32518 * 1000 / 65023 = 500.
        out->memory_fill = static_cast<uint16_t>(
            (static_cast<int64_t>(out->log_address) + 3 * out->block_samples - 512) * 1000 / 65023);
    }
    return 0;
}

void tq414_decode_log(const uint8_t *memory, const tq414_config_t *config, tq414_log_t *out) {
    out->count = 0;
    for (int i = 0; i < 4; ++i) out->a[i] = config->alarms.a[i];
    const uint32_t blocks = TQ224_LOG_BYTES / 128;
    const uint32_t oldest = tq224_oldest_block(memory);
    for (uint32_t n = 0; n < blocks; ++n) {
        // Walks the ring from the oldest block and wraps at the end, so records come out in that
        // order and the newest are the ones lost when TQ414_LOG_MAX is reached.
        const uint8_t *h = memory + 128 * ((oldest + n) % blocks);
        if (!(h[0] & 0x80)) continue;
        if (h[125] == 0 && h[126] == 0 && h[127] == 0) continue;
        uint32_t samples = tq224_block_samples(h);
        // A corrupt count is cut to the 39 samples a block holds.
        if (samples > 39) samples = 39;
        uint32_t counter = static_cast<uint32_t>(h[5] | h[6] << 8 | h[7] << 16);
        const uint32_t start = tq224_block_time(h);
        for (uint32_t s = 0; s < samples; ++s) {
            if (out->count >= TQ414_LOG_MAX) return;
            // A block has 8 header bytes and then 3 bytes per sample, so 39 samples end at byte
            // 125, just before the three bytes tested above.
            const uint8_t *p = h + 8 + 3 * s;
            // Humidity has 11 bits and temperature 12, sharing p[1]. Bytes F4 89 D0 give humidity
            // 0x1F4 = 500 and temperature 0x8D0 - 2010 = 246, and bit 3 of 0x89 raises the
            // counter.
            const int32_t humidity = (p[1] & 0x07) << 8 | p[0];
            const int32_t temperature = (((p[1] >> 4) << 8) | p[2]) - 2010;
            // Raised before the record is stored, so the marked sample already shows the new
            // count.
            if (p[1] & 0x08) ++counter;
            tq414_log_entry_t &r = out->records[out->count++];
            r.time = start + s * 3600u;
            // Raw humidity 1010 and raw temperature 0 become 0x7FFF, which no real value can
            // reach: the largest are 2047 and 2085.
            r.humidity = static_cast<int16_t>(humidity == 1010 ? 0x7FFF : humidity);
            r.temperature = static_cast<int16_t>(temperature == -2010 ? 0x7FFF : temperature);
            r.counter = counter;
            // Only a block's first record carries the flag, as 0x80 or 0.
            r.block_flag = s == 0 ? static_cast<uint8_t>(h[1] & 0x80) : 0;
        }
    }
}

int tq414_comm_call(void *context, qvxs_comm_request_t *request) {
    auto *c = ctx(context);
    // Set before dispatch, since the handlers report progress through the context; each request
    // replaces the callback of the one before.
    c->progress = request->progress;
    c->progress_context = request->progress_context;
    comm_trace_t trace = tq224_trace_of(c);
    return proto_dispatch(kCommands, sizeof kCommands / sizeof kCommands[0], &trace,
                          request->command, c, request->input, request->output);
}
