// Texts 32000-32999.
#include "qvxcwin/res/StringTable.h"

namespace {

const StringEntry k_strings[] = {
    {32869, "Zapisz do pliku\nZapisz do pliku"},
    {32881, "Pokaż raport\nPokaż raport"},
    {32882, "Pokaż wykres\nPokaż wykres"},
    {32883, "Pokaż histogram\nPokaż histogram"},
    {32884, "Zapisz do pliku\nZapisz do pliku"},
    {32956, "Wylicz dodatkowe wielkości\nWylicz dodatkowe wielkości"},
    {32981, "Utwórz raport PDF\nUtwórz raport PDF"},
    {32907, "Ustawienia urządzeń"},
};

const StringRange k_range(k_strings);

}  // namespace
