/*
 * Fills a two-level check list from the device's window table, lets single checks be toggled and
 * writes them back to the configuration. The table, ended by a row with window 0, sets the order
 * of the items and the group of each. Item data ties the steps together: a window's item carries
 * its id, which Store uses as the key, while a heading carries the heading constant and a check of
 * -1, which Toggle refuses to change.
 */
#include "qvxcwin/app/WindowSelectionForm.h"

#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Text of a group's heading; 0 for a group without one.
unsigned heading_text(int group) {
    switch (group) {
    case 0: return 590;
    case 1: return 591;
    case 2: return 421;
    default: return 0;
    }
}

}  // namespace

void WindowSelectionForm::SetupColumns(int width) {
    // Relative to the present height, so a second call would add another 2.
    m_list.SetRowHeight(m_list.GetRowHeight() + 2);
    m_list.SetProperty(RCP_NOITEMSTEXT, wxString());
    ReportColumnInfo column;
    column.format = 0x4000;
    column.width = 10;
    column.minWidth = 0;
    column.maxWidth = 0;
    column.caption = LoadString(389);
    m_list.DefineColumn(0, &column);
    m_list.ActivateColumn(0, 0);
    m_list.SetColumnWidth(0, width);
}

int WindowSelectionForm::GetWindowGroup(uint32_t window) const {
    const DeviceWindowRow *rows = m_device->GetWindowTable();
    // A null table ends the loop at once and gives -1, as an unknown window does.
    for (const DeviceWindowRow *row = rows; row != nullptr && row->window != 0; row++)
        if (row->window == window) return row->group;
    return -1;
}

ReportTreeNode *WindowSelectionForm::FindGroupNode(int group) {
    for (ReportTreeNode *top = m_list.GetNextTreeItem(RCTI_ROOT, RCGN_CHILD); top != nullptr;
         top = m_list.GetNextTreeItem(top, RCGN_NEXT)) {
        for (ReportTreeNode *child = m_list.GetNextTreeItem(top, RCGN_CHILD); child != nullptr;
             child = m_list.GetNextTreeItem(child, RCGN_NEXT)) {
            const uintptr_t data = m_list.GetItemData(m_list.GetTreeItemIndex(child));
            // A heading does not record its group, so it is recognised by the group of a window
            // under it. One without children is not found; Insert therefore has to follow
            // InsertGroupNode before the next search.
            if (data != kWindowSelectionHeading && GetWindowGroup(static_cast<uint32_t>(data)) == group) return top;
        }
    }
    return nullptr;
}

ReportTreeNode *WindowSelectionForm::InsertGroupNode(int group) {
    const unsigned text = heading_text(group);
    if (text == 0) return nullptr;
    ReportItemInfo info;
    info.mask = RCIF_TEXT | RCIF_PARAM | RCIF_CHECK;
    info.text = LoadString(text);
    info.check = -1;
    info.data = kWindowSelectionHeading;
    return m_list.InsertTreeItem(&info, RCTI_ROOT, RCTI_LAST);
}

ReportTreeNode *WindowSelectionForm::GroupParent(int group) {
    // A group without a heading gives no node in either step, and its windows go directly under
    // the root.
    if (ReportTreeNode *node = FindGroupNode(group)) return node;
    ReportTreeNode *node = InsertGroupNode(group);
    return node != nullptr ? node : RCTI_ROOT;
}

void WindowSelectionForm::Insert(ReportTreeNode *parent, const wxString &text, int check, uint32_t window) {
    ReportItemInfo info;
    info.mask = RCIF_TEXT | RCIF_PARAM | RCIF_CHECK;
    info.text = text;
    info.check = check;
    info.data = window;
    m_list.InsertTreeItem(&info, parent, RCTI_LAST);
}

void WindowSelectionForm::FillList(bool defaults) {
    const DeviceWindowRow *rows = m_device->GetWindowTable();
    if (rows == nullptr) return;
    const char *name = m_device->GetName();
    const wxString if_available = " " + LoadString(390);
    for (const DeviceWindowRow *row = rows; row->window != 0; row++) {
        // With 1 a window counts that the device may show; the call with 0 below is stricter, and
        // a window passing only the first gets the text 390 after its name.
        if (!m_device->IsWindowPresent(row->window, 1)) continue;
        const int check =
            defaults ? row->default_enable : ReadWindowEnable(m_config, name, row->window, row->default_enable);
        wxString text = m_device->GetWindowText(row->window);
        if (!m_device->IsWindowPresent(row->window, 0)) text += if_available;
        Insert(GroupParent(row->group), text, check, row->window);
    }
    // Windows still selected that the device can no longer show.
    for (const DeviceWindowRow *row = rows; row->window != 0; row++) {
        // The default is 0 here, not the row's own, so a window missing from the configuration is
        // not taken for a selected one.
        const int configured = ReadWindowEnable(m_config, name, row->window, 0);
        if (configured == 0 || m_device->IsWindowPresent(row->window, 1)) continue;
        // With defaults the item is still listed but unchecked, so that Store clears the old
        // selection.
        Insert(GroupParent(row->group), m_device->GetWindowText(row->window) + if_available,
               defaults ? 0 : configured, row->window);
    }
    m_list.ExpandAll(RCTI_ROOT, 1);
}

void WindowSelectionForm::Toggle(int item, int sub_item, bool on_check) {
    if (item < 0 || sub_item < 0 || !on_check) return;
    ReportItemInfo info;
    info.mask = RCIF_CHECK;
    info.item = item;
    info.subItem = sub_item;
    // A heading has the check -1 and is left as it is.
    if (!m_list.GetItem(&info) || info.check < 0) return;
    info.check = info.check == 0 ? 1 : 0;
    m_list.SetItem(&info);
}

void WindowSelectionForm::Store() {
    const char *name = m_device->GetName();
    for (int item = 0; item < m_list.GetItemCount(); item++) {
        ReportItemInfo info;
        info.mask = RCIF_CHECK | RCIF_PARAM;
        info.item = item;
        info.subItem = 0;
        if (!m_list.GetItem(&info)) continue;
        // A heading's data narrows to 0xFFFFFFFF here, so its -1 goes under that key and not under
        // a window's.
        WriteWindowEnable(m_config, name, static_cast<uint32_t>(info.data), info.check);
    }
}
