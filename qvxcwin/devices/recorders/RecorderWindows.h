// The value windows the recorders share: a channel's gauge (1 + c), row
// (25 + c), graph series (59 + c) and threshold lines (83 + c), and the
// single rows 49 to 58 with their captions.
#pragma once

#include <cstdint>

// The channel of a per-channel window of a device of that many channels,
// -1 for the others; lines: the window is the channel's threshold lines.
int RecorderWindowChannel(uint32_t window, int channels, bool *lines);
// The string-table caption of a single row (49 to 58), 0 for any other.
unsigned RecorderRowCaption(uint32_t window);
