// The value pages without windows: which controls a selection of value
// windows gives, and the window-selection list filled from and stored
// into a site configuration.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/cfg_tree.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/devices/framework/ValuePanelPlan.h"
#include "qvxcwin/app/WindowSelectionForm.h"
#include "qvxcwin/devices/framework/tests/table_device_helper.h"
#include "qvxcwin/controls/tests/report_fixture.h"

namespace {

using E = ValuePanelEntry;

std::vector<DeviceWindowRow> Table() {
    return {{1, 0, 1}, {2, 0, 1}, {51, 1, 1}, {52, 1, 0}, {59, 2, 1}, {60, 2, 1}};
}

std::vector<E> Plan(const std::vector<DeviceWindowRow> &rows, std::set<uint32_t> off = {},
                    ValuePageTable page = {}) {
    std::vector<DeviceWindowRow> table = rows;
    table.push_back({0, 0, 0});
    return PlanValuePanel(table.data(), page, [&](uint32_t id) { return !off.count(id); });
}

// A configuration with the device's section.
class Config {
public:
    Config() {
        cfg_zero(&tree);
        cfg_init(&tree);
        cfg_set(&tree, "device/1", "name", "rejestrator");
    }
    ~Config() { cfg_free(&tree); }
    cfg_tree_t tree;
};

struct SelectionList {
    explicit SelectionList(TableDevice &device, cfg_tree_t *config) : form(&device, config, r) {
        r.AssignWindowStyle(kWindowSelectionListStyle);
        r.LayoutControl(400, 300);
        r.Initialize();
        form.SetupColumns(380);
    }
    // "text [check] data" of every row in order, indented by level.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        for (int row = 0; row < r.GetRowCount(); row++) {
            const int item = r.GetItemFromRow(row);
            ReportItemInfo info;
            info.mask = RCIF_TEXT | RCIF_CHECK | RCIF_PARAM;
            info.item = item;
            info.subItem = 0;
            info.textMax = 256;
            r.GetItem(&info);
            int level = 0;
            for (ReportTreeNode *n = r.GetTreeNode(item); (n = r.GetNextTreeItem(n, RCGN_PARENT)) != nullptr;) level++;
            out.push_back(std::string(2 * level, ' ') + info.text->utf8_string() + " [" +
                          std::to_string(info.check) + "] " + std::to_string(static_cast<intptr_t>(info.data)));
        }
        return out;
    }
    int Item(const std::string &text) {
        for (int item = 0; item < r.GetItemCount(); item++)
            if (r.GetItemText(item, 0).utf8_string() == text) return item;
        return -2;
    }

    RecordingReport r;
    WindowSelectionForm form;
};

}  // namespace

TEST(ValuePanelPlan, GaugesRowsWithSeparatorsAndOneSharedGraph) {
    // Gauges in the band; each row after the first taken window gets a
    // separator above it; the graph windows share graph 59.
    EXPECT_EQ((std::vector<E>{{E::Gauge, 1}, {E::Gauge, 2}, {E::Separator, 0}, {E::Row, 51}, {E::Separator, 0},
                              {E::Row, 52}, {E::Graph, 59}}),
              Plan(Table()));
    // A first taken row has no separator; a window not taken counts for
    // nothing.
    EXPECT_EQ((std::vector<E>{{E::Row, 51}, {E::Separator, 0}, {E::Row, 52}}), Plan(Table(), {1, 2, 59, 60}));
    // The second graph window alone still makes the one graph under 59.
    EXPECT_EQ((std::vector<E>{{E::Graph, 59}}), Plan(Table(), {1, 2, 51, 52, 59}));
    // Graph windows outside the page's range add nothing but count for the
    // separators.
    ValuePageTable narrow;
    narrow.graph_last = 59;
    EXPECT_EQ((std::vector<E>{{E::Separator, 0}, {E::Row, 51}}),
              Plan({{60, 2, 1}, {51, 1, 1}}, {}, narrow));
    EXPECT_TRUE(PlanValuePanel(nullptr, {}, [](uint32_t) { return true; }).empty());
}

TEST(WindowSelection, ListsTheGroupsWithTheConfiguredChecks) {
    TableDevice device(Table());
    device.absent = {2};
    Config config;
    WriteWindowEnable(&config.tree, "rejestrator", 1, 0);
    WriteWindowEnable(&config.tree, "rejestrator", 52, 1);
    SelectionList list(device, &config.tree);
    list.form.FillList(false);
    EXPECT_EQ((std::vector<std::string>{
                  "Wskaźniki [-1] -1",
                  "  Okno 1 [0] 1",
                  "  Okno 2 (jeśli dostępne) [1] 2",
                  "Opisy [-1] -1",
                  "  Okno 51 [1] 51",
                  "  Okno 52 [1] 52",
                  "Wykres [-1] -1",
                  "  Okno 59 [1] 59",
                  "  Okno 60 [1] 60",
              }),
              list.Rows());

    // The table's defaults instead.
    list.r.DeleteAllItems();
    list.form.FillList(true);
    EXPECT_EQ("  Okno 1 [1] 1", list.Rows()[1]);
    EXPECT_EQ("  Okno 52 [0] 52", list.Rows()[5]);
}

TEST(WindowSelection, AWindowTheDeviceCanNoLongerShowStaysListedWhileSelected) {
    TableDevice device({{1, 0, 1}, {51, 1, 1}, {52, 1, 1}});
    device.unlisted = {1, 52};
    Config config;
    WriteWindowEnable(&config.tree, "rejestrator", 1, 1);
    WriteWindowEnable(&config.tree, "rejestrator", 52, 0);
    SelectionList list(device, &config.tree);
    list.form.FillList(false);
    // Window 1 is listed under its own heading, after the offered ones;
    // window 52, deselected, is gone.
    EXPECT_EQ((std::vector<std::string>{"Opisy [-1] -1", "  Okno 51 [1] 51", "Wskaźniki [-1] -1",
                                        "  Okno 1 (jeśli dostępne) [1] 1"}),
              list.Rows());
    list.r.DeleteAllItems();
    list.form.FillList(true);
    EXPECT_EQ("  Okno 1 (jeśli dostępne) [0] 1", list.Rows()[3]);
}

TEST(WindowSelection, ClicksToggleOnlyOnTheCheckBoxAndOKStoresEveryItem) {
    TableDevice device(Table());
    Config config;
    SelectionList list(device, &config.tree);
    list.form.FillList(false);
    const int gauge = list.Item("Okno 1");
    list.form.Toggle(gauge, 0, false);  // next to the box
    EXPECT_EQ(1, list.r.GetItemCheck(gauge, 0));
    list.form.Toggle(gauge, 0, true);
    EXPECT_EQ(0, list.r.GetItemCheck(gauge, 0));
    const int row = list.Item("Okno 52");
    list.form.Toggle(row, 0, true);
    EXPECT_EQ(1, list.r.GetItemCheck(row, 0));
    // A heading has no check to toggle; bad indexes change nothing.
    const int heading = list.Item("Opisy");
    list.form.Toggle(heading, 0, true);
    EXPECT_EQ(-1, list.r.GetItemCheck(heading, 0));
    list.form.Toggle(-1, 0, true);
    list.form.Toggle(row, -1, true);

    list.form.Store();
    const std::map<uint32_t, int> expected{{1, 0}, {2, 1}, {51, 1}, {52, 1}, {59, 1}, {60, 1}};
    for (auto [window, enable] : expected)
        EXPECT_EQ(enable, ReadWindowEnable(&config.tree, "rejestrator", window, -5)) << window;
    // The headings are stored under window -1 without a check.
    EXPECT_EQ(-1, ReadWindowEnable(&config.tree, "rejestrator", static_cast<uint32_t>(-1), -5));
}

TEST(WindowSelection, ADeviceWithoutATableListsNothing) {
    class Bare : public TableDevice {
    public:
        Bare() : TableDevice({}) {}
        const DeviceWindowRow *GetWindowTable() override { return nullptr; }
    } device;
    Config config;
    SelectionList list(device, &config.tree);
    list.form.FillList(false);
    EXPECT_EQ(0, list.r.GetItemCount());
    EXPECT_EQ(-1, list.form.GetWindowGroup(1));
}
