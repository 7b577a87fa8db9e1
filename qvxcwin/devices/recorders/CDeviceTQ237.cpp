#include "qvxcwin/devices/recorders/CDeviceTQ237.h"

namespace {

constexpr int32_t k_base = 42100;

}  // namespace

const DeviceCommandRow k_tq237_commands[] = {
    CommandRow(k_base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_base + 8, 1073, 267, 1),  // Ustawienia
    SeparatorRow(1),
    CommandRow(k_base + 4, 1927, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_base + 6, 425, 332, 1),  // Raport PDF
    CommandRow(k_base + 5, 1928, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_base + 11, 1929, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + 2, 5300, 267, 0),  // Ustawienia alarmów
    CommandRow(k_base + 9, 577, 267, 0),  // Pamięć alarmów
    CommandRow(k_base + 7, 1074, 269, 0),  // Ustawienie czasu
    SeparatorRow(0),
    CommandRow(k_base + 13, 1979, 267, 0),  // Przywróć ustawienia fabryczne
    SeparatorRow(0),
    CommandRow(k_base + 3, 385, 331, 1),  // Ustawienia wyświetlania
    SeparatorRow(0),
    CommandRow(k_base + 12, 498, 278, 0),  // Aktualizacja oprogramowania urządzenia
    EndRow(),
};

namespace {

const DeviceModelInfo k_model = {k_tq237_commands, 42101, "CViewTQ237DataPP"};

}  // namespace

// A model with value windows reads their selection at construction.
CDeviceTQ237::CDeviceTQ237(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {
    LoadWindowMap();
}
