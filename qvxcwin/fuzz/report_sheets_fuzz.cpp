// The report-sheet sections of "qvxc.cfg" as the program reads them: the
// input is the text of a configuration; every saved sheet is found by its
// name, its series and graphs are listed by position, the working sheet is
// loaded into the sheet editor's pages (with the summary the sheet dialog
// shows), stored back page by page and its graphs renumbered. A sheet the
// user wrote badly must give refusals and empty lists, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/cfg_tree.h"
#include "qvxcwin/fuzz/fuzz_readers.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/report/ReportSheet.h"
#include "qvxcwin/report/SheetEditorModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static CLogDataNoFile *log = FuzzDataSet();
    FuzzConfigTree config(data, size);
    if (!config.parsed) return 0;
    cfg_tree_t *tree = &config.tree;
    // Every saved sheet, as the sheet lists and the PDF writer read them.
    std::vector<cfg_node_t *> sheets;
    cfg_iter_t it;
    if (cfg_section_first(tree, "sheet", &it)) {
        while (cfg_node_t *sheet = cfg_section_next_node(tree, &it))
            if (sheets.size() < 16) sheets.push_back(sheet);
    }
    for (cfg_node_t *sheet : sheets) {
        if (const char *name = cfg_node_get(sheet, "name")) FindSavedSheet(tree, name);
        SheetSeries(tree, sheet);
        for (const SheetGraphRef &graph : SheetGraphs(tree, sheet, NextSheetGraphPos(tree, sheet)))
            SheetGraphSeries(tree, graph.node);
        NextSheetVarPos(tree, sheet);
    }
    GetSheetNode(tree);
    SheetEditorModel editor(*log, tree, [] {});
    editor.Start(kFuzzNow);
    editor.SummaryRows(kFuzzNow);
    for (int page = 0; page < SheetEditorModel::kPages; page++) editor.StorePage(page);
    editor.ValidateAll();
    NormalizeGraphPositions(tree);
    editor.ReloadPages(kFuzzNow);
    return 0;
}
