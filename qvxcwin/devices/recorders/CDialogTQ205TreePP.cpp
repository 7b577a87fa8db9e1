#include "qvxcwin/devices/recorders/CDialogTQ205TreePP.h"

#include "qvxcwin/devices/recorders/CDeviceTQ205.h"

namespace {

// GetLinkState: the device is not connected.
constexpr int k_link_not_connected = 3;

}  // namespace

CDialogTQ205TreePP::CDialogTQ205TreePP() = default;

CDialogTQ226TreePP::CDialogTQ226TreePP() = default;

bool CDialogTQ205TreePP::OnInitDialog() {
    CDialogTreePP::OnInitDialog();
    return false;
}

void CDialogTQ205TreePP::UpdatePage(bool enable) {
    auto *device = dynamic_cast<CDeviceTQ205 *>(m_pDevice);
    if (device == nullptr) return;
    const bool communicating = device->IsCommunicating();
    if (!device->Lock()) return;
    // The lock is re-entrant: the copy is taken under the same hold.
    const std::optional<Tq205Status> status = device->CopyStatus();
    if (status) UpdateFrom(*status, device->GetLinkState(), communicating, enable);
    device->Unlock();
}

void CDialogTQ205TreePP::UpdateFrom(const Tq205Status &status, int linkState, bool communicating, bool enable) {
    if (linkState == k_link_not_connected || status.ConfigCounter() != m_status[107]) {
        m_rows.clear();
        ClearTree();
    }
    if (!communicating || !enable) return;
    // A record that is not valid yet builds nothing and leaves the tree
    // unbuilt, so that the rows come with the first valid one.
    if (!status.IsValid()) return;
    FillTree(&status);
    m_status = status.Bytes();
    FillValues(status);
    m_lastCommunicating = communicating;
}

void CDialogTQ205TreePP::BuildTree(const void *data) {
    m_rows.clear();
    if (data == nullptr || m_table == nullptr) return;
    const auto &status = *static_cast<const Tq205Status *>(data);
    std::vector<ReportTreeNode *> parents{RCTI_ROOT};
    for (Tq205TreeRow &row : Tq205BuildTreeRows(status)) {
        const size_t level = static_cast<size_t>(row.level);
        if (level >= parents.size()) continue;
        parents.resize(level + 1);
        ReportTreeNode *parent = parents[level];
        const Tq205RowDef &def = *row.def;
        ReportTreeNode *node;
        if (row.IsGroup()) {
            node = m_table->AddGroupById(def.text, parent, def.flag);
            parents.push_back(node);
        } else if (def.caption == Tq205Caption::kParam) {
            node = m_table->AddParamById(def.text, parent, def.flag);
        } else {
            node = m_table->AddParam(row.name, parent, def.flag);
        }
        if (node == nullptr) continue;
        m_rows.push_back({node, std::move(row)});
    }
}

void CDialogTQ205TreePP::FillValues(const Tq205Status &status) {
    if (!IsBuilt() || !status.IsValid() || m_table == nullptr) return;
    for (const BuiltRow &built : m_rows) {
        if (built.row.IsGroup()) continue;
        const Tq205TreeValue value = Tq205RowValue(built.row, status);
        m_table->SetValueText(built.node, value.text);
        m_table->SetValueColors(built.node, value.red ? m_red : -1, -1);
        if (value.image >= 0) SetRowImage(built.node, value.image);
    }
}
