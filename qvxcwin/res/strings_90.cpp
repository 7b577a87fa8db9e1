// Texts 90000-90999: the program's own texts (ProgramStrings.h).
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Gives the Polish texts for numbers that are named by constants, where the other tables write the
// number itself. Since each row names its constant, rows can be moved without changing which text
// a number has. The constants form one unbroken run from k_string_update_unlinked to
// k_string_gas_constant, and each number in it must have a text. The adjacent literals of the
// first row are joined by the compiler into one text, and that joined text is the key looked up
// for its translation.
const StringEntry k_strings[] = {
    {k_string_update_unlinked,
     "Brak komunikacji z urządzeniem: nie można sprawdzić, czy trwa rejestracja.\n"
     "Aktualizacja w czasie trwania rejestracji nie jest możliwa.\n\n"
     "Czy na pewno urządzenie nie prowadzi rejestracji?"},
    {k_string_mission_start, "Start rejestracji"},
    {k_string_mission_stop, "Zakończenie rejestracji"},
    {k_string_start_now, "natychmiast"},
    {k_string_start_delayed, "z opóźnieniem"},
    {k_string_at_set_time, "o zadanym czasie"},
    {k_string_stop_none, "nie określono"},
    {k_string_stop_after, "po zadanym czasie"},
    {k_string_delay, "Opóźnienie:"},
    {k_string_duration, "Czas trwania:"},
    {k_string_start_delay, "opóźnienie rozpoczęcia rejestracji:"},
    {k_string_mission_duration, "czas trwania rejestracji:"},
    {k_string_service_mode, "Tryb serwisowy"},
    {k_string_display_off, "Wyłączanie LCD po 10 minutach"},
    {k_string_start_by_key, "Rozpoczęcie po naciśnięciu przycisku"},
    {k_string_stop_by_key, "Dodatkowo możliwość zakończenia rejestracji po naciśnięciu przycisku"},
    {k_string_mission_description, "Opis misji"},
    {k_string_mission_parameters, "Parametry rejestracji"},
    {k_string_interval, "Interwał rejestracji:"},
    {k_string_when_full, "Po zapełnieniu pamięci:"},
    {k_string_stop_when_full, "wstrzymaj dalszą rejestrację"},
    {k_string_overwrite, "nadpisuj najstarsze dane"},
    {k_string_full_minute, "Start rejestracji o 'okrągłych minutach' (dla interwału > 1 min)"},
    {k_string_acc_max, "Dla przyspieszenia rejestracja wartości maksymalnej, zamiast trzech wartości"},
    {k_string_thresholds, "Progi alarmowe"},
    {k_string_alarm_delay, "Opóźnienie alarmowania:"},
    {k_string_signalling, "Sygnalizacja alarmowania tylko w trakcie trwania alarmu (bez zatrzaskiwania)"},
};

// Makes the rows above reachable by number; the array itself is not visible outside this file.
const StringRange k_range(k_strings);

}  // namespace
