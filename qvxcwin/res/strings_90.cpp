// Texts 90000-90999: the program's own texts (ProgramStrings.h).
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

namespace {

const StringEntry k_strings[] = {
    {k_string_update_unlinked,
     "Brak komunikacji z urządzeniem: nie można sprawdzić, czy trwa rejestracja.\n"
     "Aktualizacja w czasie trwania rejestracji nie jest możliwa.\n\n"
     "Czy na pewno urządzenie nie prowadzi rejestracji?"},
};

const StringRange k_range(k_strings);

}  // namespace
