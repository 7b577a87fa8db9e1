// Texts 5000-5999.
#include "qvxcwin/res/StringTable.h"

namespace {

const StringEntry k_strings[] = {
    {5068, "Brak komunikacji z urządzeniem !"},
    {5089, "Odczyt pliku konfiguracyjnego nie jest możliwy"},
    {5090, "Zapis pliku konfiguracyjnego nie jest możliwy"},
    {5134, "Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę z zakresu %s do %s"},
    {5138, "Za mało wolnej pamięci niezbędnej dla działania programu."},
    {5216, "Nowe ustawienia będą widoczne po ponownym uruchomieniu programu"},
};

const StringRange k_range(k_strings);

}  // namespace
