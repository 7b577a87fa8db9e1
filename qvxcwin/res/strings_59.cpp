// Texts 59000-59999.
#include "qvxcwin/res/StringTable.h"

namespace {

// Pairs numbers with Polish texts; the first two hold a command's prompt and its tooltip around
// the line break, the others are single texts.
const StringEntry k_strings[] = {
    {59392, "Włącz/wyłącz pasek narzędzi\nWłącz/wyłącz pasek narzędzi"},
    {59393, "Włącz/wyłącz pasek statusu\nWłącz/wyłącz pasek statusu"},
    {59394, "Stała gazowa poza dopuszczalnym zakresem (0; 100)"},
    {59395, "Wejście 1"},
    {59396, "Wejście 2"},
    {59397, "Wejście 3"},
    {59398, "czas auto-wyłączania rejestratora"},
    {59399, "czas auto-wyłączania podświetlenia"},
    {59400, "wysoka rozdzielczość temperatury"},
};

const StringRange k_range(k_strings);

}  // namespace
