// The logger ZO-421V: its command table and Status window, registered
// with the site's factory by kind code. It has no behaviour of its own
// yet: it is a model row of the device model base (the TQ-224 is
// CDeviceTQ224, the TQ-217 CDeviceTQ217, the TQ-414 CDeviceTQ414).
#include "qvxcwin/app/CDeviceModel.h"
#include "qvxcwin/app/DeviceFactory.h"

namespace {

constexpr int32_t k_tq421a_base = 42100;
constexpr DeviceCommandRow k_tq421a_commands[] = {
    CommandRow(k_tq421a_base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_tq421a_base + 9, 1436, 213, 1),  // Start misji
    CommandRow(k_tq421a_base + 10, 1437, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_tq421a_base + 4, 1435, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_tq421a_base + 5, 1438, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_tq421a_base + 11, 1439, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_tq421a_base + 6, 1440, 267, 0),  // Ustawienie nazwy
    CommandRow(k_tq421a_base + 7, 1441, 269, 0),  // Ustawienie czasu
    CommandRow(k_tq421a_base + 8, 1432, 267, 0),  // Ustawienia panelu
    CommandRow(k_tq421a_base + 2, 1433, 267, 0),  // Ustawienia progów alarmowych
    SeparatorRow(0),
    CommandRow(k_tq421a_base + 12, 1442, 267, 0),  // Kasowanie nazwy
    EndRow(),
};

constexpr DeviceModelInfo k_tq421a{.command_base = 42100, .commands = k_tq421a_commands, .status_command = 42101,
                                 .status_view = "CViewTQ421AData"};

const DeviceClassRegistrar k_classes({
    {8, "CDeviceTQ421A", MakeModel<k_tq421a>},
});

}  // namespace
