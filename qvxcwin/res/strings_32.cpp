// Texts 32000-32999.
#include "qvxcwin/res/StringTable.h"

namespace {

const StringEntry k_strings[] = {
    {32869, "Zapisz do pliku\nZapisz do pliku"},
    {32907, "Ustawienia urządzeń"},
};

const StringRange k_range(k_strings);

}  // namespace
