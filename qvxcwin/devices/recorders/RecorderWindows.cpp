/*
 * Maps window numbers to a device's channels and to the captions of its single rows.
 */
#include "qvxcwin/devices/recorders/RecorderWindows.h"

#include "qvxcwin/devices/recorders/RecorderIds.h"
#include <initializer_list>

int RecorderWindowChannel(uint32_t window, int channels, bool *lines) {
    const auto n = static_cast<uint32_t>(channels);
    *lines = false;
    for (const uint32_t first : {1u, 25u, 59u, 83u}) {
        // With 4 channels, window 61 lies in 59 to 62 and gives channel 2. Up to 24 channels fit
        // before one block of windows runs into the next.
        if (window >= first && window < first + n) {
            *lines = first == 83;
            return static_cast<int>(window - first);
        }
    }
    return -1;
}

unsigned RecorderRowCaption(uint32_t window) {
    switch (window) {
    case 49: return kRecorderMissionNameRow;
    case 50: return 408;
    case 51: return kRecorderMemoryUseRow;
    case 52: return 400;
    case 53: return 401;
    case 54: return 402;
    case 55: return 403;
    case 56: return 404;
    case 57: return 405;
    case 58: return 406;
    default: return 0;
    }
}
