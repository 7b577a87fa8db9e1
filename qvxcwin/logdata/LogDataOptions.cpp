// Built-in texts and option helpers of the log-data code.
#include "qvxcwin/logdata/LogDataOptions.h"

#include <algorithm>
#include <atomic>

#include "qvxcwin/logdata/qdm.h"

namespace {

struct Text {
    int id;
    const char *text;
};

// The string-table texts the log data formats itself, in CP1250.
const Text kTexts[] = {
    // Min:%s Maks:%s Śr:%s %s
    {19, "Min:%s Maks:%s \x8cr:%s %s"},
    // Min:%s Maks:%s Śr:%s MKT:%s %s
    {206, "Min:%s Maks:%s \x8cr:%s MKT:%s %s"},
    {1140, "Histogram jest pusty !"},
    {1141, "Histogram: dane od %s do %s"},
    // Za mało miejsca do narysowania histogramu !
    {1142, "Za ma\xb3o miejsca do narysowania histogramu !"},
    {1143, "Histogram - %s"},
    // Zbyt wiele przedziałów histogramu (najwyżej %s) !
    {1189, "Zbyt wiele przedzia\xb3\xf3w histogramu (najwy\xbf" "ej %s) !"},
    // Nieprawidłowe przedziały histogramu !
    {1190, "Nieprawid\xb3owe przedzia\xb3y histogramu !"},
    // Źródło:\t%s sn %s\n
    {1054, "\x8fr\xf3" "d\xb3o:\t%s sn %s\n"},
    // Źródło:\t%s\n
    {1055, "\x8fr\xf3" "d\xb3o:\t%s\n"},
    // Źródło:\tsn %s\n
    {1056, "\x8fr\xf3" "d\xb3o:\tsn %s\n"},
    // Dane:\tod %s do %s\n
    {1057, "Dane:\tod %s do %s\n"},
    {1128, "Nazwa:\t"},
    {1129, "Opis:\t"},
    // Typ urządzenia:
    {1150, "Typ urz\xb9" "dzenia:"},
    {1151, "Nazwa:"},
    {1152, "Nr seryjny:"},
    {1153, "Wersja:"},
    {1154, "Opis:"},
    {1155, "Okres pomiaru:"},
    {1156, "Dane od:"},
    {1157, "Dane do:"},
    {1745, "Alarmy:"},
    // Wystąpiły alarmy
    {1746, "Wyst\xb9pi\xb3y alarmy"},
    // Nie wystąpiły alarmy
    {1747, "Nie wyst\xb9pi\xb3y alarmy"},
    // Zbiór danych
    {1800, "Zbi\xf3r danych"},
    {5079, "Czas i data"},
};

}  // namespace

const char *LogDataText(int id) {
    auto it = std::find_if(std::begin(kTexts), std::end(kTexts), [id](const Text &t) { return t.id == id; });
    return it != std::end(kTexts) ? it->text : "";
}

std::string LogDataOptions::DateTime(int64_t time) const {
    return date_time_text != nullptr ? date_time_text(time) : qdm_format_time(time);
}

std::string LogDataOptions::Text(int id) const {
    const char *t = text != nullptr ? text(id) : nullptr;
    return t != nullptr ? t : LogDataText(id);
}

std::string FillText(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); i++) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                if (next != args.end()) out += *next++;
                i++;
                continue;
            }
            if (format[i + 1] == '%') {
                out.push_back('%');
                i++;
                continue;
            }
        }
        out.push_back(format[i]);
    }
    return out;
}

void WipeSecret(std::string *secret) {
    // Through a volatile pointer, so the stores are not left out as dead.
    volatile char *p = secret->data();
    for (size_t i = 0; i < secret->size(); i++) p[i] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    secret->clear();
}

namespace {

std::atomic<KeyCheckPatterns *> g_key_checks{nullptr};

}  // namespace

void SetKeyCheckPatterns(KeyCheckPatterns *patterns) { g_key_checks = patterns; }

KeyCheckPatterns *GetKeyCheckPatterns() { return g_key_checks; }
