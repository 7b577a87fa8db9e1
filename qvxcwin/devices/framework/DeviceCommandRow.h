// The rows of a device model's static tables: its menu commands (one
// table feeds the device's submenu, the context menu of its remaining
// commands and its window's toolbar) and its value windows.
#pragma once

#include <cstdint>

class CDeviceGeneric;

// Offers a row or not; null in every table of the program.
using CommandPredicate = bool (CDeviceGeneric::*)(int32_t command);

struct DeviceCommandRow {
    int32_t command;       // kCommandSeparator, kCommandEnd, or the model's id
    uint32_t caption;      // string-table id; 0 for separators
    uint32_t icon;         // icon id; 0: none
    uint32_t toolbar;      // 1: on the device window's toolbar
    CommandPredicate visible;
    uint32_t default_window;  // 1: the device's Status window
};

constexpr int32_t kCommandSeparator = 0;
constexpr int32_t kCommandEnd = -1;
// The framework's own command: the context menu of the remaining commands.
constexpr int32_t kCommandRemaining = 100;

constexpr DeviceCommandRow CommandRow(int32_t command, uint32_t caption, uint32_t icon, uint32_t toolbar,
                                      uint32_t default_window = 0) {
    return {command, caption, icon, toolbar, nullptr, default_window};
}
constexpr DeviceCommandRow SeparatorRow(uint32_t toolbar) { return {kCommandSeparator, 0, 0, toolbar, nullptr, 0}; }
constexpr DeviceCommandRow EndRow() { return {kCommandEnd, 0, 0, 0, nullptr, 0}; }

// One value window of a model (a channel or measured quantity); a table
// ends with window 0.
struct DeviceWindowRow {
    uint32_t window;
    int32_t group;           // 0, 1 or 2
    int32_t default_enable;  // when the configuration holds none
};
