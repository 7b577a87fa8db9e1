/*
 * Drives USB serial converters through the D2XX calls, with one binding for each port. Open
 * resolves a text name to a position in a freshly fetched device list, opens that entry and brings
 * it to a known state; settings, control lines and transfers then work on the stored handle until
 * close. The binding's lock serialises these calls and is held for the whole length of a transfer.
 * Cancel therefore does not take it and reaches the flag and the handle through atomic access
 * alone. Library statuses leave here as the program's own error codes.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm_serial.h"
#include "common/comm/comm_usb.h"
#include "common/comm/comm_usb_internal.h"
#include "common/err.h"

namespace {

std::atomic<uint32_t> g_close_delay{1000};

// Cancel writes cancelled and reads device without the lock, so stores to device and accesses to
// cancelled go through these helpers. Plain reads of device are enough under the lock, since
// device is written only there.
uint8_t flag_get(uint8_t &flag) { return std::atomic_ref<uint8_t>(flag).load(); }
void flag_set(uint8_t &flag, uint8_t value) { std::atomic_ref<uint8_t>(flag).store(value); }
FT_HANDLE device_get(FT_HANDLE &device) { return std::atomic_ref<FT_HANDLE>(device).load(); }
void device_set(FT_HANDLE &device, FT_HANDLE value) { std::atomic_ref<FT_HANDLE>(device).store(value); }

// Splits "description/index" (index missing or empty: 0). 67 for an index
// that is not a decimal number.
int split(const char *text, std::string *description, uint32_t *index) {
    // The first slash separates, so a description cannot itself hold one: "Cable/2" gives "Cable"
    // and 2, while "Cable/" and "Cable" both give index 0.
    const char *slash = strchr(text, '/');
    *description = slash != nullptr ? std::string(text, static_cast<size_t>(slash - text)) : text;
    *index = 0;
    if (slash == nullptr || slash[1] == '\0') return 0;
    char *end = nullptr;
    unsigned long value = strtoul(slash + 1, &end, 10);
    // strtoul skips blanks and accepts a sign, so the first character must be a digit: "/+1" and
    // "/ 1" are refused. A number too large for it comes back as ULONG_MAX and fails the upper
    // limit.
    if (slash[1] < '0' || slash[1] > '9' || *end != '\0' || value > 0x7FFFFFFF) return ERR_BAD_NET_NAME;
    *index = static_cast<uint32_t>(value);
    return 0;
}

// The converters now attached. *nodes is empty on failure.
int list_nodes(std::vector<FT_DEVICE_LIST_INFO_NODE> *nodes) {
    nodes->clear();
    uint32_t count = 0;
    uint32_t status = FT_CreateDeviceInfoList(&count);
    // No converter: nothing to fetch, and the list call refuses an empty
    // array.
    if (status == FT_OK && count > 0) {
        try {
            nodes->resize(count);
        } catch (const std::bad_alloc &) {
            return ERR_NOT_ENOUGH_MEMORY;
        }
        status = FT_GetDeviceInfoList(nodes->data(), &count);
        // The call reports in count how many entries it filled, and the vector is brought to that
        // size.
        nodes->resize(count);
    }
    if (status != FT_OK) nodes->clear();
    return comm_ftd2xx_error(status);
}

// Position in the device list of the index-th converter of a description:
// that one when it is free, else the next free one after it, else the first
// free one of the description. 2 when none of them is free.
int choose(const std::vector<FT_DEVICE_LIST_INFO_NODE> &nodes, const char *description, uint32_t index,
           int *position) {
    // Opened converters are counted too, so an index does not shift when another converter is in
    // use. With index 1 and the states free, open, free, the first is remembered in first_free,
    // the open one raises c to 2, and the third is taken.
    uint32_t c = 0;
    int first_free = -1;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto &node = nodes[i];
        if (strcmp(node.Description, description) != 0) continue;
        if (node.Flags & FT_FLAGS_OPENED) {
            ++c;
            continue;
        }
        if (node.ftHandle != nullptr) continue;
        if (first_free < 0) first_free = static_cast<int>(i);
        // The index-th when it is free, else the next free one after it.
        if (c >= index) {
            *position = static_cast<int>(i);
            return 0;
        }
        ++c;
    }
    // An index past the last one also ends here: index 5 with two free converters gives the first
    // of them.
    if (first_free < 0) return ERR_FILE_NOT_FOUND;
    *position = first_free;
    return 0;
}

// The binding's lock is held by the caller.
void close_device(comm_ftd2xx_t *binding) {
    // A handle that FT_Close refuses is kept, while bound = 0 already makes the other calls answer
    // ERR_CLOSED. comm_ftd2xx_close tests the handle alone, so it can try again.
    if (binding->device != nullptr && FT_Close(binding->device) == FT_OK) device_set(binding->device, nullptr);
    binding->bound = 0;
}

}  // namespace

void comm_ftd2xx_set_close_delay(uint32_t ms) { g_close_delay.store(ms); }

int comm_ftd2xx_error(uint32_t status) {
    switch (status) {
    case FT_OK: return 0;
    case FT_DEVICE_NOT_FOUND: return ERR_FILE_NOT_FOUND;
    case FT_IO_ERROR:
    case 10: case 11: case 12: case 13: case 14: case 15: return ERR_IO_DEVICE;
    case FT_INSUFFICIENT_RESOURCES: return ERR_RESOURCES;
    // Below FT_OTHER_ERROR, what is not listed above counts as a wrong call.
    default: return status >= FT_OTHER_ERROR ? ERR_UNKNOWN : ERR_INVALID_PARAMETER;
    }
}

int comm_ftd2xx_open(comm_ftd2xx_t *binding, const char *text) {
    lock_enter(&binding->lock);
    device_set(binding->device, nullptr);
    // These two mirror the FT_SetTimeouts(device, 0, 0) below. transfer compares against them and
    // skips the library call when nothing changes, so they must match what the device was last
    // given.
    binding->read_timeout = 0;
    binding->write_timeout = 0;
    // Cleared only here: once cancelled, a binding answers transfers with ERR_CLOSED until it is
    // opened again.
    flag_set(binding->cancelled, 0);
    binding->bound = 1;
    std::string description;
    uint32_t index = 0;
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes;
    int rc = split(text, &description, &index);
    if (rc == 0) rc = list_nodes(&nodes);
    int position = -1;
    if (rc == 0) rc = choose(nodes, description.c_str(), index, &position);
    FT_HANDLE device = nullptr;
    if (rc == 0) rc = comm_ftd2xx_error(FT_Open(position, &device));
    if (rc == 0) {
        // Stored before the set-up calls, so that close_device finds the handle and closes it when
        // one of them fails.
        device_set(binding->device, device);
        rc = comm_ftd2xx_error(FT_SetTimeouts(device, 0, 0));
        if (rc == 0) rc = comm_ftd2xx_error(FT_SetChars(device, 0, 0, 0, 0));
        if (rc == 0) rc = comm_ftd2xx_error(FT_Purge(device, FT_PURGE_RX | FT_PURGE_TX));
    }
    if (rc != 0) close_device(binding);
    lock_leave(&binding->lock);
    return rc;
}

// Converters already in use count as present, unlike in choose: "Cable/1" is present as soon as
// two of that description are attached, opened or not. A missing converter is a normal answer, 0
// in *present with result 0; an error means that the question could not be answered.
int comm_ftd2xx_present(const char *text, uint8_t *present) {
    *present = 0;
    std::string description;
    uint32_t index = 0;
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes;
    int rc = split(text, &description, &index);
    if (rc == 0) rc = list_nodes(&nodes);
    if (rc != 0) return rc;
    uint32_t count = 0;
    for (const auto &node : nodes)
        if (description == node.Description) ++count;
    *present = index < count ? 1 : 0;
    return 0;
}

// The pause runs with the lock held, so other calls on this binding wait for it and then find the
// port closed. A binding without a handle skips the pause and returns 0, which makes a second
// close harmless. When FT_Close fails the handle stays for another attempt.
int comm_ftd2xx_close(comm_ftd2xx_t *binding) {
    lock_enter(&binding->lock);
    int rc = 0;
    if (binding->device != nullptr) {
        // Lets the converter send what it still holds.
        comm_usb_pause(g_close_delay.load());
        rc = comm_ftd2xx_error(FT_Close(binding->device));
        if (rc == 0) device_set(binding->device, nullptr);
    }
    binding->bound = 0;
    lock_leave(&binding->lock);
    return rc;
}

int comm_ftd2xx_set_settings(comm_ftd2xx_t *binding, const comm_serial_settings_t *settings) {
    lock_enter(&binding->lock);
    int rc = 0;
    uint8_t word = 0, parity = 0, stop = 0;
    uint16_t flow = 0;
    if (!binding->bound || binding->device == nullptr) {
        rc = ERR_CLOSED;
    } else {
        static const uint8_t kParity[] = {FT_PARITY_NONE, FT_PARITY_EVEN, FT_PARITY_ODD};
        // Entry 0 only fills the place, as flow is accepted from 1 to 3.
        static const uint16_t kFlow[] = {0, FT_FLOW_NONE, FT_FLOW_DTR_DSR, FT_FLOW_RTS_CTS};
        // The converters have no 5 or 6 data bits, and nothing to leave as
        // the port has it.
        if (settings->data_bits == 2) word = FT_BITS_7;
        else if (settings->data_bits == 3) word = FT_BITS_8;
        else rc = ERR_INVALID_PARAMETER;
        if (settings->parity >= 0 && settings->parity <= 2) parity = kParity[settings->parity];
        else rc = ERR_INVALID_PARAMETER;
        if (settings->stop_bits == 0) stop = FT_STOP_BITS_1;
        else if (settings->stop_bits == 1) stop = FT_STOP_BITS_2;
        else rc = ERR_INVALID_PARAMETER;
        if (settings->flow >= 1 && settings->flow <= 3) flow = kFlow[settings->flow];
        else rc = ERR_INVALID_PARAMETER;
    }
    // The values were all checked before this first device call, so a bad setting changes nothing
    // on the port. A failure from here on leaves the earlier steps in force.
    if (rc == 0) rc = comm_ftd2xx_error(FT_SetBaudRate(binding->device, settings->baud));
    if (rc == 0) rc = comm_ftd2xx_error(FT_SetDataCharacteristics(binding->device, word, stop, parity));
    if (rc == 0) rc = comm_ftd2xx_error(FT_SetFlowControl(binding->device, flow, 0, 0));
    lock_leave(&binding->lock);
    return rc;
}

int comm_ftd2xx_line(comm_ftd2xx_t *binding, int operation) {
    lock_enter(&binding->lock);
    uint32_t status = FT_OK;
    int rc = 0;
    if (!binding->bound || binding->device == nullptr) {
        rc = ERR_CLOSED;
    } else {
        switch (operation) {
        case COMM_SERIAL_RTS_ON: status = FT_SetRts(binding->device); break;
        case COMM_SERIAL_RTS_OFF: status = FT_ClrRts(binding->device); break;
        case COMM_SERIAL_DTR_ON: status = FT_SetDtr(binding->device); break;
        case COMM_SERIAL_DTR_OFF: status = FT_ClrDtr(binding->device); break;
        case COMM_SERIAL_BREAK_ON: status = FT_SetBreakOn(binding->device); break;
        case COMM_SERIAL_BREAK_OFF: status = FT_SetBreakOff(binding->device); break;
        default: rc = ERR_INVALID_PARAMETER; break;
        }
    }
    lock_leave(&binding->lock);
    // An unknown operation leaves status at FT_OK, so rc has to be looked at first.
    return rc != 0 ? rc : comm_ftd2xx_error(status);
}

int comm_ftd2xx_purge(comm_ftd2xx_t *binding, uint32_t mask) {
    lock_enter(&binding->lock);
    int rc = (!binding->bound || binding->device == nullptr) ? ERR_CLOSED
                                                              : comm_ftd2xx_error(FT_Purge(binding->device, mask));
    lock_leave(&binding->lock);
    return rc;
}

int comm_ftd2xx_expect(comm_ftd2xx_t *binding, uint32_t count) {
    lock_enter(&binding->lock);
    const bool open = binding->bound && binding->device != nullptr;
    if (open) ftdi_expect(binding->device, count);
    lock_leave(&binding->lock);
    return open ? 0 : ERR_CLOSED;
}

namespace {

// Moves count bytes with the time-out set for that direction first.
int transfer(comm_ftd2xx_t *binding, bool reading, uint32_t *count, void *buffer, int32_t timeout_ms) {
    const uint32_t wanted = *count;
    *count = 0;
    lock_enter(&binding->lock);
    int rc = 0;
    uint32_t done = 0;
    // -1 is passed on as the library's "no limit".
    uint32_t timeout = static_cast<uint32_t>(timeout_ms);
    if (!binding->bound || binding->device == nullptr || flag_get(binding->cancelled)) {
        rc = ERR_CLOSED;
    } else {
        // FT_SetTimeouts takes both directions at once, so the other one is sent again with its
        // remembered value. The reference picks the field to update, which happens only after
        // success; a refused time-out is thus tried again by the next transfer.
        uint32_t &current = reading ? binding->read_timeout : binding->write_timeout;
        if (timeout != current) {
            uint32_t read_timeout = reading ? timeout : binding->read_timeout;
            uint32_t write_timeout = reading ? binding->write_timeout : timeout;
            rc = comm_ftd2xx_error(FT_SetTimeouts(binding->device, read_timeout, write_timeout));
            if (rc == 0) current = timeout;
        }
        if (rc == 0) {
            uint32_t status = reading ? FT_Read(binding->device, buffer, wanted, &done)
                                      : FT_Write(binding->device, buffer, wanted, &done);
            rc = comm_ftd2xx_error(status);
            // The library reports a short transfer as a success with fewer bytes. Asking for 10
            // and getting 4 gives ERR_TIMEOUT, with 4 in *count.
            if (rc == 0 && done < wanted) rc = ERR_TIMEOUT;
        }
    }
    lock_leave(&binding->lock);
    // What moved is kept, also when the call fails.
    *count = done;
    return rc;
}

}  // namespace

int comm_ftd2xx_read(comm_ftd2xx_t *binding, uint32_t *count, void *buffer, int32_t timeout_ms) {
    return transfer(binding, true, count, buffer, timeout_ms);
}

int comm_ftd2xx_write(comm_ftd2xx_t *binding, uint32_t *count, const void *buffer, int32_t timeout_ms) {
    return transfer(binding, false, count, const_cast<void *>(buffer), timeout_ms);
}

void comm_ftd2xx_cancel(comm_ftd2xx_t *binding) {
    // The flag is set before the handle is read: a transfer that has yet to check it refuses to
    // start, and one already past the check is left to ftdi_cancel. Waiting for the lock here
    // would mean waiting for that very transfer.
    flag_set(binding->cancelled, 1);
    FT_HANDLE device = device_get(binding->device);
    if (device != nullptr) ftdi_cancel(device);
}
