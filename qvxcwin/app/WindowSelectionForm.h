// The check list of the window-selection dialog without its window: one
// heading per group of value windows (gauges, description rows, graph)
// with the device's windows under it, checked as the site configuration
// says or as the window table's defaults; toggling; storing the checks.
#pragma once

#include <cstdint>

#include "common/cfg_tree.h"
#include "qvxcwin/controls/CReportCtrlModel.h"

class CDeviceGeneric;

class WindowSelectionForm {
public:
    WindowSelectionForm(CDeviceGeneric *device, cfg_tree_t *config, CReportCtrlModel &list)
        : m_device(device), m_config(config), m_list(list) {}

    // The list's one column "Nazwa" of the width, style and row height.
    void SetupColumns(int width);
    // Lists the windows the device can show, then those still selected in
    // the configuration that it can no longer show; every node expanded.
    void FillList(bool defaults);
    // Toggles the check of the item; on_check: whether the check box
    // itself was hit (a click elsewhere changes nothing).
    void Toggle(int item, int sub_item, bool on_check);
    // Every item's check into the configuration, headings included (under
    // window -1, without a check).
    void Store();

    // The group of a window in the device's table, -1 when not in it.
    int GetWindowGroup(uint32_t window) const;
    ReportTreeNode *FindGroupNode(int group);
    // A heading for groups 0, 1 and 2; null (the root) for any other.
    ReportTreeNode *InsertGroupNode(int group);

private:
    void Insert(ReportTreeNode *parent, const wxString &text, int check, uint32_t window);
    ReportTreeNode *GroupParent(int group);

    CDeviceGeneric *m_device;
    cfg_tree_t *m_config;
    CReportCtrlModel &m_list;
};

// Report-control style of the list: single selection, no sorting, tips,
// tree items.
inline constexpr uint32_t kWindowSelectionListStyle = 0xa081;
// Item data of a group heading.
inline constexpr uintptr_t kWindowSelectionHeading = static_cast<uintptr_t>(-1);
