/*
 * Carries a channel over a Linux terminal device: the functions in the driver table work on a
 * comm_serial_t and reach the device through the port functions further down. Init comes first, as
 * it marks the port closed and creates the wake descriptor; open then checks and locks the device
 * and applies the line settings. Reads and writes try a non-blocking system call first and wait
 * only when it cannot go on. Received bytes pass through the rx buffer, so a purge has to empty
 * that as well as the kernel's queue.
 */
#include "common/comm/comm_serial.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "common/comm/comm_io.h"
#include "common/comm/comm_rx.h"
#include "common/comm/comm_serial_termios.h"
#include "common/comm/comm_wait.h"
#include "common/cstr.h"
#include "common/err.h"
#include "common/log.h"
#include "common/sys.h"

// The entries are positional and must keep the order of comm_driver_t. comm_serial_close fills two
// slots; a second call finds the port at -1 and only resets the time-outs.
const comm_driver_t comm_serial_driver = {
    "serial:",
    sizeof(comm_serial_t),
    comm_serial_init,
    comm_serial_term,
    nullptr,
    nullptr,
    comm_serial_open,
    comm_serial_close,
    comm_serial_accept,
    comm_serial_close,
    nullptr,
    nullptr,
    comm_serial_ready,
    comm_serial_read,
    comm_serial_write,
    comm_serial_flush,
    comm_serial_control,
    comm_serial_cancel,
};

namespace {

// Longest device name taken from a channel path, in bytes without the terminator; open cuts a
// longer one to this length.
constexpr size_t kMaxPortName = 260;
// Unix98 pseudo-terminal slaves.
constexpr unsigned kPtyMajorFirst = 136;
constexpr unsigned kPtyMajorLast = 143;

// Separate bits, because pty_noted collects them in one byte: after modem lines and a break were
// noted it holds 1 | 4 = 5, and a frame note is still due.
enum : uint8_t {
    NOTED_MODEM = 1,
    NOTED_FRAME = 2,
    NOTED_BREAK = 4,
};

// Once per open and kind: a simulated line is no fault of the caller.
void note_unsupported(comm_serial_t *serial, uint8_t kind, const char *what) {
    if (serial->pty_noted & kind) return;
    serial->pty_noted |= kind;
    log_print(nullptr, LOG_LEVEL_INFO, "comm", "serial: %s not supported on a pseudo-terminal", what);
}

// errno of a failed system call on the port, as the layer's code.
int not_a_port(const char *device) {
    err_set(ERR_BAD_NET_NAME, 0, 0, "%s is not a serial port", device);
    return ERR_BAD_NET_NAME;
}

int port_error(int errno_value) {
    // A vanished device (unplugged adapter, hung-up pty) needs a re-open.
    if (errno_value == EIO || errno_value == ENXIO || errno_value == ENODEV) return ERR_IO_DEVICE;
    return err_from_errno(errno_value);
}

// Waits until the port is ready for events, the deadline (ns, < 0 for
// ever) passes (1460) or the channel is cancelled (0x20000000). *hangup is
// set when the line is gone.
int wait_port(comm_serial_t *serial, short events, int64_t deadline, bool *hangup) {
    short revents = 0;
    int rc = comm_wait_fd(serial->port, events, serial->wake, deadline, &revents);
    // A hang-up still counts as a successful wait, so the caller tries the port once more and
    // bytes that arrived before the line went are not lost.
    if (rc == 0 && (revents & (POLLHUP | POLLERR))) *hangup = true;
    return rc;
}

// write() returns once the kernel holds the bytes: a protocol writes at
// 9600 baud and then switches to 115200.
void drain_output(comm_serial_t *serial, const struct termios *current) {
    comm_serial_settings_t now;
    comm_serial_settings_from_termios(current, -1, &now);
    // The wait is given the rate still in force, since the pending bytes leave at that one. A rate
    // that cannot be told is taken as 300 baud, so that a slow line is not cut short.
    comm_wait_output(serial->port, now.baud != 0 ? now.baud : 300);
}

int modem_bits(comm_serial_t *serial, int bits, bool on) {
    // TIOCMBIS and TIOCMBIC change just the bits given, so switching RTS leaves DTR as it was, and
    // the other way round.
    if (ioctl(serial->port, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) return port_error(errno);
    return 0;
}

}  // namespace

int comm_serial_init(void *context, const char *) {
    auto *serial = static_cast<comm_serial_t *>(context);
    memset(serial, 0, sizeof *serial);
    // Zero is a valid descriptor, so after the memset the port has to be marked closed explicitly;
    // the tests for an open port all ask for port >= 0.
    serial->port = -1;
    serial->read_timeout = -1;
    serial->write_timeout = -1;
    serial->wake = comm_wake_open();
    if (serial->wake < 0) return err_from_system();
    return 0;
}

int comm_serial_term(void *context) {
    auto *serial = static_cast<comm_serial_t *>(context);
    // A channel destroyed while open must not keep the port busy.
    if (serial->port >= 0) comm_serial_close(serial);
    // The wake descriptor lives from init to term, across any number of opens, so it goes last,
    // after the port.
    comm_wake_close(&serial->wake);
    return 0;
}

// Splits "/dev/ttyUSB0:9600/8/N/1/N" at the first colon into device and settings text. The port is
// opened before the text is parsed, because without defaults the text is laid over the settings
// the port has now. Every failure after the port was opened closes it again.
int comm_serial_open(void *context, const char *rest) {
    auto *serial = static_cast<comm_serial_t *>(context);
    const char *colon = strchr(rest, ':');
    size_t length = colon != nullptr ? static_cast<size_t>(colon - rest) : strlen(rest);
    if (length > kMaxPortName) length = kMaxPortName;
    char name[kMaxPortName + 1];
    memcpy(name, rest, length);
    name[length] = '\0';
    int rc = comm_serial_port_open(serial, name);
    if (rc != 0) return rc;
    comm_serial_settings_t settings;
    // Stored defaults replace the port's present settings as the starting point; they come from
    // COMM_CONTROL_SET_DEFAULTS and outlive a close.
    if (serial->defaults_set) {
        settings = serial->defaults;
    } else {
        rc = comm_serial_port_get_settings(serial, &settings);
        if (rc != 0) {
            comm_serial_port_close(serial);
            return rc;
        }
    }
    if (colon != nullptr && comm_settings_parse(colon + 1, &settings) != 0) {
        comm_serial_port_close(serial);
        return ERR_BAD_NET_NAME;
    }
    rc = comm_serial_port_set_settings(serial, &settings);
    if (rc != 0) comm_serial_port_close(serial);
    return rc;
}

int comm_serial_close(void *context) {
    auto *serial = static_cast<comm_serial_t *>(context);
    if (serial->port >= 0) {
        // The results of the line and purge calls are ignored on purpose: a device that has
        // already gone makes them fail, and the descriptor must be released all the same.
        comm_serial_port_line(serial, COMM_SERIAL_DTR_OFF);
        comm_serial_port_line(serial, COMM_SERIAL_RTS_OFF);
        comm_serial_port_purge_tx(serial);
        comm_serial_port_purge_rx(serial);
        // Lets the device see the dropped lines before a re-open; a
        // pseudo-terminal has no lines to settle.
        if (!serial->pty) sys_sleep(100);
        comm_serial_port_close(serial);
    }
    serial->read_timeout = -1;
    serial->write_timeout = -1;
    return 0;
}

// A serial line has no incoming connections, so this succeeds at once and reports that nothing was
// accepted.
int comm_serial_accept(void *, const char *, uint8_t *accepted) {
    if (accepted != nullptr) *accepted = 0;
    return 0;
}

// Takes held bytes first, then alternates between filling the buffer and waiting until wanted
// bytes are there. With a time-out of 0 it returns ERR_TIMEOUT as soon as the port has no more,
// and *length still tells how many bytes were delivered. A request the buffer can satisfy makes no
// system call on the port.
int comm_serial_read(void *context, uint32_t *length, void *buffer, int32_t timeout_ms) {
    auto *serial = static_cast<comm_serial_t *>(context);
    uint32_t wanted = *length;
    *length = 0;
    // The stored write time-out is passed back unchanged. It is never 0, as that value is refused,
    // so a read time-out of 0 gets through here.
    int rc = comm_serial_port_set_timeouts(serial, timeout_ms, serial->write_timeout);
    if (rc != 0) return rc;
    if (serial->port < 0) return ERR_CLOSED;
    auto *bytes = static_cast<uint8_t *>(buffer);
    int64_t deadline = comm_deadline_ns(timeout_ms);
    uint32_t got = comm_rx_take(&serial->rx, bytes, wanted);
    bool hangup = false;
    bool filled = false;
    // Bytes said to be on their way are waited for as a whole, once.
    bool expecting = serial->expect > got + 1;
    while (got < wanted) {
        // The loop goes on only after take handed out everything held, so head and tail are 0 here
        // and the whole buffer is free. A full buffer would make read return 0.
        ssize_t n = comm_rx_fill(&serial->rx, serial->port);
        if (n > 0) {
            got += comm_rx_take(&serial->rx, bytes + got, wanted - got);
            filled = true;
            continue;
        }
        // errno is looked at only for a negative result; a return of 0, as a hung-up terminal
        // gives, goes on to the checks below like EAGAIN.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            rc = port_error(errno);
            break;
        }
        // Nothing there now.
        if (hangup) {
            rc = ERR_IO_DEVICE;
            break;
        }
        if (timeout_ms == 0) {
            rc = ERR_TIMEOUT;
            break;
        }
        // Part of a frame came, or the reader knows more is coming: the
        // rest is on its way at the line rate.
        const uint32_t missing = comm_rx_missing(wanted, got, serial->expect);
        // A reader asking for 1 byte after announcing 20 waits for all 20: at 115200 baud 1736111
        // ns. One fill then collects the frame, and the following reads are served from the
        // buffer.
        int64_t settle = filled || expecting ? comm_rx_settle_ns(missing, serial->baud, deadline) : 0;
        // Cleared so that two settling waits never follow each other without new bytes; if the
        // line stays silent, the next round waits in poll for the first byte.
        filled = expecting = false;
        if (settle > 0) {
            // Without a descriptor only the settling time or a cancel can end this wait. Running
            // out of time is therefore the normal outcome and is turned back into success;
            // anything else ends the read.
            rc = comm_wait_fd(-1, 0, serial->wake, comm_now_ns() + settle, nullptr);
            if (rc != ERR_TIMEOUT) break;
            rc = 0;
            continue;
        }
        rc = wait_port(serial, POLLIN, deadline, &hangup);
        if (rc != 0) break;
    }
    // What arrived is kept, also when the call fails.
    *length = got;
    // What was delivered is taken off the announcement: 20 expected and 1 read leaves 19 for the
    // next read. After a failure the announcement no longer holds and is dropped.
    serial->expect = rc == 0 && serial->expect > got ? serial->expect - got : 0;
    return rc;
}

int comm_serial_write(void *context, uint32_t *length, const void *buffer, int32_t timeout_ms) {
    auto *serial = static_cast<comm_serial_t *>(context);
    uint32_t wanted = *length;
    *length = 0;
    // A write time-out of 0 is refused here, before anything is sent, with *length already 0.
    int rc = comm_serial_port_set_timeouts(serial, serial->read_timeout, timeout_ms);
    if (rc != 0) return rc;
    if (serial->port < 0) return ERR_CLOSED;
    // A new request: what a reader expected of the last answer is past.
    serial->expect = 0;
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    int64_t deadline = comm_deadline_ns(timeout_ms);
    uint32_t sent = 0;
    bool hangup = false;
    while (sent < wanted) {
        // The kernel may take fewer bytes than offered, so the rest is offered again from where it
        // stopped. Only a full queue leads to a wait for POLLOUT.
        ssize_t n = write(serial->port, bytes + sent, wanted - sent);
        if (n > 0) {
            sent += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            rc = port_error(errno);
            break;
        }
        // The write was tried once more after the hang-up was seen and still took nothing, so
        // waiting on would not help.
        if (hangup) {
            rc = ERR_IO_DEVICE;
            break;
        }
        rc = wait_port(serial, POLLOUT, deadline, &hangup);
        if (rc != 0) break;
    }
    // A write cut short is a failure with the count sent, never a success.
    *length = sent;
    return rc;
}

int comm_serial_flush(void *context) {
    auto *serial = static_cast<comm_serial_t *>(context);
    // Discards in both directions instead of waiting for output to leave: bytes written but not
    // yet sent are lost. If the output purge fails, the input is left alone.
    int rc = comm_serial_port_purge_tx(serial);
    if (rc == 0) rc = comm_serial_port_purge_rx(serial);
    return rc;
}

int comm_serial_control(void *context, uint32_t code, uint32_t argument, void *record) {
    auto *serial = static_cast<comm_serial_t *>(context);
    auto *settings = static_cast<comm_serial_settings_t *>(record);
    switch (code) {
    case COMM_CONTROL_NAME:
    case COMM_CONTROL_NAME2:
        // For the name requests argument is the size of the record in bytes, and 0 would leave no
        // room for the terminator.
        if (record == nullptr || argument == 0) return ERR_INVALID_PARAMETER;
        cstr_copy(static_cast<char *>(record), "serial", argument);
        return 0;
    case COMM_CONTROL_SET_DEFAULTS:
        if (settings == nullptr) return ERR_INVALID_PARAMETER;
        // The first defaults win. Later calls succeed without changing anything, and a port
        // already open is not touched; the next open uses them.
        if (!serial->defaults_set) {
            serial->defaults = *settings;
            serial->defaults_set = 1;
        }
        return 0;
    case COMM_CONTROL_SET_SETTINGS:
        if (settings == nullptr) return ERR_INVALID_PARAMETER;
        return comm_serial_port_set_settings(serial, settings);
    case COMM_CONTROL_GET_SETTINGS:
        if (settings == nullptr) return ERR_INVALID_PARAMETER;
        return comm_serial_port_get_settings(serial, settings);
    case COMM_CONTROL_DTR_OFF: return comm_serial_port_line(serial, COMM_SERIAL_DTR_OFF);
    case COMM_CONTROL_DTR_ON: return comm_serial_port_line(serial, COMM_SERIAL_DTR_ON);
    case COMM_CONTROL_RTS_OFF: return comm_serial_port_line(serial, COMM_SERIAL_RTS_OFF);
    case COMM_CONTROL_RTS_ON: return comm_serial_port_line(serial, COMM_SERIAL_RTS_ON);
    case COMM_CONTROL_BREAK_ON: return comm_serial_port_line(serial, COMM_SERIAL_BREAK_ON);
    case COMM_CONTROL_BREAK_OFF: return comm_serial_port_line(serial, COMM_SERIAL_BREAK_OFF);
    case COMM_CONTROL_PURGE_RX: return comm_serial_port_purge_rx(serial);
    case COMM_CONTROL_PURGE_TX: return comm_serial_port_purge_tx(serial);
    case COMM_CONTROL_EXPECT:
        // Replaces an earlier announcement instead of adding to it. It lasts until reads have used
        // it up, or until a failed read, a write or a receive purge clears it.
        serial->expect = argument;
        return 0;
    default: return ERR_INVALID_PARAMETER;
    }
}

bool comm_serial_ready(void *context) {
    auto *serial = static_cast<comm_serial_t *>(context);
    if (serial->port < 0) return false;
    // Asked for no event: a hang-up and an error are told all the same.
    struct pollfd p = {serial->port, 0, 0};
    // A poll that itself fails says nothing about the line, so the port still counts as ready.
    if (poll(&p, 1, 0) < 0) return true;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void comm_serial_cancel(void *context) { comm_wake_signal(static_cast<comm_serial_t *>(context)->wake); }

// "com3" and "COM12:9600" match; "COM", "COM3x" and "/dev/COM3" do not. Only the form is tested,
// not whether such a port exists.
bool comm_serial_windows_name(const char *name) {
    if (name == nullptr || strncasecmp(name, "COM", 3) != 0) return false;
    const char *p = name + 3;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    return *p == '\0' || *p == ':';
}

// Checks the path with stat, opens it, checks the descriptor again and locks it. serial->port is
// set only after all of that succeeded, so a failure leaves the port closed; a port that was open
// before is closed in any case.
int comm_serial_port_open(comm_serial_t *serial, const char *name) {
    if (serial->port >= 0) comm_serial_port_close(serial);
    serial->read_timeout = -1;
    serial->write_timeout = -1;
    serial->pty = 0;
    serial->pty_noted = 0;
    if (name == nullptr || name[0] == '\0') return not_a_port("an empty name");
    // The 8 extra bytes leave room for "/dev/" and the terminator: 5 + 260 + 1 = 266 of 268.
    char device[kMaxPortName + 8];
    if (name[0] == '/') cstr_copy(device, name, sizeof device);
    else cstr_format(device, sizeof device, "/dev/%s", name);
    // Only a terminal device is opened: a path must never reach another
    // kind of file.
    struct stat st;
    if (stat(device, &st) != 0) {
        int e = errno;
        if (e == ENOENT && comm_serial_windows_name(name)) {
            // Settings and peers written for Windows name ports so; here they
            // are devices, and a silent "not found" would not say why.
            unsigned long number = strtoul(name + 3, nullptr, 10);
            // Windows counts from 1 and ttyS from 0, so COM3 is suggested as /dev/ttyS2; COM0
            // stays at 0 instead of wrapping.
            err_set(ERR_BAD_NET_NAME, 0, 0,
                    "serial port %s: a Windows port name; name the Linux device, as in "
                    "serial:/dev/ttyS%lu or serial:/dev/ttyUSB0",
                    name, number > 0 ? number - 1 : 0);
            return ERR_BAD_NET_NAME;
        }
        return (e == ENOENT || e == ENOTDIR) ? ERR_FILE_NOT_FOUND : port_error(e);
    }
    // Pseudo-terminals are not in sysfs; every other terminal is, and a
    // device that is not one is never opened.
    const unsigned major_number = major(st.st_rdev);
    const bool pty = major_number >= kPtyMajorFirst && major_number <= kPtyMajorLast;
    if (!S_ISCHR(st.st_mode) || (!pty && !comm_serial_listed_tty(device, major_number, minor(st.st_rdev))))
        return not_a_port(device);
    // O_NONBLOCK keeps open from waiting for a carrier and gives the read and write loops their
    // EAGAIN. O_NOCTTY keeps the port from becoming the controlling terminal, and O_CLOEXEC keeps
    // it out of programs started later, where it would hold on to the lock.
    int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        if (e == EBUSY) return ERR_ACCESS_DENIED;
        // A general failure of the device (no hardware behind the node) is
        // "not found", as it always was.
        if (e == EIO || e == ENXIO || e == ENODEV) return ERR_FILE_NOT_FOUND;
        return err_from_errno(e);
    }
    // Asked of the descriptor this time, since the path may have come to name something else after
    // the stat.
    if (!isatty(fd) || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        close(fd);
        return not_a_port(device);
    }
    // TIOCEXCL keeps other programs out (root is not held back by it); the
    // lock keeps out every user of this library, root included.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        close(fd);
        return e == EWOULDBLOCK ? ERR_ACCESS_DENIED : port_error(e);
    }
    ioctl(fd, TIOCEXCL);
    serial->pty = pty ? 1 : 0;
    serial->port = fd;
    serial->baud = 0;
    serial->expect = 0;
    comm_rx_clear(&serial->rx);
    // A cancel signalled before this open must not end the first wait on the new port.
    comm_wake_drain(serial->wake);
    return 0;
}

int comm_serial_port_close(comm_serial_t *serial) {
    if (serial->port >= 0) {
        // Exclusive mode belongs to the terminal, not to this descriptor, so it is lifted before
        // the close; otherwise it could outlast it while another process has the terminal open.
        ioctl(serial->port, TIOCNXCL);
        close(serial->port);
    }
    serial->port = -1;
    serial->read_timeout = -1;
    serial->write_timeout = -1;
    comm_rx_clear(&serial->rx);
    return 0;
}

int comm_serial_port_get_settings(comm_serial_t *serial, comm_serial_settings_t *settings) {
    if (serial->port < 0) return ERR_CLOSED;
    struct termios t;
    if (tcgetattr(serial->port, &t) != 0) return port_error(errno);
    int modem = -1;
    // Unreadable modem lines are no reason to fail: -1 tells the conversion that their state is
    // unknown, as on a pseudo-terminal.
    if (!serial->pty && ioctl(serial->port, TIOCMGET, &modem) != 0) modem = -1;
    comm_serial_settings_from_termios(&t, modem, settings);
    return 0;
}

int comm_serial_port_set_settings(comm_serial_t *serial, const comm_serial_settings_t *settings) {
    if (serial->port < 0) return ERR_CLOSED;
    struct termios current;
    if (tcgetattr(serial->port, &current) != 0) return port_error(errno);
    // Starting from the current attributes lets the comparison below find out whether anything
    // changes at all.
    struct termios wanted = current;
    int rc = comm_serial_settings_to_termios(settings, &wanted);
    if (rc != 0) return rc;
    if (serial->pty) {
        // The kernel forces 8 bits without parity on a pseudo-terminal.
        if ((wanted.c_cflag & CSIZE) != CS8 || (wanted.c_cflag & PARENB))
            note_unsupported(serial, NOTED_FRAME, "data bits and parity");
        wanted.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD);
        wanted.c_cflag |= CS8;
    }
    // Equal attributes skip both the drain and the change, so repeating the same settings costs no
    // wait. When they differ, the drain must come first: TCSANOW acts at once, and bytes still
    // queued would go out at the new rate.
    if (!comm_serial_termios_equal(&current, &wanted)) {
        drain_output(serial, &current);
        if (tcsetattr(serial->port, TCSANOW, &wanted) != 0) return port_error(errno);
    }
    comm_serial_settings_t line;
    comm_serial_settings_from_termios(&wanted, -1, &line);
    // Read back from the attributes rather than from the request; comm_serial_read computes its
    // settling times from this rate.
    serial->baud = line.baud;
    // Flow 1 raises DTR and lowers RTS, 2 raises both, 3 raises DTR and leaves RTS alone; any
    // other value touches neither line. This also runs when the attributes were already equal.
    switch (settings->flow) {
    case 1:
        rc = comm_serial_port_line(serial, COMM_SERIAL_DTR_ON);
        if (rc == 0) rc = comm_serial_port_line(serial, COMM_SERIAL_RTS_OFF);
        break;
    case 2:
        rc = comm_serial_port_line(serial, COMM_SERIAL_DTR_ON);
        if (rc == 0) rc = comm_serial_port_line(serial, COMM_SERIAL_RTS_ON);
        break;
    case 3:
        rc = comm_serial_port_line(serial, COMM_SERIAL_DTR_ON);
        break;
    default:
        break;
    }
    return rc;
}

int comm_serial_port_set_timeouts(comm_serial_t *serial, int32_t read_timeout, int32_t write_timeout) {
    // An unchanged pair returns before the check for 0, which is sound only because a write
    // time-out of 0 is never stored.
    if (read_timeout == serial->read_timeout && write_timeout == serial->write_timeout) return 0;
    if (write_timeout == 0) return ERR_INVALID_PARAMETER;
    // Nothing to set on the device: every read and write waits by poll().
    serial->read_timeout = read_timeout;
    serial->write_timeout = write_timeout;
    return 0;
}

int comm_serial_port_line(comm_serial_t *serial, int operation) {
    // The range test relies on the operations being numbered without gaps from RTS_ON to
    // BREAK_OFF.
    if (operation < COMM_SERIAL_RTS_ON || operation > COMM_SERIAL_BREAK_OFF)
        return ERR_INVALID_PARAMETER;
    if (serial->port < 0) return 0;
    switch (operation) {
    case COMM_SERIAL_BREAK_ON:
    case COMM_SERIAL_BREAK_OFF:
        // A break is tried on a pseudo-terminal too, and only a refusal is noted and passed as
        // success; modem lines are not even tried there.
        if (ioctl(serial->port, operation == COMM_SERIAL_BREAK_ON ? TIOCSBRK : TIOCCBRK) != 0) {
            if (serial->pty) {
                note_unsupported(serial, NOTED_BREAK, "line break");
                return 0;
            }
            return port_error(errno);
        }
        return 0;
    default:
        break;
    }
    if (serial->pty) {
        note_unsupported(serial, NOTED_MODEM, "modem lines");
        return 0;
    }
    switch (operation) {
    case COMM_SERIAL_RTS_ON: return modem_bits(serial, TIOCM_RTS, true);
    case COMM_SERIAL_RTS_OFF: return modem_bits(serial, TIOCM_RTS, false);
    case COMM_SERIAL_DTR_ON: return modem_bits(serial, TIOCM_DTR, true);
    // Only DTR_OFF is left here: the range test and the break cases have dealt with the other
    // values.
    default: return modem_bits(serial, TIOCM_DTR, false);
    }
}

int comm_serial_port_purge_rx(comm_serial_t *serial) {
    // Held bytes are older than those in the kernel and would otherwise be read as the answer to
    // the next request. They are dropped before the port is looked at, so also when it is closed
    // or the flush fails.
    comm_rx_clear(&serial->rx);
    serial->expect = 0;
    if (serial->port < 0) return 0;
    if (tcflush(serial->port, TCIFLUSH) != 0) return port_error(errno);
    return 0;
}

int comm_serial_port_purge_tx(comm_serial_t *serial) {
    if (serial->port < 0) return 0;
    if (tcflush(serial->port, TCOFLUSH) != 0) return port_error(errno);
    return 0;
}
