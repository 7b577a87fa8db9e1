/*
 * Choose entries in one pass over the shapes, answering indexes into the caller's list, so that
 * the caller can find the item again. Both functions hold separators back or merge them as they
 * go, by flags about what came before.
 */
#include "qvxcwin/devices/framework/DeviceMenus.h"

std::vector<int> DeviceMenuEntries(const std::vector<DeviceItemShape> &items, bool context_menu) {
    std::vector<int> out;
    bool command_before = false;
    bool separator_pending = false;
    for (std::size_t i = 0; i < items.size(); i++) {
        const DeviceItemShape &item = items[i];
        if (item.separator) {
            // A separator is only noted here and written before the next shown command, so leading
            // and trailing ones vanish: separator, A, separator, separator, B, separator gives 1,
            // -1, 4.
            separator_pending = command_before;
            continue;
        }
        const bool shown = context_menu ? !item.toolbar && !item.default_window : !item.remaining;
        if (!shown) continue;
        if (separator_pending) out.push_back(kSeparatorEntry);
        out.push_back(static_cast<int>(i));
        command_before = true;
        separator_pending = false;
    }
    return out;
}

std::vector<int> DeviceToolbarEntries(const std::vector<DeviceItemShape> &items) {
    std::vector<int> out;
    bool remaining_exist = false;
    bool last_separator = false;
    for (std::size_t i = 0; i < items.size(); i++) {
        const DeviceItemShape &item = items[i];
        if (!item.toolbar) {
            // Only items before the remaining-commands item count, so that item has to follow the
            // commands it stands for.
            if (!item.separator && !item.default_window) remaining_exist = true;
            continue;
        }
        if (item.separator) {
            if (!last_separator) out.push_back(kSeparatorEntry);
            last_separator = true;
            continue;
        }
        if (item.remaining) {
            if (remaining_exist && !last_separator) out.push_back(kSeparatorEntry);
            if (remaining_exist) out.push_back(static_cast<int>(i));
        } else {
            out.push_back(static_cast<int>(i));
        }
        last_separator = false;
    }
    return out;
}
