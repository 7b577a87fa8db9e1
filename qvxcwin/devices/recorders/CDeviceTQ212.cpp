#include "qvxcwin/devices/recorders/CDeviceTQ212.h"

namespace {

constexpr int32_t k_base = 21200;

const DeviceCommandRow k_commands[] = {
    CommandRow(k_base + 16, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_base + 9, 1804, 213, 1),  // Start misji
    CommandRow(k_base + 10, 1805, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_base + 4, 1803, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_base + 17, 425, 332, 1),  // Raport PDF
    CommandRow(k_base + 5, 1806, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_base + 11, 1807, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_base + 7, 1808, 269, 0),  // Ustawienie czasu
    CommandRow(k_base + 2, 1815, 267, 0),  // Ustawienie nazwy
    CommandRow(k_base + 12, 1816, 267, 0),  // Kasowanie nazwy
    SeparatorRow(0),
    CommandRow(k_base + 15, 385, 331, 1),  // Ustawienia wyświetlania
    SeparatorRow(0),
    CommandRow(k_base + 8, 1866, 267, 0),  // Ustawienie hasła
    CommandRow(k_base + 3, 1827, 267, 0),  // Serwis - Dane kalibracyjne
    CommandRow(k_base + 6, 1830, 267, 0),  // Serwis - Dane konfiguracyjne
    CommandRow(k_base + 14, 1856, 267, 0),  // Serwis - Kasowanie pamięci + wył. tr. serw + ustawienie czasu
    CommandRow(k_base + 13, 285, 263, 0),  // Odczyt pamięci po utracie zasilania
    EndRow(),
};

const DeviceModelInfo k_model = {k_commands, 21216, "CViewTQ212DataPP"};

}  // namespace

// A model with value windows reads their selection at construction.
CDeviceTQ212::CDeviceTQ212(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {
    LoadWindowMap();
}
