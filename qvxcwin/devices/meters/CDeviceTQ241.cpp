#include "qvxcwin/devices/meters/CDeviceTQ241.h"

namespace {

constexpr int32_t k_base = 24100;

const DeviceCommandRow k_commands[] = {
    CommandRow(k_base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_base + 9, 261, 267, 1),  // Rejestracja
    CommandRow(k_base + 3, 1875, 222, 1),  // Alarmy
    SeparatorRow(1),
    CommandRow(k_base + 4, 1869, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_base + 5, 1872, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_base + 11, 1873, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + 7, 1874, 269, 0),  // Ustawienie czasu
    CommandRow(k_base + 15, 275, 267, 0),  // Rozdzielczość temperatury
    CommandRow(k_base + 14, 262, 269, 0),  // Ustawienia wyłączania
    CommandRow(k_base + 12, 320, 267, 0),  // Resetowanie wartości min-max-śr
    SeparatorRow(0),
    CommandRow(k_base + 2, 250, 267, 0),  // Ustawienia serwisowe
    CommandRow(k_base + 6, 251, 267, 0),  // Dane kalibracyjne panelu
    CommandRow(k_base + 16, 274, 267, 0),  // Testowanie pamięci pomiarów
    EndRow(),
};

const DeviceModelInfo k_model = {k_commands, 24101, "CViewTQ241Data"};

}  // namespace

CDeviceTQ241::CDeviceTQ241(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {}
