// The tree page of any device: the rows of its status record from a
// TreeSource, built when the rows a record would have differ from those
// shown (never filled by position), their values written at every refresh.
#pragma once

#include <memory>
#include <vector>

#include "qvxcwin/devices/framework/CDialogTreePP.h"
#include "qvxcwin/devices/common/StatusTree.h"

class CDialogStatusTreePP : public CDialogTreePP {
public:
    explicit CDialogStatusTreePP(std::unique_ptr<TreeSource> source);

    // The base's, then false: the page sets no focus of its own.
    bool OnInitDialog() override;
    // Every refresh: a copy of the device's record under its lock, then
    // Refresh with the device's link state.
    void UpdatePage(bool enable) override;
    // One refresh from the source's record: the rows go while the device
    // is not connected; while it communicates and the page is enabled, the
    // tree is built anew when its rows differ, then every value written.
    void Refresh(int link_state, bool communicating, bool enable);

    struct BuiltRow {
        ReportTreeNode *node;
        TreeRowInfo row;
    };
    const std::vector<BuiltRow> &GetRows() const { return m_rows; }
    TreeSource &Source() { return *m_source; }
    const TreeSource &Source() const { return *m_source; }

private:
    void BuildTree(const void *rows) override;
    void FillValues();

    std::unique_ptr<TreeSource> m_source;
    std::vector<BuiltRow> m_rows;
};
