// Stand-in for libusb-1.0 in tests: a shared library with the same soname
// that presents configured devices. Each device's bulk endpoints carry
// bytes to and from a terminal, normally the system end of a SimLine whose
// device simulator answers; faults are scripted per call or per transfer.
// Transfers are recorded so that tests can see lengths and time-outs.
#pragma once

#include <cstdint>

#define QVXSIM_USB_API extern "C" __attribute__((visibility("default")))

struct qvxsim_usb_config {
    uint16_t vendor;
    uint16_t product;
    const char *manufacturer;  // null: the device has no such string
    const char *product_text;
    const char *serial;
    uint8_t bus;
    uint8_t address;
    uint8_t configuration;     // the one configuration the device has
    uint8_t interface;         // the one interface it has
    uint8_t out_endpoint;
    uint8_t in_endpoint;       // with bit 7
    const char *line;          // terminal of the endpoints; null: silent
};

struct qvxsim_usb_transfer {
    int device;
    uint8_t endpoint;
    int length;
    unsigned timeout;
    int status;
    int transferred;
};

// Adds a device at the end of the device list; its number, or -1. When
// the terminal hangs up (its simulator ended) the device leaves the bus as
// an unplugged one; once the terminal's path opens again (a simulator
// restarted behind the same link) it is listed again as a new device.
QVXSIM_USB_API int qvxsim_usb_add(const qvxsim_usb_config *config);
// Adds the devices a text describes, one per ';'-separated entry
// "VVVV:PPPP:manufacturer:product:serial:terminal" (ids in hex, an empty
// text: none), each on bus 1 with one configuration, interface 0 and bulk
// endpoints 0x01/0x81. How many it added, or -1 (and none added) when an
// entry is malformed or its terminal cannot be opened. The library adds
// those of the environment's QVXSIM_USB when it is first initialised, so
// that a program can be pointed at devices simulated in another process.
QVXSIM_USB_API int qvxsim_usb_add_from(const char *text);
// Forgets devices, scripted faults, the record, the counters and the
// pacing.
QVXSIM_USB_API void qvxsim_usb_clear();
// The device leaves the bus: it is no longer listed and every call on an
// open handle gives LIBUSB_ERROR_NO_DEVICE.
QVXSIM_USB_API void qvxsim_usb_unplug(int device);
// The next `times` calls of the named libusb function (on the device, or
// on any with -1; libusb_init and libusb_get_device_list have none) give
// status.
QVXSIM_USB_API void qvxsim_usb_fail(const char *function, int device, int status, int times);
// The next transfer on the endpoint moves at most `bytes` bytes (waiting
// for them up to 2 s when they are not there yet) and ends with status at
// once, whatever its time-out.
QVXSIM_USB_API void qvxsim_usb_script(int device, uint8_t endpoint, int status, int bytes);
// Paced (1) or not (0, the default): bulk transfers move their 64-byte
// packets no faster than a full-speed bus carries them, 19 in each 1 ms
// frame, one bus for every device; a transfer returns when its last
// packet's slot has passed.
QVXSIM_USB_API void qvxsim_usb_set_paced(int paced);
// Copies up to max recorded transfers; returns how many were recorded.
QVXSIM_USB_API int qvxsim_usb_transfers(qvxsim_usb_transfer *out, int max);
// "init" and "exit" calls so far; "handles" open now; or the calls of a
// libusb function by its name.
QVXSIM_USB_API int qvxsim_usb_counter(const char *name);
