/*
 * Translates between command numbers and window ids in both directions. MenuId(32869) finds index
 * 1 in the table and gives 30001; CommandOf(30001) gives 32869 back. Because an id follows from
 * the index, inserting a row would shift the ids after it.
 */
#include "qvxcwin/app/CommandIds.h"

#include <iterator>

namespace {

// Commands whose numbers wxWidgets cannot take as ids, in id order from
// k_mapped_base; new ones are appended.
const int k_mapped[] = {
    32818, 32869, 32907, 32921, 32942, 32984, 57600, 57601, 57603, 57606, 57607, 57608, 57609, 57616,
    57634, 57635, 57637, 57643, 57649, 57650, 57651, 57664, 57665, 57667, 57669, 57670, 57680, 57681,
    59392, 59393,
    // The log-data view's toolbar.
    32881, 32882, 32883, 32884, 32918, 32956, 32981,
};

constexpr int k_count = static_cast<int>(std::size(k_mapped));

bool in_block(int n, int base, int count) { return n >= base && n < base + count; }

constexpr int k_device_count = k_device_last - k_device_first + 1;

// Numbers inside the two id blocks are refused as well: if command 30001 were its own id,
// CommandOf would turn it into 32869.
bool own_id(int n) {
    return n > 0 && n < 0x7FFF && !(n >= 4999 && n <= 5999) && !in_block(n, k_mapped_base, k_count) &&
           !in_block(n, k_device_base, k_device_count);
}

}  // namespace

int MenuId(int command) {
    for (int i = 0; i < k_count; i++)
        if (k_mapped[i] == command) return k_mapped_base + i;
    if (in_block(command, k_device_first, k_device_count)) return k_device_base + command - k_device_first;
    return own_id(command) ? command : -1;
}

int CommandOf(int menu_id) {
    if (in_block(menu_id, k_mapped_base, k_count)) return k_mapped[menu_id - k_mapped_base];
    if (in_block(menu_id, k_device_base, k_device_count)) return k_device_first + menu_id - k_device_base;
    return menu_id;
}
