// Shared between the files of the "usb:" driver only.
#pragma once

#include <cstdint>

void comm_libusb_set_reenumerate_delay(uint32_t ms);
void comm_ftd2xx_set_close_delay(uint32_t ms);
