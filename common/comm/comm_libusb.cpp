// libusb-1.0, loaded at run time by name: the header gives types and
// constants only, the library is never linked.
#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "common/comm/comm_usb.h"
#include "common/comm/comm_usb_internal.h"
#include "common/dll.h"
#include "common/err.h"
#include "common/log.h"

namespace {

constexpr const char *kLibrary = "libusb-1.0.so.0";
// Read by load() and changed under g_lock.
std::string g_library = kLibrary;
// One transfer waits at most this long, so that a close waits no longer.
constexpr int32_t kSlice = 500;
// Attempts to find a device again after its reset re-enumerated it.
constexpr int kReenumerateTries = 5;

// Entry points of the loaded library, null while it is not loaded. decltype takes only the types
// from the header, so no symbol is referenced at link time. A further function needs a member here
// and an API_ENTRY line below; without the latter its pointer stays null.
struct Api {
    decltype(&::libusb_init) init;
    decltype(&::libusb_exit) exit;
    decltype(&::libusb_get_version) get_version;
    decltype(&::libusb_has_capability) has_capability;
    decltype(&::libusb_get_device_list) get_device_list;
    decltype(&::libusb_free_device_list) free_device_list;
    decltype(&::libusb_get_bus_number) get_bus_number;
    decltype(&::libusb_get_port_number) get_port_number;
    decltype(&::libusb_get_device_address) get_device_address;
    decltype(&::libusb_get_device_descriptor) get_device_descriptor;
    decltype(&::libusb_open) open;
    decltype(&::libusb_close) close;
    decltype(&::libusb_set_auto_detach_kernel_driver) set_auto_detach_kernel_driver;
    decltype(&::libusb_set_configuration) set_configuration;
    decltype(&::libusb_claim_interface) claim_interface;
    decltype(&::libusb_release_interface) release_interface;
    decltype(&::libusb_reset_device) reset_device;
    decltype(&::libusb_get_string_descriptor_ascii) get_string_descriptor_ascii;
    decltype(&::libusb_bulk_transfer) bulk_transfer;
};

// The loaded library, its context and its users. The lock is ready before
// any code runs, so it guards these also where the server never called
// comm_usb_module_init.
std::recursive_mutex g_lock;
dll_t g_dll = {nullptr};
Api g_api;
libusb_context *g_context = nullptr;
// Number of acquired bindings. The step from 0 to 1 loads the library and the step back to 0
// unloads it.
uint32_t g_users = 0;
std::atomic<uint32_t> g_reenumerate_delay{500};

// Makes the symbol name and the slot from one word: API_ENTRY(open) gives "libusb_open" and the
// address of g_api.open. The void ** view lets dll_symbol fill pointers of different types.
#define API_ENTRY(name) {"libusb_" #name, reinterpret_cast<void **>(&g_api.name)}
struct {
    const char *name;
    void **slot;
} const kEntries[] = {
    API_ENTRY(init),
    API_ENTRY(exit),
    API_ENTRY(get_version),
    API_ENTRY(has_capability),
    API_ENTRY(get_device_list),
    API_ENTRY(free_device_list),
    API_ENTRY(get_bus_number),
    API_ENTRY(get_port_number),
    API_ENTRY(get_device_address),
    API_ENTRY(get_device_descriptor),
    API_ENTRY(open),
    API_ENTRY(close),
    API_ENTRY(set_auto_detach_kernel_driver),
    API_ENTRY(set_configuration),
    API_ENTRY(claim_interface),
    API_ENTRY(release_interface),
    API_ENTRY(reset_device),
    API_ENTRY(get_string_descriptor_ascii),
    API_ENTRY(bulk_transfer),
};
#undef API_ENTRY

// The closing flags are plain bytes in the binding, set by one thread while another transfers, so
// both sides go through these two.
uint8_t flag_get(uint8_t &flag) { return std::atomic_ref<uint8_t>(flag).load(); }
void flag_set(uint8_t &flag, uint8_t value) { std::atomic_ref<uint8_t>(flag).store(value); }

// The pointers lead into the library's code and are cleared with it. The context is only forgotten
// here: its owner calls exit first, while that function can still be reached.
void unload() {
    dll_free(&g_dll);
    g_api = Api{};
    g_context = nullptr;
}

// Loads and initialises the library for its first user. Under g_lock.
int load() {
    // Each failure below undoes what was done, and g_users is still 0 then, so the next acquire
    // starts from the beginning.
    const char *library = g_library.c_str();
    int rc = dll_load(&g_dll, library);
    if (rc != 0) {
        log_error(nullptr, LOG_LEVEL_ERROR, 0, rc, "comm", "unable to open library %s", library);
        err_set(rc, 0, 0, "USB devices need the library %s, which cannot be loaded (is libusb-1.0 installed?)",
                library);
        return rc;
    }
    // All entries are required. Finding a gap here means that the rest of the code can call
    // through g_api without testing for null.
    for (const auto &entry : kEntries) {
        rc = dll_symbol(&g_dll, entry.name, entry.slot);
        if (rc != 0) {
            log_error(nullptr, LOG_LEVEL_ERROR, 0, rc, "comm", "unable to find function %s", entry.name);
            err_set(rc, 0, 0, "the library %s lacks the function %s", library, entry.name);
            unload();
            return rc;
        }
    }
    int status = g_api.init(&g_context);
    // No context was made, so there is nothing to pass to exit before unloading.
    if (status < 0) {
        unload();
        return comm_libusb_error(status);
    }
    return 0;
}

// A string descriptor as text, at most 127 characters.
int read_string(libusb_device_handle *handle, uint8_t index, char *out) {
    // out needs room for 128 bytes. A result of 128 would put the terminator one past the end,
    // hence the cap at position 127.
    int n = g_api.get_string_descriptor_ascii(handle, index, reinterpret_cast<unsigned char *>(out), 128);
    if (n < 0) return n;
    out[std::min(n, 127)] = '\0';
    return 0;
}

// Lies outside the range of libusb's own statuses, so both can travel in one int.
enum : int { kReenumerated = -1000 };

// What a device must match. The texts stand in the order manufacturer, product, serial number, the
// same as the descriptor indexes they are compared with, and an empty one accepts any device.
struct Wanted {
    uint16_t vendor;
    uint16_t product;
    const char *texts[3];
    uint32_t configuration;
    uint32_t index;
};

// Finds and takes the index-th matching device. Under g_lock. 0 with the
// handle, a libusb status, or kReenumerated when its reset made the device
// go away and come back.
int find_device(const Wanted &w, libusb_device_handle **taken, libusb_device **taken_device) {
    *taken = nullptr;
    libusb_device **list = nullptr;
    ssize_t count = g_api.get_device_list(g_context, &list);
    if (count < 0) return static_cast<int>(count);
    int status = 0;
    // Counts the full matches passed over so far: with index 1 the first match is closed again and
    // the second is taken.
    uint32_t c = 0;
    for (ssize_t i = 0; i < count && *taken == nullptr; ++i) {
        libusb_device_descriptor d;
        status = g_api.get_device_descriptor(list[i], &d);
        if (status < 0) break;
        if (d.idVendor != w.vendor || d.idProduct != w.product) continue;
        libusb_device_handle *handle = nullptr;
        status = g_api.open(list[i], &handle);
        // A device that this user may not open is passed over and does not count towards the
        // index. Other open errors end the search.
        if (status == LIBUSB_ERROR_ACCESS || status == LIBUSB_ERROR_NOT_SUPPORTED) {
            status = 0;
            continue;
        }
        if (status < 0) break;
        const uint8_t indexes[3] = {d.iManufacturer, d.iProduct, d.iSerialNumber};
        bool match = true;
        // Strings can be read only through an open handle, so vendor and product are compared
        // first and few devices get opened. The loop stops at the first text that differs or
        // cannot be read.
        for (int t = 0; t < 3 && match && status == 0; ++t) {
            if (w.texts[t][0] == '\0') continue;
            // A device without the string never matches a given text.
            if (indexes[t] == 0) {
                match = false;
                break;
            }
            char text[128];
            status = read_string(handle, indexes[t], text);
            if (status == 0) match = strcmp(text, w.texts[t]) == 0;
        }
        if (status == 0 && match && c == w.index) {
            *taken = handle;
            *taken_device = list[i];
            break;
        }
        if (status == 0 && match) ++c;
        // Reached by each opened device that is not the wanted one, also when reading its strings
        // failed; the handle is closed before status ends the search.
        g_api.close(handle);
        if (status < 0) break;
    }
    // The 1 drops the list's reference on each device. The taken one stays valid through its open
    // handle, which holds a reference of its own, so the caller may use *taken_device until it
    // closes the handle.
    g_api.free_device_list(list, 1);
    if (status < 0) {
        if (*taken != nullptr) g_api.close(*taken);
        *taken = nullptr;
        return status;
    }
    if (*taken == nullptr) return LIBUSB_ERROR_NOT_FOUND;
    // The reset clears what an earlier user left in the device. libusb answers NOT_FOUND when the
    // device had to be enumerated again; the old handle is then useless and must be closed before
    // a new search.
    status = g_api.reset_device(*taken);
    if (status == LIBUSB_ERROR_NOT_FOUND) {
        g_api.close(*taken);
        *taken = nullptr;
        return kReenumerated;
    }
    if (status < 0) {
        g_api.close(*taken);
        *taken = nullptr;
    }
    return status;
}

}  // namespace

void comm_libusb_set_reenumerate_delay(uint32_t ms) { g_reenumerate_delay.store(ms); }

// Takes effect at the next load, so a library in use stays until its last user has released it.
// Null brings back the default name.
void comm_usb_set_libusb_library(const char *name) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    g_library = name != nullptr ? name : kLibrary;
}

// ERR_TIMEOUT matters beyond reporting: the read and write loops go on to the next slice on that
// code alone.
int comm_libusb_error(int status) {
    switch (status) {
    case LIBUSB_SUCCESS: return 0;
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_OVERFLOW:
    case LIBUSB_ERROR_PIPE: return ERR_IO_DEVICE;
    case LIBUSB_ERROR_INVALID_PARAM:
    case LIBUSB_ERROR_NOT_SUPPORTED: return ERR_INVALID_PARAMETER;
    case LIBUSB_ERROR_ACCESS: return ERR_ACCESS_DENIED;
    case LIBUSB_ERROR_NOT_FOUND: return ERR_FILE_NOT_FOUND;
    case LIBUSB_ERROR_BUSY:
    case LIBUSB_ERROR_INTERRUPTED: return ERR_RETRY;
    case LIBUSB_ERROR_TIMEOUT: return ERR_TIMEOUT;
    case LIBUSB_ERROR_NO_MEM: return ERR_NOT_ENOUGH_MEMORY;
    default: return ERR_UNKNOWN;
    }
}

// The acquired flag is read before the memory is cleared, so a new binding must come in zeroed. A
// binding already acquired is left as it is and not counted twice.
int comm_libusb_acquire(comm_libusb_t *binding) {
    if (binding->acquired) return 0;
    memset(binding, 0, sizeof *binding);
    {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        if (g_users == 0) {
            int rc = load();
            if (rc != 0) return rc;
        }
        ++g_users;
    }
    // Set before the locks are made, because release does nothing without it and would leave the
    // user count one too high after a failure.
    binding->acquired = 1;
    int rc = lock_init(&binding->read_lock);
    if (rc == 0) rc = lock_init(&binding->write_lock);
    if (rc != 0) comm_libusb_release(binding);
    return rc;
}

// An open device has to be closed before this: the handle is wiped with the binding, and the
// context it belongs to may go away here.
int comm_libusb_release(comm_libusb_t *binding) {
    if (!binding->acquired) return 0;
    lock_destroy(&binding->read_lock);
    lock_destroy(&binding->write_lock);
    {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        if (g_users > 0 && --g_users == 0) {
            // exit is itself a function of the library, so it runs before unload.
            g_api.exit(g_context);
            unload();
        }
    }
    memset(binding, 0, sizeof *binding);
    return 0;
}

int comm_libusb_open(comm_libusb_t *binding, uint16_t vendor, uint16_t product, const char *manufacturer,
                     const char *product_text, const char *serial, uint32_t configuration,
                     uint8_t interface, uint8_t out_endpoint, uint8_t in_endpoint, uint32_t index) {
    if (!binding->acquired) return ERR_INTERNAL;
    binding->device = nullptr;
    // An earlier close or cancel leaves both flags set, and transfers would answer ERR_CLOSED from
    // the start.
    flag_set(binding->read_closing, 0);
    flag_set(binding->write_closing, 0);
    Wanted w{vendor, product, {manufacturer != nullptr ? manufacturer : "", product_text != nullptr ? product_text : "",
                               serial != nullptr ? serial : ""},
             configuration, index};
    libusb_device_handle *handle = nullptr;
    libusb_device *device = nullptr;
    // Starts as kReenumerated so that the first attempt runs. Five attempts have four pauses
    // between them, 2 seconds in all with the default delay of 500 ms.
    int status = kReenumerated;
    // A reset may make the device leave the bus and come back under a new
    // address: look again a few times, with no lock held while waiting.
    for (int attempt = 0; attempt < kReenumerateTries && status == kReenumerated; ++attempt) {
        if (attempt > 0) comm_usb_pause(g_reenumerate_delay.load());
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        status = find_device(w, &handle, &device);
    }
    // The marker is no libusb status and must not reach comm_libusb_error; a device that never
    // settled counts as not found.
    if (status == kReenumerated) status = LIBUSB_ERROR_NOT_FOUND;
    if (status == 0) {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        // Lets libusb detach a kernel driver when the interface is claimed and attach it again on
        // release. The result is not checked, as platforms without this support refuse the call.
        g_api.set_auto_detach_kernel_driver(handle, 1);
        // The configuration comes before the claim, because it cannot be changed while an
        // interface is claimed.
        status = g_api.set_configuration(handle, static_cast<int>(configuration));
        if (status == 0) status = g_api.claim_interface(handle, interface);
        if (status == 0) {
            // The handle is stored only once the interface is claimed, so close may release the
            // interface whenever it finds one.
            binding->device = handle;
            binding->out_endpoint = out_endpoint;
            binding->interface = interface;
            binding->in_endpoint = in_endpoint;
            binding->bus = g_api.get_bus_number(device);
            binding->address = g_api.get_device_address(device);
            return 0;
        }
        g_api.close(handle);
    }
    // With no handle stored, this only sets the closing flags, so transfers on the binding answer
    // ERR_CLOSED.
    comm_libusb_close(binding);
    return comm_libusb_error(status);
}

int comm_libusb_close(comm_libusb_t *binding) {
    if (!binding->acquired) return 0;
    // Setting the flags before asking for the locks makes a transfer loop stop after its present
    // slice, at most about 500 ms, instead of starting another one. Holding both locks then
    // ensures that no transfer is using the handle while it is closed. g_lock is taken inside the
    // binding's locks; code that holds it must not wait for those.
    flag_set(binding->write_closing, 1);
    flag_set(binding->read_closing, 1);
    // A running transfer ends first.
    lock_enter(&binding->write_lock);
    lock_enter(&binding->read_lock);
    if (binding->device != nullptr) {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        g_api.release_interface(binding->device, binding->interface);
        g_api.close(binding->device);
    }
    binding->device = nullptr;
    lock_leave(&binding->read_lock);
    lock_leave(&binding->write_lock);
    return 0;
}

// Takes no lock and so returns at once. The device stays open, a running slice finishes by itself,
// and later transfers answer ERR_CLOSED until the next open.
void comm_libusb_cancel(comm_libusb_t *binding) {
    flag_set(binding->write_closing, 1);
    flag_set(binding->read_closing, 1);
}

// The time-out is spent in slices: 1200 ms becomes 500, 500 and 200. A negative one goes on in
// slices of 500 ms while they bring bytes and ends with ERR_TIMEOUT at the first that brings none.
// A transfer that completes early, as on a short packet, ends the read with 0 and fewer bytes in
// *length.
int comm_libusb_read(comm_libusb_t *binding, void *buffer, uint32_t *length, int32_t timeout_ms) {
    auto *bytes = static_cast<unsigned char *>(buffer);
    const uint32_t wanted = *length;
    uint32_t got = 0;
    int32_t remaining = timeout_ms < 0 ? -1 : timeout_ms;
    int rc = 0;
    for (;;) {
        int32_t slice;
        if (remaining == -1) {
            slice = kSlice;
        } else if (remaining > kSlice) {
            slice = kSlice;
            remaining -= kSlice;
        } else {
            slice = remaining;
            remaining = 0;
        }
        // libusb takes 0 as no limit; 0 here means "what is there now".
        if (slice == 0) slice = 1;
        int n = 0;
        // Taken anew for each slice, so that a close can get in between two of them; the flag and
        // the handle are therefore checked each time.
        lock_enter(&binding->read_lock);
        if (flag_get(binding->read_closing) || binding->device == nullptr) {
            rc = ERR_CLOSED;
        } else {
            // 0x80 is the direction bit of an endpoint address and marks it as device to host, so
            // in_endpoint may be given with or without it.
            int status = g_api.bulk_transfer(binding->device, binding->in_endpoint | 0x80, bytes + got,
                                             static_cast<int>(wanted - got), &n, static_cast<unsigned>(slice));
            rc = comm_libusb_error(status);
        }
        lock_leave(&binding->read_lock);
        // Bytes of a transfer that timed out are kept; the next transfer
        // continues after them.
        if (n > 0) got += static_cast<uint32_t>(std::min<uint32_t>(static_cast<uint32_t>(n), wanted - got));
        if (rc != ERR_TIMEOUT || got == wanted) break;
        if ((n <= 0 && timeout_ms < 0) || remaining == 0) break;
    }
    *length = got;
    return rc;
}

int comm_libusb_write(comm_libusb_t *binding, const void *buffer, uint32_t *length, int32_t timeout_ms) {
    const uint32_t wanted = *length;
    *length = 0;
    // A write has no unlimited form; *length is already 0 here, so the caller sees that nothing
    // left.
    if (timeout_ms < 0) return ERR_INVALID_PARAMETER;
    // Non-const for libusb's signature; an out transfer does not write it.
    auto *bytes = static_cast<unsigned char *>(const_cast<void *>(buffer));
    uint32_t sent = 0;
    int32_t remaining = timeout_ms;
    int rc = 0;
    // Sliced like reads, so that a close never waits long for a device that
    // does not take its data.
    for (;;) {
        int32_t slice = std::min(remaining, kSlice);
        remaining -= slice;
        if (slice == 0) slice = 1;
        int n = 0;
        lock_enter(&binding->write_lock);
        if (flag_get(binding->write_closing) || binding->device == nullptr) {
            rc = ERR_CLOSED;
        } else {
            // Continues behind what has left: if 512 of 1000 bytes went out before a slice timed
            // out, the next one starts at offset 512 with 488 to go.
            int status = g_api.bulk_transfer(binding->device, binding->out_endpoint, bytes + sent,
                                             static_cast<int>(wanted - sent), &n, static_cast<unsigned>(slice));
            rc = comm_libusb_error(status);
        }
        lock_leave(&binding->write_lock);
        if (n > 0) sent += static_cast<uint32_t>(std::min<uint32_t>(static_cast<uint32_t>(n), wanted - sent));
        if (rc != ERR_TIMEOUT || sent == wanted || remaining == 0) break;
    }
    *length = sent;
    return rc;
}

// Appends one record for each device that can be opened. On an error the records appended so far
// stay in the caller's list. g_lock is held throughout, so opening or closing a device elsewhere
// waits for the listing.
int comm_libusb_list(comm_libusb_t *binding, list_t *devices) {
    if (!binding->acquired || devices == nullptr) return ERR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    libusb_device **list = nullptr;
    ssize_t count = g_api.get_device_list(g_context, &list);
    if (count < 0) return comm_libusb_error(static_cast<int>(count));
    int rc = 0;
    for (ssize_t i = 0; i < count && rc == 0; ++i) {
        libusb_device_descriptor d;
        int status = g_api.get_device_descriptor(list[i], &d);
        if (status < 0) {
            rc = comm_libusb_error(status);
            break;
        }
        libusb_device_handle *handle = nullptr;
        // The texts need an open handle, so a device that refuses to open is left out and the
        // listing goes on.
        if (g_api.open(list[i], &handle) < 0) continue;
        auto *record = static_cast<comm_libusb_device_t *>(calloc(1, sizeof(comm_libusb_device_t)));
        // Once appended, the record belongs to the list and is filled in place. If either step
        // fails it is still owned here, and free accepts the null of a failed calloc.
        if (record == nullptr || list_append(devices, record) == nullptr) {
            free(record);
            g_api.close(handle);
            rc = ERR_NOT_ENOUGH_MEMORY;
            break;
        }
        record->vendor = d.idVendor;
        record->product = d.idProduct;
        record->bus = g_api.get_bus_number(list[i]);
        record->address = g_api.get_device_address(list[i]);
        char *texts[3] = {record->manufacturer, record->product_text, record->serial};
        const uint8_t indexes[3] = {d.iManufacturer, d.iProduct, d.iSerialNumber};
        // One text that cannot be read leaves it and the following empty.
        for (int t = 0; t < 3; ++t) {
            // calloc zeroed the record, so a text that the device lacks is already an empty
            // string.
            if (indexes[t] == 0) continue;
            if (read_string(handle, indexes[t], texts[t]) < 0) {
                texts[t][0] = '\0';
                break;
            }
        }
        g_api.close(handle);
    }
    g_api.free_device_list(list, 1);
    return rc;
}
