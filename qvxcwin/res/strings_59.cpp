// Texts 59000-59999.
#include "qvxcwin/res/StringTable.h"

namespace {

const StringEntry k_strings[] = {
    {59394, "Stała gazowa poza dopuszczalnym zakresem (0; 100)"},
};

const StringRange k_range(k_strings);

}  // namespace
