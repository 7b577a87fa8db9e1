#include "qvxcwin/devices/loggers/CDeviceTQ224.h"

namespace {

constexpr int32_t k_base = 22400;

const DeviceCommandRow k_commands[] = {
    CommandRow(k_base + 1, 1058, 268, 0, 1),  // Status
    CommandRow(k_base + 2, 1668, 268, 0),  // Informacje dodatkowe
    SeparatorRow(0),
    CommandRow(k_base + 9, 1354, 213, 1),  // Start misji
    CommandRow(k_base + 10, 1628, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_base + 4, 1621, 263, 1),  // Historia pomiarów
    SeparatorRow(0),
    CommandRow(k_base + 5, 1641, 224, 1),  // Zapis danych do pliku
    SeparatorRow(0),
    CommandRow(k_base + 11, 1629, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + 6, 1635, 267, 0),  // Ustawienie nazwy
    CommandRow(k_base + 7, 1639, 269, 0),  // Ustawienie czasu
    CommandRow(k_base + 8, 1643, 267, 0),  // Ustawienia panelu
    CommandRow(k_base + 13, 1661, 267, 0),  // Ustawienie nazw wejść
    CommandRow(k_base + 3, 1644, 267, 0),  // Ustawienia progów alarmowych
    SeparatorRow(0),
    CommandRow(k_base + 12, 1645, 267, 0),  // Kasowanie nazwy
    EndRow(),
};

const DeviceModelInfo k_model = {k_commands, 22401, "CViewTQ224Data"};

}  // namespace

CDeviceTQ224::CDeviceTQ224(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {}
