// The "usb:" channel driver. Two back ends, chosen by the word after the
// prefix:
//   "usb:ftd2xx/<description>/<index>:<settings>" - an FTDI serial
//     converter, the index-th of that USB description (ftdi.h);
//   "usb:libusb/<VID>/<PID>/<manufacturer>/<product>/<serial>/<config>/
//     <interface>/<out ep>/<in ep>/<index>" - a device with bulk endpoints,
//     through libusb-1.0, loaded at run time by name.
// Every library status is mapped onto the codes a serial line gives (1460
// time-out, 1117 input/output error, 1237 retry, 2 not found, 5 access).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/comm/comm.h"
#include "common/comm/ftdi.h"
#include "common/list.h"
#include "common/lock.h"

struct libusb_device_handle;

enum : int32_t {
    COMM_USB_NONE = 0,
    COMM_USB_FTD2XX = 1,
    COMM_USB_LIBUSB = 2,
};

// One FTDI converter of a channel.
struct comm_ftd2xx_t {
    lock_t lock;             // held around every call on the device
    uint8_t bound;           // between a started open and the close
    FT_HANDLE device;        // null when no device is open
    uint32_t read_timeout;   // ms now set on the device; 0 after open
    uint32_t write_timeout;
    uint8_t cancelled;       // set by cancel until the next open
};

// One libusb device of a channel.
struct comm_libusb_t {
    libusb_device_handle *device;  // null when closed
    uint8_t bus;
    uint8_t address;
    uint8_t interface;
    uint8_t out_endpoint;
    uint8_t in_endpoint;     // used with bit 7 set
    uint8_t write_closing;   // set by close and cancel: writes answer 0x20000000
    uint8_t read_closing;
    uint8_t acquired;        // holds one user of the loaded library
    lock_t write_lock;       // held around each write transfer and by close
    lock_t read_lock;        // held around each read slice and by close
};

struct comm_usb_t {
    int32_t kind;            // COMM_USB_*: fixed by the first open
    comm_ftd2xx_t ftd2xx;
    comm_libusb_t libusb;
    uint8_t defaults_set;    // set by the first control 100
    comm_serial_settings_t defaults;  // base line settings of an FTDI open
};

// A device seen by comm_libusb_list. Texts are empty when the device has
// none.
struct comm_libusb_device_t {
    uint16_t vendor;
    uint16_t product;
    uint8_t bus;
    uint8_t address;
    char manufacturer[128];
    char product_text[128];
    char serial[128];
};

extern const comm_driver_t comm_usb_driver;

// Paths are handled in buffers of this size; longer ones are cut.
constexpr size_t COMM_USB_PATH_BUFFER = 260;

// A "libusb" path after "usb:". The texts point into buffer.
struct comm_libusb_path_t {
    uint16_t vendor;
    uint16_t product;
    const char *manufacturer;
    const char *product_text;
    const char *serial;
    uint32_t configuration;
    uint8_t interface;
    uint8_t out_endpoint;
    uint8_t in_endpoint;
    uint32_t index;
    char buffer[COMM_USB_PATH_BUFFER];
};

// Path texts after "usb:". 67 for a malformed one. The FTDI text is cut
// at the ":" into text (COMM_USB_PATH_BUFFER bytes: description, "/" and
// index), and its settings parsed over *settings (unchanged on failure).
int comm_usb_parse_ftd2xx(const char *rest, char *text, comm_serial_settings_t *settings);
int comm_usb_parse_libusb(const char *rest, comm_libusb_path_t *path);

int comm_usb_init(void *context, const char *rest);
int comm_usb_term(void *context);
int comm_usb_open(void *context, const char *rest);
int comm_usb_close(void *context);
int comm_usb_read(void *context, uint32_t *length, void *buffer, int32_t timeout_ms);
int comm_usb_write(void *context, uint32_t *length, const void *buffer, int32_t timeout_ms);
int comm_usb_flush(void *context);
int comm_usb_control(void *context, uint32_t code, uint32_t argument, void *record);
void comm_usb_cancel(void *context);

// Whether the converter an FTDI path's text after "usb:" names by its
// description and index is attached; a device scan tries only those, since
// an open falls back to another converter of the description. 67 for a
// malformed path.
int comm_usb_ftd2xx_present(const char *rest, uint8_t *present);

// Called by the server when it opens and closes. The driver's locks work
// without them too.
int comm_usb_module_init();
int comm_usb_module_free();
// Pause before an FTDI converter is closed (1000 ms) and between attempts
// to find a libusb device again after its reset re-enumerated it (500 ms).
// Tests shorten them.
void comm_usb_set_delays(uint32_t close_ms, uint32_t reenumerate_ms);
// Called in place of those two pauses, with their length, so that tests
// see them and can hold a caller there. Null: the pauses sleep.
void comm_usb_set_pause_hook(void (*hook)(uint32_t ms));
// The libusb library that a first user loads (null: "libusb-1.0.so.0").
// Tests name one that is not there.
void comm_usb_set_libusb_library(const char *name);

// FTDI binding. text: description, "/" and the index (missing: 0). The
// index-th converter of the description when it is free, else the next free
// one after it, else the first free one of the description.
int comm_ftd2xx_open(comm_ftd2xx_t *binding, const char *text);
// Whether that many converters of the description are attached that the
// index-th exists (free or not). The caller keeps other device searches out.
int comm_ftd2xx_present(const char *text, uint8_t *present);
int comm_ftd2xx_close(comm_ftd2xx_t *binding);
int comm_ftd2xx_set_settings(comm_ftd2xx_t *binding, const comm_serial_settings_t *settings);
// operation: 1 RTS on, 2 RTS off, 3 DTR on, 4 DTR off, 5 break on, 6 break off.
int comm_ftd2xx_line(comm_ftd2xx_t *binding, int operation);
// mask: FT_PURGE_RX, FT_PURGE_TX or both.
int comm_ftd2xx_purge(comm_ftd2xx_t *binding, uint32_t mask);
// The frame-length hint (comm_expect) handed to the converter's reads.
int comm_ftd2xx_expect(comm_ftd2xx_t *binding, uint32_t count);
// *count in: bytes wanted; out: bytes moved (also on failure).
int comm_ftd2xx_read(comm_ftd2xx_t *binding, uint32_t *count, void *buffer, int32_t timeout_ms);
int comm_ftd2xx_write(comm_ftd2xx_t *binding, uint32_t *count, const void *buffer, int32_t timeout_ms);
int comm_ftd2xx_error(uint32_t status);
void comm_ftd2xx_cancel(comm_ftd2xx_t *binding);

// libusb binding. Transfers wait in slices of at most 500 ms; a time-out
// of 0 is one slice of 1 ms (libusb itself would take 0 as no limit).
int comm_libusb_acquire(comm_libusb_t *binding);
int comm_libusb_release(comm_libusb_t *binding);
// Texts that are empty match any device.
int comm_libusb_open(comm_libusb_t *binding, uint16_t vendor, uint16_t product, const char *manufacturer,
                     const char *product_text, const char *serial, uint32_t configuration,
                     uint8_t interface, uint8_t out_endpoint, uint8_t in_endpoint, uint32_t index);
int comm_libusb_close(comm_libusb_t *binding);
// *length in: bytes wanted (to send); out: bytes moved, also on failure.
int comm_libusb_read(comm_libusb_t *binding, void *buffer, uint32_t *length, int32_t timeout_ms);
int comm_libusb_write(comm_libusb_t *binding, const void *buffer, uint32_t *length, int32_t timeout_ms);
int comm_libusb_error(int status);
// Appends a malloc'ed comm_libusb_device_t per device that can be opened;
// the caller owns the records.
int comm_libusb_list(comm_libusb_t *binding, list_t *devices);
void comm_libusb_cancel(comm_libusb_t *binding);
