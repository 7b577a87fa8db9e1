// The "serial:" channel driver: terminal devices through termios, with
// per-call time-outs by poll(), modem lines, break and purge; and the list
// of the machine's serial ports.
//
// Path after "serial:": the device ("/dev/ttyUSB0"; a bare name is taken
// under /dev/), optionally ":" and a settings text ("9600/8/N/1/N").
#pragma once

#include <cstdint>

#include "common/comm/comm.h"
#include "common/comm/comm_rx.h"

struct comm_serial_t {
    int port;                       // descriptor of the open port, -1 when closed
    int wake;                       // eventfd: wakes a waiting read or write (cancel)
    int32_t read_timeout;           // ms, -1 after open
    int32_t write_timeout;          // ms, -1 after open
    uint8_t defaults_set;           // set by the first control 100
    comm_serial_settings_t defaults;
    uint8_t pty;                    // the port is a pseudo-terminal (no modem lines, no parity)
    uint8_t pty_noted;              // what was logged as unsupported since open
    uint32_t baud;                  // line rate set on the port, 0 when not known
    uint32_t expect;                // bytes a reader said are on their way, not yet read
    comm_rx_t rx;                   // received, not yet read
};

extern const comm_driver_t comm_serial_driver;

int comm_serial_init(void *context, const char *rest);
int comm_serial_term(void *context);
int comm_serial_open(void *context, const char *rest);
int comm_serial_close(void *context);
int comm_serial_accept(void *context, const char *rest, uint8_t *accepted);
int comm_serial_read(void *context, uint32_t *length, void *buffer, int32_t timeout_ms);
int comm_serial_write(void *context, uint32_t *length, const void *buffer, int32_t timeout_ms);
int comm_serial_flush(void *context);
// False once the port has hung up: its device has gone (an adapter
// unplugged, the other end of a pseudo-terminal closed).
bool comm_serial_ready(void *context);
int comm_serial_control(void *context, uint32_t code, uint32_t argument, void *record);
void comm_serial_cancel(void *context);

// Port operations used by the driver. A name that is not a terminal device
// is refused with 67; a port in use gives 5. So is a Windows name ("COM3")
// that /dev does not hold, with a last-error text naming the Linux form.
int comm_serial_port_open(comm_serial_t *serial, const char *name);
// Whether a port name (up to ":" or the end) is a Windows one: "COM" and a
// number, in any case.
bool comm_serial_windows_name(const char *name);
int comm_serial_port_close(comm_serial_t *serial);
int comm_serial_port_get_settings(comm_serial_t *serial, comm_serial_settings_t *settings);
int comm_serial_port_set_settings(comm_serial_t *serial, const comm_serial_settings_t *settings);
// Write time-out 0 is refused with 87.
int comm_serial_port_set_timeouts(comm_serial_t *serial, int32_t read_timeout, int32_t write_timeout);
enum : int {
    COMM_SERIAL_RTS_ON = 1,
    COMM_SERIAL_RTS_OFF = 2,
    COMM_SERIAL_DTR_ON = 3,
    COMM_SERIAL_DTR_OFF = 4,
    COMM_SERIAL_BREAK_ON = 5,
    COMM_SERIAL_BREAK_OFF = 6,
};
// With the port closed these succeed and do nothing.
int comm_serial_port_line(comm_serial_t *serial, int operation);
int comm_serial_port_purge_rx(comm_serial_t *serial);
int comm_serial_port_purge_tx(comm_serial_t *serial);

// callback(context, percent, 0, nullptr); non-zero stops the listing.
typedef int (*comm_progress_fn)(void *context, int32_t value, uint32_t length, const void *data);

// One line per port ("/dev/ttyUSB0\n", or "/dev/ttyUSB0:description\n" with
// names), from the tty devices under /sys/class/tty that have a device
// driver. *text is malloc'ed and belongs to the caller. 0 or 8.
int comm_serial_port_list(uint32_t *count, char **text, bool names, comm_progress_fn progress,
                          void *progress_context);
// Folders the list reads (for tests); null restores /sys/class/tty and /dev.
void comm_serial_port_list_set_roots(const char *sysfs_tty, const char *dev);
// Whether the character device with this number is a terminal that the
// tty list (sysfs) holds; device is its path, whose last name is tried first.
bool comm_serial_listed_tty(const char *device, unsigned major_number, unsigned minor_number);
