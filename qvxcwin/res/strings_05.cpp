// Texts 5000-5999.
#include "qvxcwin/res/StringTable.h"

namespace {

// Texts with line breaks, such as 5074, must be fetched with LoadString: CommandPrompt would
// return just the first line. A translation must keep the placeholders in kind and order: 5134
// takes the lower limit and then the upper one, both as strings already formatted, and 5297 and
// 5304 take a signed number. The two literals of 5122 are joined into one text, so the catalogue
// needs them as a single key, with the space at the join. Equal texts share one translation, as
// 5182 does with 5294, and 5198 to 5200 with each other; to translate them differently, their
// built-in wording must differ first.
const StringEntry k_strings[] = {
    {5047, "https://www.qeltro.example/"},
    {5049, "Utworzenie okna dialogowego nie jest możliwe"},
    {5068, "Brak komunikacji z urządzeniem !"},
    {5069, "Zmienna"},
    {5078, "Nie wybrano żadnych kolumn !"},
    {5079, "Czas i data"},
    {5080, "Dane od %s do %s"},
    {5088, "Wersja %u.%u.%u"},
    {5070, "Nazwa"},
    {5071, "Ilość rekordów"},
    {5072, "Od"},
    {5073, "Do"},
    {5074, "Zamknięcie okna pamięci rejestracji wymaga\nzamknięcia wszystkich otwartych okien\nzwiązanych z tą pamięcią (raporty i wykresy).\n\nCzy na pewno zamknąć to okno ?"},
    {5089, "Odczyt pliku konfiguracyjnego nie jest możliwy"},
    {5090, "Zapis pliku konfiguracyjnego nie jest możliwy"},
    {5091, "Niestety wykonanie żądanej operacji nie jest możliwe"},
    {5093, "Czy na pewno chcesz usunąć profil %s ?"},
    {5094, "Profil %s już istnieje.\nCzy chcesz go zastąpić ?"},
    {5108, "Oś"},
    {5109, "Min"},
    {5110, "Max"},
    {5111, "Kolor"},
    {5112, "Jednostka"},
    {5114, "Zbyt mało miejsca do narysowania wykresu !"},
    {5115, "%s: zakres osi Y"},
    {5116, "Wartość minimum musi być mniejsza od maksimum !"},
    {5117, "Wprowadź poprawną liczbę !"},
    {5122, "Ostrzeżenie: Ten program komputerowy jest chroniony prawem autorskim. Nieuprawnione "
           "kopiowanie lub rozpowszechnianie tego programu lub jego części jest zabronione."},
    {5123, "mailto:biuro@qeltro.example"},
    {5134, "Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę z zakresu %s do %s"},
    {5138, "Za mało wolnej pamięci niezbędnej dla działania programu."},
    {5216, "Nowe ustawienia będą widoczne po ponownym uruchomieniu programu"},
    {5050, "Inicjalizacja połączenia z przyrządami pomiarowymi się nie powiodła"},
    {5064, "Do usunięcia zostało wybrane urządzenie: %s\n\nCzy na pewno usunąć urządzenie ?"},
    {5124, "%s: brak poprawnej komunikacji z urządzeniem"},
    {5300, "Ustawienia alarmów"},
    {5245, "Ustawienie czasu w rejestratorze w czasie trwania rejestracji nie jest możliwe."},
    {5291, "Czy na pewno chcesz ustawić czas w rejestratorze na czas zgodny z czasem komputera ?"},
    {5292, "W celu wystartowania nowej rejestracji należy najpierw\nzatrzymać aktualnie trwającą rejestrację."},
    {5293, "Czy na pewno chcesz zatrzymać aktualnie trwającą rejestrację ?"},
    {5294, "Różnica czasu wskazań zegara w rejestratorze i komputerze przekracza 1 minutę. Czy chcesz ustawić czas w rejestratorze na czas zgodny z czasem komputera ?"},
    {5295, "Aktualnie brak trwającej rejestracji"},
    {5296, "Pamięć rejestracji jest pusta !"},
    {5297, "TQ-226 nr %d - start rejestracji"},
    {5298, "Aktualizacja firmware w rejestratorze w czasie trwania rejestracji nie jest możliwa.\nW celu aktualizacji firmware najpierw zakończ aktualnie trwającą rejestrację i skasuj pamięć rejestracji."},
    {5299, "UWAGA! Aktualizacja firmware w rejestratorze może spowodować NIEODWRACALNE uszkodzenie tego rejestratora.\nW trakcje aktualizacji NIE WOLNO ODŁĄCZAĆ rejestratora.\n\nCzy chcesz teraz aktualizować oprogramowanie urządzenia?"},
    {5304, "TQ-205 nr %d - start rejestracji"},
    {5246, "Skasowanie pamięci rejestratora spowoduje nieodwracalne\nusunięcie wszystkich nieodczytanych danych.\n\nCzy na pewno chcesz skasować pamięć rejestratora ?"},
    {5283, "Skasowanie pamięci rejestratora spowoduje zatrzymanie aktualnie trwającej rejestracji,\ni nieodwracalne usunięcie danych z tej rejestracji, bez możliwości\npóźniejszego ich odczytu.\n\nCzy na pewno chcesz skasować pamięć rejestratora ?"},
    {5182, "Różnica czasu wskazań zegara w rejestratorze i komputerze przekracza 1 minutę. Czy chcesz ustawić czas w rejestratorze na czas zgodny z czasem komputera ?"},
    {5194, "Synchronizacja zegara spowoduje ustawienie czasu w rejestratorze\nna podstawie aktualnego czasu z zegara tego komputera.\n\nCzy chcesz teraz ustawić czas w rejestratorze ?"},
    {5197, "Rejestrator zgłasza błąd ustawień zegara.\nSynchronizacja zegara spowoduje ustawienie czasu w rejestratorze\nna podstawie aktualnego czasu z zegara tego komputera.\n\nCzy chcesz teraz ustawić czas w rejestratorze ?"},
    {5284, "Pamięć rejestratora jest pusta!"},
    // The meters' device windows.
    {5198, "%s - status rejestratora"},
    {5199, "%s - status rejestratora"},
    {5200, "%s - status rejestratora"},
};

// Nothing refers to this object by name; its constructor does the work, so the object file must be
// part of the link. Otherwise LoadStringUtf8 returns nullptr for these numbers and LoadString an
// empty text. The array's length is deduced from its type, so a new entry needs no count to be
// updated. The language does not fix the order in which range files register, so a number belongs
// in one of them only: a second 5198 in another file would raise DuplicateStringCount by 1, and
// which of the two texts is shown would depend on that order.
const StringRange k_range(k_strings);

}  // namespace
