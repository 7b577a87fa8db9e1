// Texts 59000-59999.
#include "qvxcwin/res/StringTable.h"

namespace {

const StringEntry k_strings[] = {
    {59392, "Włącz/wyłącz pasek narzędzi\nWłącz/wyłącz pasek narzędzi"},
    {59393, "Włącz/wyłącz pasek statusu\nWłącz/wyłącz pasek statusu"},
    {59394, "Stała gazowa poza dopuszczalnym zakresem (0; 100)"},
};

const StringRange k_range(k_strings);

}  // namespace
