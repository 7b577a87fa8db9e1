// Named analysis profiles ("schemat") of the calculation, graph and report
// dialogs, kept in the client configuration tree: one subsection per
// profile under "profiles/calc", "profiles/graph" or "profiles/report",
// named by its save time, listed in the tree's (byte) order of names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/cfg_tree.h"

enum class ProfileKind { Calc, Graph, Report };

const char *ProfileSection(ProfileKind kind);

struct ProfileSeries {
    std::string name;        // "var"
    uint32_t colour = 0;     // "color" (graph profiles)
};

struct ProfileAxis {
    std::string name;  // the axis quantity key
    int auto_range = 1;
    int32_t min = 0;   // fixed point at the axis's decimals
    int32_t max = 0;
};

struct AnalysisProfile {
    std::string name;
    std::optional<int32_t> timespan;  // preset index
    std::optional<int64_t> from;      // read back as stored; written as the dialog kind says
    std::optional<int64_t> to;
    // Calculation profiles: the period (-1 none) and the four quantities.
    int32_t time_range = -1;
    int32_t calc_ampl = 1, calc_min = 1, calc_max = 1, calc_av = 1;
    std::vector<ProfileSeries> series;  // in the selected list's order
    std::vector<ProfileAxis> axes;      // graph profiles
};

// Names of the profiles of a kind that have one, in the tree's order.
std::vector<std::string> ProfileNames(cfg_tree_t *tree, ProfileKind kind);
// Path of the first profile whose name equals the name byte for byte.
std::optional<std::string> FindProfile(cfg_tree_t *tree, ProfileKind kind, const std::string &name);
// The profile at a path. Series without "var" (graph: or without "color")
// and axes missing a key are left out.
AnalysisProfile ReadProfile(cfg_tree_t *tree, ProfileKind kind, const std::string &path);
// Writes a new profile node named by the save time (the next free second
// when that name is taken, so that the order stays the order of saving)
// and gives its path. "from" and "to" are written when set; the caller
// leaves out what its kind does not store. Nothing on a refused write.
std::optional<std::string> WriteProfile(cfg_tree_t *tree, ProfileKind kind, const AnalysisProfile &profile,
                                        int64_t now);
bool DeleteProfile(cfg_tree_t *tree, const std::string &path);
