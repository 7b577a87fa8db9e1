// The 18 device models as the site's factory makes them: class, kind,
// Status command and window, and every row of their command tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// One expected row of a command table: the columns of DeviceCommandRow that are compared, and the
// caption's text on top. The values are written out in full instead of being derived from the
// code's tables, so a changed row there has to be changed here as well.
struct Row {
    // Signed, because -1 marks the end row. 0 is a separator, and a positive value is the
    // identifier of a command, unique within its table but not among the models.
    int32_t command;
    // The caption is a string table identifier. An icon of 0 is allowed for a real command, as for
    // 20510, so it doesn't mark a separator. The toolbar flag has a meaning on separators too: {0,
    // 0, 0, 1, 0} is one that also parts the toolbar's buttons, {0, 0, 0, 0, 0} one for menus
    // only.
    uint32_t caption, icon, toolbar, default_window;
    // The text the caption's identifier must load, in UTF-8. It is empty for separators and the
    // end row, where it isn't looked at. It catches a string table entry that was changed or moved
    // while the identifiers stayed the same.
    const char *text;
};

// What one device kind must look like from outside. The kind is the key for the lookup; the rest
// is compared with what the lookup and the made object give.
struct Model {
    uint32_t kind;
    // The name the class is registered under, also used to mark failures. It is a plain string, so
    // the test needs no header of the single device classes.
    const char *class_name;
    // The name of the status window's class as text. It doesn't always follow the device's name:
    // some end in DataPP and others in Data, so it can't be put together from the model.
    const char *status_view;
    // The same number may belong to several models: 99901 is the Status command of the three
    // KAPSEL kinds, and 42101 that of the TQ421A, TQ237 and TQ423. An identifier therefore has a
    // meaning only together with its device.
    int32_t status_command;
    // In table order with the end row included, as its position is checked too. The order matters
    // beyond this test, since menus and toolbars are built by walking the rows from first to last.
    std::vector<Row> rows;
};

// Every model's device menu as it must come out, row by row.
const std::vector<Model> k_models = {
    {QVXC_KIND_TQ205, "CDeviceTQ205", "CViewTQ205DataPP", 20501, {
        {20501, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {20505, 1925, 213, 1, 0, "Start misji"},
        {20506, 1926, 220, 1, 0, "Stop misji"},
        {0, 0, 0, 1, 0, ""},
        {20502, 1927, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {20511, 425, 332, 1, 0, "Raport PDF"},
        {20503, 1928, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 0, 0, ""},
        {20504, 1074, 269, 0, 0, "Ustawienie czasu"},
        {0, 0, 0, 1, 0, ""},
        {20510, 1968, 0, 0, 0, "Kasowanie alarmów i błędów"},
        {20507, 1969, 0, 0, 0, "Kasowanie pamięci i alarmów"},
        {0, 0, 0, 0, 0, ""},
        {20509, 385, 331, 1, 0, "Ustawienia wyświetlania"},
        {0, 0, 0, 0, 0, ""},
        {20508, 1930, 263, 0, 0, "Awaryjny odczyt historii pomiarów"},
        {20512, 498, 278, 0, 0, "Aktualizacja oprogramowania urządzenia"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ211, "CDeviceTQ211", "CViewTQ211Data", 21101, {
        {21101, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {21109, 1062, 213, 1, 0, "Start misji"},
        {21110, 1063, 220, 1, 0, "Stop misji"},
        {0, 0, 0, 1, 0, ""},
        {21102, 1059, 222, 1, 0, "Alarmy"},
        {21103, 1060, 317, 1, 0, "Histogram"},
        {21104, 1061, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {21105, 1064, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 0, 0, ""},
        {21111, 1065, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {21106, 1066, 267, 0, 0, "Ustawienie nazwy"},
        {21107, 1067, 269, 0, 0, "Ustawienie czasu"},
        {0, 0, 0, 0, 0, ""},
        {21112, 1068, 267, 0, 0, "Kasowanie nazwy"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ212, "CDeviceTQ212", "CViewTQ212DataPP", 21216, {
        {21216, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {21209, 1804, 213, 1, 0, "Start misji"},
        {21210, 1805, 220, 1, 0, "Stop misji"},
        {0, 0, 0, 1, 0, ""},
        {21204, 1803, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {21217, 425, 332, 1, 0, "Raport PDF"},
        {21205, 1806, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {21211, 1807, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {21207, 1808, 269, 0, 0, "Ustawienie czasu"},
        {21202, 1815, 267, 0, 0, "Ustawienie nazwy"},
        {21212, 1816, 267, 0, 0, "Kasowanie nazwy"},
        {0, 0, 0, 0, 0, ""},
        {21215, 385, 331, 1, 0, "Ustawienia wyświetlania"},
        {0, 0, 0, 0, 0, ""},
        {21208, 1866, 267, 0, 0, "Ustawienie hasła"},
        {21203, 1827, 267, 0, 0, "Serwis - Dane kalibracyjne"},
        {21206, 1830, 267, 0, 0, "Serwis - Dane konfiguracyjne"},
        {21214, 1856, 267, 0, 0, "Serwis - Kasowanie pamięci + wył. tr. serw + ustawienie czasu"},
        {21213, 285, 263, 0, 0, "Odczyt pamięci po utracie zasilania"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ217, "CDeviceTQ217", "CViewTQ217Data", 21701, {
        {21701, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {21709, 1083, 213, 1, 0, "Start misji"},
        {21710, 1084, 220, 1, 0, "Stop misji"},
        {0, 0, 0, 1, 0, ""},
        {21704, 1082, 263, 1, 0, "Historia pomiarów"},
        {21713, 1834, 263, 0, 0, "Awaryjny odczyt historii pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {21705, 1085, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {21711, 1086, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {21706, 1087, 267, 0, 0, "Ustawienie nazwy"},
        {21707, 1088, 269, 0, 0, "Ustawienie czasu"},
        {21708, 1078, 267, 0, 0, "Ustawienie okresu pomiaru"},
        {0, 0, 0, 0, 0, ""},
        {21712, 1089, 267, 0, 0, "Kasowanie nazwy"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ226, "CDeviceTQ226", "CViewTQ226DataPP", 22601, {
        {22601, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {22605, 1925, 213, 1, 0, "Start misji"},
        {22606, 1926, 220, 1, 0, "Stop misji"},
        {0, 0, 0, 1, 0, ""},
        {22602, 1927, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {22611, 425, 332, 1, 0, "Raport PDF"},
        {22603, 1928, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 0, 0, ""},
        {22604, 1074, 269, 0, 0, "Ustawienie czasu"},
        {0, 0, 0, 1, 0, ""},
        {22610, 1968, 0, 0, 0, "Kasowanie alarmów i błędów"},
        {22607, 1969, 0, 0, 0, "Kasowanie pamięci i alarmów"},
        {0, 0, 0, 0, 0, ""},
        {22609, 385, 331, 1, 0, "Ustawienia wyświetlania"},
        {0, 0, 0, 0, 0, ""},
        {22608, 1930, 263, 0, 0, "Awaryjny odczyt historii pomiarów"},
        {22612, 498, 278, 0, 0, "Aktualizacja oprogramowania urządzenia"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_KAPSEL_21, "CDeviceKapselDS1921", "CViewKapselDS1921Data", 99901, {
        {99901, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {99909, 1072, 213, 1, 0, "Start misji"},
        {99910, 1076, 220, 1, 0, "Stop misji"},
        {0, 0, 0, 1, 0, ""},
        {99902, 1069, 222, 1, 0, "Alarmy"},
        {99903, 1070, 317, 1, 0, "Histogram"},
        {99904, 1071, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {99905, 1091, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {99911, 1092, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {99906, 1117, 267, 0, 0, "Ustawienie nazwy"},
        {99907, 1118, 269, 0, 0, "Ustawienie czasu"},
        {0, 0, 0, 0, 0, ""},
        {99912, 1119, 267, 0, 0, "Kasowanie nazwy"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_KAPSEL_22, "CDeviceKapselDS1922", "CViewKapselDS1922Data", 99901, {
        {99901, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {99909, 1072, 213, 1, 0, "Start misji"},
        {99910, 1076, 220, 1, 0, "Stop misji"},
        {0, 0, 0, 1, 0, ""},
        {99904, 1071, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {99905, 1091, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {99911, 1092, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {99906, 1117, 267, 0, 0, "Ustawienie nazwy"},
        {99907, 1118, 269, 0, 0, "Ustawienie czasu"},
        {0, 0, 0, 0, 0, ""},
        {99912, 1119, 267, 0, 0, "Kasowanie nazwy"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_KAPSEL_23, "CDeviceKapselDS1923", "CViewKapselDS1923Data", 99901, {
        {99901, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {99909, 1072, 213, 1, 0, "Start misji"},
        {99910, 1076, 220, 1, 0, "Stop misji"},
        {0, 0, 0, 1, 0, ""},
        {99904, 1071, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {99905, 1091, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {99911, 1092, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {99906, 1117, 267, 0, 0, "Ustawienie nazwy"},
        {99907, 1118, 269, 0, 0, "Ustawienie czasu"},
        {0, 0, 0, 0, 0, ""},
        {99912, 1119, 267, 0, 0, "Kasowanie nazwy"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ421A, "CDeviceTQ421A", "CViewTQ421AData", 42101, {
        {42101, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {42109, 1436, 213, 1, 0, "Start misji"},
        {42110, 1437, 220, 1, 0, "Stop misji"},
        {0, 0, 0, 1, 0, ""},
        {42104, 1435, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {42105, 1438, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {42111, 1439, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {42106, 1440, 267, 0, 0, "Ustawienie nazwy"},
        {42107, 1441, 269, 0, 0, "Ustawienie czasu"},
        {42108, 1432, 267, 0, 0, "Ustawienia panelu"},
        {42102, 1433, 267, 0, 0, "Ustawienia progów alarmowych"},
        {0, 0, 0, 0, 0, ""},
        {42112, 1442, 267, 0, 0, "Kasowanie nazwy"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ224, "CDeviceTQ224", "CViewTQ224Data", 22401, {
        {22401, 1058, 268, 0, 1, "Status"},
        {22402, 1668, 268, 0, 0, "Informacje dodatkowe"},
        {0, 0, 0, 0, 0, ""},
        {22409, 1354, 213, 1, 0, "Start misji"},
        {22410, 1628, 220, 1, 0, "Stop misji"},
        {0, 0, 0, 1, 0, ""},
        {22404, 1621, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 0, 0, ""},
        {22405, 1641, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 0, 0, ""},
        {22411, 1629, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {22406, 1635, 267, 0, 0, "Ustawienie nazwy"},
        {22407, 1639, 269, 0, 0, "Ustawienie czasu"},
        {22408, 1643, 267, 0, 0, "Ustawienia panelu"},
        {22413, 1661, 267, 0, 0, "Ustawienie nazw wejść"},
        {22403, 1644, 267, 0, 0, "Ustawienia progów alarmowych"},
        {0, 0, 0, 0, 0, ""},
        {22412, 1645, 267, 0, 0, "Kasowanie nazwy"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ231, "CDeviceTQ231", "CViewTQ231Data", 23101, {
        {23101, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {23116, 261, 267, 1, 0, "Rejestracja"},
        {23103, 1875, 222, 1, 0, "Alarmy"},
        {23113, 321, 267, 0, 0, "Ustawienia psychrometru"},
        {0, 0, 0, 1, 0, ""},
        {23104, 1869, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {23105, 1872, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {23111, 1873, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {23109, 14, 267, 0, 0, "Ustawienia panelu"},
        {23107, 1874, 269, 0, 0, "Ustawienie czasu"},
        {23114, 262, 269, 0, 0, "Ustawienia wyłączania"},
        {23112, 320, 267, 0, 0, "Resetowanie wartości min-max-śr"},
        {0, 0, 0, 0, 0, ""},
        {23102, 250, 267, 0, 0, "Ustawienia serwisowe"},
        {23106, 251, 267, 0, 0, "Dane kalibracyjne panelu"},
        {23110, 253, 267, 0, 0, "Ustawienia serwisowe sondy"},
        {23108, 252, 267, 0, 0, "Dane kalibracyjne sondy"},
        {23115, 274, 267, 0, 0, "Testowanie pamięci pomiarów"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ237, "CDeviceTQ237", "CViewTQ237DataPP", 42101, {
        {42101, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {42108, 1073, 267, 1, 0, "Ustawienia"},
        {0, 0, 0, 1, 0, ""},
        {42104, 1927, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {42106, 425, 332, 1, 0, "Raport PDF"},
        {42105, 1928, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {42111, 1929, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {42102, 5300, 267, 0, 0, "Ustawienia alarmów"},
        {42109, 577, 267, 0, 0, "Pamięć alarmów"},
        {42107, 1074, 269, 0, 0, "Ustawienie czasu"},
        {0, 0, 0, 0, 0, ""},
        {42113, 1979, 267, 0, 0, "Przywróć ustawienia fabryczne"},
        {0, 0, 0, 0, 0, ""},
        {42103, 385, 331, 1, 0, "Ustawienia wyświetlania"},
        {0, 0, 0, 0, 0, ""},
        {42112, 498, 278, 0, 0, "Aktualizacja oprogramowania urządzenia"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ241, "CDeviceTQ241", "CViewTQ241Data", 24101, {
        {24101, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {24109, 261, 267, 1, 0, "Rejestracja"},
        {24103, 1875, 222, 1, 0, "Alarmy"},
        {0, 0, 0, 1, 0, ""},
        {24104, 1869, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {24105, 1872, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {24111, 1873, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {24107, 1874, 269, 0, 0, "Ustawienie czasu"},
        {24115, 275, 267, 0, 0, "Rozdzielczość temperatury"},
        {24114, 262, 269, 0, 0, "Ustawienia wyłączania"},
        {24112, 320, 267, 0, 0, "Resetowanie wartości min-max-śr"},
        {0, 0, 0, 0, 0, ""},
        {24102, 250, 267, 0, 0, "Ustawienia serwisowe"},
        {24106, 251, 267, 0, 0, "Dane kalibracyjne panelu"},
        {24116, 274, 267, 0, 0, "Testowanie pamięci pomiarów"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ246, "CDeviceTQ246", "CViewTQ246Data", 24601, {
        {24601, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {24609, 261, 267, 1, 0, "Rejestracja"},
        {24603, 1875, 222, 1, 0, "Alarmy"},
        {0, 0, 0, 1, 0, ""},
        {24604, 1869, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {24605, 1872, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {24611, 1873, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {24607, 1874, 269, 0, 0, "Ustawienie czasu"},
        {24615, 14, 267, 0, 0, "Ustawienia panelu"},
        {24619, 339, 267, 0, 0, "Ustawienia bluetooth"},
        {24617, 20, 267, 0, 0, "Ustawienia wyświetlacza"},
        {24612, 342, 267, 0, 0, "Resetowanie wartości min-max-śr, historii alarmów"},
        {24618, 241, 267, 0, 0, "Zapisz ustawienia domyślne"},
        {0, 0, 0, 0, 0, ""},
        {24602, 250, 267, 0, 0, "Ustawienia serwisowe"},
        {24606, 251, 267, 0, 0, "Dane kalibracyjne panelu"},
        {24608, 316, 267, 0, 0, "Ustawienia serwisowe sondy T2"},
        {24610, 314, 267, 0, 0, "Dane kalibracyjne sondy T2"},
        {24614, 317, 267, 0, 0, "Ustawienia serwisowe sondy T3"},
        {24613, 315, 267, 0, 0, "Dane kalibracyjne sondy T3"},
        {24616, 274, 267, 0, 0, "Testowanie pamięci pomiarów"},
        {24620, 340, 267, 0, 0, "Ustawienia serwisowe Bluetooth"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ251, "CDeviceTQ251", "CViewTQ251Data", 25101, {
        {25101, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {25116, 261, 267, 1, 0, "Rejestracja"},
        {25103, 1875, 222, 1, 0, "Alarmy"},
        {0, 0, 0, 1, 0, ""},
        {25104, 1869, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {25105, 1872, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {25111, 1873, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {25109, 14, 267, 0, 0, "Ustawienia panelu"},
        {25107, 1874, 269, 0, 0, "Ustawienie czasu"},
        {25112, 320, 267, 0, 0, "Resetowanie wartości min-max-śr"},
        {0, 0, 0, 0, 0, ""},
        {25102, 250, 267, 0, 0, "Ustawienia serwisowe"},
        {25106, 251, 267, 0, 0, "Dane kalibracyjne panelu"},
        {25110, 253, 267, 0, 0, "Ustawienia serwisowe sondy"},
        {25108, 252, 267, 0, 0, "Dane kalibracyjne sondy"},
        {25115, 274, 267, 0, 0, "Testowanie pamięci pomiarów"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ251V2, "CDeviceTQ251v2", "CViewTQ251v2Data", 25151, {
        {25151, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {25159, 261, 267, 1, 0, "Rejestracja"},
        {25153, 1875, 222, 1, 0, "Alarmy"},
        {0, 0, 0, 1, 0, ""},
        {25154, 1869, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {25155, 1872, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {25161, 1873, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {25157, 1874, 269, 0, 0, "Ustawienie czasu"},
        {25163, 14, 267, 0, 0, "Ustawienia panelu"},
        {25167, 339, 267, 0, 0, "Ustawienia bluetooth"},
        {25165, 20, 267, 0, 0, "Ustawienia wyświetlacza"},
        {25162, 342, 267, 0, 0, "Resetowanie wartości min-max-śr, historii alarmów"},
        {25166, 241, 267, 0, 0, "Zapisz ustawienia domyślne"},
        {0, 0, 0, 0, 0, ""},
        {25152, 250, 267, 0, 0, "Ustawienia serwisowe"},
        {25156, 251, 267, 0, 0, "Dane kalibracyjne panelu"},
        {25158, 253, 267, 0, 0, "Ustawienia serwisowe sondy"},
        {25160, 252, 267, 0, 0, "Dane kalibracyjne sondy"},
        {25164, 274, 267, 0, 0, "Testowanie pamięci pomiarów"},
        {25168, 340, 267, 0, 0, "Ustawienia serwisowe Bluetooth"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ414, "CDeviceTQ414", "CViewTQ414Data", 41401, {
        {41401, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {41409, 1669, 213, 1, 0, "Start misji"},
        {41410, 1692, 220, 1, 0, "Stop misji"},
        {0, 0, 0, 1, 0, ""},
        {41404, 1685, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {41405, 1705, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {41411, 1693, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {41406, 1699, 267, 0, 0, "Ustawienie nazwy"},
        {41407, 1703, 269, 0, 0, "Ustawienie czasu"},
        {41403, 1708, 267, 0, 0, "Ustawienia progów"},
        {0, 0, 0, 0, 0, ""},
        {41412, 1709, 267, 0, 0, "Kasowanie nazwy"},
        {-1, 0, 0, 0, 0, ""}}},
    {QVXC_KIND_TQ423, "CDeviceTQ423", "CViewTQ423DataPP", 42101, {
        {42101, 1058, 268, 0, 1, "Status"},
        {0, 0, 0, 0, 0, ""},
        {42108, 1073, 267, 1, 0, "Ustawienia"},
        {0, 0, 0, 1, 0, ""},
        {42104, 1927, 263, 1, 0, "Historia pomiarów"},
        {0, 0, 0, 1, 0, ""},
        {42106, 425, 332, 1, 0, "Raport PDF"},
        {42105, 1928, 224, 1, 0, "Zapis danych do pliku"},
        {0, 0, 0, 1, 0, ""},
        {42111, 1929, 263, 0, 0, "Kasowanie pamięci"},
        {0, 0, 0, 0, 0, ""},
        {42102, 5300, 267, 0, 0, "Ustawienia alarmów"},
        {42109, 577, 267, 0, 0, "Pamięć alarmów"},
        {42107, 1074, 269, 0, 0, "Ustawienie czasu"},
        {0, 0, 0, 0, 0, ""},
        {42113, 1979, 267, 0, 0, "Przywróć ustawienia fabryczne"},
        {0, 0, 0, 0, 0, ""},
        {42103, 385, 331, 1, 0, "Ustawienia wyświetlania"},
        {0, 0, 0, 0, 0, ""},
        {42112, 498, 278, 0, 0, "Aktualizacja oprogramowania urządzenia"},
        {-1, 0, 0, 0, 0, ""}}},
};

// A readout context of the kind, as the client library makes one.
struct Context {
    // The whole structure is zeroed first, then reset, and only then are kind and name filled in.
    // Set any earlier, they would be wiped by the memset or left to whatever the reset does with
    // them. The context gets no status record and no link, so devices made on it are in their
    // barest state.
    explicit Context(uint32_t kind) {
        memset(&device, 0, sizeof device);
        qvxc_device_reset(&device);
        device.kind_code = kind;
        // A string literal lives as long as the program, so there is nothing here to release, and
        // Context needs no destructor for it.
        device.name = "urządzenie";
    }
    // Devices are made with the address of this member. A Context therefore has to be declared
    // before its device, so that it is destroyed later, and it must not be moved or copied away
    // while the device is in use.
    qvxc_device_t device;
};

}  // namespace

// Goes the way the site does for each model: looks the class up by kind, makes the object on a
// fresh context, then compares its info and its command table with the expected ones. A wrong row
// is reported and the loop goes on; a missing class, a wrong base or a missing table ends the
// test, since what follows would use a null pointer.
TEST(DeviceCommandTables, EveryModelHasItsClassStatusWindowAndRows) {
    // Guards the list itself: a model dropped from it by mistake would otherwise go unchecked in
    // silence. A new model needs its entry above and a new count here.
    ASSERT_EQ(18u, k_models.size());
    for (const Model &model : k_models) {
        // Adds the class name to each failure message inside the loop; without it a wrong caption
        // number wouldn't tell which of the models it came from.
        SCOPED_TRACE(model.class_name);
        // The lookup gives null for a kind that isn't registered, so it is asserted before name
        // and make are used.
        const DeviceClass *registered = FindDeviceClass(model.kind);
        ASSERT_NE(nullptr, registered);
        // Compares the characters; the two names are separate strings, and comparing their
        // pointers would say nothing.
        EXPECT_STREQ(model.class_name, registered->name);
        Context context(model.kind);
        // The made object is held by the base type and freed at the end of each round, before the
        // context it was made on, which is declared one line earlier.
        std::unique_ptr<CDeviceGeneric> device(registered->make(&context.device, nullptr));
        // The cast is there because the kind is unsigned in the list and GetKind gives an int.
        EXPECT_EQ(static_cast<int>(model.kind), device->GetKind());
        // Model() belongs to CDeviceModel, not to the generic base, so the cast is needed to reach
        // the info. It also shows that each registered class is built on the table-driven model;
        // the plain device made for an unknown kind fails the same cast.
        auto *typed = dynamic_cast<CDeviceModel *>(device.get());
        ASSERT_NE(nullptr, typed);
        EXPECT_EQ(model.status_command, typed->Model().status_command);
        EXPECT_STREQ(model.status_view, typed->Model().status_view);
        // The Status command is the first row and the only default window.
        const DeviceCommandRow *rows = device->GetCommandTable();
        ASSERT_NE(nullptr, rows);
        EXPECT_EQ(model.status_command, rows[0].command);
        // Status and the remaining-commands item are open on a context without link or record. The
        // user can thus open the status window before the device has answered anything.
        EXPECT_TRUE(device->IsCommandEnabled(model.status_command));
        EXPECT_TRUE(device->IsCommandEnabled(kCommandRemaining));
        // The expected list sets the number of rounds, and its end row is compared like the
        // others. A table that ended early would show up as a -1 where a command or separator was
        // expected.
        for (size_t i = 0; i < model.rows.size(); i++) {
            // Counts from 1, so the number in a failure message is the row's place in the list
            // above as one counts it by eye. Index 0, the Status row, is reported as 1.
            SCOPED_TRACE(i + 1);
            const Row &want = model.rows[i];
            const DeviceCommandRow &got = rows[i];
            EXPECT_EQ(want.command, got.command);
            EXPECT_EQ(want.caption, got.caption);
            EXPECT_EQ(want.icon, got.icon);
            EXPECT_EQ(want.toolbar, got.toolbar);
            EXPECT_EQ(want.default_window, got.default_window);
            // None of these tables hides a row by a test of its own. A row that is given one needs
            // a column for it in Row, or this line will fail.
            EXPECT_EQ(nullptr, got.visible);
            // Separators and the end row have caption 0, for which there is no text to load. The
            // expected text is UTF-8 and is converted first, as the captions contain Polish
            // letters.
            if (want.caption != 0) {
                EXPECT_EQ(wxString::FromUTF8(want.text), LoadString(want.caption));
            }
            // Leaves out separators (0), the end row (-1) and Status, which was checked before the
            // loop. Any other command must be off here, as the context has neither a link nor a
            // status record. A command meant to work offline, like 504 in the model base test,
            // would need an exception in this condition.
            if (want.command > 0 && want.command != model.status_command) {
                EXPECT_FALSE(device->IsCommandEnabled(want.command));
            }
        }
        // Ties the lengths together: the TQ205 has 20 expected rows, so index 19 must hold the end
        // mark. If the code's table had a further command, a different row would stand here.
        EXPECT_EQ(kCommandEnd, rows[model.rows.size() - 1].command);
    }
}

// Some models differ in class but not in menu. Equal pointers prove that they use one array, so a
// change for one of them reaches the other; equal contents alone wouldn't show that.
TEST(DeviceCommandTables, SharedTablesAreOneTable) {
    // The contexts are named variables, as the devices made on them below are temporaries that
    // keep only the address they were given.
    Context tq237(QVXC_KIND_TQ237), tq423(QVXC_KIND_TQ423), ds1922(QVXC_KIND_KAPSEL_22),
        ds1923(QVXC_KIND_KAPSEL_23), tq205(QVXC_KIND_TQ205), tq226(QVXC_KIND_TQ226);
    // The lookup result is used without a check, which holds for the registered kinds passed in
    // here. The returned pointer owns the device, so a device that isn't stored is gone at the end
    // of the full expression.
    auto make = [](Context &c) { return std::unique_ptr<CDeviceGeneric>(FindDeviceClass(c.device.kind_code)->make(&c.device, nullptr)); };
    EXPECT_EQ(make(tq237)->GetCommandTable(), make(tq423)->GetCommandTable());
    // The DS1921 isn't part of this pair: it has two more rows, "Alarmy" and "Histogram", and so a
    // table of its own.
    EXPECT_EQ(make(ds1922)->GetCommandTable(), make(ds1923)->GetCommandTable());
    // The TQ-226's is the TQ-205's on its own base.
    const DeviceCommandRow *a = make(tq205)->GetCommandTable();
    const DeviceCommandRow *b = make(tq226)->GetCommandTable();
    // Both pointers move together, but only the first is tested for the end. The TQ-226's table
    // must therefore have at least as many rows; its full length is checked by the test above.
    for (; a->command != kCommandEnd; a++, b++) {
        // Moves an identifier from one base to the other: 20505 - 20500 + 22600 = 22605.
        // Separators are kept out of the sum, since 0 would become 2100 and no longer match the 0
        // in the other table.
        EXPECT_EQ(a->command == 0 ? 0 : a->command - 20500 + 22600, b->command);
        EXPECT_EQ(a->caption, b->caption);
    }
}

// The fallback for a kind with no registered class: the factory still gives an object, so the
// caller has a device to show, but one that offers no command of its own. The expectations are the
// defaults of the generic base.
TEST(DeviceCommandTables, AnUnknownKindIsAPlainDeviceWithoutCommands) {
    EXPECT_EQ(nullptr, FindDeviceClass(QVXC_KIND_UNKNOWN));
    Context context(QVXC_KIND_UNKNOWN);
    // Made by CreateDeviceObject and not through the lookup, because the lookup has just given
    // null. That function has to deal with the missing class itself.
    std::unique_ptr<CDeviceGeneric> device = CreateDeviceObject(&context.device, nullptr);
    EXPECT_EQ(nullptr, dynamic_cast<CDeviceModel *>(device.get()));
    // No table at all, not an empty one, so code that walks the rows has to test for null first,
    // as items_of does in the menu tests.
    EXPECT_EQ(nullptr, device->GetCommandTable());
    // This is the code of the unknown kind. That it equals the number of models checked above has
    // no bearing here, and adding a model doesn't call for a change in this line.
    EXPECT_EQ(18, device->GetKind());
    // The remaining-commands item belongs to the framework and not to a table, so it is enabled
    // even where there are no rows.
    EXPECT_TRUE(device->IsCommandEnabled(kCommandRemaining));
    EXPECT_FALSE(device->IsCommandEnabled(1));
    // Command 0 is nobody's.
    EXPECT_FALSE(device->OnDefaultCommand());
    EXPECT_EQ(nullptr, device->GetWindowTable());
    // The base has no window names to give, so any window identifier it is asked about, here 1,
    // gets this placeholder text.
    EXPECT_EQ(wxString("???"), device->GetWindowText(1));
    // By default a window counts as present, though the device has no window table to look it up
    // in. A model that wants a window hidden has to say so itself.
    EXPECT_TRUE(device->IsWindowPresent(1, 0));
}
