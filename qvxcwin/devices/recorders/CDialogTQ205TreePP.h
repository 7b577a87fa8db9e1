// The "Zaawansowane" pages of the TQ-205 and TQ-226 device windows: every
// reading, mission setting and status flag of the live status record as a
// tree of parameter rows. The rows come from one list (Tq205TreeRows) that
// both builds and fills the tree; the TQ-226 page differs only by the
// entries of that list meant for its model, which the device's record
// names.
#pragma once

#include <optional>
#include <vector>

#include "qvxcwin/app/CDialogTreePP.h"
#include "qvxcwin/devices/recorders/Tq205TreeRows.h"

class CDialogTQ205TreePP : public CDialogTreePP {
public:
    CDialogTQ205TreePP();

    // The base's, then false: the page sets no focus of its own.
    bool OnInitDialog() override;
    // Every refresh: the device's live record under its lock; the tree is
    // built anew when the device is not connected or its configuration
    // counter changed.
    void UpdatePage(bool enable) override;
    // The rows of the record (a const Tq205Status *).
    void BuildTree(const void *data) override;
    // One refresh with a record already read: the link state, whether the
    // device communicates and the caller's enable.
    void UpdateFrom(const Tq205Status &status, int linkState, bool communicating, bool enable);
    // Writes every built row's value of the record.
    void FillValues(const Tq205Status &status);

    struct BuiltRow {
        ReportTreeNode *node;
        Tq205TreeRow row;
    };
    const std::vector<BuiltRow> &GetRows() const { return m_rows; }
    const Tq205Record &GetStatusCopy() const { return m_status; }

private:
    Tq205Record m_status{};
    std::vector<BuiltRow> m_rows;
};

class CDialogTQ226TreePP : public CDialogTQ205TreePP {
public:
    CDialogTQ226TreePP();
};
