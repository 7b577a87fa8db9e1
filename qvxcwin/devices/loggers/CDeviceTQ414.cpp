#include "qvxcwin/devices/loggers/CDeviceTQ414.h"

namespace {

constexpr int32_t k_base = 41400;

const DeviceCommandRow k_commands[] = {
    CommandRow(k_base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_base + 9, 1669, 213, 1),  // Start misji
    CommandRow(k_base + 10, 1692, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_base + 4, 1685, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_base + 5, 1705, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_base + 11, 1693, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + 6, 1699, 267, 0),  // Ustawienie nazwy
    CommandRow(k_base + 7, 1703, 269, 0),  // Ustawienie czasu
    CommandRow(k_base + 3, 1708, 267, 0),  // Ustawienia progów
    SeparatorRow(0),
    CommandRow(k_base + 12, 1709, 267, 0),  // Kasowanie nazwy
    EndRow(),
};

const DeviceModelInfo k_model = {k_commands, 41401, "CViewTQ414Data"};

}  // namespace

CDeviceTQ414::CDeviceTQ414(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {}
