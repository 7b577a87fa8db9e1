// Shared between the files of the "usb:" driver only.
#pragma once

#include <cstdint>

void comm_libusb_set_reenumerate_delay(uint32_t ms);
void comm_ftd2xx_set_close_delay(uint32_t ms);
// The two pauses of comm_usb_set_delays: through the hook when one is set.
void comm_usb_pause(uint32_t ms);
