#include "qvxcwin/devices/loggers/CDeviceTQ217.h"

namespace {

constexpr int32_t k_base = 21700;

const DeviceCommandRow k_commands[] = {
    CommandRow(k_base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_base + 9, 1083, 213, 1),  // Start misji
    CommandRow(k_base + 10, 1084, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_base + 4, 1082, 263, 1),  // Historia pomiarów
    CommandRow(k_base + 13, 1834, 263, 0),  // Awaryjny odczyt historii pomiarów
    SeparatorRow(1),
    CommandRow(k_base + 5, 1085, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_base + 11, 1086, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + 6, 1087, 267, 0),  // Ustawienie nazwy
    CommandRow(k_base + 7, 1088, 269, 0),  // Ustawienie czasu
    CommandRow(k_base + 8, 1078, 267, 0),  // Ustawienie okresu pomiaru
    SeparatorRow(0),
    CommandRow(k_base + 12, 1089, 267, 0),  // Kasowanie nazwy
    EndRow(),
};

const DeviceModelInfo k_model = {k_commands, 21701, "CViewTQ217Data"};

}  // namespace

CDeviceTQ217::CDeviceTQ217(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {}
