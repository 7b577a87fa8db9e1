// Firmware update of an MSP430 device through its USB bootstrap loader:
// unlock the BSL, load and start the RAM BSL, erase what the image covers,
// write the TI-TXT image, verify it by CRC and reset the device. Progress
// goes to the caller's callback as value 1005 (one byte percent and a text).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/cfg_tree.h"
#include "common/dll.h"
#include "common/lock.h"
#include "server/drivers/bsl/bsl430/bsl430.h"
#include "server/qvx700s.h"

enum : int32_t {
    MSP430_BSL_PROGRESS = 1005,
    MSP430_BSL_PROGRESS_SIZE = 1025,     // percent byte and up to 1024 text bytes
    MSP430_BSL_ERR_FUNCTION = 1154,      // the library lacks a function
};

// One flash area of the device: erased by segments of segment_size bytes;
// mass_erased when a mass erase (a wrong password) clears it.
struct msp430_flash_region_t {
    uint32_t start;
    uint32_t end;            // first address after it
    uint32_t segment_size;
    uint8_t mass_erased;
};

// What the update needs to know of the device.
struct msp430_bsl_settings_t {
    const char *device;      // null: "PID=0x200,VID=0x2047,DEVICEINDEX=0"
    uint8_t password[BSL430_PASSWORD_SIZE];  // offered first; the vector area
    uint8_t password_set;    // 0: the erased vector area, 32 x 0xFF
    const msp430_flash_region_t *flash;  // null: msp430_bsl_default_flash
    size_t flash_count;
};

// Information memory 0x1800-0x19FF in 128-byte segments, main flash
// 0x4400-0x243FF in 512-byte segments (MSP430F5xx with USB).
extern const msp430_flash_region_t msp430_bsl_default_flash[2];

struct msp430_bsl_api_t {
    decltype(&::BSL_setFamily) setFamily;
    decltype(&::BSL_setCom) setCom;
    decltype(&::BSL_initialize_BSL) initialize_BSL;
    decltype(&::BSL_readTI_Text) readTI_Text;
    decltype(&::BSL_getDefaultPass) getDefaultPass;
    decltype(&::BSL_RX_Password) RX_Password;
    decltype(&::BSL_RX_TXT) RX_TXT;
    decltype(&::BSL_LoadPC) LoadPC;
    decltype(&::BSL_close_BSL) close_BSL;
    decltype(&::BSL_TX_BSL_Version_String) TX_BSL_Version_String;
    decltype(&::BSL_eraseSegment) eraseSegment;
    decltype(&::BSL_openTI_TextForRead) openTI_TextForRead;
    decltype(&::BSL_moreDataToRead_TextFile) moreDataToRead_TextFile;
    decltype(&::BSL_readTI_TextFile) readTI_TextFile;
    decltype(&::BSL_closeTI_Text) closeTI_Text;
    decltype(&::BSL_RX_TXT_File) RX_TXT_File;
    decltype(&::BSL_CRC_Check) CRC_Check;
    decltype(&::BSL_get_RX_Buffer) get_RX_Buffer;
    decltype(&::BSL_RegisterUSBDeviceNotification) RegisterUSBDeviceNotification;
    decltype(&::BSL_UnRegisterUSBDeviceNotification) UnRegisterUSBDeviceNotification;
};

// One update, on the caller's stack.
struct msp430_bsl_t {
    lock_t lock;
    msp430_bsl_api_t api;
    uint8_t counted;          // holds one use of the loaded library
    qvxs_progress_fn progress;
    void *progress_context;
    msp430_bsl_settings_t settings;
};

// The image must be a regular TI-TXT file whose every byte lies in the
// device's flash: checked before the device is touched, since even a wrong
// password erases it. 2 no such file, 13 not a regular TI-TXT file or data
// outside the flash. *kept (optional): some data lie where a mass erase
// does not reach.
int msp430_bsl_check_image(const char *path, const msp430_bsl_settings_t *settings, bool *kept);

int msp430_bsl_init(msp430_bsl_t *b);
// Loads the library for the process's first user and looks up its 20
// functions: 1157 when it is missing, 1154 when a function is.
int msp430_bsl_open(msp430_bsl_t *b);
// The whole update from a TI-TXT file: 0 or an error code; the image is
// checked first (msp430_bsl_check_image).
int msp430_bsl_program(msp430_bsl_t *b, const char *path);
int msp430_bsl_close(msp430_bsl_t *b);

// The entry point for a protocol driver's firmware command, once its device
// was told to restart into the loader: init, open, program, close. settings
// may be null (the defaults).
int msp430_bsl_update(const char *path, qvxs_progress_fn progress, void *progress_context,
                      const msp430_bsl_settings_t *settings);

// A recorder's firmware command: the image path of its request (a field of
// size bytes, NUL-terminated unless full) must be set (87) and the password
// setting good (13). The image is checked before enter asks the device to
// restart into its loader: a device sent into its loader for an image that
// cannot be written would stay there. Then msp430_bsl_update, and after it,
// whatever came of it, restarted (the device starts anew).
typedef void (*msp430_bsl_step_fn)(void *context);
int msp430_bsl_firmware(const char *field, size_t size, bool setting_bad,
                        const msp430_bsl_settings_t *settings, msp430_bsl_step_fn enter,
                        msp430_bsl_step_fn restarted, void *context, qvxs_progress_fn progress,
                        void *progress_context);

// Parses 32 bytes given as 64 hex digits (blanks allowed between bytes):
// 13 for anything else. For a device's "bsl_password" setting.
int msp430_bsl_parse_password(const char *text, uint8_t password[BSL430_PASSWORD_SIZE]);

// A device's "bsl_password" from its own entry (device/<section>), else from
// the "device" section, into settings; never logged. 0 when none is set or it
// parsed, 13 (logged) when it is not 32 bytes in hex.
int msp430_bsl_read_password_setting(cfg_tree_t *tree, const char *section,
                                     msp430_bsl_settings_t *settings);

// The update's pauses (and a driver's wait for its device to restart),
// scaled by the test controls' percentage: 100 normally, 0 in tests.
void msp430_bsl_pause(uint32_t ms);
// The library's file name (null: "libbsl430.so"), for tests.
void msp430_bsl_set_library(const char *name);
