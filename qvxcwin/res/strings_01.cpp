// Texts 1000-1999.
#include "qvxcwin/res/StringTable.h"

namespace {

// Lookups do not depend on the order here: 1011 stands before 1003, and the table is sorted by
// number before the first search. In 1596 the bars separate each description from its patterns, so
// a translation may change the descriptions but not the bars. 1348 takes two strings, an unsigned
// number and a string, in that order.
const StringEntry k_strings[] = {
    {1011, "Brak zasobów systemowych !"},
    {1012, "Błąd wewnętrzny."},
    {1013, "Błąd systemowy !"},
    {1014, "Błąd nieznany !"},
    {1003, "Otwórz"},
    {1004, "Zapisz"},
    {1005, "Drukuj"},
    {1006, "Info"},
    {1007, "Opcje"},
    {1008, "Konfiguracja"},
    {1015, "Kod błędu: %u\nOpis błędu: %s"},
    {1296, "                    "},
    {1316, "<brak>"},
    {1317, "Podane hasło jest nieprawidłowe !"},
    {1333, "Błąd otwarcia punktu dostępu"},
    {1334, "Błąd otwarcia połączenia z urządzeniem"},
    {1335, "Błąd otwarcia pliku konfiguracyjnego"},
    {1336, "Błąd otwarcia pliku danych"},
    {1337, "Błąd w pliku konfiguracyjnym"},
    {1338, "Błąd otwarcia pliku logu"},
    {1339, "Błędne dane w zapytaniu"},
    {1340, "Błąd inicjalizacji"},
    {1342, "Błąd otwarcia biblioteki dynamicznej"},
    {1343, "Niewłaściwa wersja biblioteki dynamicznej"},
    {1344, "Błąd otwarcia połączenia"},
    {1345, "Błędne dane"},
    {1346, "Błąd w czasie połączenia"},
    {1347, "Błąd połączenia z urządzeniami\r\n\r\n%s\r\n%s"},
    {1348, "%s\r\n\r\n%s\r\nBłąd #%u: %s"},
    {1349, "%s\r\n\r\n%s"},
    {1353, "Urządzenia"},
    {1375, "Brak uprawnień !"},
    {1397, "Serwer: %s\r\nUżytkownik: %s\r\n\r\nBrak uprawnień !"},
    {1596, "Pliki QDM, QDB (*.qdm, *.qdb)|*.qdm;*.qdb|Wszystkie pliki (*.*)|*.*||"},
    {1800, "Zbiór danych"},
};

// The unnamed namespace keeps this name and k_strings local, so other range files can use the same
// two.
const StringRange k_range(k_strings);

}  // namespace
