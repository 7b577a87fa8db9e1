// Texts 61000-61999.
#include "qvxcwin/res/StringTable.h"

namespace {

// Pairs numbers with Polish texts, not in ascending order; 61442 is a format that takes one
// string.
const StringEntry k_strings[] = {
    {61191, "błąd obszaru FLASH2"},
    {61442, "Czy zapisać zmiany w %s?"},
    {61204, "Wersja oraz numer seryjny sondy"},
    {61205, "Data kalibracji sondy"},
    {61216, "Ciśnienie hPa"},
    {61217, "Ciśnienie Pa"},
    // The meters' device windows.
};

const StringRange k_range(k_strings);

}  // namespace
