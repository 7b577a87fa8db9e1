#include "qvxcwin/devices/meters/CDeviceTQ251v2.h"

namespace {

constexpr int32_t k_base = 25150;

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
    CommandRow(k_base + 13, 14, 267, 0),  // Ustawienia panelu
    CommandRow(k_base + 17, 339, 267, 0),  // Ustawienia bluetooth
    CommandRow(k_base + 15, 20, 267, 0),  // Ustawienia wyświetlacza
    CommandRow(k_base + 12, 342, 267, 0),  // Resetowanie wartości min-max-śr, historii alarmów
    CommandRow(k_base + 16, 241, 267, 0),  // Zapisz ustawienia domyślne
    SeparatorRow(0),
    CommandRow(k_base + 2, 250, 267, 0),  // Ustawienia serwisowe
    CommandRow(k_base + 6, 251, 267, 0),  // Dane kalibracyjne panelu
    CommandRow(k_base + 8, 253, 267, 0),  // Ustawienia serwisowe sondy
    CommandRow(k_base + 10, 252, 267, 0),  // Dane kalibracyjne sondy
    CommandRow(k_base + 14, 274, 267, 0),  // Testowanie pamięci pomiarów
    CommandRow(k_base + 18, 340, 267, 0),  // Ustawienia serwisowe Bluetooth
    EndRow(),
};

const DeviceModelInfo k_model = {k_commands, 25151, "CViewTQ251v2Data"};

}  // namespace

CDeviceTQ251v2::CDeviceTQ251v2(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {}
