// USB channel paths come from configuration files and device scans.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/comm/comm_usb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string rest(reinterpret_cast<const char *>(data), size);
    char text[COMM_USB_PATH_BUFFER];
    comm_serial_settings_t s = {9600, 3, 0, 0, 1};
    if (comm_usb_parse_ftd2xx(rest.c_str(), text, &s) == 0 && strlen(text) >= COMM_USB_PATH_BUFFER)
        __builtin_trap();
    comm_libusb_path_t path;
    if (comm_usb_parse_libusb(rest.c_str(), &path) == 0) {
        // Every text lies within the buffer and none holds a separator.
        const char *texts[3] = {path.manufacturer, path.product_text, path.serial};
        for (const char *t : texts) {
            if (t < path.buffer || t >= path.buffer + sizeof path.buffer || strchr(t, '/') != nullptr)
                __builtin_trap();
        }
    }
    return 0;
}
