// Texts 2000-2999.
#include "qvxcwin/res/StringTable.h"

namespace {

// 2439 takes the whole part and the decimal digit as two unsigned numbers: 12 and 5 read "12.5 %".
// The doubled percent sign prints one.
const StringEntry k_strings[] = {
    {2147, "Urządzenie pośredniczące nie jest gotowe !"},
    {2236, "Połączenie zerwane"},
    {2297, "Niewłaściwy typ urządzenia !"},
    {2353, "Urządzenie zgłosiło wyjątek"},
    {2354, "Trwa automatyczne wykrywanie podłączonego urządzenia ..."},
    {2000, "TQ-237 nr %u"},
    {2001, "TQ-423 nr %u"},
    {2439, "Odczyt pamięci rejestracji: %u.%u %%"},
    {2440, "Odczyt pamięci rejestracji: %u %%"},
};

const StringRange k_range(k_strings);

}  // namespace
