// The recorders with live values (TQ-205, TQ-226, TQ-212, TQ-237, TQ-423):
// their device classes and model rows, registered with the site's factory
// by kind code. The TQ-237 and TQ-423 have no behaviour of their own yet:
// each is a model row of the device model base.
#include "qvxcwin/app/CDeviceModel.h"
#include "qvxcwin/app/DeviceFactory.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/devices/recorders/CDeviceTQ212.h"

namespace {

template <const Tq205Model &Model>
CDeviceGeneric *make_tq205(qvxc_device_t *context, CSite *site) {
    return new CDeviceTQ205(context, site, Model);
}

// The TQ-237 and the TQ-423 share one block and one table.
constexpr int32_t k_tq237_base = 42100;
constexpr DeviceCommandRow k_tq237_commands[] = {
    CommandRow(k_tq237_base + 1, 1058, 268, 0, 1),  // Status
    SeparatorRow(0),
    CommandRow(k_tq237_base + 8, 1073, 267, 1),  // Ustawienia
    SeparatorRow(1),
    CommandRow(k_tq237_base + 4, 1927, 263, 1),  // Historia pomiarów
    SeparatorRow(1),
    CommandRow(k_tq237_base + 6, 425, 332, 1),  // Raport PDF
    CommandRow(k_tq237_base + 5, 1928, 224, 1),  // Zapis danych do pliku
    SeparatorRow(1),
    CommandRow(k_tq237_base + 11, 1929, 263, 0),  // Kasowanie pamięci
    SeparatorRow(0),
    CommandRow(k_tq237_base + 2, 5300, 267, 0),  // Ustawienia alarmów
    CommandRow(k_tq237_base + 9, 577, 267, 0),  // Pamięć alarmów
    CommandRow(k_tq237_base + 7, 1074, 269, 0),  // Ustawienie czasu
    SeparatorRow(0),
    CommandRow(k_tq237_base + 13, 1979, 267, 0),  // Przywróć ustawienia fabryczne
    SeparatorRow(0),
    CommandRow(k_tq237_base + 3, 385, 331, 1),  // Ustawienia wyświetlania
    SeparatorRow(0),
    CommandRow(k_tq237_base + 12, 498, 278, 0),  // Aktualizacja oprogramowania urządzenia
    EndRow(),
};

constexpr DeviceModelInfo k_tq237{.command_base = k_tq237_base, .commands = k_tq237_commands,
                                  .status_command = 42101, .status_view = "CViewTQ237DataPP"};
constexpr DeviceModelInfo k_tq423{.command_base = k_tq237_base, .commands = k_tq237_commands,
                                  .status_command = 42101, .status_view = "CViewTQ423DataPP"};

const DeviceClassRegistrar k_classes({
    {0, "CDeviceTQ205", make_tq205<k_tq205_model>},
    {2, "CDeviceTQ212", MakeModel<k_tq212_device, CDeviceTQ212>},
    {4, "CDeviceTQ226", make_tq205<k_tq226_model>},
    {11, "CDeviceTQ237", MakeModel<k_tq237>},
    {17, "CDeviceTQ423", MakeModel<k_tq423>},
});

}  // namespace
