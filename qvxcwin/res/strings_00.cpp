// Texts 0-999.
#include "qvxcwin/res/StringTable.h"

namespace {

// Each text is also the key under which Tr looks up its translation, so a reworded entry shows
// untranslated until the catalogue has the new wording. Entries such as 135 and 136 are seven
// fields split by newlines, the first of them empty; 135 fills the fourth and fifth with "Log
// (*.qdm)" and ".qdm", while 136 leaves them empty, so each newline must stay to keep the later
// fields in place. The limits in 3 and 207 are written out, not filled in, so they must be changed
// here when the accepted range changes. 505 takes an unsigned number, then a string.
const StringEntry k_strings[] = {
    {2, "Hasła są różne"},
    {3, "Liczba znaków hasła powinna zawierać się w przedziale <5, 10>"},
    {102, "RORIZI v %u.%u.%u"},
    {103, "QELTRO\nCopyright © 2022 QELTRO. Wszelkie prawa zastrzeżone."},
    {105, "Opcje"},
    {135, "\nZOZAVORuva\nZOZAVORuva\nLog (*.qdm)\n.qdm\nZOZAVORuva.Document\nLOGGER Data Document"},
    {136, "\nLogDataReport\nLogDataReport\n\n\nLogDataReport.Document\nLogDataReport Document"},
    {138, "\nLogDataGraph\nLogDataGraph\n\n\nLogDataGraph.Document\nLogDataGraph Document"},
    {148, "\nTQ211Data\nTQ211Data\n\n\nTQ211Data.Document\nTQ211Data Document"},
    {149, "\nKapselData\nKapselData\n\n\nKapselData.Document\nKapselData Document"},
    {150, "\nTQ421AData\nTQ421AData\n\n\nTQ421AData.Document\nTQ421AData Document"},
    {201, "\nTQ212Data\nTQ212Data\n\n\nTQ212Data.Document\nTQ212Data Document"},
    {207, "Energia aktywacji poza dopuszczalnym zakresem <42; 125> kJ mol-1"},
    {208, "\nTQ217Data\nTQ217Data\n\n\nTQ217Data.Document\nTQ217Data Document"},
    {221, "Odczyt danych"},
    {222, "Zapis danych"},
    {223, "1 godzina"},
    {224, "6 godzin"},
    {225, "\nLogDataHistogram\nLogDataHistogram\n\n\nLogDataHistogram.Document\nLogDataHistogram Document"},
    {226, "12 godzin"},
    {227, "doba"},
    {228, "tydzień"},
    {229, "miesiąc"},
    {230, "Proszę wybrać zakres czasu w obliczeniach"},
    {239, "There are no items to show in this view."},
    {240, "Sort by: %s"},
    {276, "\nTQ224Data\nTQ224Data\n\n\nTQ224Data.Document\nTQ224Data Document"},
    {281, "\nTQ241Data\nTQ241Data\n\n\nTQ241Data.Document\nTQ241Data Document"},
    {289, "\nTQ414Data\nTQ414Data\n\n\nTQ414Data.Document\nTQ414Data Document"},
    {294, "\nTQ246Data\nTQ246Data\n\n\nTQ246Data.Document\nTQ246Data Document"},
    {319, "\nTQ224Service\nTQ224Service\n\n\nTQ224Service.Document\nTQ224Service Document"},
    {329, "\nTQ231Data\nTQ231Data\n\n\nTQ231Data.Document\nTQ231Data Document"},
    {330, "\nTQ251Data\nTQ251Data\n\n\nTQ251Data.Document\nTQ251Data Document"},
    {344, "\nTQ251v2Data\nTQ251v2Data\n\n\nTQ251v2Data.Document\nTQ251v2Data Document"},
    {374, "\nTQ226Data\nTQ226Data\n\n\nTQ226Data.Document\nTQ226Data Document"},
    {412, "Program Rorizi jest już uruchomiony w innym oknie lub na koncie innego użytkownika."},
    {422, "Opcje globalne"},
    {423, "Przybliż"},
    {424, "Oddal"},
    {463, "Brak danych"},
    {464, "oczekiwanie na dane do narysowania wykresu"},
    {504, "Wystąpił błąd w trakcie uruchamiania programu TeamViewer.exe"},
    {505, "QELTRO RORIZI %u, wersja %s"},
    {508, "\nTQ423Data\nTQ423Data\n\n\nTQ423Data.Document\nTQ423Data Document"},
    {607, "\nTQ205Data\nTQ205Data\n\n\nTQ205Data.Document\nTQ205Data Document"},
    {659, "\nTQ237Data\nTQ237Data\n\n\nTQ237Data.Document\nTQ237Data Document"},
};

// Registers the array while static objects are initialised. Only the entries' addresses are
// stored, so the array must live as long as the table is used; its literals need no run-time
// set-up, so it is complete before this runs.
const StringRange k_range(k_strings);

}  // namespace
