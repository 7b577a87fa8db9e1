#include "server/drivers/onewire/ow.h"

#include <cstring>

#include "common/crc8.h"
#include "common/err.h"
#include "server/drivers/reader/reader.h"

const ow_variant_t ow_variant_ds1921 = {"kapsel_ds1921_comm", 500};
const ow_variant_t ow_variant_ds1922 = {"kapsel_ds1922_comm", 50};
const ow_variant_t ow_variant_ds1923 = {"kapsel_ds1923_comm", 50};

namespace {

enum : uint8_t {
    CMD_DATA_MODE = 0xE1,
    CMD_COMMAND_MODE = 0xE3,
    CMD_TIMING = 0xC1,
    CMD_RESET = 0xC1,
    CMD_SEARCH_ON = 0xB1,
    CMD_SEARCH_OFF = 0xA1,
    ROM_SEARCH = 0xF0,
    ROM_MATCH = 0x55,
};

// Appends a data byte in data mode: 0xE3 would switch modes, so it goes twice.
uint32_t put_data(uint8_t *out, uint32_t n, uint8_t byte) {
    out[n++] = byte;
    if (byte == CMD_COMMAND_MODE) out[n++] = byte;
    return n;
}

int handshake_exchange(void *context, const uint8_t *out, uint32_t count_out, uint32_t count_in,
                       uint8_t *in) {
    return ow_query(static_cast<ow_context_t *>(context), out, count_out, count_in, in);
}

}  // namespace

int ow_open(ow_context_t *c, const ow_variant_t *variant, comm_channel_t *channel,
            const char *path, bool detection) {
    memset(c, 0, sizeof *c);
    c->variant = variant;
    c->channel = channel;
    c->attempts = 2;
    c->timeout_ms = detection ? 500 : 1000;
    c->trace.log_level = -1;
    c->trace.module = variant->module;
    c->variant_code = 0xFFFF;
    int rc = comm_open(channel, path, false);
    if (rc != 0) return rc;
    return ow_line_setup(c);
}

int ow_line_setup(ow_context_t *c) {
    comm_serial_settings_t s = {9600, 3, 0, 0, 2};
    int rc = comm_control(c->channel, COMM_CONTROL_SET_SETTINGS, 0, &s);
    if (rc != 0) return rc;
    if (c->interface_mode != OW_INTERFACE_ADAPTER && c->channel->path != nullptr &&
        strncmp(c->channel->path, "usb:", 4) == 0) {
        if ((rc = comm_control(c->channel, COMM_CONTROL_DTR_ON, 0, nullptr)) != 0) return rc;
        proto_pause(c->channel, 100);
        if ((rc = comm_control(c->channel, COMM_CONTROL_DTR_OFF, 0, nullptr)) != 0) return rc;
    }
    return 0;
}

int ow_close(ow_context_t *) { return 0; }

int ow_call(ow_context_t *c, const proto_command_t *table, size_t count,
            qvxs_comm_request_t *request) {
    c->progress = request->progress;
    c->progress_context = request->progress_context;
    return proto_dispatch(table, count, &c->trace, request->command, c, request->input,
                          request->output);
}

int ow_query(ow_context_t *c, const uint8_t *out, uint32_t count_out, uint32_t count_in,
             uint8_t *in) {
    return proto_exchange(c->channel, &c->trace, c->attempts, c->timeout_ms,
                          c->variant->retry_pause_ms, out, count_out, count_in, in, false);
}

int ow_detect(ow_context_t *c) {
    c->mode = OW_MODE_COMMAND;
    c->speed = OW_SPEED_FLEXIBLE;
    // The break puts the line master back into command mode at any speed.
    int rc = comm_control(c->channel, COMM_CONTROL_BREAK_ON, 0, nullptr);
    if (rc != 0) return rc;
    proto_pause(c->channel, 20);
    if ((rc = comm_control(c->channel, COMM_CONTROL_BREAK_OFF, 0, nullptr)) != 0) return rc;
    uint8_t out[5] = {CMD_TIMING};
    uint8_t in[5] = {};
    if ((rc = ow_query(c, out, 1, 1, in)) != 0) return rc;
    proto_pause(c->channel, 40);
    if ((rc = comm_control(c->channel, COMM_CONTROL_PURGE_TX, 0, nullptr)) != 0) return rc;
    if ((rc = comm_control(c->channel, COMM_CONTROL_PURGE_RX, 0, nullptr)) != 0) return rc;
    const uint8_t config[5] = {0x17, 0x45, 0x5B, 0x0F, 0x91};
    if ((rc = ow_query(c, config, 5, 5, in)) != 0) return rc;
    if (in[3] != 0x00 || (in[4] & 0xF0) != 0x90 || (in[4] & 0x0C) != 0) return ERR_NO_DEVICE;
    return 0;
}

int ow_set_level(ow_context_t *c, uint8_t level) {
    if (level != OW_LEVEL_NORMAL) return ERR_INVALID_PARAMETER;
    if (c->level == OW_LEVEL_NORMAL) return 0;
    uint8_t out[4];
    uint32_t n = 0;
    if (c->mode == OW_MODE_DATA) out[n++] = CMD_COMMAND_MODE;
    out[n++] = 0xF1;
    out[n++] = 0xED;
    out[n++] = 0xF1;
    c->mode = OW_MODE_COMMAND;
    uint8_t in[2] = {};
    int rc = ow_query(c, out, n, 2, in);
    if (rc != 0) return rc;
    if ((in[0] & 0xE0) != 0xE0 || (in[1] & 0xE0) != 0xE0) return ERR_INVALID_DATA;
    c->level = OW_LEVEL_NORMAL;
    return 0;
}

bool ow_touch_reset(ow_context_t *c) {
    ow_set_level(c, OW_LEVEL_NORMAL);
    uint8_t out[2];
    uint32_t n = 0;
    if (c->mode == OW_MODE_DATA) out[n++] = CMD_COMMAND_MODE;
    out[n++] = static_cast<uint8_t>(CMD_RESET | c->speed);
    c->mode = OW_MODE_COMMAND;
    uint8_t in = 0;
    if (ow_query(c, out, n, 1, &in) != 0) return false;
    return (in & 3) == 1 || (in & 3) == 2;
}

int ow_touch_byte(ow_context_t *c, uint8_t byte) {
    ow_set_level(c, OW_LEVEL_NORMAL);
    uint8_t out[3];
    uint32_t n = 0;
    if (c->mode == OW_MODE_COMMAND) {
        out[n++] = CMD_DATA_MODE;
        c->mode = OW_MODE_DATA;
    }
    n = put_data(out, n, byte);
    uint8_t in = 0;
    int rc = ow_query(c, out, n, 1, &in);
    return rc != 0 ? rc : in;
}

bool ow_write_byte(ow_context_t *c, uint8_t byte) { return ow_touch_byte(c, byte) == byte; }

int ow_read_byte(ow_context_t *c) { return ow_touch_byte(c, 0xFF); }

bool ow_write_byte_power(ow_context_t *c, uint8_t byte) {
    uint8_t out[10];
    uint32_t n = 0;
    if (c->mode == OW_MODE_DATA) out[n++] = CMD_COMMAND_MODE;
    out[n++] = 0x3F;
    for (int bit = 0; bit < 8; ++bit) {
        uint8_t single = bit == 7 ? 0x83 : 0x81;
        out[n++] = static_cast<uint8_t>(single | c->speed | (((byte >> bit) & 1) << 4));
    }
    c->mode = OW_MODE_COMMAND;
    comm_flush(c->channel);
    uint8_t in[9] = {};
    int rc = ow_query(c, out, n, 9, in);
    if (rc != 0) {
        comm_trace(&c->trace, COMM_TRACE_FRAME, "  tx byte: error %d", rc);
        return false;
    }
    if ((in[0] & 0x81) != 0) {
        ow_detect(c);
        return false;
    }
    c->level = OW_LEVEL_STRONG_PULLUP;
    uint8_t echo = 0;
    for (int bit = 0; bit < 8; ++bit) echo = static_cast<uint8_t>(echo | ((in[1 + bit] & 1) << bit));
    if (echo != byte) {
        ow_detect(c);
        return false;
    }
    return true;
}

bool ow_block(ow_context_t *c, bool reset, uint8_t *buffer, uint32_t length) {
    if (length > OW_BLOCK_MAX) return false;
    if (reset && !ow_touch_reset(c)) return false;
    uint8_t out[1 + 2 * OW_BLOCK_MAX];
    uint32_t n = 0;
    if (c->mode == OW_MODE_COMMAND) {
        out[n++] = CMD_DATA_MODE;
        c->mode = OW_MODE_DATA;
    }
    for (uint32_t i = 0; i < length; ++i) n = put_data(out, n, buffer[i]);
    comm_flush(c->channel);
    return ow_query(c, out, n, length, buffer) == 0;
}

bool ow_access(ow_context_t *c) {
    if (!ow_touch_reset(c)) return false;
    uint8_t b[9];
    b[0] = ROM_MATCH;
    memcpy(b + 1, c->rom, 8);
    if (!ow_block(c, false, b, 9)) return false;
    return b[0] == ROM_MATCH && memcmp(b + 1, c->rom, 8) == 0;
}

int ow_bit_access(bool write, int value, uint32_t bit, uint8_t *buffer) {
    uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    if (!write) return (buffer[bit / 8] & mask) != 0 ? 1 : 0;
    if (value != 0) {
        buffer[bit / 8] = static_cast<uint8_t>(buffer[bit / 8] | mask);
    } else {
        buffer[bit / 8] = static_cast<uint8_t>(buffer[bit / 8] & ~mask);
    }
    return 1;
}

int ow_search(ow_context_t *c) {
    for (int pass = 0;; ++pass) {
        if (c->interface_mode != OW_INTERFACE_ADAPTER) {
            reader_io_t io = {c, handshake_exchange, c->channel};
            int rc = reader_handshake_kapsel(&io, &c->reader_id);
            if (rc != 0) return rc;
        }
        if (!c->search_in_progress) {
            memset(c->rom, 0, sizeof c->rom);
            // 64, not 0: the first pass takes the 1 branch at ROM bit 63
            // and the 0 branch at every earlier discrepancy.
            c->last_discrepancy = 64;
            c->last_family_discrepancy = 0;
        }
        c->found = 0;
        int rc = ow_detect(c);
        if (rc != 0) {
            c->search_in_progress = 0;
            return rc;
        }
        if (!ow_touch_reset(c)) {
            c->search_in_progress = 0;
            c->last_family_discrepancy = 0;
            c->last_discrepancy = 0;
            return ERR_NO_DEVICE;
        }
        c->search_in_progress = 1;
        uint8_t out[32];
        uint32_t n = 0;
        if (c->mode == OW_MODE_COMMAND) out[n++] = CMD_DATA_MODE;
        out[n++] = ROM_SEARCH;
        out[n++] = CMD_COMMAND_MODE;
        out[n++] = static_cast<uint8_t>(CMD_SEARCH_ON | c->speed);
        out[n++] = CMD_DATA_MODE;
        uint8_t route[16] = {};
        uint32_t last = c->last_discrepancy;
        if (last != 0) {
            for (uint32_t j = 0; j < 64; ++j) {
                if (j < last - 1) {
                    ow_bit_access(true, ow_bit_access(false, 0, j, c->rom), 2 * j + 1, route);
                } else if (j == last - 1) {
                    ow_bit_access(true, 1, 2 * j + 1, route);
                }
            }
        }
        // Route bytes go out doubled where they are 0xE3, like any data.
        for (uint8_t r : route) n = put_data(out, n, r);
        out[n++] = CMD_COMMAND_MODE;
        out[n++] = static_cast<uint8_t>(CMD_SEARCH_OFF | c->speed);
        c->mode = OW_MODE_COMMAND;
        uint8_t in[17] = {};
        if ((rc = ow_query(c, out, n, 17, in)) != 0) {
            c->search_in_progress = 0;
            return rc;
        }
        uint8_t rom[8] = {};
        uint8_t discrepancy = 0;
        for (uint32_t j = 0; j < 64; ++j) {
            int chosen = ow_bit_access(false, 0, 2 * j + 1, in + 1);
            ow_bit_access(true, chosen, j, rom);
            if (ow_bit_access(false, 0, 2 * j, in + 1) == 1 && chosen == 0) {
                discrepancy = static_cast<uint8_t>(j + 1);
                if (j < 8) c->last_family_discrepancy = static_cast<uint8_t>(j + 1);
            }
        }
        crc_state_t crc = {};
        crc8_init(&crc, 0);
        uint8_t sum = 0;
        for (uint8_t b : rom) sum = crc8_1wire_update(&crc, b);
        c->crc = sum;
        if (sum != 0 || c->last_discrepancy == 63 || rom[0] == 0) {
            c->found = 0;
            c->last_family_discrepancy = 0;
            c->last_discrepancy = 0;
            c->search_in_progress = 0;
            return ERR_INVALID_DATA;
        }
        c->last_discrepancy = discrepancy;
        c->found = discrepancy == 0 ? 1 : 0;
        memcpy(c->rom, rom, 8);
        if (c->found) return 0;
        if (pass >= 1) return 0;
    }
}
