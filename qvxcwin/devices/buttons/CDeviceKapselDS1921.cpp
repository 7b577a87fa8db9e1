#include "qvxcwin/devices/buttons/CDeviceKapselDS1921.h"

namespace {

constexpr int32_t k_base = 99900;

const DeviceCommandRow k_commands[] = {
    CommandRow(k_base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_base + 9, 1072, 213, 1),  // Start misji
    CommandRow(k_base + 10, 1076, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_base + 2, 1069, 222, 1),  // Alarmy
    CommandRow(k_base + 3, 1070, 317, 1),  // Histogram
    CommandRow(k_base + 4, 1071, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_base + 5, 1091, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_base + 11, 1092, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + 6, 1117, 267, 0),  // Ustawienie nazwy
    CommandRow(k_base + 7, 1118, 269, 0),  // Ustawienie czasu
    SeparatorRow(0),
    CommandRow(k_base + 12, 1119, 267, 0),  // Kasowanie nazwy
    EndRow(),
};

const DeviceModelInfo k_model = {k_commands, 99901, "CViewKapselDS1921Data"};

}  // namespace

CDeviceKapselDS1921::CDeviceKapselDS1921(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {}
