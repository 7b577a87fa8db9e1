// Which items of a device go into its submenu, its context menu and its
// window's toolbar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/devices/framework/DeviceMenus.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The items a site makes of a table: its rows, then the remaining-commands
// item; with the rows' captions.
struct Items {
    // Row i of the table has its shape and its caption both at index i, and the remaining-commands
    // item comes last in each. An entry of a menu is therefore an index into either vector.
    std::vector<DeviceItemShape> shapes;
    std::vector<std::string> captions;
};

// A null table, as a device without commands gives, skips the loop and leaves just the
// remaining-commands item.
Items items_of(const DeviceCommandRow *row) {
    Items items;
    for (; row != nullptr && row->command != kCommandEnd; row++) {
        // The flags are, in order, separator, toolbar, default window and remaining button. A row
        // with command 0 is a separator, and it may carry the toolbar flag too.
        items.shapes.push_back({row->command == 0, row->toolbar != 0, row->default_window != 0, false});
        // Separators have caption 0; the empty text pushed for them keeps the two vectors in step.
        items.captions.push_back(row->caption != 0 ? LoadStringUtf8(row->caption) : "");
    }
    items.shapes.push_back({false, true, false, true});
    items.captions.push_back("…");
    return items;
}

std::vector<std::string> texts(const Items &items, const std::vector<int> &entries) {
    std::vector<std::string> out;
    // The separator entry is tested before the cast, since as a negative number it would turn into
    // a huge index.
    for (int entry : entries) out.push_back(entry == kSeparatorEntry ? "-" : items.captions[static_cast<size_t>(entry)]);
    return out;
}

// The context is declared before the device, so it is destroyed after it. The captions are copied
// into the result while the device still exists.
Items model_items(uint32_t kind) {
    qvxc_device_t context;
    memset(&context, 0, sizeof context);
    qvxc_device_reset(&context);
    context.kind_code = kind;
    std::unique_ptr<CDeviceGeneric> device = CreateDeviceObject(&context, nullptr);
    return items_of(device->GetCommandTable());
}

}  // namespace

TEST(DeviceMenus, Tq205ContextMenuHoldsTheCommandsOffTheToolbar) {
    const Items items = model_items(QVXC_KIND_TQ205);
    // Rows 14 and 16 of the table are separators on either side of a toolbar command. With that
    // command left out they meet and come out as one.
    EXPECT_EQ((std::vector<std::string>{"Ustawienie czasu", "-", "Kasowanie alarmów i błędów",
                                        "Kasowanie pamięci i alarmów", "-", "Awaryjny odczyt historii pomiarów",
                                        "Aktualizacja oprogramowania urządzenia"}),
              texts(items, DeviceMenuEntries(items.shapes, true)));
}

TEST(DeviceMenus, Tq205ToolbarEndsWithTheRemainingCommands) {
    const Items items = model_items(QVXC_KIND_TQ205);
    // The separator after "Zapis danych do pliku" is the one flagged for the toolbar past
    // "Ustawienie czasu"; the unflagged one right after it doesn't count. The last separator comes
    // from no row: it is put in before the remaining button.
    EXPECT_EQ((std::vector<std::string>{"Start misji", "Stop misji", "-", "Historia pomiarów", "-", "Raport PDF",
                                        "Zapis danych do pliku", "-", "Ustawienia wyświetlania", "-", "…"}),
              texts(items, DeviceToolbarEntries(items.shapes)));
}

TEST(DeviceMenus, SubmenuHoldsEveryCommandWithoutDoubledOrOuterSeparators) {
    const Items items = model_items(QVXC_KIND_TQ217);
    // With false the toolbar commands and Status are listed as well, but the remaining-commands
    // item still isn't.
    EXPECT_EQ((std::vector<std::string>{"Status", "-", "Start misji", "Stop misji", "-", "Historia pomiarów",
                                        "Awaryjny odczyt historii pomiarów", "-", "Zapis danych do pliku", "-",
                                        "Kasowanie pamięci", "-", "Ustawienie nazwy", "Ustawienie czasu",
                                        "Ustawienie okresu pomiaru", "-", "Kasowanie nazwy"}),
              texts(items, DeviceMenuEntries(items.shapes, false)));
}

TEST(DeviceMenus, SeparatorsAndTheRemainingButtonByTheRules) {
    using S = DeviceItemShape;
    const S status{false, false, true, false}, tool{false, true, false, false}, plain{false, false, false, false};
    const S sep{true, false, false, false}, tool_sep{true, true, false, false}, remaining{false, true, false, true};
    struct Case {
        const char *name;
        std::vector<S> shapes;
        // Expected entries are indexes into shapes, with -1 for a separator. In the third case the
        // separators 2, 3 and 5 surround the skipped status 4 and become one, which gives {1, -1,
        // 6}.
        std::vector<int> toolbar, context;
    } cases[] = {
        // Every non-toolbar command is the default window: no remaining
        // button and no separator for it.
        {"only the status off the toolbar", {status, tool, tool_sep, tool, remaining}, {1, -1, 3}, {}},
        // Runs of toolbar separators are one; separators lead nowhere.
        {"separator runs", {tool_sep, tool, tool_sep, tool_sep, tool, plain, remaining}, {-1, 1, -1, 4, -1, 6}, {5}},
        {"separators around nothing", {sep, plain, sep, sep, status, sep, plain, sep, remaining}, {-1, 8}, {1, -1, 6}},
        {"no commands", {sep, remaining}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.toolbar, DeviceToolbarEntries(c.shapes));
        EXPECT_EQ(c.context, DeviceMenuEntries(c.shapes, true));
    }
}
