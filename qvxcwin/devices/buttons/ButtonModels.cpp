// The button loggers (TQ-211 and the Kapsel DS1921, DS1922 and DS1923):
// one table shape over each model's captions, registered with the site's
// factory by kind code. They have no behaviour of their own yet: each is a
// model row of the device model base.
#include <array>

#include "qvxcwin/app/CDeviceModel.h"
#include "qvxcwin/app/DeviceFactory.h"

namespace {

struct ButtonCaptions {
    uint32_t start, stop, alarms, histogram, history, save, erase, name, clock, erase_name;
    uint32_t save_separator;  // the toolbar flag of the separator after "Zapis danych do pliku"
};

// "Status", mission start and stop, the read-outs (alarms and histogram
// where the model has them), saving, erasing, the name and the clock.
template <bool Histogram>
constexpr auto ButtonCommands(int32_t base, const ButtonCaptions &c) {
    std::array<DeviceCommandRow, Histogram ? 18 : 16> rows{};
    size_t n = 0;
    auto add = [&rows, &n](const DeviceCommandRow &row) { rows[n++] = row; };
    add(CommandRow(base + 1, 1058, 268, 0, 1));  // Status
    add(SeparatorRow(0));
    add(CommandRow(base + 9, c.start, 213, 1));
    add(CommandRow(base + 10, c.stop, 220, 1));
    add(SeparatorRow(1));
    if constexpr (Histogram) {
        add(CommandRow(base + 2, c.alarms, 222, 1));
        add(CommandRow(base + 3, c.histogram, 317, 1));
    }
    add(CommandRow(base + 4, c.history, 263, 1));
    add(SeparatorRow(1));
    add(CommandRow(base + 5, c.save, 224, 1));
    add(SeparatorRow(c.save_separator));
    add(CommandRow(base + 11, c.erase, 263, 0));
    add(SeparatorRow(0));
    add(CommandRow(base + 6, c.name, 267, 0));
    add(CommandRow(base + 7, c.clock, 269, 0));
    add(SeparatorRow(0));
    add(CommandRow(base + 12, c.erase_name, 267, 0));
    add(EndRow());
    return rows;
}

constexpr ButtonCaptions k_tq211_captions{1062, 1063, 1059, 1060, 1061, 1064, 1065, 1066, 1067, 1068, 0};
constexpr ButtonCaptions k_kapsel_captions{1072, 1076, 1069, 1070, 1071, 1091, 1092, 1117, 1118, 1119, 1};

constexpr auto k_tq211_commands = ButtonCommands<true>(21100, k_tq211_captions);
constexpr auto k_ds1921_commands = ButtonCommands<true>(99900, k_kapsel_captions);
// The DS1922 and the DS1923 share one table.
constexpr auto k_ds1922_commands = ButtonCommands<false>(99900, k_kapsel_captions);

constexpr DeviceModelInfo k_tq211{.command_base = 21100, .commands = k_tq211_commands.data(),
                                  .status_command = 21101, .status_view = "CViewTQ211Data"};
constexpr DeviceModelInfo k_ds1921{.command_base = 99900, .commands = k_ds1921_commands.data(),
                                   .status_command = 99901, .status_view = "CViewKapselDS1921Data"};
constexpr DeviceModelInfo k_ds1922{.command_base = 99900, .commands = k_ds1922_commands.data(),
                                   .status_command = 99901, .status_view = "CViewKapselDS1922Data"};
constexpr DeviceModelInfo k_ds1923{.command_base = 99900, .commands = k_ds1922_commands.data(),
                                   .status_command = 99901, .status_view = "CViewKapselDS1923Data"};

const DeviceClassRegistrar k_classes({
    {1, "CDeviceTQ211", MakeModel<k_tq211>},
    {5, "CDeviceKapselDS1921", MakeModel<k_ds1921>},
    {6, "CDeviceKapselDS1922", MakeModel<k_ds1922>},
    {7, "CDeviceKapselDS1923", MakeModel<k_ds1923>},
});

}  // namespace
