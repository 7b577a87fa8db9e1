#include "qvxcwin/devices/loggers/CDeviceTQ421A.h"

namespace {

constexpr int32_t k_base = 42100;

const DeviceCommandRow k_commands[] = {
    CommandRow(k_base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_base + 9, 1436, 213, 1),  // Start misji
    CommandRow(k_base + 10, 1437, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_base + 4, 1435, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_base + 5, 1438, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_base + 11, 1439, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + 6, 1440, 267, 0),  // Ustawienie nazwy
    CommandRow(k_base + 7, 1441, 269, 0),  // Ustawienie czasu
    CommandRow(k_base + 8, 1432, 267, 0),  // Ustawienia panelu
    CommandRow(k_base + 2, 1433, 267, 0),  // Ustawienia progów alarmowych
    SeparatorRow(0),
    CommandRow(k_base + 12, 1442, 267, 0),  // Kasowanie nazwy
    EndRow(),
};

const DeviceModelInfo k_model = {k_commands, 42101, "CViewTQ421AData"};

}  // namespace

CDeviceTQ421A::CDeviceTQ421A(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {}
