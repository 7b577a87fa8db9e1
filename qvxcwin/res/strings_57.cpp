// Texts 57000-57999.
#include "qvxcwin/res/StringTable.h"

namespace {

// Pairs numbers with Polish texts in UTF-8, some of them format strings. Rows need not stand in
// ascending order, as 57659 after 57664 shows, but a number may occur only once across the tables.
// Conversions are filled in by position: 57612 takes four integers, the minutes of the lower
// limit, then days, hours and minutes of the upper one, and a translation has to keep that order.
const StringEntry k_strings[] = {
    {57601, "Otwórz istniejący plik\nOtwórz plik"},
    {57603, "Zapisz do pliku\nZapisz do pliku"},
    {57607, "Drukuj\nDrukuj"},
    {57610, "Interwał rejestracji powinien zawierać się w zakresie <1, 255>"},
    {57611, "Opóźnienie startu rejestracji powinno zawierać się w zakresie od 1 minuty do 45 dni 12 godzin 15 minut"},
    {57612, "Dla zadanego okresu rejestracji, czas do zakończenia rejestracji powinien zawierać się w przedziale od %d min do %d dni %d godz %d min"},
    {57613, "ręcznie"},
    {57632, "Informacje"},
    {57633, "typ urządzenia"},
    {57634, "wersja oprogramowania"},
    {57635, "data wersji oprogramowania"},
    {57636, "wejście"},
    {57637, "Alarmy"},
    {57638, "Zmienne z bazy danych"},
    {57649, "Tak"},
    {57652, "adres bieżącej strony zapisu"},
    {57653, "numer bieżącego rekordu na stronie"},
    {57654, "licznik zmian konfiguracji"},
    {57655, "test 1"},
    {57656, "test 0"},
    {57657, "Wykres %d"},
    {57658, "Logo firmy"},
    {57660, "Wykresy"},
    {57661, "Od ... do %s"},
    {57662, "Przekroczenia progów alarmowych"},
    {57663, "Informacje podstawowe:"},
    {57664, "Pokaż informację o programie\nO programie"},
    {57659, "Rejestracja przerwana z powodu błędu"},
    {57671, "Nazwa misji"},
    {57672, "Użycie pamięci rejestracji"},
    {57673, "Czujnik ruchu"},
};

// Without this object nothing would refer to the array and its numbers could not be looked up.
const StringRange k_range(k_strings);

}  // namespace
