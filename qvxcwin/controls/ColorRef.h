// Colours as the program stores them (0x00BBGGRR, as in the options file)
// and as windows draw them.
#pragma once

#include <cstdint>

#include <wx/colour.h>

inline wxColour ColourFromRef(uint32_t ref) {
    return wxColour(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

inline uint32_t RefFromColour(const wxColour &c) {
    return static_cast<uint32_t>(c.Red()) | static_cast<uint32_t>(c.Green()) << 8 |
           static_cast<uint32_t>(c.Blue()) << 16;
}
