#include "qvxcwin/devices/recorders/CDeviceTQ205.h"

namespace {

template <int32_t Base>
constexpr DeviceCommandRow k_commands[] = {
    CommandRow(Base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(Base + 5, 1925, 213, 1),  // Start misji
    CommandRow(Base + 6, 1926, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(Base + 2, 1927, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(Base + 11, 425, 332, 1),  // Raport PDF
    CommandRow(Base + 3, 1928, 224, 1),  // Zapis danych do pliku
    SeparatorRow(0),
    CommandRow(Base + 4, 1074, 269, 0),  // Ustawienie czasu
    SeparatorRow(1),
    CommandRow(Base + 10, 1968, 0, 0),  // Kasowanie alarmów i błędów
    CommandRow(Base + 7, 1969, 0, 0),  // Kasowanie pamięci i alarmów
    SeparatorRow(0),
    CommandRow(Base + 9, 385, 331, 1),  // Ustawienia wyświetlania
    SeparatorRow(0),
    CommandRow(Base + 8, 1930, 263, 0),  // Awaryjny odczyt historii pomiarów
    CommandRow(Base + 12, 498, 278, 0),  // Aktualizacja oprogramowania urządzenia
    EndRow(),
};

const DeviceModelInfo k_model = {k_commands<20500>, 20501, "CViewTQ205DataPP"};

}  // namespace

const DeviceCommandRow *Tq205CommandTable(int32_t base) {
    return base == 22600 ? k_commands<22600> : k_commands<20500>;
}

// A model with value windows reads their selection at construction.
CDeviceTQ205::CDeviceTQ205(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {
    LoadWindowMap();
}
