// The meters (TQ-231, TQ-241, TQ-246, TQ-251, TQ-251v2): one device class
// over a table per model. What the five share beyond the model base lives
// here; the models differ only in their tables (MeterModels.cpp).
#pragma once

#include <array>
#include <cstddef>

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceMeter : public CDeviceModel {
public:
    CDeviceMeter(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model)
        : CDeviceModel(context, site, model) {}

    // The panel-mode sequence number the meter must report before a panel
    // mode this program sent counts as done.
    uint16_t m_modeSequence = 0;
};

// A command row of a meter's own part of its table: an offset from the
// model's base, its caption and icon.
struct MeterRow {
    int32_t offset;
    uint32_t caption;
    uint32_t icon = 267;
};

// Every meter's table has one shape: "Status", the logging and alarm
// commands (with the model's extra rows after them), the read-out, saving
// and erasing, the model's settings, then its service commands.
template <size_t E, size_t S, size_t V>
constexpr std::array<DeviceCommandRow, 13 + E + S + V> MeterCommands(int32_t base, int32_t logging,
                                                                      const std::array<MeterRow, E> &extra,
                                                                      const std::array<MeterRow, S> &settings,
                                                                      const std::array<MeterRow, V> &service) {
    std::array<DeviceCommandRow, 13 + E + S + V> rows{};
    size_t n = 0;
    auto add = [&rows, &n](const DeviceCommandRow &row) { rows[n++] = row; };
    auto add_rows = [&add, base](const auto &list) {
        for (const MeterRow &r : list) add(CommandRow(base + r.offset, r.caption, r.icon, 0));
    };
    add(CommandRow(base + 1, 1058, 268, 0, 1));  // Status
    add(SeparatorRow(0));
    add(CommandRow(base + logging, 261, 267, 1));  // Rejestracja
    add(CommandRow(base + 3, 1875, 222, 1));       // Alarmy
    add_rows(extra);
    add(SeparatorRow(1));
    add(CommandRow(base + 4, 1869, 263, 1));  // Historia pomiarów
    add(SeparatorRow(1));
    add(CommandRow(base + 5, 1872, 224, 1));  // Zapis danych do pliku
    add(SeparatorRow(1));
    add(CommandRow(base + 11, 1873, 263, 0));  // Kasowanie pamięci
    add(SeparatorRow(0));
    add_rows(settings);
    add(SeparatorRow(0));
    add_rows(service);
    add(EndRow());
    return rows;
}
