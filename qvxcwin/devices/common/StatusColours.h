// The colours of status texts in the device windows: green for a good or
// running state, red for an alarm or a stop, blue for a wait, black for
// an unknown state.
#pragma once

#include <wx/colour.h>

inline const wxColour k_green(0, 128, 0);
inline const wxColour k_red(255, 0, 0);
inline const wxColour k_blue(0, 0, 255);
inline const wxColour k_black(0, 0, 0);
