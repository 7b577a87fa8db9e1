// Random answers from a slave: the first byte picks the request, the rest
// is what the line delivers. Every reception must end in a result code
// without reading or writing outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/comm/comm.h"
#include "server/drivers/modbus/modbus_client.h"

namespace {

// Cursor over the bytes the line still has to deliver. mem_read advances at by no more than size -
// at, so the subtraction there cannot wrap.
struct Feed {
    const uint8_t *data;
    size_t size;
    size_t at;
};
Feed g_feed;

int mem_ok(void *) { return 0; }
int mem_ok_rest(void *, const char *) { return 0; }
// Copies as much as is left and stores the copied count in *length. A short read returns a nonzero
// code at once instead of waiting: 3 bytes wanted with 1 left gives n = 1 and 1460.
int mem_read(void *, uint32_t *length, void *buffer, int32_t) {
    const uint32_t wanted = *length;
    const size_t left = g_feed.size - g_feed.at;
    const uint32_t n = wanted < left ? wanted : static_cast<uint32_t>(left);
    memcpy(buffer, g_feed.data + g_feed.at, n);
    g_feed.at += n;
    *length = n;
    return n < wanted ? 1460 : 0;
}
int mem_write(void *, uint32_t *, const void *, int32_t) { return 0; }

const comm_driver_t mem_driver = {
    .prefix = "mem:",
    .context_size = 1,
    .init = mem_ok_rest,
    .term = mem_ok,
    .lock_hook = nullptr,
    .unlock_hook = nullptr,
    .open = mem_ok_rest,
    .close = mem_ok,
    .accept = nullptr,
    .stop_listening = nullptr,
    .attach_child = nullptr,
    .close_client = nullptr,
    .ready = nullptr,
    .read = mem_read,
    .write = mem_write,
    .flush = mem_ok,
    .control = nullptr,
    .cancel = nullptr,
};

// The initialiser runs once per process, so all inputs share one open channel; only g_feed and the
// client are fresh for each input.
comm_channel_t *channel() {
    static comm_channel_t *ch = [] {
        comm_registry_init();
        comm_register_driver(&mem_driver);
        static comm_channel_t c;
        comm_zero(&c);
        comm_create(&c, "mem:line");
        comm_open(&c, "mem:line", false);
        return &c;
    }();
    return ch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    g_feed = {data + 1, size - 1, 0};
    modbus_client_t client = {};
    modbus_open_t open = {channel(), "mem:line", 1, nullptr};
    modbus_open(&client, &open);
    // These settings must follow modbus_open, which sets three attempts and a pause of 1000 ms.
    client.attempts = 1;
    client.pause_ms = 0;
    // Zero would not do: modbus_transact replaces 0 by the default gap, while a negative value
    // stays and makes modbus_rtu_receive skip the pause.
    client.frame_gap_ms = -1;  // no sleeps between frames here
    switch (data[0] % 5) {
    case 0: {
        modbus_device_id_t id;
        if (modbus_read_device_id(&client, &id) == 0)
            if (strlen(id.vendor) + strlen(id.product) + strlen(id.revision) > 252) __builtin_trap();
        break;
    }
    case 1: {
        modbus_block_t block = {};
        // Stays within 1..125, so the request is not refused before it reaches the line: a first
        // byte of 6 selects this case and reads 7 registers.
        block.count = static_cast<uint16_t>(1 + data[0] % 125);
        modbus_read_block(&client, 4, &block);
        break;
    }
    case 2: {
        modbus_file_record_t record = {};
        record.file = 1;
        record.length = 64;
        modbus_read_file_record(&client, &record);
        break;
    }
    case 3: {
        modbus_value_t value = {0, static_cast<uint32_t>(1 + data[0] % 7), 0};
        modbus_read_value(&client, &value);
        break;
    }
    default: {
        uint8_t answer[MODBUS_ANSWER_SIZE];
        int32_t length = MODBUS_LENGTH_SILENCE;
        const uint8_t request[2] = {0, 0x80};
        modbus_transact_t t = {66, request, 2, answer, &length, MODBUS_EXPECT_ANY, 1, 0};
        // The 256-byte buffer less address, function and two CRC bytes leaves 252.
        if (modbus_transact(&client, &t) == 0 && (length < 0 || length > 252)) __builtin_trap();
        break;
    }
    }
    return 0;
}
