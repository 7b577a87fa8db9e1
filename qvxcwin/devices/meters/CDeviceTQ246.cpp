#include "qvxcwin/devices/meters/CDeviceTQ246.h"

namespace {

constexpr int32_t k_base = 24600;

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
    CommandRow(k_base + 15, 14, 267, 0),  // Ustawienia panelu
    CommandRow(k_base + 19, 339, 267, 0),  // Ustawienia bluetooth
    CommandRow(k_base + 17, 20, 267, 0),  // Ustawienia wyświetlacza
    CommandRow(k_base + 12, 342, 267, 0),  // Resetowanie wartości min-max-śr, historii alarmów
    CommandRow(k_base + 18, 241, 267, 0),  // Zapisz ustawienia domyślne
    SeparatorRow(0),
    CommandRow(k_base + 2, 250, 267, 0),  // Ustawienia serwisowe
    CommandRow(k_base + 6, 251, 267, 0),  // Dane kalibracyjne panelu
    CommandRow(k_base + 8, 316, 267, 0),  // Ustawienia serwisowe sondy T2
    CommandRow(k_base + 10, 314, 267, 0),  // Dane kalibracyjne sondy T2
    CommandRow(k_base + 14, 317, 267, 0),  // Ustawienia serwisowe sondy T3
    CommandRow(k_base + 13, 315, 267, 0),  // Dane kalibracyjne sondy T3
    CommandRow(k_base + 16, 274, 267, 0),  // Testowanie pamięci pomiarów
    CommandRow(k_base + 20, 340, 267, 0),  // Ustawienia serwisowe Bluetooth
    EndRow(),
};

const DeviceModelInfo k_model = {k_commands, 24601, "CViewTQ246Data"};

}  // namespace

CDeviceTQ246::CDeviceTQ246(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {}
