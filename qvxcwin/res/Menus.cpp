/*
 * Holds the menu tables as constant data keyed by resource number and hands them out by look-up.
 * Rows appear in the order written, with command 0 and a null caption standing for a separator, so
 * code that walks the items must test for it before using the caption.
 */
#include "qvxcwin/res/Menus.h"

#include <map>

namespace {

const std::map<unsigned, std::vector<MenuRow>> k_menus = {
    // The main window's.
    {128,
     {
         {"&Plik",
          {{57601, "&Otwórz ...\tCtrl+O"},
           {0, nullptr},
           {57607, "&Drukuj ...\tCtrl+P"},
           {57609, "&Podgląd wydruku"},
           {57606, "&Ustawienia wydruku ..."},
           {0, nullptr},
           {57616, "Ostatnio używane"},
           {0, nullptr},
           {57665, "&Zakończ"}}},
         {"&Konfiguracja", {{32818, "&Opcje ..."}, {0, nullptr}, {32907, "Konfiguracja &urządzeń"}, {32921, "Język"}}},
         {"&Urządzenia", {{40000, " "}}},
         {"&Widok",
          {{59392, "Pasek &narzędzi"},
           {59393, "Pasek &statusu"},
           {0, nullptr},
           {57650, "&Kaskada"},
           {57651, "&Sąsiadująco"},
           {57649, "&Uporządkuj ikony"}}},
         {"Pomo&c", {{32942, "Pomoc"}, {32984, "Zdalna pomoc"}, {0, nullptr}, {57664, "&O programie ..."}}},
     }},
};

}  // namespace

// The pointer leads into the constant map: it stays valid while the program runs and is not the
// caller's to free.
const std::vector<MenuRow> *LoadMenuResource(unsigned id) {
    auto it = k_menus.find(id);
    return it != k_menus.end() ? &it->second : nullptr;
}
