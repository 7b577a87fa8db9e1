// The five meters' tables, registered with the site's factory by kind code.
#include "qvxcwin/app/DeviceFactory.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"

namespace {

using Rows0 = std::array<MeterRow, 0>;

// Settings rows of several models.
constexpr MeterRow k_clock{7, 1874, 269};            // Ustawienie czasu
constexpr MeterRow k_switch_off{14, 262, 269};       // Ustawienia wyłączania
constexpr MeterRow k_reset_min_max{12, 320};         // Resetowanie wartości min-max-śr
constexpr MeterRow k_panel_service{2, 250};          // Ustawienia serwisowe
constexpr MeterRow k_panel_calibration{6, 251};      // Dane kalibracyjne panelu

constexpr auto k_tq231_commands = MeterCommands(
    23100, 16, std::array{MeterRow{13, 321}},  // Ustawienia psychrometru
    std::array{MeterRow{9, 14}, k_clock, k_switch_off, k_reset_min_max},  // Ustawienia panelu
    std::array{k_panel_service, k_panel_calibration, MeterRow{10, 253}, MeterRow{8, 252}, MeterRow{15, 274}});

constexpr auto k_tq241_commands = MeterCommands(
    24100, 9, Rows0{},
    std::array{k_clock, MeterRow{15, 275}, k_switch_off, k_reset_min_max},  // Rozdzielczość temperatury
    std::array{k_panel_service, k_panel_calibration, MeterRow{16, 274}});

constexpr auto k_tq251_commands = MeterCommands(
    25100, 16, Rows0{}, std::array{MeterRow{9, 14}, k_clock, k_reset_min_max},
    std::array{k_panel_service, k_panel_calibration, MeterRow{10, 253}, MeterRow{8, 252}, MeterRow{15, 274}});

// The TQ-246 and the TQ-251v2 (one probe less) share their settings: the
// panel, Bluetooth, display, the reset of min-max and alarm history, the
// defaults.
constexpr auto k_tq246_commands = MeterCommands(
    24600, 9, Rows0{},
    std::array{k_clock, MeterRow{15, 14}, MeterRow{19, 339}, MeterRow{17, 20}, MeterRow{12, 342}, MeterRow{18, 241}},
    std::array{k_panel_service, k_panel_calibration, MeterRow{8, 316}, MeterRow{10, 314}, MeterRow{14, 317},
               MeterRow{13, 315}, MeterRow{16, 274}, MeterRow{20, 340}});

constexpr auto k_tq251v2_commands = MeterCommands(
    25150, 9, Rows0{},
    std::array{k_clock, MeterRow{13, 14}, MeterRow{17, 339}, MeterRow{15, 20}, MeterRow{12, 342}, MeterRow{16, 241}},
    std::array{k_panel_service, k_panel_calibration, MeterRow{8, 253}, MeterRow{10, 252}, MeterRow{14, 274},
               MeterRow{18, 340}});

constexpr DeviceModelInfo k_tq231{.command_base = 23100, .commands = k_tq231_commands.data(),
                                  .status_command = 23101, .status_view = "CViewTQ231Data"};
constexpr DeviceModelInfo k_tq241{.command_base = 24100, .commands = k_tq241_commands.data(),
                                  .status_command = 24101, .status_view = "CViewTQ241Data"};
constexpr DeviceModelInfo k_tq246{.command_base = 24600, .commands = k_tq246_commands.data(),
                                  .status_command = 24601, .status_view = "CViewTQ246Data"};
constexpr DeviceModelInfo k_tq251{.command_base = 25100, .commands = k_tq251_commands.data(),
                                  .status_command = 25101, .status_view = "CViewTQ251Data"};
constexpr DeviceModelInfo k_tq251v2{.command_base = 25150, .commands = k_tq251v2_commands.data(),
                                    .status_command = 25151, .status_view = "CViewTQ251v2Data"};

const DeviceClassRegistrar k_classes({
    {10, "CDeviceTQ231", MakeModel<k_tq231, CDeviceMeter>},
    {12, "CDeviceTQ241", MakeModel<k_tq241, CDeviceMeter>},
    {13, "CDeviceTQ246", MakeModel<k_tq246, CDeviceMeter>},
    {14, "CDeviceTQ251", MakeModel<k_tq251, CDeviceMeter>},
    {15, "CDeviceTQ251v2", MakeModel<k_tq251v2, CDeviceMeter>},
});

}  // namespace
