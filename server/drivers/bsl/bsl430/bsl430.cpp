// The BSL library over libusb: the device is the USB BSL's HID interface
// (interface 0, endpoints 0x01 and 0x81), one 64-byte report per packet.
#include "server/drivers/bsl/bsl430/bsl430.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/comm/comm_usb.h"
#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/bsl/bsl430/bsl430_packet.h"
#include "server/drivers/bsl/bsl_titxt.h"

namespace {

constexpr int32_t kAnswerTimeoutMs = 2000;
constexpr int32_t kWriteTimeoutMs = 1000;
constexpr uint32_t kConfiguration = 1;
constexpr uint8_t kInterface = 0;
constexpr uint8_t kOutEndpoint = 0x01;
constexpr uint8_t kInEndpoint = 0x81;

struct State {
    std::recursive_mutex lock;
    uint32_t family = BSL430_FAMILY_F5XX;
    uint32_t com = BSL430_COM_USB;
    comm_libusb_t binding{};
    bool connected = false;
    bsl430_answer_t answer{};
    char version[64] = {};
    std::vector<bsl_block_t> file;  // the open TI-TXT file
    bool file_open = false;
    size_t block = 0;               // next section of the file
    size_t offset = 0;              // and the next byte in it
};

State &state() {
    static State s;
    return s;
}

using Guard = std::lock_guard<std::recursive_mutex>;

bool parse_device(const char *text, uint32_t *vendor, uint32_t *product, uint32_t *index) {
    *vendor = 0x2047;
    *product = 0x0200;
    *index = 0;
    if (text == nullptr || *text == '\0') return false;
    const char *p = text;
    while (*p != '\0') {
        const char *equals = std::strchr(p, '=');
        if (equals == nullptr) return false;
        std::string key(p, static_cast<size_t>(equals - p));
        char *end = nullptr;
        unsigned long value = std::strtoul(equals + 1, &end, 0);
        if (end == equals + 1 || (*end != ',' && *end != '\0') || value > 0xFFFF) return false;
        if (key == "PID") *product = static_cast<uint32_t>(value);
        else if (key == "VID") *vendor = static_cast<uint32_t>(value);
        else if (key == "DEVICEINDEX") *index = static_cast<uint32_t>(value);
        else return false;
        p = *end == ',' ? end + 1 : end;
    }
    return true;
}

void disconnect(State &s) {
    if (s.binding.acquired) {
        comm_libusb_close(&s.binding);
        comm_libusb_release(&s.binding);
    }
    std::memset(&s.binding, 0, sizeof s.binding);
    s.connected = false;
}

// Reads one whole report, gathering the pieces a transfer may split.
int read_report(State &s, uint8_t report[BSL430_REPORT_SIZE]) {
    uint32_t have = 0;
    uint64_t deadline = sys_tick_count64() + kAnswerTimeoutMs;
    while (have < BSL430_REPORT_SIZE) {
        uint64_t now = sys_tick_count64();
        if (now >= deadline) return ERR_TIMEOUT;
        uint32_t n = BSL430_REPORT_SIZE - have;
        int rc = comm_libusb_read(&s.binding, report + have, &n, static_cast<int32_t>(deadline - now));
        have += n;
        if (rc != 0 && rc != ERR_TIMEOUT) return rc;
    }
    return 0;
}

// Sends one packet; with want_answer, reads the device's answer into
// s.answer. A message answer with a status other than 0 gives 0x20000008.
int exchange(State &s, uint8_t command, int64_t address, const uint8_t *data, uint32_t n,
             bool want_answer) {
    std::memset(&s.answer, 0, sizeof s.answer);
    if (!s.connected) return ERR_CLOSED;
    uint8_t report[BSL430_REPORT_SIZE];
    int rc = bsl430_command_build(command, address, data, n, report);
    if (rc != 0) return rc;
    uint32_t sent = BSL430_REPORT_SIZE;
    rc = comm_libusb_write(&s.binding, report, &sent, kWriteTimeoutMs);
    if (rc == 0 && sent != BSL430_REPORT_SIZE) rc = ERR_TIMEOUT;
    if (rc != 0 || !want_answer) return rc;
    rc = read_report(s, report);
    if (rc == 0) rc = bsl430_answer_parse(report, BSL430_REPORT_SIZE, &s.answer);
    if (rc != 0) return rc;
    if (s.answer.kind == BSL430_ANSWER_MESSAGE && s.answer.data[0] != 0) return ERR_DEVICE_EXCEPTION;
    return 0;
}

int exchange_data(State &s, uint8_t command, int64_t address, const uint8_t *data, uint32_t n,
                  uint32_t expected) {
    int rc = exchange(s, command, address, data, n, true);
    if (rc != 0) return rc;
    if (s.answer.kind != BSL430_ANSWER_DATA || s.answer.length != expected) return ERR_INVALID_DATA;
    return 0;
}

int write_blocks(State &s, const std::vector<bsl_block_t> &blocks, bool fast) {
    for (const auto &b : blocks) {
        for (size_t at = 0; at < b.data.size(); at += BSL430_DATA_PER_PACKET) {
            uint32_t n = static_cast<uint32_t>(std::min<size_t>(BSL430_DATA_PER_PACKET, b.data.size() - at));
            int rc = exchange(s, fast ? BSL430_CMD_RX_DATA_FAST : BSL430_CMD_RX_DATA, b.address + at,
                              b.data.data() + at, n, !fast);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

void copy_block(const bsl_block_t &b, size_t offset, uint32_t max, bsl430_block_t *out) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>({max, BSL430_BLOCK_MAX, b.data.size() - offset}));
    out->address = b.address + static_cast<uint32_t>(offset);
    out->length = n;
    std::memcpy(out->data, b.data.data() + offset, n);
}

}  // namespace

BSL430_API void BSL_setFamily(uint32_t family) {
    State &s = state();
    Guard guard(s.lock);
    s.family = family;
}

BSL430_API void BSL_setCom(uint32_t com) {
    State &s = state();
    Guard guard(s.lock);
    s.com = com;
}

BSL430_API int BSL_initialize_BSL(const char *device) {
    State &s = state();
    Guard guard(s.lock);
    disconnect(s);
    uint32_t vendor, product, index;
    if (s.com != BSL430_COM_USB || s.family != BSL430_FAMILY_F5XX) return ERR_NOT_SUPPORTED;
    if (!parse_device(device, &vendor, &product, &index)) return ERR_INVALID_PARAMETER;
    int rc = comm_libusb_acquire(&s.binding);
    if (rc != 0) return rc;
    rc = comm_libusb_open(&s.binding, static_cast<uint16_t>(vendor), static_cast<uint16_t>(product), nullptr,
                          nullptr, nullptr, kConfiguration, kInterface, kOutEndpoint, kInEndpoint, index);
    if (rc != 0) {
        disconnect(s);
        return rc == ERR_FILE_NOT_FOUND || rc == ERR_IO_DEVICE ? static_cast<int>(BSL430_NO_DEVICE) : rc;
    }
    s.connected = true;
    return 0;
}

BSL430_API int BSL_close_BSL(void) {
    State &s = state();
    Guard guard(s.lock);
    disconnect(s);
    return 0;
}

BSL430_API int BSL_readTI_Text(const char *text, uint32_t max, bsl430_block_t *block) {
    if (text == nullptr || block == nullptr) return ERR_INVALID_PARAMETER;
    block->address = block->length = 0;
    std::vector<bsl_block_t> blocks;
    int rc = bsl_titxt_parse(text, std::strlen(text), &blocks);
    if (rc != 0) return rc;
    if (blocks.empty()) return ERR_INVALID_DATA;
    copy_block(blocks.front(), 0, max, block);
    return 0;
}

BSL430_API int BSL_getDefaultPass(bsl430_block_t *block) {
    if (block == nullptr) return ERR_INVALID_PARAMETER;
    block->address = 0xFFE0;
    block->length = BSL430_PASSWORD_SIZE;
    std::memset(block->data, 0xFF, BSL430_PASSWORD_SIZE);
    return 0;
}

BSL430_API int BSL_RX_Password(const bsl430_block_t *password) {
    if (password == nullptr || password->length != BSL430_PASSWORD_SIZE) return ERR_INVALID_PARAMETER;
    State &s = state();
    Guard guard(s.lock);
    return exchange(s, BSL430_CMD_RX_PASSWORD, -1, password->data, BSL430_PASSWORD_SIZE, true);
}

BSL430_API int BSL_RX_TXT(const char *text, int fast) {
    if (text == nullptr) return ERR_INVALID_PARAMETER;
    std::vector<bsl_block_t> blocks;
    int rc = bsl_titxt_parse(text, std::strlen(text), &blocks);
    if (rc != 0) return rc;
    State &s = state();
    Guard guard(s.lock);
    return write_blocks(s, blocks, fast != 0);
}

BSL430_API int BSL_RX_TXT_File(const char *path, int fast) {
    std::vector<bsl_block_t> blocks;
    int rc = bsl_titxt_read_file(path, &blocks);
    if (rc != 0) return rc;
    State &s = state();
    Guard guard(s.lock);
    return write_blocks(s, blocks, fast != 0);
}

BSL430_API int BSL_LoadPC(uint32_t address) {
    State &s = state();
    Guard guard(s.lock);
    // The BSL leaves for the address at once: no answer comes.
    return exchange(s, BSL430_CMD_LOAD_PC, address, nullptr, 0, false);
}

BSL430_API const char *BSL_TX_BSL_Version_String(void) {
    State &s = state();
    Guard guard(s.lock);
    if (exchange_data(s, BSL430_CMD_TX_VERSION, -1, nullptr, 0, 4) != 0) {
        std::snprintf(s.version, sizeof s.version, "ERROR");
    } else {
        const uint8_t *v = s.answer.data;
        std::snprintf(s.version, sizeof s.version, "Vendor: %02X, CI: %02X, API: %02X, PI: %02X", v[0], v[1], v[2],
                      v[3]);
    }
    return s.version;
}

BSL430_API int BSL_eraseSegment(uint32_t address) {
    State &s = state();
    Guard guard(s.lock);
    return exchange(s, BSL430_CMD_ERASE_SEGMENT, address, nullptr, 0, true);
}

BSL430_API int BSL_openTI_TextForRead(const char *path) {
    State &s = state();
    Guard guard(s.lock);
    s.file.clear();
    s.file_open = false;
    s.block = s.offset = 0;
    if (bsl_titxt_read_file(path, &s.file) != 0) {
        s.file.clear();
        return -2;
    }
    s.file_open = true;
    return 0;
}

BSL430_API int BSL_moreDataToRead_TextFile(void) {
    State &s = state();
    Guard guard(s.lock);
    return s.file_open && s.block < s.file.size() ? 1 : 0;
}

BSL430_API int BSL_readTI_TextFile(uint32_t max, bsl430_block_t *block) {
    if (block == nullptr || max == 0) return ERR_INVALID_PARAMETER;
    block->address = block->length = 0;
    State &s = state();
    Guard guard(s.lock);
    if (!s.file_open || s.block >= s.file.size()) return ERR_NO_MORE_FILES;
    const bsl_block_t &b = s.file[s.block];
    copy_block(b, s.offset, max, block);
    s.offset += block->length;
    if (s.offset >= b.data.size()) {
        ++s.block;
        s.offset = 0;
    }
    return 0;
}

BSL430_API int BSL_closeTI_Text(void) {
    State &s = state();
    Guard guard(s.lock);
    s.file.clear();
    s.file_open = false;
    s.block = s.offset = 0;
    return 0;
}

BSL430_API int BSL_CRC_Check(uint32_t address, uint32_t length) {
    if (length == 0 || length > 0xFFFF) return ERR_INVALID_PARAMETER;
    State &s = state();
    Guard guard(s.lock);
    uint8_t n[2] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    return exchange_data(s, BSL430_CMD_CRC_CHECK, address, n, 2, 2);
}

BSL430_API const bsl430_answer_t *BSL_get_RX_Buffer(void) {
    State &s = state();
    Guard guard(s.lock);
    return &s.answer;
}

BSL430_API int BSL_RegisterUSBDeviceNotification(void) { return 0; }

BSL430_API int BSL_UnRegisterUSBDeviceNotification(void) { return 0; }
