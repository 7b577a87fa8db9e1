// The TQ-414's texts: its device commands, read-out, thresholds dialog and
// device window.
#include "qvxcwin/res/StringTable.h"

namespace {

// Gathers one device's Polish texts, whose numbers are spread from 165 to 5269 instead of filling
// one block. They share a single numbering with the other tables, so a new row needs a number that
// none of them uses. Several states have a pair of texts, one plain and one that reports trouble:
// 1677 names the upper threshold and 1678 adds that it was exceeded. Blanks and line breaks belong
// to the text and to its translation key, as with the blank that ends 165 and 180.
const StringEntry k_strings[] = {
    {165, "Błąd odczytu/zapisu z EEPROM. "},
    {166, "Zapis alarmów ..."},
    {167, "TQ-414 T"},
    {168, "TQ-414 RH"},
    {169, "TQ-414 Mh"},
    {180, "Błąd ustawień zegara. "},
    {185, "BR.DANYCH"},
    {186, "BŁ.REK."},
    {1670, "Nazwa rejestratora"},
    {1671, "Numer seryjny rejestratora"},
    {1672, "Wersja rejestratora"},
    {1674, "Aktualny stan rejestratora"},
    {1675, "Aktualna data i czas rejestratora"},
    {1676, "Aktualna data i czas rejestratora - BŁĄD USTAWIENIA ZEGARA !"},
    {1677, "Górny próg alarmowy"},
    {1678, "Górny próg alarmowy - ZAREJESTROWANO PRZEKROCZENIE !"},
    {1682, "Zapełnienie pamięci rejestracji"},
    {1683, "Nieprawidłowa wersja TQ-414.\nNowsza wersja programu jest dostępna u producenta."},
    {1684, "BŁ.POM."},
    {1686, "Alarm dolny"},
    {1687, "Alarm górny"},
    {1688, "Brak danych"},
    {1691, "Bezpośredni odczyt z pamięci TQ-414 nr %u"},
    {1697, "Kasowanie pamięci ..."},
    {1698, "Uruchomienie misji spowoduje nieodwracalne usunięcie\ndanych z tej rejestracji, bez możliwości późniejszego ich odczytu.\n\nCzy na pewno chcesz skasować pamięć rejestratora ?"},
    {1700, "Zapis identyfikatora ..."},
    {1701, "Start misji ..."},
    {1702, "Stop misji ..."},
    {1710, "Odczyt identyfikatora ..."},
    {1719, "Nazwa: %s"},
    {1732, "Aktualna wartość"},
    {1733, "Aktualna wartość - BŁĄD POMIARU !"},
    {1734, "Dolny próg alarmowy"},
    {1735, "Dolny próg alarmowy - ZAREJESTROWANO PRZEKROCZENIE !"},
    {1737, "Wyjście osuszacza"},
    {1738, "Wyłączony"},
    {1739, "Włączony"},
    {5173, "%s - status rejestratora"},
    {5257, "Pamięć rejestracji jest pusta !"},
    {5259, "Skasowanie pamięci rejestratora spowoduje zatrzymanie aktualnie trwającej rejestracji,\ni nieodwracalne usunięcie danych z tej rejestracji, bez możliwości\npóźniejszego ich odczytu.\n\nCzy na pewno chcesz skasować pamięć rejestratora ?"},
    {5260, "Skasowanie pamięci rejestratora spowoduje nieodwracalne\nusunięcie wszystkich nieodczytanych danych.\n\nCzy na pewno chcesz skasować pamięć rejestratora ?"},
    {5261, "W celu wystartowania nowej rejestracji należy najpierw\nzatrzymać aktualnie trwającą rejestrację."},
    {5262, "Różnica czasu wskazań zegara w rejestratorze i komputerze przekracza 1 minutę. Czy chcesz ustawić czas w rejestratorze na czas zgodny z czasem komputera ?"},
    {5263, "Aktualnie brak trwającej rejestracji"},
    {5264, "Czy na pewno chcesz zatrzymać rejestrację danych ?\n\n(następny start rejestracji spowoduje skasowanie dotychczas\nzebranych danych i rozpoczęcie rejestracji od nowa)\n"},
    {5265, "Synchronizacja zegara spowoduje ustawienie czasu w rejestratorze\nna podstawie aktualnego czasu z zegara tego komputera.\n\nCzy chcesz teraz ustawić czas w rejestratorze ?"},
    {5266, "Czy na pewno skasować nazwę rejestratora TQ-414 ?"},
    {5268, "TQ-414 nr %d - ustawienia progów"},
    {5269, "Wpisz poprawną wartość progu"},
};

// Hands the table to the string table as a whole. The formats among the rows must agree with the
// arguments given to them: 1691 takes an unsigned number, 5268 a signed one, 1719 and 5173 a
// string. A changed conversion needs the same change in the translation and in the calling code.
const StringRange k_range(k_strings);

}  // namespace
