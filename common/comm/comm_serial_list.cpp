// The list of the machine's serial ports, from sysfs.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/comm/comm_serial.h"
#include "common/cstr.h"
#include "common/err.h"

namespace {

const char kSysfsTty[] = "/sys/class/tty";
const char kDev[] = "/dev";
// Both roots can be redirected through comm_serial_port_list_set_roots. No lock guards them, so
// they must not change while a listing or a lookup is running.
std::string g_sysfs_root = kSysfsTty;
std::string g_dev_root = kDev;

// How far above the tty's device the USB device with its product text sits
// (interface, then device).
constexpr int kProductLevels = 3;
constexpr size_t kMaxDescription = 255;

struct Port {
    std::string name;
    std::string description;
};

// Follows symbolic links to an absolute path. A path that cannot be resolved gives an empty
// string, which the callers take as "not there". realpath allocates its result with malloc, hence
// the free.
std::string real_path(const std::string &path) {
    char *resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::string();
    std::string result(resolved);
    free(resolved);
    return result;
}

std::string base_name(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// First line of a small text file, printable characters only.
std::string read_line(const std::string &path) {
    FILE *f = fopen(path.c_str(), "re");
    if (f == nullptr) return std::string();
    char buf[kMaxDescription + 1];
    size_t n = fread(buf, 1, kMaxDescription, f);
    fclose(f);
    std::string line;
    // The line ends at the newline or after kMaxDescription bytes. Control characters are dropped,
    // but bytes from 0x80 up stay, so UTF-8 product names survive.
    for (size_t i = 0; i < n && buf[i] != '\n'; ++i) {
        unsigned char c = static_cast<unsigned char>(buf[i]);
        if (c >= 0x20 && c != 0x7F) line += static_cast<char>(c);
    }
    return line;
}

// Climbs from the device's own directory through up to kProductLevels parents and takes the first
// non-empty "product" file. For .../1-1/1-1:1.0/ttyUSB0 it tries ttyUSB0, then 1-1:1.0, then finds
// the text in 1-1. An empty device path skips the loop and gives an empty text.
std::string product_of(const std::string &device) {
    std::string dir = device;
    for (int level = 0; level <= kProductLevels && !dir.empty() && dir != "/"; ++level) {
        std::string product = read_line(dir + "/product");
        if (!product.empty()) return product;
        dir = dir.substr(0, dir.rfind('/'));
    }
    return std::string();
}

// A tty with a device driver is a port, except the placeholders that the
// legacy 8250 driver registers for UARTs that may not exist.
bool examine(const std::string &name, bool names, Port *port) {
    std::string entry = g_sysfs_root + "/" + name;
    // Virtual terminals have no device/driver link, so the path resolves to nothing and they are
    // left out.
    std::string driver = real_path(entry + "/device/driver");
    if (driver.empty() || base_name(driver) == "serial8250") return false;
    port->name = name;
    if (names) port->description = product_of(real_path(entry + "/device"));
    return true;
}

// The kernel's "dev" file holds "major:minor", for example "188:0". A missing file reads as empty
// and cannot match, because number contains a colon.
bool dev_matches(const std::string &entry, const std::string &number) {
    return read_line(g_sysfs_root + "/" + entry + "/dev") == number;
}

}  // namespace

bool comm_serial_listed_tty(const char *device, unsigned major_number, unsigned minor_number) {
    char text[32];
    snprintf(text, sizeof text, "%u:%u", major_number, minor_number);
    const std::string number = text;
    try {
        // Resolving first lets a link such as one under /dev/serial/by-id reach the kernel's name,
        // so the usual case needs one file read and no directory scan.
        std::string resolved = real_path(device);
        if (!resolved.empty() && dev_matches(base_name(resolved), number)) return true;
        // A node named otherwise than the kernel names it.
        bool found = false;
        if (DIR *dir = opendir(g_sysfs_root.c_str())) {
            while (struct dirent *d = readdir(dir)) {
                if (d->d_name[0] != '.' && dev_matches(d->d_name, number)) {
                    found = true;
                    break;
                }
            }
            closedir(dir);
        }
        return found;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Null restores the built-in directory for that root; the two are independent.
void comm_serial_port_list_set_roots(const char *sysfs_tty, const char *dev) {
    g_sysfs_root = sysfs_tty != nullptr ? sysfs_tty : kSysfsTty;
    g_dev_root = dev != nullptr ? dev : kDev;
}

// Gives one line for each port, "/dev/ttyUSB0" or "/dev/ttyUSB0:Adapter", in natural name order.
// The text is allocated with malloc and passes to the caller. The outputs are cleared first, so a
// failed call leaves 0 and null. A directory that cannot be opened gives an empty text and
// success.
int comm_serial_port_list(uint32_t *count, char **text, bool names, comm_progress_fn progress,
                          void *progress_context) {
    if (count != nullptr) *count = 0;
    if (text != nullptr) *text = nullptr;
    std::vector<Port> ports;
    try {
        std::vector<std::string> entries;
        if (DIR *dir = opendir(g_sysfs_root.c_str())) {
            while (struct dirent *d = readdir(dir)) {
                if (d->d_name[0] != '.') entries.emplace_back(d->d_name);
            }
            closedir(dir);
        }
        size_t total = entries.size();
        for (size_t i = 0; i < total; ++i) {
            // Percentages come from the entry index: three entries report 0, 33 and 66. A non-zero
            // answer ends the search early, and the ports found so far are still returned as a
            // success.
            if (progress != nullptr &&
                progress(progress_context, static_cast<int32_t>(i * 100 / total), 0, nullptr) != 0)
                break;
            Port port;
            if (examine(entries[i], names, &port)) ports.push_back(std::move(port));
        }
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
    std::sort(ports.begin(), ports.end(), [](const Port &a, const Port &b) {
        return cstr_compare_natural(a.name.c_str(), b.name.c_str(), nullptr) < 0;
    });
    // The leading 1 is for the terminator. Each port then needs root, "/", name, ":", description
    // and newline: "/dev/ttyUSB0:Adapter\n" is 4+1+7+1+7+1 = 21. The colon is counted even when
    // there is no description, so the sum is an upper bound.
    size_t size = 1;
    for (const Port &port : ports)
        size += g_dev_root.size() + 1 + port.name.size() + 1 + port.description.size() + 1;
    char *out = static_cast<char *>(malloc(size));
    if (out == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    out[0] = '\0';
    for (const Port &port : ports) {
        cstr_append(out, g_dev_root.c_str(), size);
        cstr_append(out, "/", size);
        cstr_append(out, port.name.c_str(), size);
        if (names && !port.description.empty()) {
            cstr_append(out, ":", size);
            cstr_append(out, port.description.c_str(), size);
        }
        cstr_append(out, "\n", size);
    }
    if (count != nullptr) *count = static_cast<uint32_t>(ports.size());
    if (text != nullptr) *text = out;
    else free(out);
    return 0;
}
