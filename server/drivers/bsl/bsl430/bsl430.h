// The MSP430 USB bootstrap loader library (libbsl430.so): the BSL_ calls
// the firmware loader makes, over the BSL's HID reports through libusb. The
// loader loads this library at run time and looks the calls up by name.
//
// One BSL connection and one open TI-TXT file per process, as the loader
// uses them: the calls are serialised, not meant to interleave.
#pragma once

#include <cstddef>
#include <cstdint>

#define BSL430_API extern "C" __attribute__((visibility("default")))

enum : uint32_t {
    BSL430_BLOCK_MAX = 5000,      // largest data block a read hands out
    BSL430_PASSWORD_SIZE = 32,    // the interrupt-vector area 0xFFE0-0xFFFF
    BSL430_ANSWER_MAX = 61,       // data bytes of one answer report
    BSL430_FAMILY_F5XX = 3,
    BSL430_COM_USB = 2,
    BSL430_NO_DEVICE = 1,         // BSL_initialize_BSL: nothing to connect to
};

// A data block: start address, byte count and the bytes.
struct bsl430_block_t {
    uint32_t address;
    uint32_t length;
    uint8_t data[BSL430_BLOCK_MAX];
};

// The device's last answer: kind 0x3A carries data (a CRC low byte first,
// a version), kind 0x3B one status byte (0 success).
struct bsl430_answer_t {
    uint8_t kind;
    uint32_t length;
    uint8_t data[BSL430_ANSWER_MAX];
};

// Results are 0 for success. A device that declines a command gives
// 0x20000008 (its status byte stays in the answer), a lost link the
// mapped libusb status.
BSL430_API void BSL_setFamily(uint32_t family);
BSL430_API void BSL_setCom(uint32_t com);
// device: "PID=0x200,VID=0x2047,DEVICEINDEX=0" (numbers in C notation).
// BSL430_NO_DEVICE when no such device is on the bus.
BSL430_API int BSL_initialize_BSL(const char *device);
BSL430_API int BSL_close_BSL(void);
// The first section of a TI-TXT text, at most max bytes of it.
BSL430_API int BSL_readTI_Text(const char *text, uint32_t max, bsl430_block_t *block);
// 32 x 0xFF at 0xFFE0: the vector area of an erased device.
BSL430_API int BSL_getDefaultPass(bsl430_block_t *block);
BSL430_API int BSL_RX_Password(const bsl430_block_t *password);
// Writes the text's data; fast sends without waiting for a reply per
// packet (the device's CRC check tells afterwards).
BSL430_API int BSL_RX_TXT(const char *text, int fast);
BSL430_API int BSL_RX_TXT_File(const char *path, int fast);
BSL430_API int BSL_LoadPC(uint32_t address);
// "Vendor: 00, CI: 07, API: 08, PI: 38" or "ERROR"; valid until the next
// call.
BSL430_API const char *BSL_TX_BSL_Version_String(void);
BSL430_API int BSL_eraseSegment(uint32_t address);
// 0, or -2 when the file is not a readable regular TI-TXT file.
BSL430_API int BSL_openTI_TextForRead(const char *path);
BSL430_API int BSL_moreDataToRead_TextFile(void);
// The next block of the open file, at most max bytes, within one section.
BSL430_API int BSL_readTI_TextFile(uint32_t max, bsl430_block_t *block);
BSL430_API int BSL_closeTI_Text(void);
BSL430_API int BSL_CRC_Check(uint32_t address, uint32_t length);
BSL430_API const bsl430_answer_t *BSL_get_RX_Buffer(void);
// Device arrival notices are not used on this platform: 0, nothing done.
BSL430_API int BSL_RegisterUSBDeviceNotification(void);
BSL430_API int BSL_UnRegisterUSBDeviceNotification(void);
