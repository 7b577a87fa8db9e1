// Toolbar resources: the buttons of a toolbar by its resource number, each
// a command number (0 for a separator) and the image the toolkit's art
// provider gives it.
#pragma once

#include <vector>

struct ToolbarButton {
    int command;      // 0: separator
    const char *art;  // wxArtID
};

// The buttons of a toolbar resource; nullptr for a number without one.
const std::vector<ToolbarButton> *LoadToolbar(unsigned id);
