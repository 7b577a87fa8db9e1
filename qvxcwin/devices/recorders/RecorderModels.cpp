// The recorders with live values (TQ-205, TQ-226, TQ-212): their device
// classes and model rows, registered with the site's factory by kind code
// (the TQ-237 and TQ-423 register in CDeviceTQ237.cpp). The TQ-212 has no
// behaviour of its own yet: it is a model row of the device model base.
#include "qvxcwin/app/CDeviceModel.h"
#include "qvxcwin/app/DeviceFactory.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"

namespace {

template <const Tq205Model &Model>
CDeviceGeneric *make_tq205(qvxc_device_t *context, CSite *site) {
    return new CDeviceTQ205(context, site, Model);
}

constexpr int32_t k_tq212_base = 21200;
constexpr DeviceCommandRow k_tq212_commands[] = {
    CommandRow(k_tq212_base + 16, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_tq212_base + 9, 1804, 213, 1),  // Start misji
    CommandRow(k_tq212_base + 10, 1805, 220, 1),  // Stop misji
    SeparatorRow(1),
    CommandRow(k_tq212_base + 4, 1803, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_tq212_base + 17, 425, 332, 1),  // Raport PDF
    CommandRow(k_tq212_base + 5, 1806, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_tq212_base + 11, 1807, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_tq212_base + 7, 1808, 269, 0),  // Ustawienie czasu
    CommandRow(k_tq212_base + 2, 1815, 267, 0),  // Ustawienie nazwy
    CommandRow(k_tq212_base + 12, 1816, 267, 0),  // Kasowanie nazwy
    SeparatorRow(0),
    CommandRow(k_tq212_base + 15, 385, 331, 1),  // Ustawienia wyświetlania
    SeparatorRow(0),
    CommandRow(k_tq212_base + 8, 1866, 267, 0),  // Ustawienie hasła
    CommandRow(k_tq212_base + 3, 1827, 267, 0),  // Serwis - Dane kalibracyjne
    CommandRow(k_tq212_base + 6, 1830, 267, 0),  // Serwis - Dane konfiguracyjne
    CommandRow(k_tq212_base + 14, 1856, 267, 0),  // Serwis - Kasowanie pamięci + wył. tr. serw + ustawienie czasu
    CommandRow(k_tq212_base + 13, 285, 263, 0),  // Odczyt pamięci po utracie zasilania
    EndRow(),
};

constexpr DeviceModelInfo k_tq212{.command_base = k_tq212_base, .commands = k_tq212_commands,
                                  .status_command = 21216, .status_view = "CViewTQ212DataPP"};

const DeviceClassRegistrar k_classes({
    {0, "CDeviceTQ205", make_tq205<k_tq205_model>},
    {2, "CDeviceTQ212", MakeModel<k_tq212>},
    {4, "CDeviceTQ226", make_tq205<k_tq226_model>},
});

}  // namespace
