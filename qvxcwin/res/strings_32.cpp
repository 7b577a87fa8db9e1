// Texts 32000-32999.
#include "qvxcwin/res/StringTable.h"

namespace {

// Pairs numbers with Polish texts in UTF-8. In the two-line texts the first line is a command's
// prompt and the second its tooltip, as in 32881. The whole text, line break included, is the key
// of its translation, so a text changed here needs its catalogue entry changed too.
const StringEntry k_strings[] = {
    {32862, "Kopiuj do schowka\nKopiuj do schowka"},
    {32869, "Zapisz do pliku\nZapisz do pliku"},
    {32871, "Oś X ograniczona do obecnych danych\nOś X ograniczona do obecnych danych"},
    {32872, "Oś X bez ograniczenia\nOś X bez ograniczenia"},
    {32873, "Oś Y ograniczona do obecnych danych\nOś Y ograniczona do obecnych danych"},
    {32874, "Oś Y bez ograniczenia\nOś Y bez ograniczenia"},
    {32875, "Oś Y wyrażona w jednostkach pierwotnych\nOś Y wyrażona w jednostkach pierwotnych"},
    {32876, "Oś Y wyrażona w procentach\nOś Y wyrażona w procentach"},
    {32877, "Słupki histogramu z opisem\nSłupki histogramu z opisem"},
    {32878, "Słupki histogramu bez opisu\nSłupki histogramu bez opisu"},
    {32879, "Histogram z opisem\nHistogram z opisem"},
    {32880, "Histogram bez opisu\nHistogram bez opisu"},
    {32881, "Pokaż raport\nPokaż raport"},
    {32882, "Pokaż wykres\nPokaż wykres"},
    {32883, "Pokaż histogram\nPokaż histogram"},
    {32884, "Zapisz do pliku\nZapisz do pliku"},
    {32956, "Wylicz dodatkowe wielkości\nWylicz dodatkowe wielkości"},
    {32981, "Utwórz raport PDF\nUtwórz raport PDF"},
    {32907, "Ustawienia urządzeń"},
};

// The array is local to this file, so this object is what hands it to the string table.
const StringRange k_range(k_strings);

}  // namespace
