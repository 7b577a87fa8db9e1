// The program's string table: texts keyed by their resource numbers, held
// as UTF-8 in the sources and handed out as wxString.
//
// The table is split by number range into strings_NN.cpp (NN = number /
// 1000), each an array sorted by number that registers itself; adding a
// text is one line in its range's file. A new range is a new file.
#pragma once

#include <cstddef>

class wxString;

struct StringEntry {
    unsigned id;
    const char *text;  // UTF-8
};

// One range's entries; a static object of each range file.
class StringRange {
public:
    template <size_t N>
    explicit StringRange(const StringEntry (&entries)[N]) : StringRange(entries, N) {}
    StringRange(const StringEntry *entries, size_t count);
};

// The text of a number in the language in force (Translation.h), empty
// when the table has none.
wxString LoadString(unsigned id);
// The built-in (Polish) text as UTF-8, or nullptr when the table has none.
const char *LoadStringUtf8(unsigned id);

// The status-bar prompt and the tooltip of a command: its string's text
// before and after "\n".
wxString CommandPrompt(int command);
wxString CommandToolTip(int command);

// Every registered entry in number order (for checks of the table).
struct StringTableView {
    const StringEntry *const *entries;
    size_t count;
};
StringTableView AllStrings();
// Numbers registered more than once (an error of the sources).
size_t DuplicateStringCount();
