// The logger TQ-414: its command table and Status window, registered with
// the site's factory by kind code. It has no behaviour of its own yet: it
// is a model row of the device model base (the TQ-224 is CDeviceTQ224, the
// TQ-217 CDeviceTQ217, the ZO-421V CDeviceTQ421A).
#include "qvxcwin/app/CDeviceModel.h"
#include "qvxcwin/app/DeviceFactory.h"

namespace {

constexpr int32_t k_tq414_base = 41400;
constexpr DeviceCommandRow k_tq414_commands[] = {
    CommandRow(k_tq414_base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_tq414_base + 9, 1669, 213, 1),  // Start misji
    CommandRow(k_tq414_base + 10, 1692, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_tq414_base + 4, 1685, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_tq414_base + 5, 1705, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_tq414_base + 11, 1693, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_tq414_base + 6, 1699, 267, 0),  // Ustawienie nazwy
    CommandRow(k_tq414_base + 7, 1703, 269, 0),  // Ustawienie czasu
    CommandRow(k_tq414_base + 3, 1708, 267, 0),  // Ustawienia progów
    SeparatorRow(0),
    CommandRow(k_tq414_base + 12, 1709, 267, 0),  // Kasowanie nazwy
    EndRow(),
};

constexpr DeviceModelInfo k_tq414{.command_base = 41400, .commands = k_tq414_commands, .status_command = 41401,
                                 .status_view = "CViewTQ414Data"};

const DeviceClassRegistrar k_classes({
    {16, "CDeviceTQ414", MakeModel<k_tq414>},
});

}  // namespace
