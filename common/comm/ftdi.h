// FTDI USB serial converters through the kernel's ftdi_sio driver, with the
// D2XX calls the "usb:ftd2xx/" channels use. A converter is listed from
// sysfs (its USB product text is the Description) and opened as its tty
// device with termios; no vendor library is needed.
//
// Differences from the vendor library that callers may see: a read or write
// time-out of 0 never waits (it moves what can be moved now), 0xFFFFFFFF
// waits without limit until ftdi_cancel; the DTR/DSR handshake, which the
// kernel does not offer, holds DTR and RTS on instead.
#pragma once

#include <cstdint>

struct ftdi_device;
typedef ftdi_device *FT_HANDLE;
typedef uint32_t FT_STATUS;

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18,
};

enum : uint32_t {
    FT_FLAGS_OPENED = 1,  // open in some process (this one included)
    FT_PURGE_RX = 1,
    FT_PURGE_TX = 2,
    FT_BITS_7 = 7,
    FT_BITS_8 = 8,
    FT_STOP_BITS_1 = 0,
    FT_STOP_BITS_2 = 2,
    FT_PARITY_NONE = 0,
    FT_PARITY_ODD = 1,
    FT_PARITY_EVEN = 2,
    FT_FLOW_NONE = 0x0000,
    FT_FLOW_RTS_CTS = 0x0100,
    FT_FLOW_DTR_DSR = 0x0200,
    FT_WAIT_FOREVER = 0xFFFFFFFFu,
};

// Device types by the chip's release number (bcdDevice).
enum : uint32_t {
    FT_DEVICE_BM = 0,
    FT_DEVICE_AM = 1,
    FT_DEVICE_UNKNOWN = 3,
    FT_DEVICE_2232C = 4,
    FT_DEVICE_232R = 5,
    FT_DEVICE_2232H = 6,
    FT_DEVICE_4232H = 7,
    FT_DEVICE_232H = 8,
    FT_DEVICE_X_SERIES = 9,
};

struct FT_DEVICE_LIST_INFO_NODE {
    uint32_t Flags;
    uint32_t Type;
    uint32_t ID;     // vendor id << 16 | product id
    uint32_t LocId;  // bus number << 16 | device address << 4 | interface
    char SerialNumber[16];
    char Description[64];  // product text; " A", " B"... on multi-port chips
    FT_HANDLE ftHandle;    // open in this process, else null
};

// Lists the converters now present (also the list FT_Open counts in).
FT_STATUS FT_CreateDeviceInfoList(uint32_t *count);
// Copies at most *count nodes of that list; *count gets the number copied.
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *nodes, uint32_t *count);
// Opens the device at that position of the last list. A device open
// elsewhere gives FT_DEVICE_NOT_OPENED.
FT_STATUS FT_Open(int index, FT_HANDLE *handle);
FT_STATUS FT_Close(FT_HANDLE handle);
FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask);
// *done below count when the time-out ended the call.
FT_STATUS FT_Read(FT_HANDLE handle, void *buffer, uint32_t count, uint32_t *done);
FT_STATUS FT_Write(FT_HANDLE handle, const void *buffer, uint32_t count, uint32_t *done);
FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t read_ms, uint32_t write_ms);
// Event and error characters are not offered: only all-zero succeeds.
FT_STATUS FT_SetChars(FT_HANDLE handle, uint8_t event_char, uint8_t event_enable, uint8_t error_char,
                      uint8_t error_enable);
FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t baud);
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t word_length, uint8_t stop_bits,
                                    uint8_t parity);
FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flow, uint8_t xon, uint8_t xoff);
FT_STATUS FT_SetDtr(FT_HANDLE handle);
FT_STATUS FT_ClrDtr(FT_HANDLE handle);
FT_STATUS FT_SetRts(FT_HANDLE handle);
FT_STATUS FT_ClrRts(FT_HANDLE handle);
FT_STATUS FT_SetBreakOn(FT_HANDLE handle);
FT_STATUS FT_SetBreakOff(FT_HANDLE handle);

// Makes a read or write running on the handle, and every later one, end at
// once with FT_IO_ERROR. Safe from any thread, also with a handle that was
// closed meanwhile.
void ftdi_cancel(FT_HANDLE handle);

// Says that count bytes are on their way (the rest of a frame whose length
// the reader has just read), so that reads of a byte at a time wait for
// them as a whole. A hint: results and time-outs stay the same; the next
// write or an input purge forgets it.
void ftdi_expect(FT_HANDLE handle, uint32_t count);

// Folders the layer reads: the USB bus in sysfs (default /sys/bus/usb) and
// the device folder (default /dev). Null restores the default. For tests.
void ftdi_set_roots(const char *sysfs_usb, const char *dev);
