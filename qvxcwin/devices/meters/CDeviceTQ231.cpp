#include "qvxcwin/devices/meters/CDeviceTQ231.h"

namespace {

constexpr int32_t k_base = 23100;

const DeviceCommandRow k_commands[] = {
    CommandRow(k_base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_base + 16, 261, 267, 1),  // Rejestracja
    CommandRow(k_base + 3, 1875, 222, 1),  // Alarmy
    CommandRow(k_base + 13, 321, 267, 0),  // Ustawienia psychrometru
    SeparatorRow(1),
    CommandRow(k_base + 4, 1869, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_base + 5, 1872, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_base + 11, 1873, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + 9, 14, 267, 0),  // Ustawienia panelu
    CommandRow(k_base + 7, 1874, 269, 0),  // Ustawienie czasu
    CommandRow(k_base + 14, 262, 269, 0),  // Ustawienia wyłączania
    CommandRow(k_base + 12, 320, 267, 0),  // Resetowanie wartości min-max-śr
    SeparatorRow(0),
    CommandRow(k_base + 2, 250, 267, 0),  // Ustawienia serwisowe
    CommandRow(k_base + 6, 251, 267, 0),  // Dane kalibracyjne panelu
    CommandRow(k_base + 10, 253, 267, 0),  // Ustawienia serwisowe sondy
    CommandRow(k_base + 8, 252, 267, 0),  // Dane kalibracyjne sondy
    CommandRow(k_base + 15, 274, 267, 0),  // Testowanie pamięci pomiarów
    EndRow(),
};

const DeviceModelInfo k_model = {k_commands, 23101, "CViewTQ231Data"};

}  // namespace

CDeviceTQ231::CDeviceTQ231(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {}
