/*
 * Serves D2XX-style calls on the kernel's ttyUSB ports, which are found through sysfs and driven
 * as raw terminals. An enumeration fills g_list, FT_Open takes an index into that list and puts
 * the new handle into g_open, and the later calls look the handle up there first. Line settings
 * are read, changed and written back through apply_line under g_mutex. FT_Read and FT_Write hold
 * the lock only to check the handle, so the caller must keep them apart from FT_Close; ftdi_cancel
 * may come from another thread and ends their waits through the handle's eventfd.
 */
#include "common/comm/ftdi.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "common/comm/comm_rx.h"
#include "common/comm/comm_wait.h"
#include "common/err.h"
#include "common/sys.h"

// Owns fd and wake until FT_Close. The flag cancelled is set but not cleared again, and wake is
// not drained, so after a cancel the handle fails reads and writes until it is closed and opened
// anew. FT_Read and FT_Write use rx and expect without the lock, relying on the caller to
// serialise them.
struct ftdi_device {
    int fd = -1;
    int wake = -1;  // eventfd written by ftdi_cancel
    dev_t rdev = 0;
    bool pty = false;
    uint32_t read_ms = 0;
    uint32_t write_ms = 0;
    uint32_t baud = 0;  // line rate set, 0 when not known
    std::atomic<bool> cancelled{false};
    comm_rx_t rx{};  // received, not yet read
    uint32_t expect = 0;  // bytes a reader said are on their way
};

namespace {

constexpr const char *kDefaultSysfs = "/sys/bus/usb";
constexpr const char *kDefaultDev = "/dev";
constexpr const char *kDriver = "ftdi_sio";
// Unix98 pseudo-terminal slaves stand in for converters in tests.
constexpr unsigned kPtyMajorFirst = 136;
constexpr unsigned kPtyMajorLast = 143;

// The rates FT_SetBaudRate accepts; any other is refused rather than rounded. baud_of searches the
// same table the other way round.
const struct {
    uint32_t baud;
    speed_t code;
} kSpeeds[] = {
    {300, B300},         {600, B600},         {1200, B1200},     {2400, B2400},
    {4800, B4800},       {9600, B9600},       {19200, B19200},   {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400}, {460800, B460800},
    {500000, B500000},   {576000, B576000},   {921600, B921600}, {1000000, B1000000},
    {1500000, B1500000}, {2000000, B2000000}, {3000000, B3000000},
};

struct Entry {
    FT_DEVICE_LIST_INFO_NODE node;
    std::string tty;  // device path
    // Device number seen at enumeration, 0 when the path was no character device. FT_Open compares
    // it with what it really opened.
    dev_t rdev;
};

// Guards everything below and the life of every handle.
std::mutex g_mutex;
std::string g_sysfs = kDefaultSysfs;
std::string g_dev = kDefaultDev;
std::vector<Entry> g_list;
// Tells an empty list from one not made yet, so that FT_Open enumerates by itself only when no
// listing came before.
bool g_listed = false;
std::set<ftdi_device *> g_open;

// First line of a small sysfs attribute, "" when absent.
std::string read_attribute(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return std::string();
    buf[n] = '\0';
    buf[strcspn(buf, "\n")] = '\0';
    return std::string(buf);
}

// A missing attribute reads as "", which strtoul turns into 0; read_dec does the same.
uint32_t read_hex(const std::string &path) {
    std::string text = read_attribute(path);
    return static_cast<uint32_t>(strtoul(text.c_str(), nullptr, 16));
}

uint32_t read_dec(const std::string &path) {
    std::string text = read_attribute(path);
    return static_cast<uint32_t>(strtoul(text.c_str(), nullptr, 10));
}

std::vector<std::string> list_folder(const std::string &path) {
    std::vector<std::string> names;
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr) return names;
    while (struct dirent *e = readdir(dir)) {
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    closedir(dir);
    // readdir gives no fixed order, but callers open by position in the list. The version sort
    // keeps positions steady and puts "1-2" before "1-10".
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) { return strverscmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

// Only the high byte of the release number tells the chip: 0x0700 and 0x0701 both give
// FT_DEVICE_2232H.
uint32_t chip_type(uint32_t bcd_device) {
    switch (bcd_device & 0xFF00) {
    case 0x0200: return FT_DEVICE_AM;
    case 0x0400: return FT_DEVICE_BM;
    case 0x0500: return FT_DEVICE_2232C;
    case 0x0600: return FT_DEVICE_232R;
    case 0x0700: return FT_DEVICE_2232H;
    case 0x0800: return FT_DEVICE_4232H;
    case 0x0900: return FT_DEVICE_232H;
    case 0x1000: return FT_DEVICE_X_SERIES;
    default: return FT_DEVICE_UNKNOWN;
    }
}

struct Port {
    uint32_t number;
    std::string tty;
};

// The ttyUSB ports of one USB device that the FTDI driver serves.
std::vector<Port> ftdi_ports(const std::string &device_path, const std::string &device_name) {
    std::vector<Port> ports;
    for (const std::string &name : list_folder(device_path)) {
        // Interfaces of device "1-2" are folders such as "1-2:1.0"; the colon in the comparison
        // leaves out its other subfolders and devices plugged in below it.
        if (name.compare(0, device_name.size() + 1, device_name + ":") != 0) continue;
        std::string interface_path = device_path + "/" + name;
        char link[512];
        // readlink does not terminate its result, hence the byte kept free and the terminator set
        // below. The driver's name is the last part of the link's target.
        ssize_t n = readlink((interface_path + "/driver").c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        link[n] = '\0';
        const char *slash = strrchr(link, '/');
        if (strcmp(slash != nullptr ? slash + 1 : link, kDriver) != 0) continue;
        for (const std::string &child : list_folder(interface_path)) {
            if (child.compare(0, 6, "ttyUSB") != 0) continue;
            // The number comes from the interface itself, not from a count, so a port's letter
            // does not depend on the order of the folders.
            ports.push_back({read_hex(interface_path + "/bInterfaceNumber"), child});
            break;
        }
    }
    return ports;
}

// Cuts text that is too long and terminates the result in either case; size must be at least 1.
void copy_text(char *out, size_t size, const std::string &text) {
    size_t n = std::min(text.size(), size - 1);
    memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Builds the list from sysfs alone, without opening a port. Flags and ftHandle stay zero here;
// FT_CreateDeviceInfoList fills them in. Callers hold g_mutex, since the two roots are read.
std::vector<Entry> enumerate() {
    std::vector<Entry> entries;
    std::string devices = g_sysfs + "/devices";
    for (const std::string &name : list_folder(devices)) {
        if (name.find(':') != std::string::npos) continue;  // an interface
        std::string path = devices + "/" + name;
        std::vector<Port> ports = ftdi_ports(path, name);
        if (ports.empty()) continue;
        std::string product = read_attribute(path + "/product");
        std::string serial = read_attribute(path + "/serial");
        uint32_t id = read_hex(path + "/idVendor") << 16 | read_hex(path + "/idProduct");
        uint32_t bus = read_dec(path + "/busnum");
        uint32_t address = read_dec(path + "/devnum");
        uint32_t type = chip_type(read_hex(path + "/bcdDevice"));
        for (const Port &port : ports) {
            Entry e{};
            std::string description = product;
            std::string serial_number = serial;
            // Multi-port chips name each port by a letter, as D2XX does.
            if (ports.size() > 1) {
                // Port 1 gives " B" for the description and, from letter + 1, "B" for the serial
                // number. Numbers above 25 are held at "Z".
                char letter[3] = {' ', static_cast<char>('A' + std::min(port.number, 25u)), '\0'};
                description += letter;
                serial_number += letter + 1;
            }
            copy_text(e.node.Description, sizeof e.node.Description, description);
            copy_text(e.node.SerialNumber, sizeof e.node.SerialNumber, serial_number);
            e.node.ID = id;
            e.node.Type = type;
            // Bus, address and port packed into one number: bus 1, address 5, port 1 give 0x10000
            // | 0x50 | 0x1 = 0x10051. A device plugged in again normally gets a new address and so
            // a new value.
            e.node.LocId = (bus & 0xFFFF) << 16 | (address & 0xFFF) << 4 | (port.number & 0xF);
            e.tty = g_dev + "/" + port.tty;
            struct stat st;
            e.rdev = (stat(e.tty.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) ? st.st_rdev : 0;
            entries.push_back(e);
        }
    }
    return entries;
}

// Devices among wanted that another process holds open. Processes that
// cannot be inspected are not seen.
std::set<dev_t> open_elsewhere(const std::set<dev_t> &wanted) {
    std::set<dev_t> found;
    if (wanted.empty()) return found;
    std::string self = std::to_string(getpid());
    DIR *proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (struct dirent *p = readdir(proc)) {
        // Numeric names are processes. This process is left out because its own handles are found
        // through g_open.
        if (p->d_name[0] < '0' || p->d_name[0] > '9' || self == p->d_name) continue;
        std::string fd_path = std::string("/proc/") + p->d_name + "/fd";
        DIR *fds = opendir(fd_path.c_str());
        if (fds == nullptr) continue;
        int dir_fd = dirfd(fds);
        while (struct dirent *f = readdir(fds)) {
            struct stat st;
            // With flags 0 the call follows the /proc link, so st describes the opened device and
            // not the link. A descriptor closed meanwhile just fails and is skipped.
            if (f->d_name[0] == '.' || fstatat(dir_fd, f->d_name, &st, 0) != 0) continue;
            if (S_ISCHR(st.st_mode) && wanted.count(st.st_rdev) != 0) found.insert(st.st_rdev);
        }
        closedir(fds);
    }
    closedir(proc);
    return found;
}

// The caller holds g_mutex, and keeps it as long as it relies on the handle returned.
ftdi_device *open_handle_of(dev_t rdev) {
    for (ftdi_device *d : g_open) {
        if (d->rdev == rdev) return d;
    }
    return nullptr;
}

// Looks the pointer up without dereferencing it, so it can be asked about a handle that was
// already closed. The caller holds g_mutex.
bool valid(FT_HANDLE handle) { return handle != nullptr && g_open.count(handle) != 0; }

FT_STATUS status_of(int errno_value) {
    switch (errno_value) {
    case EINVAL: return FT_INVALID_PARAMETER;
    case ENOMEM: return FT_INSUFFICIENT_RESOURCES;
    default: return FT_IO_ERROR;
    }
}

// Compares just the fields this layer sets or depends on; a difference elsewhere, as in the other
// control characters, does not make apply_line write the settings.
bool same_line(const struct termios &a, const struct termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b) && a.c_cc[VMIN] == b.c_cc[VMIN] &&
           a.c_cc[VTIME] == b.c_cc[VTIME];
}

// The line rate of the settings, 0 when not one of the table.
uint32_t baud_of(const struct termios &t) {
    for (const auto &s : kSpeeds) {
        if (s.code == cfgetospeed(&t)) return s.baud;
    }
    return 0;
}

// Lets queued output leave at the old line settings first; bounded, so a
// line held back by its handshake cannot hang the caller.
void drain_output(ftdi_device *d, const struct termios &current) {
    uint32_t baud = baud_of(current);
    // The bound needs some rate to work from; a current rate outside the table is counted as
    // 19200.
    comm_wait_output(d->fd, baud != 0 ? baud : 19200);
}

// Applies the line only when it changes: a pseudo-terminal refuses to take
// unchanged settings again once the kernel has dropped its parity.
FT_STATUS apply_line(ftdi_device *d, struct termios wanted) {
    // The wish is brought to what a pseudo-terminal keeps, 8 bits without parity, before the
    // comparison below. Otherwise it would differ from the current settings each time and be
    // written again.
    if (d->pty) {
        wanted.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD);
        wanted.c_cflag |= CS8;
    }
    struct termios current;
    if (tcgetattr(d->fd, &current) != 0) return status_of(errno);
    // Noted even when nothing has to be written, because FT_Read works out its settle time from
    // it.
    d->baud = baud_of(wanted);
    if (same_line(current, wanted)) return FT_OK;
    // TCSANOW takes effect at once, so bytes still queued would go out at the new rate or format
    // without this wait.
    drain_output(d, current);
    if (tcsetattr(d->fd, TCSANOW, &wanted) != 0) return status_of(errno);
    return FT_OK;
}

// TIOCMBIS and TIOCMBIC touch only the bits given, so DTR and RTS can be switched independently of
// each other.
FT_STATUS modem_line(FT_HANDLE handle, int bit, bool on) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!valid(handle)) return FT_INVALID_HANDLE;
    // A pseudo-terminal has no modem lines.
    if (handle->pty) return FT_OK;
    if (ioctl(handle->fd, on ? TIOCMBIS : TIOCMBIC, &bit) != 0) return status_of(errno);
    return FT_OK;
}

FT_STATUS line_break(FT_HANDLE handle, bool on) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!valid(handle)) return FT_INVALID_HANDLE;
    // On a pseudo-terminal a refused break is taken as done.
    if (ioctl(handle->fd, on ? TIOCSBRK : TIOCCBRK) != 0 && !handle->pty) return status_of(errno);
    return FT_OK;
}

// Checks the handle and keeps it from being closed meanwhile only for the
// check itself: the caller serialises use and close of one handle.
bool check(FT_HANDLE handle) {
    std::lock_guard<std::mutex> guard(g_mutex);
    return valid(handle);
}

// Waits for events on the port until deadline_ns (< 0: for ever). FT_OK
// when ready, FT_IO_ERROR when cancelled or hung up, 1 on time-out.
constexpr FT_STATUS kTimedOut = 0xFFFF;  // never a status of the layer
FT_STATUS wait_port(ftdi_device *d, short events, int64_t deadline_ns) {
    short revents = 0;
    int rc = comm_wait_fd(d->fd, events, d->wake, deadline_ns, &revents);
    if (rc == ERR_TIMEOUT) return kTimedOut;
    // A wake arrives as a non-zero rc. The flag is tested as well, for a cancel that came just
    // after the poll found the port ready. POLLHUP alone passes as ready, and the caller's next
    // read or write meets the condition itself.
    if (rc != 0 || d->cancelled.load() || (revents & (POLLERR | POLLNVAL))) return FT_IO_ERROR;
    return FT_OK;
}

// Sleeps ns unless cancelled: kTimedOut when the time is over.
FT_STATUS pause(ftdi_device *d, int64_t ns) {
    // Descriptor -1 is ignored by the poll, so data arriving does not end this wait; only the
    // time, a cancel or a failure does. FT_OK is therefore not among the results.
    int rc = comm_wait_fd(-1, 0, d->wake, comm_now_ns() + ns, nullptr);
    if (rc == ERR_TIMEOUT) return kTimedOut;
    return FT_IO_ERROR;
}

int64_t deadline_of(uint32_t ms) {
    if (ms == FT_WAIT_FOREVER) return -1;
    return comm_now_ns() + static_cast<int64_t>(ms) * 1000000;
}

}  // namespace

// Works in three steps: enumerate under the lock, search other processes without it, then mark and
// publish under the lock again. Own handles are looked up in the last step, so one opened or
// closed during the search is shown as it is now.
FT_STATUS FT_CreateDeviceInfoList(uint32_t *count) {
    if (count == nullptr) return FT_INVALID_PARAMETER;
    std::vector<Entry> entries;
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        entries = enumerate();
    }
    // The slow look through /proc runs without the lock.
    std::set<dev_t> wanted;
    for (const Entry &e : entries) {
        if (e.rdev != 0) wanted.insert(e.rdev);
    }
    std::set<dev_t> busy = open_elsewhere(wanted);
    std::lock_guard<std::mutex> guard(g_mutex);
    for (Entry &e : entries) {
        ftdi_device *mine = e.rdev != 0 ? open_handle_of(e.rdev) : nullptr;
        e.node.ftHandle = mine;
        e.node.Flags = (mine != nullptr || busy.count(e.rdev) != 0) ? uint32_t{FT_FLAGS_OPENED} : 0u;
    }
    // Replaces the whole list: an index taken from an earlier listing may now name another
    // converter.
    g_list = std::move(entries);
    g_listed = true;
    *count = static_cast<uint32_t>(g_list.size());
    return FT_OK;
}

FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *nodes, uint32_t *count) {
    if (nodes == nullptr || count == nullptr) return FT_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(g_mutex);
    // On entry *count is the room in nodes, on return the number copied. Before any listing that
    // is 0, since this call does not enumerate.
    uint32_t n = std::min(*count, static_cast<uint32_t>(g_list.size()));
    for (uint32_t i = 0; i < n; ++i) nodes[i] = g_list[i].node;
    *count = n;
    return FT_OK;
}

// Opens the index-th entry of the last listing, not of what is attached now. *handle stays null on
// every failure.
FT_STATUS FT_Open(int index, FT_HANDLE *handle) {
    if (handle == nullptr) return FT_INVALID_PARAMETER;
    *handle = nullptr;
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_listed) {
        g_list = enumerate();
        g_listed = true;
    }
    if (index < 0 || static_cast<size_t>(index) >= g_list.size()) return FT_DEVICE_NOT_FOUND;
    const Entry &e = g_list[static_cast<size_t>(index)];
    // O_NONBLOCK keeps the open from waiting for a carrier, and makes reads and writes answer
    // EAGAIN, on which the loops of FT_Read and FT_Write depend. O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    int fd = open(e.tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        bool gone = errno == ENOENT || errno == ENXIO || errno == ENODEV;
        return gone ? FT_STATUS{FT_DEVICE_NOT_FOUND} : FT_STATUS{FT_DEVICE_NOT_OPENED};
    }
    struct stat st;
    // Only the terminal device that was listed is taken.
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd) || st.st_rdev != e.rdev) {
        close(fd);
        return FT_DEVICE_NOT_FOUND;
    }
    // The lock keeps out every other user of this layer and of the serial
    // driver; TIOCEXCL keeps out other programs.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return FT_DEVICE_NOT_OPENED;
    }
    ioctl(fd, TIOCEXCL);
    auto *d = new ftdi_device;
    d->fd = fd;
    d->rdev = st.st_rdev;
    unsigned major_number = major(st.st_rdev);
    d->pty = major_number >= kPtyMajorFirst && major_number <= kPtyMajorLast;
    d->wake = comm_wake_open();
    struct termios t;
    // Each step below runs only while status is FT_OK, so every failure from here on ends in the
    // one clean-up.
    FT_STATUS status = d->wake < 0 ? FT_INSUFFICIENT_RESOURCES : FT_OK;
    if (status == FT_OK && tcgetattr(fd, &t) != 0) status = status_of(errno);
    if (status == FT_OK) {
        cfmakeraw(&t);
        // CLOCAL makes the port ignore the carrier line, and CREAD turns the receiver on. Clearing
        // HUPCL keeps the last close from dropping the modem lines, which may power what is
        // attached.
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
        // With VMIN 0 an empty line would read as end of file.
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        status = apply_line(d, t);
    }
    if (status != FT_OK) {
        // The handle is not in g_open yet, so no other call can have seen it and it can be deleted
        // here.
        comm_wake_close(&d->wake);
        close(fd);
        delete d;
        return status;
    }
    g_open.insert(d);
    *handle = d;
    return FT_OK;
}

// Must not run while a read or write on the same handle is under way: those use the handle after
// their check without holding the lock.
FT_STATUS FT_Close(FT_HANDLE handle) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!valid(handle)) return FT_INVALID_HANDLE;
    g_open.erase(handle);
    // Exclusive mode belongs to the terminal, not to this descriptor, so it is lifted before the
    // close. The flock goes with the descriptor.
    ioctl(handle->fd, TIOCNXCL);
    close(handle->fd);
    comm_wake_close(&handle->wake);
    delete handle;
    return FT_OK;
}

FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!valid(handle)) return FT_INVALID_HANDLE;
    int which;
    switch (mask) {
    case FT_PURGE_RX: which = TCIFLUSH; break;
    case FT_PURGE_TX: which = TCOFLUSH; break;
    case FT_PURGE_RX | FT_PURGE_TX: which = TCIOFLUSH; break;
    default: return FT_INVALID_PARAMETER;
    }
    if (mask & FT_PURGE_RX) {
        // Bytes already moved from the kernel into rx are out of tcflush's reach and have to be
        // dropped here.
        comm_rx_clear(&handle->rx);
        handle->expect = 0;
    }
    if (tcflush(handle->fd, which) != 0) return status_of(errno);
    return FT_OK;
}

// A time-out is not an error: it gives FT_OK with *done below count, so the caller has to compare
// the two. Bytes received before a failure are counted in *done too.
FT_STATUS FT_Read(FT_HANDLE handle, void *buffer, uint32_t count, uint32_t *done) {
    if (done == nullptr || (buffer == nullptr && count != 0)) return FT_INVALID_PARAMETER;
    *done = 0;
    if (!check(handle)) return FT_INVALID_HANDLE;
    ftdi_device *d = handle;
    if (d->cancelled.load()) return FT_IO_ERROR;
    auto *bytes = static_cast<uint8_t *>(buffer);
    int64_t deadline = deadline_of(d->read_ms);
    FT_STATUS status = FT_OK;
    // What an earlier call received beyond its count is handed out first, and may satisfy the read
    // without touching the port.
    uint32_t got = comm_rx_take(&d->rx, bytes, count);
    bool filled = false;
    // Bytes said to be on their way are waited for as a whole, once.
    bool expecting = d->expect > got + 1;
    while (got < count) {
        ssize_t n = comm_rx_fill(&d->rx, d->fd);
        if (n > 0) {
            got += comm_rx_take(&d->rx, bytes + got, count - got);
            filled = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) {
            // End of file or an error: the converter is gone.
            status = n == 0 ? FT_IO_ERROR : status_of(errno);
            break;
        }
        // A read time of 0 means no waiting: whatever is there now is the answer.
        if (d->read_ms == 0) break;
        // Part of a frame came, or the reader knows more is coming: the
        // rest is on its way at the line rate.
        const uint32_t missing = comm_rx_missing(count, got, d->expect);
        // Sleeping for the missing bytes saves a wake-up for each small piece. If 3 of 8 bytes
        // came, the next empty fill leads to one settle pause; should the fill after it find
        // nothing either, filled is false by then and wait_port waits for input.
        int64_t settle = filled || expecting ? comm_rx_settle_ns(missing, d->baud, deadline) : 0;
        filled = expecting = false;
        FT_STATUS w = settle > 0 ? pause(d, settle) : wait_port(d, POLLIN, deadline);
        if (w == kTimedOut) {
            // The end of a settle pause is not the read's time-out: the port is tried again, and
            // wait_port judges the deadline.
            if (settle > 0) continue;
            break;
        }
        if (w != FT_OK) {
            status = w;
            break;
        }
    }
    *done = got;
    // What is still expected carries over to the next read: 20 expected and 5 read leave 15. A
    // failure, or reaching the number, sets it to 0.
    d->expect = status == FT_OK && d->expect > got ? d->expect - got : 0;
    return status;
}

// Counts bytes the kernel accepted, which may not have left the line yet. As in FT_Read, a
// time-out gives FT_OK with a short *done.
FT_STATUS FT_Write(FT_HANDLE handle, const void *buffer, uint32_t count, uint32_t *done) {
    if (done == nullptr || (buffer == nullptr && count != 0)) return FT_INVALID_PARAMETER;
    *done = 0;
    if (!check(handle)) return FT_INVALID_HANDLE;
    ftdi_device *d = handle;
    if (d->cancelled.load()) return FT_IO_ERROR;
    // A new request: what a reader expected of the last answer is past.
    d->expect = 0;
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    int64_t deadline = deadline_of(d->write_ms);
    FT_STATUS status = FT_OK;
    uint32_t sent = 0;
    while (sent < count) {
        ssize_t n = write(d->fd, bytes + sent, count - sent);
        if (n > 0) {
            sent += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            status = status_of(errno);
            break;
        }
        // A write time of 0 sends what fits into the kernel's queue now and does not wait for
        // room.
        if (d->write_ms == 0) break;
        FT_STATUS w = wait_port(d, POLLOUT, deadline);
        if (w == kTimedOut) break;
        if (w != FT_OK) {
            status = w;
            break;
        }
    }
    *done = sent;
    return status;
}

FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t read_ms, uint32_t write_ms) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!valid(handle)) return FT_INVALID_HANDLE;
    // Used from the next read or write on, as each works out its deadline when it starts. 0 does
    // not wait, FT_WAIT_FOREVER sets no deadline.
    handle->read_ms = read_ms;
    handle->write_ms = write_ms;
    return FT_OK;
}

FT_STATUS FT_SetChars(FT_HANDLE handle, uint8_t, uint8_t event_enable, uint8_t, uint8_t error_enable) {
    if (!check(handle)) return FT_INVALID_HANDLE;
    // Event and error characters have no counterpart here, so only switching both off succeeds;
    // the character values are ignored.
    return (event_enable == 0 && error_enable == 0) ? FT_OK : FT_NOT_SUPPORTED;
}

FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t baud) {
    // 0 stands for a rate not in the table. It is reported only after the handle check, so a bad
    // handle is named first.
    speed_t code = 0;
    for (const auto &s : kSpeeds) {
        if (s.baud == baud) code = s.code;
    }
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!valid(handle)) return FT_INVALID_HANDLE;
    if (code == 0) return FT_INVALID_BAUD_RATE;
    struct termios t;
    if (tcgetattr(handle->fd, &t) != 0) return status_of(errno);
    cfsetispeed(&t, code);
    cfsetospeed(&t, code);
    return apply_line(handle, t);
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t word_length, uint8_t stop_bits,
                                    uint8_t parity) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!valid(handle)) return FT_INVALID_HANDLE;
    // Checked before the settings are read, so a refused combination changes nothing. Word lengths
    // of 5 and 6 bits are among those refused.
    if ((word_length != FT_BITS_7 && word_length != FT_BITS_8) ||
        (stop_bits != FT_STOP_BITS_1 && stop_bits != FT_STOP_BITS_2) || parity > FT_PARITY_EVEN)
        return FT_INVALID_PARAMETER;
    struct termios t;
    if (tcgetattr(handle->fd, &t) != 0) return status_of(errno);
    // The old bits are cleared first because the new ones are only added. 7 bits, even parity and
    // 2 stop bits become CS7, PARENB and CSTOPB; PARENB without PARODD means even.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
    t.c_cflag |= word_length == FT_BITS_7 ? CS7 : CS8;
    if (stop_bits == FT_STOP_BITS_2) t.c_cflag |= CSTOPB;
    if (parity != FT_PARITY_NONE) t.c_cflag |= PARENB;
    if (parity == FT_PARITY_ODD) t.c_cflag |= PARODD;
    return apply_line(handle, t);
}

FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flow, uint8_t, uint8_t) {
    {
        // The lock ends with this block: FT_SetDtr and FT_SetRts below take g_mutex themselves,
        // and locking it twice in one thread would hang.
        std::lock_guard<std::mutex> guard(g_mutex);
        if (!valid(handle)) return FT_INVALID_HANDLE;
        if (flow != FT_FLOW_NONE && flow != FT_FLOW_RTS_CTS && flow != FT_FLOW_DTR_DSR)
            return FT_INVALID_PARAMETER;
        struct termios t;
        if (tcgetattr(handle->fd, &t) != 0) return status_of(errno);
        if (flow == FT_FLOW_RTS_CTS) t.c_cflag |= CRTSCTS;
        else t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
        FT_STATUS status = apply_line(handle, t);
        if (status != FT_OK || flow != FT_FLOW_DTR_DSR) return status;
    }
    // No DTR/DSR handshake in the kernel: the lines that power a line
    // master are held on.
    FT_STATUS status = FT_SetDtr(handle);
    return status != FT_OK ? status : FT_SetRts(handle);
}

FT_STATUS FT_SetDtr(FT_HANDLE handle) { return modem_line(handle, TIOCM_DTR, true); }
FT_STATUS FT_ClrDtr(FT_HANDLE handle) { return modem_line(handle, TIOCM_DTR, false); }
FT_STATUS FT_SetRts(FT_HANDLE handle) { return modem_line(handle, TIOCM_RTS, true); }
FT_STATUS FT_ClrRts(FT_HANDLE handle) { return modem_line(handle, TIOCM_RTS, false); }
FT_STATUS FT_SetBreakOn(FT_HANDLE handle) { return line_break(handle, true); }
FT_STATUS FT_SetBreakOff(FT_HANDLE handle) { return line_break(handle, false); }

void ftdi_cancel(FT_HANDLE handle) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!valid(handle)) return;
    // The flag is set before the signal, so a waiter that wakes finds it. Holding the lock keeps
    // FT_Close from deleting the handle in between.
    handle->cancelled.store(true);
    comm_wake_signal(handle->wake);
}

void ftdi_expect(FT_HANDLE handle, uint32_t count) {
    // Holds until reads use it up or fail, or until FT_Write or a receive purge clears it. Set
    // without the lock, so it belongs in the same sequence as the reads.
    if (check(handle)) handle->expect = count;
}

void ftdi_set_roots(const char *sysfs_usb, const char *dev) {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_sysfs = sysfs_usb != nullptr ? sysfs_usb : kDefaultSysfs;
    g_dev = dev != nullptr ? dev : kDefaultDev;
    // The old entries name paths under the former roots. Dropping them makes the next FT_Open
    // enumerate again; handles already open are not touched.
    g_list.clear();
    g_listed = false;
}
