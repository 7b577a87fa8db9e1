/*
 * Keeps report sheets as sections of a configuration tree: fills a default sheet from the log's
 * record entries and reads variables and graphs back in display order. That order rests on
 * position keys counted from 0. The readers stop at the first number they do not find, so code
 * that adds nodes numbers them without gaps, and NormalizeGraphPositions closes gaps among the
 * graphs of the tree's first sheet.
 */
#include "qvxcwin/report/ReportSheet.h"

#include <algorithm>
#include <cstring>

#include "common/err.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/report/ReportText.h"

namespace {

// A limit in bytes: a group or base name is cut to it, while a longer sheet path is refused.
constexpr size_t kNameMax = 255;

// The subsections of a section in the tree's order.
std::vector<cfg_node_t *> Children(cfg_tree_t *tree, cfg_node_t *section) {
    // Collecting the nodes first lets callers change the tree without a live iterator. A null
    // section gives an empty list, so callers can pass a failed lookup straight in.
    std::vector<cfg_node_t *> out;
    cfg_iter_t it;
    if (section == nullptr || !cfg_node_section_first(tree, section, &it)) return out;
    while (cfg_node_t *n = cfg_section_next_node(tree, &it)) out.push_back(n);
    return out;
}

// One past the highest position, not the first free one: 0, 2 and 5 give 6. An empty or null list
// gives 0, and a node without the key counts as position 0.
int NextPosition(cfg_tree_t *tree, cfg_node_t *list, const char *key) {
    int next = 0;
    for (cfg_node_t *n : Children(tree, list)) next = std::max(next, cfg_node_get_int(n, key, 0) + 1);
    return next;
}

// The last '/' of a name after its first character, npos without one.
size_t LastSeparator(const std::string &name, size_t before = std::string::npos) {
    size_t at = name.rfind('/', before);
    return at == std::string::npos || at == 0 ? std::string::npos : at;
}

// The part between the last two separators: "a/b/c" gives "b". A leading '/' is no separator, so
// "/b/c" gives an empty group, as "b/c" does.
std::string GroupOf(const std::string &name) {
    size_t last = LastSeparator(name);
    if (last == std::string::npos) return std::string();
    size_t first = LastSeparator(name, last - 1);
    if (first == std::string::npos) return std::string();
    return name.substr(first + 1, std::min(last - first - 1, kNameMax));
}

// A return inside fn skips just that entry; the walk goes on.
template <class Fn>
void ForEachRecordEntry(CLogData &data, Fn fn) {
    qdb_entry_t *cursor = data.GetFirstEntry();
    while (qdb_entry_t *e = data.GetNextEntry(&cursor))
        if (e->type == QDM_RECORDS && !IsExcludedReportSeries(e->name)) fn(e);
}

}  // namespace

cfg_node_t *GetSheetNode(cfg_tree_t *tree) {
    cfg_node_t *sheets = cfg_node_find(tree, nullptr, "sheet");
    std::vector<cfg_node_t *> all = Children(tree, sheets);
    return all.empty() ? nullptr : all.front();
}

// The first sheet of that name in tree order wins. An empty result means either no match or a path
// over the limit.
std::string FindSavedSheet(cfg_tree_t *config, const std::string &name) {
    cfg_node_t *sheets = cfg_node_find(config, nullptr, "sheet");
    for (cfg_node_t *n : Children(config, sheets)) {
        const char *v = cfg_node_get(n, "name");
        if (v != nullptr && name == v) {
            std::string path = std::string("sheet/") + cfg_node_name(n);
            return path.size() <= kNameMax ? path : std::string();
        }
    }
    return std::string();
}

cfg_node_t *SheetSubsection(cfg_tree_t *tree, cfg_node_t *section, const char *name) {
    cfg_node_t *n = cfg_node_find(tree, section, name);
    return n != nullptr ? n : cfg_section_add(tree, section, name);
}

// The first key that fails ends the chain, and its code is returned. Variables and graphs are
// added only after the sheet's own keys are in, and 0 speaks for those keys alone.
int BuildDefaultSheet(uint32_t id, CLogData &data, cfg_tree_t *tree) {
    cfg_node_t *sheets = SheetSubsection(tree, nullptr, "sheet");
    cfg_node_t *sheet = sheets != nullptr ? cfg_section_add_unique(tree, sheets) : nullptr;
    if (sheet == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    std::string title = ReportText(473).substr(0, 254);
    int rc = cfg_node_set(sheet, "name", ReportText(472).c_str());
    if (rc == 0) rc = cfg_node_set_uint(sheet, "id", id);
    if (rc == 0) rc = cfg_node_set_int(sheet, "time_span", 0);
    if (rc == 0) rc = cfg_node_set(sheet, "title", title.c_str());
    if (rc == 0) rc = cfg_node_set_int(sheet, "logo_enable", 1);
    if (rc == 0) rc = cfg_node_set(sheet, "logo_file_name", "qeltro_logo.jpg");
    if (rc == 0) rc = cfg_node_set_int(sheet, "alarms_enable", 1);
    if (rc == 0) rc = cfg_node_set_int(sheet, "alarms_list", 0);
    if (rc != 0) return rc;
    AddDefaultSheetVariables(data, tree, sheet);
    AddDefaultSheetGraphs(data, tree, sheet);
    return 0;
}

void AddDefaultSheetVariables(CLogData &data, cfg_tree_t *tree, cfg_node_t *sheet) {
    int position = NextSheetVarPos(tree, sheet);
    cfg_node_t *vars = SheetSubsection(tree, sheet, "var");
    if (vars == nullptr) return;
    ForEachRecordEntry(data, [&](const qdb_entry_t *e) {
        cfg_node_t *n = cfg_section_add_unique(tree, vars);
        if (n == nullptr) return;
        cfg_node_set(n, "var_name", e->name);
        cfg_node_set_int(n, "var_type", QDM_RECORDS);
        // Counted up only once the node exists, so a failed add leaves no gap that would end the
        // list for NodesByPosition.
        cfg_node_set_int(n, "var_pos", position++);
    });
}

// Neighbouring entries of the same group share a graph: groups T, T, H give two graphs, with two
// series and one. Only the previous group is remembered, so T, H, T gives three. Entries without a
// group get a graph each.
void AddDefaultSheetGraphs(CLogData &data, cfg_tree_t *tree, cfg_node_t *sheet) {
    cfg_node_t *graphs = SheetSubsection(tree, sheet, "graph");
    if (graphs == nullptr) return;
    int position = NextSheetGraphPos(tree, sheet);
    std::string last_group;
    cfg_node_t *current = nullptr;
    int count = 0;
    ForEachRecordEntry(data, [&](const qdb_entry_t *e) {
        std::string group = GroupOf(e->name);
        if (current == nullptr || last_group.empty() || group != last_group) {
            last_group = group;
            cfg_node_t *graph = cfg_section_add_unique(tree, graphs);
            if (graph == nullptr) return;
            cfg_node_set_int(graph, "graph_pos", position++);
            current = SheetSubsection(tree, graph, "graph_var");
            count = 0;
            if (current == nullptr) return;
        }
        cfg_node_t *n = cfg_section_add_unique(tree, current);
        if (n == nullptr) return;
        cfg_node_set(n, "graph_var_name", e->name);
        cfg_node_set_int(n, "graph_var_type", QDM_RECORDS);
        cfg_node_set_int(n, "graph_var_pos", count++);
    });
}

int NextSheetVarPos(cfg_tree_t *tree, cfg_node_t *sheet) {
    return NextPosition(tree, cfg_node_find(tree, sheet, "var"), "var_pos");
}

int NextSheetGraphPos(cfg_tree_t *tree, cfg_node_t *sheet) {
    return NextPosition(tree, cfg_node_find(tree, sheet, "graph"), "graph_pos");
}

// Judges the last part of the name, ignoring case. The listed words exclude a series wherever they
// stand in it; the prefixes are stricter. The CP1250 literal is split after \xca because the C
// that follows would be read as another hex digit.
bool IsExcludedReportSeries(const char *name) {
    std::string full(name != nullptr ? name : "");
    size_t last = LastSeparator(full);
    std::string base = full.substr(last == std::string::npos ? 0 : last + 1, kNameMax);
    const std::string upper = Cp1250Upper(base);
    static const char *const prefixes[] = {"WM",   "ENT", "DP",   "TDP", "EVENT",         "DIR",   "E",
                                           "CNT",  "ALT", "LAT",  "LON", "RSSI",          "SAT",   "WD",
                                           "D.IN", "PRECIPITATION", "STATE", "BATTERY", "AC T", "AC RH"};
    // A prefix counts only as the whole name or before a digit: "E" and "E1" are excluded,
    // "Energy" is not.
    for (const char *p : prefixes) {
        const size_t n = std::strlen(p);
        if (upper.compare(0, n, p) != 0) continue;
        if (upper.size() == n || (upper[n] >= '0' && upper[n] <= '9')) return true;
    }
    // "POMIAR RĘCZNY" in CP1250.
    for (const char *word : {"ALARM", "GRUPA", "POMIAR R\xca" "CZNY"})
        if (upper.find(word) != std::string::npos) return true;
    return false;
}

// Pass i gives number i to the lowest position not yet settled, so 2, -1, 5 become 1, 0, 2. Each
// pass settles one node, which ends the loop.
void NormalizeGraphPositions(cfg_tree_t *tree) {
    cfg_node_t *graphs = cfg_node_find(tree, GetSheetNode(tree), "graph");
    if (graphs == nullptr) return;
    const std::vector<cfg_node_t *> nodes = Children(tree, graphs);
    for (int32_t i = 0;; i++) {
        cfg_node_t *taken = nullptr;
        int32_t taken_pos = 0;
        for (cfg_node_t *n : nodes) {
            int32_t pos = cfg_node_get_int(n, "graph_pos", -1);
            // Positions below i were dealt with in earlier passes. A negative or missing one still
            // needs a number and stays in the running.
            if (pos < i && pos >= 0) continue;
            if (taken == nullptr || pos < taken_pos) {
                taken = n;
                taken_pos = pos;
            }
            if (taken_pos == i || taken_pos < 0) break;
        }
        if (taken == nullptr) return;
        if (taken_pos != i) cfg_node_set_int(taken, "graph_pos", i);
    }
}

// Looks for 0, 1, 2 and so on, and ends at the first number without an accepted node: 0, 1, 3
// yield two nodes. Of nodes sharing a position, the first accepted one is taken. def stands in for
// a missing key, so 0 lets an unnumbered node come first and -1 leaves it out.
std::vector<cfg_node_t *> NodesByPosition(cfg_tree_t *tree, cfg_node_t *list, const char *position_key,
                                          int32_t def, const std::function<bool(cfg_node_t *)> &accept) {
    std::vector<cfg_node_t *> out;
    const std::vector<cfg_node_t *> nodes = Children(tree, list);
    for (int32_t i = 0;; i++) {
        auto it = std::find_if(nodes.begin(), nodes.end(), [&](cfg_node_t *n) {
            return cfg_node_get_int(n, position_key, def) == i && accept(n);
        });
        if (it == nodes.end()) return out;
        out.push_back(*it);
    }
}

namespace {

std::vector<SheetSeriesRef> SeriesOf(cfg_tree_t *tree, cfg_node_t *list, const char *name_key, const char *type_key,
                                     const char *pos_key) {
    std::vector<SheetSeriesRef> out;
    // Ensures the name read below is not null. An unnamed node does not hold its position, so the
    // list ends there unless a named one shares it.
    auto has_name = [name_key](cfg_node_t *n) { return cfg_node_get(n, name_key) != nullptr; };
    for (cfg_node_t *n : NodesByPosition(tree, list, pos_key, 0, has_name))
        out.push_back({cfg_node_get(n, name_key), cfg_node_get_int(n, type_key, QDM_RECORDS),
                       cfg_node_get_int(n, pos_key, 0)});
    return out;
}

}  // namespace

std::vector<SheetSeriesRef> SheetSeries(cfg_tree_t *tree, cfg_node_t *sheet) {
    return SeriesOf(tree, cfg_node_find(tree, sheet, "var"), "var_name", "var_type", "var_pos");
}

std::vector<SheetSeriesRef> SheetGraphSeries(cfg_tree_t *tree, cfg_node_t *graph) {
    return SeriesOf(tree, cfg_node_find(tree, graph, "graph_var"), "graph_var_name", "graph_var_type",
                    "graph_var_pos");
}

std::vector<SheetGraphRef> SheetGraphs(cfg_tree_t *tree, cfg_node_t *sheet, int32_t def) {
    std::vector<SheetGraphRef> out;
    auto any = [](cfg_node_t *) { return true; };
    for (cfg_node_t *g : NodesByPosition(tree, cfg_node_find(tree, sheet, "graph"), "graph_pos", def, any))
        out.push_back({cfg_node_get_int(g, "graph_pos", def), g, SheetGraphSeries(tree, g)});
    return out;
}

// Merges src into dst, keys first and then subsections by recursion; keys found only in dst stay.
// src may belong to another tree, hence its children are listed through src->tree. dst must not
// lie inside src, or the recursion would keep meeting the sections it has just added. After an
// error, what was already copied remains.
int CopySectionInto(cfg_tree_t *tree, cfg_node_t *dst, const cfg_node_t *src) {
    cfg_iter_t it;
    if (cfg_node_key_first(const_cast<cfg_node_t *>(src), &it)) {
        while (const char *key = cfg_key_next(tree, &it)) {
            int rc = cfg_node_set(dst, key, cfg_node_get(src, key));
            if (rc != 0) return rc;
        }
    }
    for (cfg_node_t *child : Children(src->tree, const_cast<cfg_node_t *>(src))) {
        cfg_node_t *to = cfg_section_add(tree, dst, cfg_node_name(child));
        if (to == nullptr) return ERR_NOT_ENOUGH_MEMORY;
        int rc = CopySectionInto(tree, to, child);
        if (rc != 0) return rc;
    }
    return 0;
}
