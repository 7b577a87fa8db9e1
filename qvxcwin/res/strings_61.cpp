// Texts 61000-61999.
#include "qvxcwin/res/StringTable.h"

namespace {

const StringEntry k_strings[] = {
    {61191, "błąd obszaru FLASH2"},
    {61442, "Czy zapisać zmiany w %s?"},
    {61216, "Ciśnienie hPa"},
    {61217, "Ciśnienie Pa"},
};

const StringRange k_range(k_strings);

}  // namespace
