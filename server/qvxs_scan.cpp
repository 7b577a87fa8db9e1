/*
 * Answers a scan request by walking a table of model rows over candidate serial and USB paths and
 * returning a proposed configuration for what replied. The request handler takes down the server's
 * own site, attaches one group per path to the emptied site and runs a detection thread per group:
 * USB groups in turn, serial groups side by side. The threads report through the step and hit
 * counters under the site lock and through the model and interface fields of their group. Those
 * group fields are read only after the threads have been joined, and the joining must also come
 * before the site is rebuilt from the settings. The port list request is separate and leaves the
 * site alone.
 */
#include "server/qvxs_scan.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/bbuf.h"
#include "common/cfg_tree.h"
#include "common/comm/comm_serial.h"
#include "common/comm/comm_usb.h"
#include "common/cstr.h"
#include "common/err.h"
#include "common/event.h"
#include "common/sys.h"
#include "server/drivers/qvxs_driver.h"
#include "server/qvxs.h"

namespace {

// One attempt of a detection. A type may have several rows, which differ in USB pattern or
// interface number, and rows are tried in table order.
struct detect_row_t {
    const char *type;
    bool serial;
    const char *usb;  // pattern of the USB path, null when none
    bool onewire;     // tried also outside a scan
    uint32_t interface_number;
};

// These patterns are compared with a group's path and not used as formats. The comparison covers
// at most 25 characters, which ends before the index or %d field.
constexpr const char *kFtdi218 = "usb:ftd2xx/QELTRO TQ-218/:9600/8/N/1/N";
constexpr const char *kFtdi208 = "usb:ftd2xx/QELTRO RI-208/:9600/8/N/1/N";
constexpr const char *kFtdi208Lines = "usb:ftd2xx/QELTRO RI-208/:9600/8/N/1/dtrrts";
constexpr const char *kFtdi212 = "usb:ftd2xx/QELTRO TQ-212/:19200/8/E/1/N";
constexpr const char *kFtdi102 = "usb:ftd2xx/QELTRO TQ-102/%d:9600/8/O/1/dtrrts";
constexpr const char *kLibusb = "usb:libusb/2047/0A46////1/0/1/129/%d";

const detect_row_t kRows[] = {
    {"TQ205", false, kLibusb, false, 0},        {"TQ217", true, kFtdi218, false, 0},
    {"TQ211", true, kFtdi208, true, 0},         {"TQ212", true, kFtdi212, false, 0},
    {"TQ224", true, nullptr, false, 0},         {"TQ226", false, kLibusb, false, 0},
    {"TQ231", true, kFtdi102, false, 0},        {"TQ237", false, kLibusb, false, 0},
    {"TQ241", true, kFtdi102, false, 0},        {"TQ241", true, kFtdi102, false, 0},
    {"TQ246", true, nullptr, false, 0},         {"TQ246", true, kFtdi102, false, 0},
    {"TQ251", true, nullptr, false, 0},         {"TQ251", true, kFtdi102, false, 0},
    {"TQ251v2", true, nullptr, false, 0},       {"TQ251v2", true, kFtdi102, false, 0},
    {"TQ414", true, kFtdi218, false, 0},        {"TQ421A", true, nullptr, false, 0},
    {"KAPSEL_21", true, kFtdi208Lines, true, 0}, {"KAPSEL_21", true, nullptr, true, 1},
    {"KAPSEL_22", true, kFtdi208Lines, true, 0}, {"KAPSEL_22", true, nullptr, true, 1},
    {"KAPSEL_23", true, kFtdi208Lines, true, 0}, {"KAPSEL_23", true, nullptr, true, 1},
    {"TQ423", false, kLibusb, false, 0},
};
// Also the number of progress steps a group contributes to a scan, so the total follows the table
// when rows are added.
constexpr uint32_t kRowCount = sizeof kRows / sizeof kRows[0];
static_assert(kRowCount == 25);

// The position in this array is the model code kept in detected_model. The 18 names take codes 0
// to 17, which leaves QVXS_MODEL_UNKNOWN (18) just past the end; a name added here needs that
// constant raised with it, or a group without a hit would pass as the new model.
const char *const kModelNames[] = {
    "TQ205", "TQ211", "TQ212", "TQ217", "TQ226", "KAPSEL_21", "KAPSEL_22", "KAPSEL_23", "TQ421A",
    "TQ224", "TQ231", "TQ237", "TQ241", "TQ246", "TQ251", "TQ251v2", "TQ414", "TQ423",
};
constexpr uint32_t kModelCount = sizeof kModelNames / sizeof kModelNames[0];

// Used as format strings with a single int argument, so an entry must hold exactly one %d and no
// other conversion.
const char *const kUsbDescriptions[] = {
    "usb:ftd2xx/QELTRO TQ-212/%d:19200/8/E/1/N", "usb:ftd2xx/QELTRO RI-208/%d:9600/8/N/1/N",
    "usb:ftd2xx/QELTRO TQ-221/%d:19200/8/E/1/N", "usb:ftd2xx/QELTRO TQ-102/%d:9600/8/O/1/dtrrts",
    "usb:libusb/2047/0A46////1/0/1/129/%d",
};


qvxs_scan_timing_t timing() { return qvxs_test_controls().scan; }

constexpr size_t kMaxPortLine = 255;

bool starts_with(const char *text, const char *prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// atomic_ref needs a non-const object, hence the cast; the load itself writes nothing. The
// detection thread sets the flag while the request's thread polls it.
uint8_t load_flag(const uint8_t &flag) { return std::atomic_ref<uint8_t>(const_cast<uint8_t &>(flag)).load(); }
void store_flag(uint8_t &flag, uint8_t value) { std::atomic_ref<uint8_t>(flag).store(value); }

// Without a callback the result is 0, which callers read as "go on", so a request without a
// progress record is not cancelled from here.
int send_progress(qvxs_progress_t *progress, int32_t value, uint32_t length, const void *data) {
    if (progress == nullptr || progress->progress == nullptr) return 0;
    return progress->progress(progress->context, value, length, data);
}

// Returns true when the stop event was signalled during the wait.
bool stop_seen(qvxs_group_t *group, uint32_t ms) {
    uint8_t signalled = 0;
    // A failed wait counts as a stop, so a detection does not run on when its stop event cannot be
    // read.
    if (event_wait_for(&group->detect_stop, ms, &signalled) != 0) return true;
    return signalled != 0;
}

// Detection skips types the group already has. The temporary device of an attempt is not put in
// this list, so it does not hide later rows of its own type.
bool type_attached(qvxs_group_t *group, const char *type) {
    for (list_node_t *n = list_begin(&group->devices); n != nullptr; n = list_node_next(n)) {
        auto *device = static_cast<qvxs_device_t *>(list_node_data(n));
        if (device->type != nullptr && strcmp(device->type, type) == 0) return true;
    }
    return false;
}

bool row_suits(const detect_row_t &row, const qvxs_group_t *group) {
    const char *path = group->path;
    if (starts_with(path, "usb:")) {
        if (row.usb == nullptr) return false;
        // A USB path suits a row when its first 21 characters agree with the pattern, or the whole
        // path if it is shorter. "usb:ftd2xx/QELTRO TQ-" is exactly 21 long, so a TQ-221 path also
        // suits the TQ-218, TQ-212 and TQ-102 rows, while an RI-208 path does not.
        size_t length = strlen(path);
        size_t wide = length < 25 ? length : 25;
        size_t narrow = length < 21 ? length : 21;
        return strncmp(path, row.usb, wide) == 0 || strncmp(path, row.usb, narrow) == 0;
    }
    // Serial paths take only rows marked serial. A path that is neither USB nor serial suits every
    // row.
    if (strncmp(path, "seri", 4) == 0 && !row.serial) return false;
    return true;
}

bool channel_connected(qvxs_group_t *group) {
    return std::atomic_ref<uint8_t>(group->channel.connected).load() != 0 &&
           std::atomic_ref<uint8_t>(group->channel.closing).load() == 0;
}

// Tries one row on the group's path; true when a device of the row answered.
bool try_row(qvxs_group_t *group, const detect_row_t &row, uint32_t number, bool *stop) {
    // A connection left open by an earlier row is replaced, so this row does not inherit it. If
    // the channel is not connected, opening waits until a driver has claimed the device.
    if (channel_connected(group)) {
        lock_enter(&group->lock);
        comm_close(&group->channel);
        int rc = comm_open(&group->channel, group->path, false);
        lock_leave(&group->lock);
        if (rc != 0) return false;
    }
    char name[64];
    cstr_format(name, sizeof name, "%s_%u", row.type, number);
    qvxs_device_t *device = nullptr;
    // The device gets its own copies of name and type, so the local buffer may go out of scope. It
    // is never attached to the group and must be freed here.
    if (qvxs_device_create(number, name, row.type, &device) != 0) return false;
    device->quick = 1;
    device->group = group;
    // Waiting on the stop event instead of sleeping lets a stop cut the settling time short.
    if (stop_seen(group, timing().settle_ms)) *stop = true;
    bool found = false;
    qvxs_device_create_args_t args = {row.type,    nullptr,         nullptr, &group->queue,
                                      &group->channel, group->path, nullptr};
    // The drivers are offered the device in table order up to the null entry. The first one that
    // sets a context has claimed it and ends the search, whether or not a device then answers; a
    // driver that succeeds without a context passes it on.
    for (const qvxs_driver_entry *entry = qvxs_device_types_get(); *entry != nullptr; ++entry) {
        if (*stop || stop_seen(group, 0)) {
            *stop = true;
            break;
        }
        device->driver = *entry;
        device->context = nullptr;
        if (qvxs_device_call(device, QVXS_FN_CREATE, &args) != 0) {
            // Clearing the driver keeps DESTROY below from going to one whose CREATE failed.
            device->driver = nullptr;
            break;
        }
        if (device->context == nullptr) continue;
        bool open = channel_connected(group) || comm_open(&group->channel, group->path, true) == 0;
        if (open) {
            qvxs_device_detect_args_t detect = {0, row.interface_number};
            if (qvxs_device_call(device, QVXS_FN_DETECT, &detect) == 0) {
                if (detect.answered) {
                    group->detected_interface = row.interface_number;
                    group->detected_model = qvxs_model_code(row.type);
                    found = true;
                } else {
                    group->detected_model = QVXS_MODEL_UNKNOWN;
                }
            }
        }
        break;
    }
    // DESTROY goes only to a driver that claimed the device, and before the device is freed, as
    // the call still uses it.
    if (device->driver != nullptr && device->context != nullptr)
        qvxs_device_call(device, QVXS_FN_DESTROY, nullptr);
    qvxs_device_free(device);
    free(device);
    return found;
}

// A scan tries an FTDI path only when its index names a converter that is
// attached: opening it would fall back to another converter of the
// description, and the scan would find that one twice.
bool converter_absent(const qvxs_group_t *group) {
    if (!starts_with(group->path, "usb:ftd2xx")) return false;
    uint8_t present = 0;
    // The lookup takes the path without its "usb:" prefix. A lookup that fails counts as absent.
    return comm_usb_ftd2xx_present(group->path + 4, &present) != 0 || present == 0;
}

uint32_t detect_thread(void *argument) {
    auto *group = static_cast<qvxs_group_t *>(argument);
    qvxs_site_t *site = qvxs_get_site();
    // Read once at the start; qvxs_group_auto_detect_start sets it before the thread exists.
    bool scan = group->scan != 0;
    const bool absent = scan && converter_absent(group);
    bool found_any = false;
    bool stopping = false;
    bool previous_hit = false;
    bool stop = false;
    uint32_t number = 0;
    for (const detect_row_t &row : kRows) {
        if (stop) break;
        if (scan) {
            // After a hit the remaining rows are only counted, not tried, so the group still
            // delivers its share of the steps.
            if (found_any) stopping = true;
            // The row after a hit adds no step, because the hit's own step follows after the loop.
            // With a hit on the fourth row, 4 steps come before it, the fifth row adds none, the
            // other 20 add one each and the final step makes 25.
            if (!previous_hit) qvxs_scan_step(site, false);
            previous_hit = false;
            if (stopping) continue;
        }
        if (!scan && !row.onewire) continue;
        // Checked after the step is counted, so an absent converter still moves the progress on by
        // a full group.
        if (absent) continue;
        if (type_attached(group, row.type)) continue;
        if (!row_suits(row, group)) continue;
        // The number rises only for rows that are really tried, which gives the temporary devices
        // of one detection distinct names.
        if (try_row(group, row, ++number, &stop)) {
            found_any = true;
            previous_hit = true;
        }
    }
    if (scan && found_any) {
        // The hit is counted only here, once per group, and this is the count that is held against
        // the scan's limit.
        qvxs_scan_step(site, true);
        lock_enter(&group->lock);
        comm_close(&group->channel);
        lock_leave(&group->lock);
    }
    // Set last, after the channel is closed, because the USB phase moves on to the next group when
    // it sees this flag.
    store_flag(group->detection_done, 1);
    return 0;
}

// A wait of zero milliseconds only asks whether the thread has ended. A group whose detection was
// never started counts as not running.
bool thread_running(qvxs_group_t *group) {
    if (!thread_is_valid(&group->detect_thread)) return false;
    uint8_t ended = 0;
    thread_wait(&group->detect_thread, 0, &ended);
    return !ended;
}

bool is_usb(const qvxs_group_t *group) { return starts_with(group->path, "usb:"); }

// The visitor returns true to go on and false to end the walk early.
template <typename F>
void each_group(qvxs_site_t *site, F visit) {
    for (list_node_t *g = list_begin(&site->groups); g != nullptr; g = list_node_next(g))
        if (!visit(static_cast<qvxs_group_t *>(list_node_data(g)))) return;
}

struct scan_t {
    qvxs_site_t *site;
    qvxs_progress_t *progress;

    // Detection threads raise the counters under the same lock, so the four values belong to one
    // moment.
    void counters(uint32_t *steps, uint32_t *total, uint32_t *found, uint32_t *limit) {
        lock_enter(&site->lock);
        *steps = site->scan_steps;
        *total = site->scan_total;
        *found = site->scan_found;
        *limit = site->scan_limit;
        lock_leave(&site->lock);
    }
    // The server closing stops the scan as the caller's answer would.
    bool asked_to_stop() { return qvxs_closing() || send_progress(progress, 206, 0, nullptr) != 0; }
    // Found below the limit and steps below the total.
    bool room() {
        // A limit of 0 leaves no room from the start, so such a request runs no detection at all.
        uint32_t steps, total, found, limit;
        counters(&steps, &total, &found, &limit);
        return found < limit && steps < total;
    }
    bool go_on() { return room() && !asked_to_stop(); }

    // USB groups one at a time.
    void usb_phase() {
        // Each pass deals with the first unfinished USB group only: it starts the detection or
        // sleeps a little, then walks the list again from the front. That keeps a single USB
        // detection going and checks for a stop or a reached limit between passes. The phase ends
        // when a walk finds nothing left to do.
        for (;;) {
            if (!go_on()) return;
            bool again = false;
            each_group(site, [&](qvxs_group_t *group) {
                if (!is_usb(group) || load_flag(group->detection_done)) return true;
                if (thread_is_valid(&group->detect_thread)) {
                    // The thread has ended, so there is nothing to wait for and the walk goes on
                    // to the next group.
                    if (!thread_running(group)) return true;
                    sys_sleep(timing().look_ms);
                } else {
                    qvxs_group_auto_detect_start(group, 1);
                }
                again = true;
                return false;
            });
            if (!again) return;
        }
    }

    void wait_usb() {
        // The done flag is set shortly before its thread ends, so a thread may still be finishing
        // here. The wait is bounded per group by wait_max_ms; whatever still runs after it is
        // joined in end_all.
        each_group(site, [&](qvxs_group_t *group) {
            if (!is_usb(group)) return true;
            for (uint32_t waited = 0; waited < timing().wait_max_ms; waited += timing().look_ms) {
                if (!thread_running(group)) break;
                if (!go_on()) return false;
                sys_sleep(timing().look_ms);
            }
            return true;
        });
    }

    void serial_phase() {
        // Serial detections are all started without waiting for one another, unlike the USB ones.
        each_group(site, [&](qvxs_group_t *group) {
            if (is_usb(group)) return true;
            if (!go_on()) return false;
            qvxs_group_auto_detect_start(group, 1);
            return true;
        });
        for (;;) {
            uint32_t steps, total, found, limit;
            counters(&steps, &total, &found, &limit);
            if (found >= limit || steps >= total) return;
            if (asked_to_stop()) return;
            bool running = false;
            // The walk stops at the first running thread, so the flag ends up false only when no
            // group is running. This also ends the phase when a detection could not start and its
            // steps will never arrive.
            each_group(site, [&](qvxs_group_t *group) {
                running = thread_running(group);
                return !running;
            });
            if (!running) return;
            sys_sleep(timing().look_ms);
        }
    }

    // Every detection ends before the site is taken down: a thread left
    // running would work on freed groups.
    void end_all() {
        // All groups are signalled before the first join, so the detections wind down together
        // instead of one after another.
        each_group(site, [](qvxs_group_t *group) {
            qvxs_group_stop_auto_detect(group);
            return true;
        });
        each_group(site, [](qvxs_group_t *group) {
            if (thread_is_valid(&group->detect_thread)) {
                thread_wait(&group->detect_thread, SYS_INFINITE, nullptr);
                thread_forget(&group->detect_thread);
            }
            return true;
        });
    }

    // The proposed configuration; 0x30000003 when it cannot be made.
    int build_answer(std::string *text) {
        cfg_tree_t tree;
        // cfg_free below runs on every path, also when cfg_init fails, so the tree is zeroed
        // first.
        cfg_zero(&tree);
        int rc = cfg_init(&tree);
        auto now = static_cast<long long>(time(nullptr));
        int n = 0;
        each_group(site, [&](qvxs_group_t *group) {
            if (rc != 0) return false;
            // Groups without a recognised model are left out. The check also ensures that
            // qvxs_model_name below does not return null.
            if (group->detected_model >= kModelCount) return true;
            ++n;
            const char *type = qvxs_model_name(group->detected_model);
            char section[64], name[64], interface_text[16];
            // The section key is the current time plus a running number, which keeps keys within
            // one answer distinct: at time 1000 two devices become device/1001 and device/1002.
            cstr_format(section, sizeof section, "device/%lld", now + n);
            cstr_format(name, sizeof name, "%s_%d", type, n);
            cstr_format(interface_text, sizeof interface_text, "%u", group->detected_interface);
            rc = cfg_set(&tree, section, "name", name);
            if (rc == 0) rc = cfg_set(&tree, section, "type", type);
            // USB devices are proposed with the bare "usb:" prefix, without the converter
            // description and index they were found under; serial devices keep their full path.
            if (rc == 0) rc = cfg_set(&tree, section, "path", is_usb(group) ? "usb:" : group->path);
            if (rc == 0) rc = cfg_set(&tree, section, "interface", interface_text);
            return rc == 0;
        });
        char *out = nullptr;
        if (rc == 0) rc = cfg_to_text(&tree, &out);
        if (rc == 0) *text = out;
        free(out);
        cfg_free(&tree);
        if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");
        return 0;
    }
};

// The candidate paths: the serial ports, then the fixed USB paths.
std::vector<std::string> candidates(const char *ports) {
    std::vector<std::string> paths;
    // Splits the list at line ends, skips empty lines and accepts a last line without one:
    // "COM3\nCOM4" gives serial:COM3 and serial:COM4. A null list gives no serial paths.
    for (const char *line = ports; line != nullptr && *line != '\0';) {
        const char *end = strchr(line, '\n');
        size_t length = end != nullptr ? size_t(end - line) : strlen(line);
        if (length > 0) paths.push_back("serial:" + std::string(line, length < kMaxPortLine ? length : kMaxPortLine));
        line = end != nullptr ? end + 1 : nullptr;
    }
    char path[QVXS_PATH_MAX + 1];
    // Together with the loop below this makes 22 USB paths: 2 here, then 5 descriptions with 4
    // indices each. They are listed whether or not anything is attached.
    for (int index = 0; index < 2; ++index) {
        cstr_format(path, sizeof path, "usb:ftd2xx/QELTRO TQ-218/%d:9600/8/N/1/N", index);
        paths.emplace_back(path);
    }
    for (int index = 0; index < 4; ++index)
        for (const char *format : kUsbDescriptions) {
            snprintf(path, sizeof path, format, index);
            paths.emplace_back(path);
        }
    return paths;
}

// A closing server destroys the site anyway: nothing is opened again.
void rebuild_site() {
    if (qvxs_closing()) return;
    qvxs_site_destroy();
    // The settings stay locked until the site is built, since creation reads the tree directly.
    cfg_tree_t *settings = qvxs_settings_lock();
    qvxs_site_create(settings);
    qvxs_settings_unlock();
}

}  // namespace

// A null or unlisted type gives QVXS_MODEL_UNKNOWN.
uint32_t qvxs_model_code(const char *type) {
    for (uint32_t code = 0; type != nullptr && code < kModelCount; ++code)
        if (strcmp(kModelNames[code], type) == 0) return code;
    return QVXS_MODEL_UNKNOWN;
}

const char *qvxs_model_name(uint32_t code) { return code < kModelCount ? kModelNames[code] : nullptr; }

// Progress grows with the square of the share done, so it starts slowly: 300 of 600 steps give 24,
// not 50. The 1 in the divisor avoids a division by zero and keeps the result at 99 when steps
// equal a scan's total; the cap covers steps beyond the total.
uint8_t qvxs_scan_percent(uint32_t steps, uint32_t total) {
    uint64_t square = uint64_t(steps) * steps * 100;
    uint64_t percent = square / (uint64_t(total) * total + 1);
    return uint8_t(percent > 100 ? 100 : percent);
}

int qvxs_scan_step(qvxs_site_t *site, bool found) {
    // The callback runs with the lock held, so reports from parallel detections arrive one at a
    // time and in step order. It must return promptly, as the other detections and the counter
    // reads wait for it.
    lock_enter(&site->lock);
    ++site->scan_steps;
    if (found) ++site->scan_found;
    int rc = 0;
    if (site->scan_total > 0) {
        uint8_t percent = qvxs_scan_percent(site->scan_steps, site->scan_total);
        rc = send_progress(site->progress, 203, 1, &percent);
    }
    lock_leave(&site->lock);
    return rc;
}

int qvxs_group_auto_detect_start(qvxs_group_t *group, uint8_t scan) {
    qvxs_debug(LOG_DEBUG_FLOW, "qvxs_group_auto_detect_start(path = %s)", group->path);
    // Both fields must be set before the thread starts: it reads scan at once and may set the done
    // flag before thread_start returns here.
    group->scan = scan;
    store_flag(group->detection_done, 0);
    if (thread_start(&group->detect_thread, detect_thread, group, 1) != 0) {
        // A failed start leaves no thread to join and counts as done; otherwise the USB phase
        // would try this group again and again.
        thread_zero(&group->detect_thread);
        store_flag(group->detection_done, 1);
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_INTERNAL, "cannot initialize");
    }
    return 0;
}

// Only signals and returns at once. The thread looks at the event between drivers and during the
// settling wait, so a driver call in progress finishes first; the caller must join the thread
// before freeing the group.
int qvxs_group_stop_auto_detect(qvxs_group_t *group) {
    qvxs_debug(LOG_DEBUG_FLOW, "qvxs_group_stop_auto_detect()");
    event_signal(&group->detect_stop);
    return 0;
}

// The input is one byte, the number of devices after which the scan may stop. It is read before
// the site is touched, so a malformed request leaves the running devices alone.
int qvxs_scan_request(qvxs_request_t *request) {
    uint8_t limit = 0;
    if (request->input == nullptr || bbuf_read_u8(request->input, &limit) != 0)
        return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_DATA, nullptr);
    auto *progress = static_cast<qvxs_progress_t *>(request->progress_record);
    qvxs_site_t *site = qvxs_get_site();
    send_progress(progress, 204, 0, nullptr);
    // The server's own devices have to give up their channels first, as the scan opens the same
    // ports.
    qvxs_site_destroy();
    int rc = qvxs_site_reset(site);
    if (rc != 0) {
        rebuild_site();
        return rc;
    }
    site->progress = progress;

    send_progress(progress, 205, 0, nullptr);
    uint32_t count = 0;
    char *ports = nullptr;
    if (comm_serial_port_list(&count, &ports, false, progress != nullptr ? progress->progress : nullptr,
                              progress != nullptr ? progress->context : nullptr) != 0) {
        // Without a port list the scan goes on with the USB paths alone.
        free(ports);
        ports = nullptr;
    }
    send_progress(progress, 203, 0, nullptr);
    std::vector<std::string> paths;
    try {
        paths = candidates(ports);
    } catch (...) {
        // The list is a plain C allocation, so it is released by hand before the exception travels
        // on.
        free(ports);
        throw;
    }
    free(ports);

    scan_t scan = {site, progress};
    uint32_t groups = 0;
    for (const std::string &path : paths) {
        // A stop during this loop leaves the remaining paths unattached; the groups made so far
        // still count towards the total.
        if (scan.asked_to_stop()) break;
        if (qvxs_site_attach_device(site, nullptr, path.c_str(), nullptr) == 0) ++groups;
    }
    // The counters are set before the first detection thread exists. The total is 25 steps per
    // group, so 24 groups make 600.
    lock_enter(&site->lock);
    site->scan_steps = 0;
    site->scan_found = 0;
    site->scan_total = kRowCount * groups;
    site->scan_limit = limit;
    lock_leave(&site->lock);

    if (scan.room()) {
        scan.usb_phase();
        scan.wait_usb();
        scan.serial_phase();
    }
    // Runs also after a stop or a reached limit, so the answer holds whatever was found until
    // then.
    scan.end_all();

    std::string text;
    rc = scan.build_answer(&text);
    // The record belongs to this request, so the site lets go of it once no detection thread can
    // report any more.
    site->progress = nullptr;
    if (rc == 0 && request->answer != nullptr) {
        // The answer carries its terminating zero, hence the extra byte.
        rc = bbuf_alloc(request->answer, uint32_t(text.size() + 1));
        if (rc == 0) rc = bbuf_write_bytes(request->answer, text.c_str(), uint32_t(text.size() + 1));
        if (rc != 0) rc = qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");
    }
    // The server's own devices come back whatever the scan's outcome.
    rebuild_site();
    return rc;
}

int qvxs_port_list_request(qvxs_request_t *request) {
    auto *progress = static_cast<qvxs_progress_t *>(request->progress_record);
    send_progress(progress, 0, 0, nullptr);
    uint32_t count = 0;
    char *text = nullptr;
    int rc = comm_serial_port_list(&count, &text, true, progress != nullptr ? progress->progress : nullptr,
                                   progress != nullptr ? progress->context : nullptr);
    // A failed listing and an empty one give the same successful answer: an empty string, one byte
    // long with its zero.
    const char *answer = (rc == 0 && count > 0 && text != nullptr) ? text : "";
    auto length = uint32_t(strlen(answer) + 1);
    rc = 0;
    if (request->answer != nullptr) {
        rc = bbuf_alloc(request->answer, length);
        if (rc == 0) rc = bbuf_write_bytes(request->answer, answer, length);
        if (rc != 0) rc = qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");
    }
    // Freed only after the answer is written, because answer may point into this text.
    free(text);
    return rc;
}
