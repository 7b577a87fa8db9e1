// Texts 57000-57999.
#include "qvxcwin/res/StringTable.h"

namespace {

const StringEntry k_strings[] = {
    {57601, "Otwórz istniejący plik\nOtwórz plik"},
    {57603, "Zapisz do pliku\nZapisz do pliku"},
    {57607, "Drukuj\nDrukuj"},
    {57638, "Zmienne z bazy danych"},
    {57649, "Tak"},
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
};

const StringRange k_range(k_strings);

}  // namespace
