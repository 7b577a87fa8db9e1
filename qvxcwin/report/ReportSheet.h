// Report sheets: the definition of one PDF report as a section of a
// configuration tree. A sheet is a subsection of the top-level "sheet"
// section; its series ("var"), graphs ("graph") and each graph's series
// ("graph_var") are subsections ordered by their position keys, never by
// their names. Texts are CP1250.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/cfg_tree.h"

class CLogData;

// The first subsection of "sheet" in the tree's order, or nullptr.
cfg_node_t *GetSheetNode(cfg_tree_t *tree);
// The path "sheet/<section>" of the first saved sheet whose "name" equals
// the name byte for byte; empty when there is none.
std::string FindSavedSheet(cfg_tree_t *config, const std::string &name);

// Adds a new sheet with the default content for the data set; 0, or the
// code of the failed change.
int BuildDefaultSheet(uint32_t id, CLogData &data, cfg_tree_t *tree);
// The default series: every record series not excluded, in directory
// order, after the sheet's last position.
void AddDefaultSheetVariables(CLogData &data, cfg_tree_t *tree, cfg_node_t *sheet);
// The default graphs: consecutive series of one group (the text between
// the last two '/' of the name) share a graph; a series without a group
// gets a graph of its own.
void AddDefaultSheetGraphs(CLogData &data, cfg_tree_t *tree, cfg_node_t *sheet);
// One more than the largest position, 0 when there is none.
int NextSheetVarPos(cfg_tree_t *tree, cfg_node_t *sheet);
int NextSheetGraphPos(cfg_tree_t *tree, cfg_node_t *sheet);
// Series the default sheet leaves out (battery, radio, state channels,
// alarms, groups, manual readings).
bool IsExcludedReportSeries(const char *name);
// Renumbers the working sheet's graphs 0, 1, 2 ... keeping their order;
// graphs without a position (or a negative one) take the number where the
// walk meets them.
void NormalizeGraphPositions(cfg_tree_t *tree);

// The nodes of a list in position order: for positions 0, 1, 2 ... the
// first node (in the tree's order) whose position key (default def) equals
// it and that accept takes; the walk ends at the first position without
// one, so a node after a gap is never reached.
std::vector<cfg_node_t *> NodesByPosition(cfg_tree_t *tree, cfg_node_t *list, const char *position_key,
                                          int32_t def, const std::function<bool(cfg_node_t *)> &accept);

struct SheetSeriesRef {
    std::string name;
    int32_t type = 2;
    int32_t position = 0;
};

struct SheetGraphRef {
    int32_t position = 0;
    cfg_node_t *node = nullptr;
    std::vector<SheetSeriesRef> series;
};

// The sheet's series ("var" nodes that have "var_name").
std::vector<SheetSeriesRef> SheetSeries(cfg_tree_t *tree, cfg_node_t *sheet);
// The series of one graph ("graph_var" nodes that have "graph_var_name").
std::vector<SheetSeriesRef> SheetGraphSeries(cfg_tree_t *tree, cfg_node_t *graph);
// The sheet's graphs with their series; def is the position of a graph
// without "graph_pos".
std::vector<SheetGraphRef> SheetGraphs(cfg_tree_t *tree, cfg_node_t *sheet, int32_t def);

// Copies the keys and subsections of src into dst (values of equal keys
// replaced); 0 or the code of the failed change.
int CopySectionInto(cfg_tree_t *tree, cfg_node_t *dst, const cfg_node_t *src);
// The subsection of a section, created when missing; nullptr without
// memory.
cfg_node_t *SheetSubsection(cfg_tree_t *tree, cfg_node_t *section, const char *name);
