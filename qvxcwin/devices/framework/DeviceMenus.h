// Which of a device's items go into its submenu, its context menu and its
// window's toolbar, and where the separators fall. Plain functions over the
// items' shapes, in item order.
#pragma once

#include <cstddef>
#include <vector>

struct DeviceItemShape {
    bool separator = false;
    bool toolbar = false;
    bool default_window = false;
    bool remaining = false;  // the remaining-commands item
};

// Indexes of the items to show, in order; kSeparatorEntry for a separator.
constexpr int kSeparatorEntry = -1;

// The submenu of the main menu (every command but the remaining-commands
// item), or the context menu (the commands that are neither on the toolbar
// nor the default window). A separator only between two shown commands;
// a run of them is one.
std::vector<int> DeviceMenuEntries(const std::vector<DeviceItemShape> &items, bool context_menu);
// The toolbar: the toolbar's commands and separators (a run of separators
// is one), and the remaining-commands button (after a separator) only when
// some command is neither on the toolbar nor the default window.
std::vector<int> DeviceToolbarEntries(const std::vector<DeviceItemShape> &items);
