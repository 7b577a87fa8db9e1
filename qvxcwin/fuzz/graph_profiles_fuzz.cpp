// The analysis profiles of "qvxc.cfg" ("profiles/graph", "profiles/calc",
// "profiles/report") as the program reads them: the input is the text of a
// configuration. Every profile of every kind is found by its name and read;
// every graph profile is loaded into the graph dialog over a data set, as
// the user picks it, and the graph it gives is drawn and used. A profile
// the user wrote badly must give an empty or partial choice, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qvxcwin/fuzz/fuzz_readers.h"
#include "qvxcwin/graph/GraphDialogForm.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/logdata/AnalysisProfiles.h"
#include "qvxcwin/logdata/fuzz/fuzz_graph.h"

namespace {

constexpr size_t kMostProfiles = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static CLogDataNoFile *log = FuzzDataSet();
    cfg_tree_t *tree = GetGraphEnvironment().ConfigTree();
    if (cfg_parse(tree, FuzzText(data, size).c_str()) != 0) return 0;
    for (ProfileKind kind : {ProfileKind::Calc, ProfileKind::Graph, ProfileKind::Report}) {
        const std::vector<std::string> names = ProfileNames(tree, kind);
        for (size_t i = 0; i < names.size() && i < kMostProfiles; i++)
            if (const std::optional<std::string> path = FindProfile(tree, kind, names[i])) ReadProfile(tree, kind, *path);
    }
    GraphDialogForm form;
    form.m_logData = log;
    form.Init();
    for (size_t i = 0; i < form.profiles.names.size() && i < kMostProfiles; i++) {
        form.LoadProfile(static_cast<int>(i));
        // The graph the dialog's choice makes.
        fuzz::FuzzWindow window({0, 0, 640, 400});
        GraphModel graph;
        graph.SetHost(&window);
        graph.m_logData = log;
        graph.m_seriesList.CopyFrom(form.m_seriesList);
        graph.m_timeFrom = form.m_from;
        graph.m_timeTo = form.m_to;
        graph.SetTimeAxisMode(form.m_xAxisMode, form.XAxisMinutes());
        graph.Refresh();
        fuzz::UseGraph(graph, window.measure, {0, 0, 640, 400});
    }
    return 0;
}
