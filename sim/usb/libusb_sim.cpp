/*
 * Plays libusb in a test process by moving bulk bytes to and from terminals opened for configured
 * devices. The control calls fill a shared device table, queues of faults and scripts, and a
 * record of transfers, which one mutex guards. The library calls first pass through the fault
 * queues and then work on the table, in the usual order of init, list, open, claim and transfer. A
 * handle shares ownership of its device's state, so unplugging, replugging or clearing the table
 * leaves open handles with something valid to refer to. The terminal input and output itself runs
 * without the mutex.
 */
#include "sim/usb/libusb_sim.h"

// The simulator defines the library's own calls: they are exported like
// the real library's, everything else stays hidden.
#pragma GCC visibility push(default)
#include <libusb-1.0/libusb.h>
#pragma GCC visibility pop

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#define EXPORT extern "C"

struct libusb_context {
    int unused;
};

struct SimDeviceState;

// Lives inside the state it points to, so a listed device owns itself in a cycle. Only resetting
// this pointer, as qvxsim_usb_clear does, lets the state be freed.
struct libusb_device {
    std::shared_ptr<SimDeviceState> state;
};

// Owns the terminal's descriptor and closes it when the last owner goes, which can be a handle
// closed after the table was cleared.
struct SimDeviceState {
    int number;
    qvxsim_usb_config config;
    std::string texts[3];
    bool has_text[3];
    // Stays -1 for a silent device, one configured without a terminal.
    int fd = -1;
    std::string line;  // the terminal's path, opened again after a replug
    bool unplugged = false;
    // Set along with unplugged when the terminal is lost. A device taken off by qvxsim_usb_unplug
    // alone has this false, and replug_returned then leaves it off the bus.
    bool gone = false;  // its terminal hung up: it comes back when the path opens again
    libusb_device device;
    ~SimDeviceState() {
        if (fd >= 0) close(fd);
    }
};

struct libusb_device_handle {
    std::shared_ptr<SimDeviceState> state;
    // The interface number held, or -1; bulk transfers are refused with a pipe error while it is
    // -1.
    int claimed = -1;
};

namespace {

// One failure to hand out once; device -1 matches a call on any device and also calls that have no
// device.
struct Fault {
    int device;
    int status;
};

struct Script {
    int device;
    uint8_t endpoint;
    int status;
    int bytes;
};

// Not recursive: record, pace and qvxsim_usb_add lock it themselves, so calling them with it held
// would deadlock.
std::mutex g_mutex;
std::vector<std::shared_ptr<SimDeviceState>> g_devices;
// Devices whose terminal went away, kept while handles and lists may
// still name them.
std::vector<std::shared_ptr<SimDeviceState>> g_replaced;
// Keyed by the libusb function's name, each queue in the order in which the faults were added.
std::map<std::string, std::deque<Fault>> g_faults;
std::deque<Script> g_scripts;
std::vector<qvxsim_usb_transfer> g_record;
std::map<std::string, int> g_calls;
int g_init = 0;
int g_exit = 0;
int g_handles = 0;
libusb_context g_context_storage;
// The full-speed bus: a packet's slot is a 19th of a 1 ms frame.
constexpr int64_t k_slot_ns = 1000000 / 19;
bool g_paced = false;
// End of the last slot given out, in monotonic nanoseconds; shared by the devices, so their
// transfers compete for the same bus time.
int64_t g_bus_next_ns = 0;

const libusb_version kVersion = {1, 0, 26, 0, "", "https://libusb.info"};

// A scripted status for this call, or 0. Under g_mutex.
int injected(const char *function, const SimDeviceState *state) {
    // Counted before the faults are looked at, so a call that is made to fail still shows in
    // qvxsim_usb_counter.
    ++g_calls[function];
    auto it = g_faults.find(function);
    if (it == g_faults.end()) return 0;
    for (auto f = it->second.begin(); f != it->second.end(); ++f) {
        // The oldest matching entry wins. With faults queued for device 1 and then for -1, a call
        // on device 0 skips the first and uses up the second.
        if (f->device == -1 || (state != nullptr && f->device == state->number)) {
            int status = f->status;
            it->second.erase(f);
            return status;
        }
    }
    return 0;
}

// Whether the terminal's other end has gone (the simulator ended).
bool hung_up(int fd) {
    // A zero time-out makes this a look at the present state without waiting. Poll reports hang-up
    // and error whether or not they are asked for.
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The device behind a terminal leaves the bus as an unplugged one does.
// Under g_mutex.
void lose_terminal(SimDeviceState *state) {
    state->unplugged = true;
    state->gone = true;
}

// A device whose terminal went away is plugged in again once its path
// opens (the simulator restarted behind the same link): a new device in
// the old one's place, which keeps answering "no device". Under g_mutex.
void replug_returned() {
    for (auto &d : g_devices) {
        // Notices a simulator that ended while no transfer was running, so listing alone is enough
        // to drop its device.
        if (!d->unplugged && d->fd >= 0 && hung_up(d->fd)) lose_terminal(d.get());
        if (!d->gone || d->line.empty()) continue;
        // O_NOCTTY keeps the terminal from becoming the process's controlling one, and O_NONBLOCK
        // is what lets read_some and write_all keep their own deadlines.
        const int fd = open(d->line.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // The path can open although nobody is at the other end; the device then stays away until
        // a later listing tries again.
        if (hung_up(fd)) {
            close(fd);
            continue;
        }
        // The old state is not revived, because handles opened before the loss share it and must
        // go on getting LIBUSB_ERROR_NO_DEVICE.
        auto fresh = std::make_shared<SimDeviceState>();
        fresh->number = d->number;
        fresh->config = d->config;
        for (int i = 0; i < 3; ++i) {
            fresh->texts[i] = d->texts[i];
            fresh->has_text[i] = d->has_text[i];
        }
        fresh->fd = fd;
        fresh->line = d->line;
        fresh->device.state = fresh;
        // Device lists hold plain pointers into the old state, so it must stay alive after its
        // place in the table is taken. The new state keeps the same index and number.
        g_replaced.push_back(d);
        d = fresh;
    }
}

// Checks a call on an open handle.
int handle_call(const char *function, libusb_device_handle *h) {
    if (h == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
    // Tested before the faults, so a call on an unplugged device neither uses up a scripted status
    // nor adds to the call count.
    if (h->state->unplugged) return LIBUSB_ERROR_NO_DEVICE;
    return injected(function, h->state.get());
}

int64_t now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for the terminal until the deadline (ms, < 0 for ever).
bool wait_fd(int fd, short events, int64_t deadline) {
    // Polls in slices of at most 100 ms and checks the deadline between them: with 250 ms left it
    // waits about 100, 100 and 50. A slice that ends without an event, or a signal, just starts
    // the next round.
    for (;;) {
        int wait = -1;
        if (deadline >= 0) {
            int64_t left = deadline - now_ms();
            if (left <= 0) return false;
            wait = static_cast<int>(std::min<int64_t>(left, 100));
        } else {
            wait = 100;
        }
        struct pollfd p = {fd, events, 0};
        int n = poll(&p, 1, wait);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// Reads what is there (after waiting for the first byte) up to length.
int read_some(int fd, unsigned char *data, int length, int64_t deadline, int *transferred) {
    *transferred = 0;
    // Keeps reading until the buffer is full or the terminal runs dry. With length 64 and 10 bytes
    // there, the first read takes 10, the second finds nothing, and the call succeeds with 10. A
    // time-out is therefore reported only when no byte came.
    while (*transferred < length) {
        ssize_t n = read(fd, data + *transferred, static_cast<size_t>(length - *transferred));
        if (n > 0) {
            *transferred += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return LIBUSB_ERROR_IO;
        if (*transferred > 0) return 0;  // a short packet ends the transfer
        if (!wait_fd(fd, POLLIN, deadline)) return LIBUSB_ERROR_TIMEOUT;
    }
    return 0;
}

int write_all(int fd, const unsigned char *data, int length, int64_t deadline, int *transferred) {
    *transferred = 0;
    // Unlike reading, a partial write is not success: it goes on until everything is written. On a
    // time-out or error, the count still tells how much went out.
    while (*transferred < length) {
        ssize_t n = write(fd, data + *transferred, static_cast<size_t>(length - *transferred));
        if (n > 0) {
            *transferred += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return LIBUSB_ERROR_IO;
        if (!wait_fd(fd, POLLOUT, deadline)) return LIBUSB_ERROR_TIMEOUT;
    }
    return 0;
}

int64_t now_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// On a paced bus, waits until the slots of the bytes moved have passed:
// each packet takes the next free slot from now on.
void pace(int transferred) {
    if (transferred <= 0) return;
    int64_t end;
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        if (!g_paced) return;
        // Starts at the present or where the last transfer ended, whichever is later, so an idle
        // bus saves up no credit.
        int64_t slot = std::max(now_ns(), g_bus_next_ns);
        // Rounds up to a slot boundary. A slot is 1000000 / 19 = 52631 ns, so a start at 100000
        // becomes 2 * 52631 = 105262.
        slot = (slot + k_slot_ns - 1) / k_slot_ns * k_slot_ns;
        // Counts started 64-byte packets: 130 bytes give (130 + 63) / 64 = 3 slots, 157893 ns.
        end = slot + (transferred + 63) / 64 * k_slot_ns;
        g_bus_next_ns = end;
    }
    // The slot is reserved under the mutex but slept out without it, so other threads can queue
    // behind it. The absolute time keeps an interrupted sleep from growing longer when it is
    // resumed.
    struct timespec until = {static_cast<time_t>(end / 1000000000), static_cast<long>(end % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void record(int device, uint8_t endpoint, int length, unsigned timeout, int status, int transferred) {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_record.push_back({device, endpoint, length, timeout, status, transferred});
}

}  // namespace

// ---- control of the simulator

QVXSIM_USB_API int qvxsim_usb_add(const qvxsim_usb_config *config) {
    auto state = std::make_shared<SimDeviceState>();
    state->config = *config;
    const char *texts[3] = {config->manufacturer, config->product_text, config->serial};
    for (int i = 0; i < 3; ++i) {
        state->has_text[i] = texts[i] != nullptr;
        if (texts[i] != nullptr) state->texts[i] = texts[i];
    }
    // The strings belong to the caller and may go after this call; the copies in texts and line
    // are what is used from here on.
    state->config.manufacturer = state->config.product_text = state->config.serial = nullptr;
    state->config.line = nullptr;
    if (config->line != nullptr) {
        state->fd = open(config->line, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (state->fd < 0) return -1;
        state->line = config->line;
    }
    // Closes the ownership cycle only after the terminal has opened; set before the early return,
    // it would keep the failed state alive for ever.
    state->device.state = state;
    std::lock_guard<std::mutex> guard(g_mutex);
    // The number is the index in g_devices, which holds because entries are replaced in place and
    // removed only all together.
    state->number = static_cast<int>(g_devices.size());
    g_devices.push_back(state);
    return state->number;
}

QVXSIM_USB_API int qvxsim_usb_add_from(const char *text) {
    if (text == nullptr) return -1;
    struct Entry {
        uint16_t ids[2];
        std::string fields[4];
    };
    // The whole text is parsed before the first device is added, so a malformed last entry leaves
    // the table untouched.
    std::vector<Entry> entries;
    std::string all = text;
    size_t start = 0;
    // Runs once more when start equals the size, which gives an empty item that is skipped; a
    // trailing or doubled ';' is therefore harmless.
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string item = all.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        std::vector<std::string> parts;
        size_t from = 0;
        for (;;) {
            size_t colon = item.find(':', from);
            parts.push_back(item.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
            if (colon == std::string::npos || parts.size() == 6) break;
            from = colon + 1;
        }
        if (parts.size() != 6 || parts[5].empty()) return -1;
        Entry e;
        for (int i = 0; i < 2; ++i) {
            char *rest = nullptr;
            unsigned long id = strtoul(parts[i].c_str(), &rest, 16);
            // The empty field needs its own test, since strtoul would accept it as 0. "2047" gives
            // 0x2047, while "20x7" stops at the x and is refused.
            if (parts[i].empty() || *rest != '\0' || id > 0xFFFF) return -1;
            e.ids[i] = static_cast<uint16_t>(id);
        }
        for (int i = 0; i < 4; ++i) e.fields[i] = parts[2 + i];
        entries.push_back(std::move(e));
    }
    std::vector<int> added;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        // An empty field becomes null, meaning the device lacks that string. The pointers reach
        // into entries, which outlives the call that copies them.
        auto text_of = [](const std::string &t) { return t.empty() ? nullptr : t.c_str(); };
        // Addresses count up from 5 by position in the text, so the third entry gets 7.
        qvxsim_usb_config config{e.ids[0], e.ids[1], text_of(e.fields[0]), text_of(e.fields[1]),
                                 text_of(e.fields[2]), 1, static_cast<uint8_t>(5 + i), 1, 0, 0x01, 0x81,
                                 e.fields[3].c_str()};
        int number = qvxsim_usb_add(&config);
        if (number < 0) {
            std::lock_guard<std::mutex> guard(g_mutex);
            // Devices already added are unplugged rather than erased, because erasing would shift
            // the indexes that serve as device numbers.
            for (int n : added) g_devices[static_cast<size_t>(n)]->unplugged = true;
            return -1;
        }
        added.push_back(number);
    }
    return static_cast<int>(added.size());
}

QVXSIM_USB_API void qvxsim_usb_clear() {
    std::lock_guard<std::mutex> guard(g_mutex);
    // Each device refers to itself through its listed record.
    for (auto &d : g_devices) d->device.state.reset();
    for (auto &d : g_replaced) d->device.state.reset();
    g_devices.clear();
    g_replaced.clear();
    g_faults.clear();
    g_scripts.clear();
    g_record.clear();
    g_calls.clear();
    // The count of open handles is not reset: handles survive a clear, and closing them later
    // still takes it down.
    g_init = g_exit = 0;
    g_paced = false;
    g_bus_next_ns = 0;
}

QVXSIM_USB_API void qvxsim_usb_unplug(int device) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (device >= 0 && device < static_cast<int>(g_devices.size())) g_devices[device]->unplugged = true;
}

QVXSIM_USB_API void qvxsim_usb_fail(const char *function, int device, int status, int times) {
    std::lock_guard<std::mutex> guard(g_mutex);
    // Appended behind earlier faults, so two calls with different statuses give them in that
    // order; times of 0 or less adds nothing.
    for (int i = 0; i < times; ++i) g_faults[function].push_back({device, status});
}

QVXSIM_USB_API void qvxsim_usb_script(int device, uint8_t endpoint, int status, int bytes) {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_scripts.push_back({device, endpoint, status, bytes});
}

QVXSIM_USB_API void qvxsim_usb_set_paced(int paced) {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_paced = paced != 0;
    g_bus_next_ns = 0;
}

QVXSIM_USB_API int qvxsim_usb_transfers(qvxsim_usb_transfer *out, int max) {
    std::lock_guard<std::mutex> guard(g_mutex);
    int n = static_cast<int>(g_record.size());
    // Copies the oldest first but returns the full count, so a max of 0 asks for the number
    // without writing to out.
    for (int i = 0; i < std::min(n, max); ++i) out[i] = g_record[static_cast<size_t>(i)];
    return n;
}

QVXSIM_USB_API int qvxsim_usb_counter(const char *name) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (strcmp(name, "init") == 0) return g_init;
    if (strcmp(name, "exit") == 0) return g_exit;
    if (strcmp(name, "handles") == 0) return g_handles;
    // Only functions that pass through injected are counted; for others, such as libusb_close, the
    // answer is 0.
    auto it = g_calls.find(name);
    return it != g_calls.end() ? it->second : 0;
}

// ---- the libusb calls the driver uses

EXPORT int libusb_init(libusb_context **ctx) {
    static std::once_flag environment;
    // Runs before the mutex is taken, since adding devices locks it. It happens once per process,
    // so devices from the environment do not come back after a clear.
    std::call_once(environment, [] {
        const char *text = getenv("QVXSIM_USB");
        if (text != nullptr && *text != '\0' && qvxsim_usb_add_from(text) < 0)
            fprintf(stderr, "libusb simulator: QVXSIM_USB is not a list of VVVV:PPPP:manufacturer:product:serial:terminal\n");
    });
    std::lock_guard<std::mutex> guard(g_mutex);
    int status = injected("libusb_init", nullptr);
    if (status != 0) return status;
    ++g_init;
    if (ctx != nullptr) *ctx = &g_context_storage;
    return 0;
}

EXPORT void libusb_exit(libusb_context *) {
    std::lock_guard<std::mutex> guard(g_mutex);
    ++g_exit;
}

EXPORT const libusb_version *libusb_get_version() { return &kVersion; }

EXPORT int libusb_has_capability(uint32_t) { return 0; }

EXPORT ssize_t libusb_get_device_list(libusb_context *, libusb_device ***list) {
    std::lock_guard<std::mutex> guard(g_mutex);
    int status = injected("libusb_get_device_list", nullptr);
    if (status != 0) return status;
    // Listing is the one moment when a restarted simulator's device returns; a program must list
    // again to find it.
    replug_returned();
    std::vector<libusb_device *> present;
    for (auto &d : g_devices) {
        if (!d->unplugged) present.push_back(&d->device);
    }
    // Ends with a null as callers of libusb expect. The entries point into the table's states and
    // take no ownership, so the list must not be used after a clear.
    auto **out = new libusb_device *[present.size() + 1];
    std::copy(present.begin(), present.end(), out);
    out[present.size()] = nullptr;
    *list = out;
    return static_cast<ssize_t>(present.size());
}

EXPORT void libusb_free_device_list(libusb_device **list, int) { delete[] list; }

EXPORT uint8_t libusb_get_bus_number(libusb_device *dev) { return dev->state->config.bus; }
// Derived from the number, so it differs between devices and stays the same over a replug.
EXPORT uint8_t libusb_get_port_number(libusb_device *dev) { return static_cast<uint8_t>(dev->state->number + 1); }
EXPORT uint8_t libusb_get_device_address(libusb_device *dev) { return dev->state->config.address; }

EXPORT int libusb_get_device_descriptor(libusb_device *dev, libusb_device_descriptor *desc) {
    std::lock_guard<std::mutex> guard(g_mutex);
    int status = injected("libusb_get_device_descriptor", dev->state.get());
    if (status != 0) return status;
    const SimDeviceState &s = *dev->state;
    memset(desc, 0, sizeof *desc);
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bcdUSB = 0x0200;
    desc->bMaxPacketSize0 = 64;
    desc->idVendor = s.config.vendor;
    desc->idProduct = s.config.product;
    // These indexes less one select the entry of texts in libusb_get_string_descriptor_ascii; 0
    // says there is no string.
    desc->iManufacturer = s.has_text[0] ? 1 : 0;
    desc->iProduct = s.has_text[1] ? 2 : 0;
    desc->iSerialNumber = s.has_text[2] ? 3 : 0;
    desc->bNumConfigurations = 1;
    return 0;
}

EXPORT int libusb_open(libusb_device *dev, libusb_device_handle **handle) {
    std::lock_guard<std::mutex> guard(g_mutex);
    int status = injected("libusb_open", dev->state.get());
    if (status != 0) return status;
    // The device may have left after it was listed; a scripted status takes precedence over this.
    if (dev->state->unplugged) return LIBUSB_ERROR_NO_DEVICE;
    *handle = new libusb_device_handle{dev->state};
    ++g_handles;
    return 0;
}

EXPORT void libusb_close(libusb_device_handle *handle) {
    if (handle == nullptr) return;
    std::lock_guard<std::mutex> guard(g_mutex);
    // Counted down under the same mutex as the deletion, which may drop the last owner of a
    // cleared device and so close its terminal.
    --g_handles;
    delete handle;
}

EXPORT int libusb_set_auto_detach_kernel_driver(libusb_device_handle *h, int) {
    std::lock_guard<std::mutex> guard(g_mutex);
    return handle_call("libusb_set_auto_detach_kernel_driver", h);
}

EXPORT int libusb_set_configuration(libusb_device_handle *h, int configuration) {
    std::lock_guard<std::mutex> guard(g_mutex);
    int status = handle_call("libusb_set_configuration", h);
    if (status != 0) return status;
    return configuration == h->state->config.configuration ? 0 : LIBUSB_ERROR_NOT_FOUND;
}

EXPORT int libusb_claim_interface(libusb_device_handle *h, int interface) {
    std::lock_guard<std::mutex> guard(g_mutex);
    int status = handle_call("libusb_claim_interface", h);
    if (status != 0) return status;
    if (interface != h->state->config.interface) return LIBUSB_ERROR_NOT_FOUND;
    h->claimed = interface;
    return 0;
}

EXPORT int libusb_release_interface(libusb_device_handle *h, int interface) {
    std::lock_guard<std::mutex> guard(g_mutex);
    int status = handle_call("libusb_release_interface", h);
    if (status != 0) return status;
    // Claimed is -1 before a claim and after a release, so releasing twice gives
    // LIBUSB_ERROR_NOT_FOUND.
    if (interface != h->claimed) return LIBUSB_ERROR_NOT_FOUND;
    h->claimed = -1;
    return 0;
}

EXPORT int libusb_reset_device(libusb_device_handle *h) {
    std::lock_guard<std::mutex> guard(g_mutex);
    return handle_call("libusb_reset_device", h);
}

EXPORT int libusb_get_string_descriptor_ascii(libusb_device_handle *h, uint8_t index, unsigned char *data,
                                              int length) {
    std::lock_guard<std::mutex> guard(g_mutex);
    int status = handle_call("libusb_get_string_descriptor_ascii", h);
    if (status != 0) return status;
    if (index < 1 || index > 3 || !h->state->has_text[index - 1] || length <= 0) return LIBUSB_ERROR_INVALID_PARAM;
    const std::string &text = h->state->texts[index - 1];
    // As libusb: at most length - 1 characters and a NUL.
    int n = std::min(static_cast<int>(text.size()), length - 1);
    // With a text of 10 characters and a length of 8, 7 are copied and 7 is returned; the NUL is
    // not counted.
    memcpy(data, text.data(), static_cast<size_t>(n));
    data[n] = '\0';
    return n;
}

EXPORT int libusb_bulk_transfer(libusb_device_handle *h, unsigned char endpoint, unsigned char *data, int length,
                                int *transferred, unsigned int timeout) {
    *transferred = 0;
    // A share of the state keeps the descriptor open while the transfer runs without the mutex,
    // even if the table is cleared meanwhile.
    std::shared_ptr<SimDeviceState> state;
    // A byte count of -1 marks that no script was found, since 0 is a valid script that moves
    // nothing.
    Script script{-1, 0, 0, -1};
    int status;
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        status = handle_call("libusb_bulk_transfer", h);
        if (status == 0) {
            state = h->state;
            bool in = (endpoint & 0x80) != 0;
            uint8_t wanted = in ? state->config.in_endpoint : state->config.out_endpoint;
            if (endpoint != wanted || h->claimed < 0) status = LIBUSB_ERROR_PIPE;
            // Takes the oldest script for this device and endpoint. It is used up even when the
            // transfer is about to fail with a pipe error.
            for (auto it = g_scripts.begin(); it != g_scripts.end(); ++it) {
                if (it->device == state->number && it->endpoint == endpoint) {
                    script = *it;
                    g_scripts.erase(it);
                    break;
                }
            }
        }
    }
    // A call refused by handle_call is recorded with device -1, because state is set only once
    // that check passes; a pipe error carries the real number.
    int number = state ? state->number : -1;
    if (status != 0) {
        record(number, endpoint, length, timeout, status, 0);
        return status;
    }
    int fd = state->fd;
    bool in = (endpoint & 0x80) != 0;
    if (script.bytes >= 0) {
        // Scripted: the bytes that are there (or come within 2 s), then the
        // status at once.
        int limit = std::min(script.bytes, length);
        int64_t deadline = now_ms() + 2000;
        int moved = 0;
        // Loops because read_some returns after each burst: for a script of 100 bytes, 40 that
        // arrive first are followed by a wait for the other 60, all within one deadline.
        while (fd >= 0 && moved < limit) {
            int n = 0;
            int rc = in ? read_some(fd, data + moved, limit - moved, deadline, &n)
                        : write_all(fd, data + moved, limit - moved, deadline, &n);
            moved += n;
            // A time-out or error only stops the moving; the caller still gets the scripted
            // status.
            if (rc != 0) break;
        }
        *transferred = moved;
        record(number, endpoint, length, timeout, script.status, moved);
        return script.status;
    }
    // libusb takes 0 as no limit.
    int64_t deadline = timeout == 0 ? -1 : now_ms() + timeout;
    // Poll ignores a negative descriptor, so the wait for a silent device just sleeps until the
    // deadline. A read without a time limit fails at once instead of blocking for ever.
    if (fd < 0) {
        // A silent device takes what is sent and never answers.
        if (!in) *transferred = length;
        else if (deadline >= 0) wait_fd(-1, 0, deadline);
        else status = LIBUSB_ERROR_IO;
        if (in && status == 0) status = LIBUSB_ERROR_TIMEOUT;
    } else {
        status = in ? read_some(fd, data, length, deadline, transferred)
                    : write_all(fd, data, length, deadline, transferred);
        pace(*transferred);
        // Checked only after a failure, so bytes read before the hang-up are still delivered as a
        // success and a later transfer reports the loss.
        if (status != 0 && hung_up(fd)) {
            std::lock_guard<std::mutex> guard(g_mutex);
            lose_terminal(state.get());
            status = LIBUSB_ERROR_NO_DEVICE;
        }
    }
    record(number, endpoint, length, timeout, status, *transferred);
    return status;
}
