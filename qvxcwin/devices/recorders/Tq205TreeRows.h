// The rows of the TQ-205 and TQ-226 tree pages as one list of entries: where
// each row hangs, how it is named, which channels it repeats over and what
// it shows of a status record. The same list builds the tree and fills it,
// so a value always lands in the row that was built for it. The TQ-226
// differs only by the entries marked for one model.
#pragma once

#include <vector>

#include <wx/string.h>

#include "qvxcwin/devices/recorders/Tq205Status.h"

// What a row shows of a status record.
struct Tq205TreeValue {
    wxString text;
    bool red = false;  // the value in the page's alarm colour
    int image = -1;    // the row's image; -1 leaves it
};

enum class Tq205Caption {
    kGroup,        // bold, the text
    kParam,        // the text and ":"
    kChannel,      // the channel name and ":"
    kChannelText,  // "%s - %s" of the channel name and the text, and ":"
    kInput,        // "%s %d" of the text and the channel number, and ":"
};

enum class Tq205Channels {
    kOnce,   // one row
    kShown,  // a row per shown channel
    kAlarm,  // a row per channel with thresholds
};

enum Tq205Models : unsigned { k_tree_tq205 = 1, k_tree_tq226 = 2, k_tree_both = 3 };

using Tq205ValueFn = Tq205TreeValue (*)(const Tq205Status &status, int channel);

struct Tq205RowDef {
    int level;  // 0: under the root
    Tq205Caption caption;
    unsigned text;         // string number; 0 for the channel name alone
    Tq205ValueFn value;    // nullptr for a group
    Tq205Channels channels = Tq205Channels::kOnce;
    // Repeated per channel together with the next entry: "for each
    // channel: this row, then that one".
    bool with_next = false;
    bool (*present)(const Tq205Status &status) = nullptr;  // nullptr: always there
    unsigned models = k_tree_both;
    bool flag = true;  // the row flag it is added with (groups: expanded)
};

// The page's entries in tree order.
const std::vector<Tq205RowDef> &Tq205TreeDefs();

// One built row.
struct Tq205TreeRow {
    const Tq205RowDef *def;
    int channel;  // -1 for a row of no channel
    int level;
    // The name as the table is given it: for a row named by its string
    // number the number alone (name empty), otherwise the composed text
    // without the ":" the table appends.
    wxString name;

    bool IsGroup() const { return def->value == nullptr; }
    // What the "Parametr" column shows.
    wxString Shown() const;
};

// The rows of a status record, in tree order; none for a record that is
// not valid.
std::vector<Tq205TreeRow> Tq205BuildTreeRows(const Tq205Status &status);
// The row's value of a status record (empty for a group).
Tq205TreeValue Tq205RowValue(const Tq205TreeRow &row, const Tq205Status &status);
