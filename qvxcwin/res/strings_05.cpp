// Texts 5000-5999.
#include "qvxcwin/res/StringTable.h"

namespace {

const StringEntry k_strings[] = {
    {5047, "https://www.qeltro.example/"},
    {5049, "Utworzenie okna dialogowego nie jest możliwe"},
    {5068, "Brak komunikacji z urządzeniem !"},
    {5088, "Wersja %u.%u.%u"},
    {5089, "Odczyt pliku konfiguracyjnego nie jest możliwy"},
    {5090, "Zapis pliku konfiguracyjnego nie jest możliwy"},
    {5122, "Ostrzeżenie: Ten program komputerowy jest chroniony prawem autorskim. Nieuprawnione "
           "kopiowanie lub rozpowszechnianie tego programu lub jego części jest zabronione."},
    {5123, "mailto:biuro@qeltro.example"},
    {5134, "Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę z zakresu %s do %s"},
    {5138, "Za mało wolnej pamięci niezbędnej dla działania programu."},
    {5216, "Nowe ustawienia będą widoczne po ponownym uruchomieniu programu"},
    {5050, "Inicjalizacja połączenia z przyrządami pomiarowymi się nie powiodła"},
    {5064, "Do usunięcia zostało wybrane urządzenie: %s\n\nCzy na pewno usunąć urządzenie ?"},
    {5124, "%s: brak poprawnej komunikacji z urządzeniem"},
    {5300, "Ustawienia alarmów"},
};

const StringRange k_range(k_strings);

}  // namespace
