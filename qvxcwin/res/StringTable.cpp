/*
 * Gathers the entries that the range files register during static initialisation, sorts them once
 * at the first lookup and finds texts by binary search. Registration must therefore be over before
 * anything is looked up. LoadStringUtf8 gives the built-in text, LoadString translates it, and the
 * command functions split that result at its first newline.
 */
#include "qvxcwin/res/StringTable.h"

#include <wx/string.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "qvxcwin/res/Translation.h"

namespace {

struct Table {
    std::vector<const StringEntry *> entries;
    bool sorted = false;
    size_t duplicates = 0;
    std::once_flag sort_once;
};

// Function-local so that the ranges' static objects may register in any
// order during static initialisation.
Table &table() {
    static Table t;
    return t;
}

const Table &sorted_table() {
    Table &t = table();
    std::call_once(t.sort_once, [&t] {
        // Stable, so of two entries with one number the first registered wins the lookup; three
        // with one number add 2 to duplicates.
        std::stable_sort(t.entries.begin(), t.entries.end(),
                         [](const StringEntry *a, const StringEntry *b) { return a->id < b->id; });
        for (size_t i = 1; i < t.entries.size(); i++)
            if (t.entries[i]->id == t.entries[i - 1]->id) t.duplicates++;
        t.sorted = true;
    });
    return t;
}

}  // namespace

StringRange::StringRange(const StringEntry *entries, size_t count) {
    Table &t = table();
    for (size_t i = 0; i < count; i++) t.entries.push_back(&entries[i]);
}

const char *LoadStringUtf8(unsigned id) {
    const Table &t = sorted_table();
    auto it = std::lower_bound(t.entries.begin(), t.entries.end(), id,
                               [](const StringEntry *e, unsigned v) { return e->id < v; });
    // The search stops at the first number not below id: with 3 and 102 as neighbours, 100 lands
    // on 102 and yields nullptr.
    if (it == t.entries.end() || (*it)->id != id) return nullptr;
    return (*it)->text;
}

wxString LoadString(unsigned id) {
    const char *text = LoadStringUtf8(id);
    return text != nullptr ? Tr(text) : wxString();
}

StringTableView AllStrings() {
    const Table &t = sorted_table();
    return {t.entries.data(), t.entries.size()};
}

size_t DuplicateStringCount() { return sorted_table().duplicates; }

// For a text without a newline the prompt is the whole text and the tooltip is empty.
wxString CommandPrompt(int command) { return LoadString(static_cast<unsigned>(command)).BeforeFirst('\n'); }

wxString CommandToolTip(int command) { return LoadString(static_cast<unsigned>(command)).AfterFirst('\n'); }
