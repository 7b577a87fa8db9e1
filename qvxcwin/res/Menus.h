// Menu resources: top-level menus with their items, each a command number
// (0 for a separator) and its caption ("&" marks the access key, "\t" the
// shortcut column). Captions are the built-in texts: windows show them
// through Tr() (Translation.h).
#pragma once

#include <vector>

struct MenuItemRow {
    int command;         // 0: separator
    const char *caption; // UTF-8
};

struct MenuRow {
    const char *caption;
    std::vector<MenuItemRow> items;
};

// The menus of a resource in order; nullptr for a number without one.
const std::vector<MenuRow> *LoadMenuResource(unsigned id);
