/*
 * Stores analysis profiles in the configuration tree and reads them back. WriteProfile makes a
 * node under the section of its kind and returns the node's path, which is what ReadProfile and
 * DeleteProfile take; FindProfile gets such a path from a profile's name. The name is a value
 * inside the node and not its key, so two profiles may carry the same name. All state lies in the
 * caller's tree.
 */
#include "qvxcwin/logdata/AnalysisProfiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only a missing key gives nullopt. A value that does not start with a number reads as 0, since
// strtoll is not asked where it stopped.
std::optional<int64_t> read_number(const cfg_node_t *node, const char *key) {
    const char *v = cfg_node_get(node, key);
    if (v == nullptr) return std::nullopt;
    return std::strtoll(v, nullptr, 10);
}

// A series subsection's name: "%i" for calculation profiles, "%04d" else.
std::string series_key(ProfileKind kind, size_t i) {
    char text[32];
    // The padded form makes byte order agree with list order up to index 9999: "0002" sorts before
    // "0010".
    std::snprintf(text, sizeof text, kind == ProfileKind::Calc ? "%i" : "%04d", static_cast<int>(i));
    return text;
}

// The "%lu" of a 32-bit time as the files hold it.
std::string time_text(int64_t t) { return std::to_string(static_cast<unsigned long>(static_cast<uint32_t>(t))); }

}  // namespace

const char *ProfileSection(ProfileKind kind) {
    switch (kind) {
    case ProfileKind::Calc:
        return "profiles/calc";
    case ProfileKind::Graph:
        return "profiles/graph";
    default:
        return "profiles/report";
    }
}

std::vector<std::string> ProfileNames(cfg_tree_t *tree, ProfileKind kind) {
    std::vector<std::string> names;
    cfg_iter_t it;
    // A kind that has no section yet gives an empty list, not an error.
    if (!cfg_section_first(tree, ProfileSection(kind), &it)) return names;
    while (cfg_node_t *node = cfg_section_next_node(tree, &it)) {
        if (const char *name = cfg_node_get(node, "name")) names.emplace_back(name);
    }
    return names;
}

std::optional<std::string> FindProfile(cfg_tree_t *tree, ProfileKind kind, const std::string &name) {
    cfg_iter_t it;
    if (!cfg_section_first(tree, ProfileSection(kind), &it)) return std::nullopt;
    while (cfg_node_t *node = cfg_section_next_node(tree, &it)) {
        const char *n = cfg_node_get(node, "name");
        // The null test has to come first, because a std::string must not be compared with a null
        // pointer. When several profiles share the name, the first in tree order is found, and the
        // next one only after that is deleted.
        if (n != nullptr && name == n) return std::string(ProfileSection(kind)) + "/" + cfg_node_name(node);
    }
    return std::nullopt;
}

AnalysisProfile ReadProfile(cfg_tree_t *tree, ProfileKind kind, const std::string &path) {
    AnalysisProfile p;
    cfg_node_t *node = cfg_node_find(tree, nullptr, path.c_str());
    // An unknown path gives a default profile: empty name, no times, no series.
    if (node == nullptr) return p;
    if (const char *name = cfg_node_get(node, "name")) p.name = name;
    // The 64-bit number is narrowed to 32 bits, which undoes the unsigned form of graph profiles:
    // 4294967295 comes back as -1.
    if (auto v = read_number(node, "timespan")) p.timespan = static_cast<int32_t>(*v);
    p.from = read_number(node, "from");
    p.to = read_number(node, "to");
    if (kind == ProfileKind::Calc) {
        p.time_range = cfg_node_get_int(node, "time_range", -1);
        p.calc_ampl = cfg_node_get_int(node, "calc_ampl", 1);
        p.calc_min = cfg_node_get_int(node, "calc_min", 1);
        p.calc_max = cfg_node_get_int(node, "calc_max", 1);
        p.calc_av = cfg_node_get_int(node, "calc_av", 1);
    }
    cfg_iter_t it;
    if (cfg_section_first(tree, (path + "/series").c_str(), &it)) {
        while (cfg_node_t *s = cfg_section_next_node(tree, &it)) {
            const char *var = cfg_node_get(s, "var");
            const char *colour = cfg_node_get(s, "color");
            // The colour is required for graph profiles only; elsewhere a series without one keeps
            // colour 0.
            if (var == nullptr || (kind == ProfileKind::Graph && colour == nullptr)) continue;
            ProfileSeries ps;
            ps.name = var;
            // Read as a 64-bit number because an unsigned colour above 2147483647 would not fit a
            // 32-bit long.
            if (colour != nullptr) ps.colour = static_cast<uint32_t>(std::strtoll(colour, nullptr, 10));
            p.series.push_back(std::move(ps));
        }
    }
    if (kind == ProfileKind::Graph && cfg_section_first(tree, (path + "/axis").c_str(), &it)) {
        while (cfg_node_t *a = cfg_section_next_node(tree, &it)) {
            const char *name = cfg_node_get(a, "name");
            auto automatic = read_number(a, "auto");
            auto min = read_number(a, "min");
            auto max = read_number(a, "max");
            if (name == nullptr || !automatic || !min || !max) continue;
            p.axes.push_back({name, static_cast<int>(*automatic), static_cast<int32_t>(*min),
                              static_cast<int32_t>(*max)});
        }
    }
    return p;
}

std::optional<std::string> WriteProfile(cfg_tree_t *tree, ProfileKind kind, const AnalysisProfile &p,
                                        int64_t now) {
    const std::string section = ProfileSection(kind);
    uint32_t key = static_cast<uint32_t>(now);
    std::string path;
    // Counts up from the save time until a key is free: with 1000 and 1001 taken, a save at 1000
    // gets 1002. The key is unsigned 32-bit, so 4294967295 is followed by 0.
    for (;; key++) {
        path = section + "/" + std::to_string(static_cast<unsigned long>(key));
        if (cfg_node_find(tree, nullptr, path.c_str()) == nullptr) break;
    }
    // Nothing has been written at this point, so a refusal here leaves no values behind. The
    // create call reports only a status, which is why the node is then looked up by its path.
    if (cfg_section_create(tree, path.c_str()) != 0) return std::nullopt;
    cfg_node_t *node = cfg_node_find(tree, nullptr, path.c_str());
    // A value the tree refuses (too long) is not stored; the rest is.
    cfg_node_set(node, "name", p.name.c_str());
    // Unset fields write no key at all, so ReadProfile gives them back as unset and not as 0.
    if (p.timespan) {
        if (kind == ProfileKind::Graph)
            cfg_node_set_uint(node, "timespan", static_cast<uint32_t>(*p.timespan));
        else
            cfg_node_set_int(node, "timespan", *p.timespan);
    }
    // Written as the unsigned low 32 bits, so a time outside that range does not read back as it
    // was: -1 returns as 4294967295.
    if (p.from) cfg_node_set(node, "from", time_text(*p.from).c_str());
    if (p.to) cfg_node_set(node, "to", time_text(*p.to).c_str());
    if (kind == ProfileKind::Calc) {
        cfg_node_set_int(node, "time_range", p.time_range);
        cfg_node_set_int(node, "calc_ampl", p.calc_ampl);
        cfg_node_set_int(node, "calc_min", p.calc_min);
        cfg_node_set_int(node, "calc_max", p.calc_max);
        cfg_node_set_int(node, "calc_av", p.calc_av);
    }
    for (size_t i = 0; i < p.series.size(); i++) {
        cfg_node_t *s = cfg_section_add(tree, node, ("series/" + series_key(kind, i)).c_str());
        // A subsection that cannot be added is left out while the others are still written, and
        // the path is returned all the same. The gap in the numbers does no harm to reading, which
        // walks the nodes that exist.
        if (s == nullptr) continue;
        cfg_node_set(s, "var", p.series[i].name.c_str());
        if (kind == ProfileKind::Graph) cfg_node_set_uint(s, "color", p.series[i].colour);
    }
    if (kind == ProfileKind::Graph) {
        for (size_t i = 0; i < p.axes.size(); i++) {
            cfg_node_t *a = cfg_section_add(tree, node, ("axis/" + std::to_string(i)).c_str());
            if (a == nullptr) continue;
            cfg_node_set(a, "name", p.axes[i].name.c_str());
            cfg_node_set_uint(a, "auto", static_cast<uint32_t>(p.axes[i].auto_range));
            cfg_node_set_int(a, "min", p.axes[i].min);
            cfg_node_set_int(a, "max", p.axes[i].max);
        }
    }
    return path;
}

// Takes a path as WriteProfile or FindProfile gives it, not a profile's name.
bool DeleteProfile(cfg_tree_t *tree, const std::string &path) { return cfg_section_delete(tree, path.c_str()); }
