/*
 * Keeps a tree of status rows in step with a device's record. UpdatePage copies the record into
 * the source under the device's lock, and Refresh compares the rows it would have with those in
 * m_rows. When they differ, FillTree is given the new rows, BuildTree makes the nodes and pairs
 * each with its row, and FillValues then writes the values through those pairs.
 */
#include "qvxcwin/devices/common/CDialogStatusTreePP.h"

#include "qvxcwin/devices/framework/CDeviceGeneric.h"

namespace {

// GetLinkState: the device is not connected.
constexpr int k_link_not_connected = 3;

}  // namespace

CDialogStatusTreePP::CDialogStatusTreePP(std::unique_ptr<TreeSource> source) : m_source(std::move(source)) {}

bool CDialogStatusTreePP::OnInitDialog() {
    CDialogTreePP::OnInitDialog();
    return false;
}

void CDialogStatusTreePP::UpdatePage(bool enable) {
    if (m_pDevice == nullptr) return;
    const bool communicating = m_pDevice->IsCommunicating();
    // When the lock is refused the page keeps what it shows until the next refresh. After this
    // point each path must reach Unlock.
    if (!m_pDevice->Lock()) return;
    // The lock is re-entrant: the copy is taken under the same hold.
    if (m_source->Copy(*m_pDevice)) Refresh(m_pDevice->GetLinkState(), communicating, enable);
    m_pDevice->Unlock();
}

void CDialogStatusTreePP::Refresh(int link_state, bool communicating, bool enable) {
    if (link_state == k_link_not_connected) {
        m_rows.clear();
        ClearTree();
    }
    if (!communicating || !enable) return;
    const std::vector<TreeRowInfo> rows = m_source->Rows();
    // A record without rows (not valid yet) leaves the tree unbuilt, so
    // that the rows come with the first that has some.
    if (rows.empty()) return;
    // The sizes are compared first, so the loop below cannot index past the end of m_rows.
    bool same = IsBuilt() && rows.size() == m_rows.size();
    for (size_t i = 0; same && i < rows.size(); i++) same = rows[i] == m_rows[i].row;
    if (!same) {
        m_rows.clear();
        ClearTree();
        FillTree(&rows);
    }
    FillValues();
    m_lastCommunicating = communicating;
}

void CDialogStatusTreePP::BuildTree(const void *data) {
    m_rows.clear();
    if (data == nullptr || m_table == nullptr) return;
    const auto &rows = *static_cast<const std::vector<TreeRowInfo> *>(data);
    // parents[n] is the node that takes rows of level n. A group at level 0 adds an entry for
    // level 1; the next row at level 0 cuts the list back to the root and so closes that group.
    std::vector<ReportTreeNode *> parents{RCTI_ROOT};
    for (const TreeRowInfo &row : rows) {
        const size_t level = static_cast<size_t>(row.level);
        // Skips a row deeper than the open groups. A negative level becomes a huge size_t and is
        // skipped as well.
        if (level >= parents.size()) continue;
        parents.resize(level + 1);
        ReportTreeNode *parent = parents[level];
        ReportTreeNode *node;
        if (row.group) {
            node = m_table->AddGroupById(row.text, parent, row.flag);
            parents.push_back(node);
        } else if (row.caption == TreeCaption::kParam) {
            node = m_table->AddParamById(row.text, parent, row.flag);
        } else if (row.caption == TreeCaption::kText) {
            node = m_table->AddParam(wxString(), parent, row.flag);
            m_table->SetNameText(node, row.Shown());
        } else {
            node = m_table->AddParam(row.name, parent, row.flag);
        }
        if (node != nullptr) m_rows.push_back({node, row});
    }
}

void CDialogStatusTreePP::FillValues() {
    if (!IsBuilt() || m_table == nullptr) return;
    for (const BuiltRow &built : m_rows) {
        if (built.row.group) continue;
        const TreeValue value = m_source->Value(built.row);
        m_table->SetValueText(built.node, value.text);
        m_table->SetValueColors(built.node, value.red ? m_red : -1, -1);
        if (value.image >= 0) SetRowImage(built.node, value.image);
    }
}
