#include "qvxcwin/devices/buttons/CDeviceTQ211.h"

namespace {

constexpr int32_t k_base = 21100;

const DeviceCommandRow k_commands[] = {
    CommandRow(k_base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_base + 9, 1062, 213, 1),  // Start misji
    CommandRow(k_base + 10, 1063, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_base + 2, 1059, 222, 1),  // Alarmy
    CommandRow(k_base + 3, 1060, 317, 1),  // Histogram
    CommandRow(k_base + 4, 1061, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_base + 5, 1064, 224, 1),  // Zapis danych do pliku
    SeparatorRow(0),
    CommandRow(k_base + 11, 1065, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + 6, 1066, 267, 0),  // Ustawienie nazwy
    CommandRow(k_base + 7, 1067, 269, 0),  // Ustawienie czasu
    SeparatorRow(0),
    CommandRow(k_base + 12, 1068, 267, 0),  // Kasowanie nazwy
    EndRow(),
};

const DeviceModelInfo k_model = {k_commands, 21101, "CViewTQ211Data"};

}  // namespace

CDeviceTQ211::CDeviceTQ211(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {}
