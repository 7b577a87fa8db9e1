// The report control's selection list: item numbers in the order they were
// selected. Each selected item knows its place in the list (a table by item
// number, or a hash in virtual mode where counts may be huge), and a
// removed item leaves a gap that is closed later, so selecting or
// deselecting one item is constant time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CReportCtrlSelection {
public:
    // Dense: items are numbered 0 .. count - 1 and stored by the control.
    void SetDense(bool dense);
    // Room for items 0 .. count - 1 and for that many more in the list,
    // taken at once.
    void Reserve(int count, size_t more);
    bool Has(int item) const { return PosOf(item) != 0; }
    void Add(int item);
    void Remove(int item);
    void Clear();
    // The items in their order.
    std::vector<int> Items();
    // Calls visit with each item in order; visit must not change the list.
    template <class Visit>
    void ForEach(Visit visit) {
        Compact();
        for (int item : m_order) visit(item);
    }
    size_t Size() const { return m_size; }
    // Changes whenever the list changes.
    uint64_t Generation() const { return m_generation; }
    // An item was inserted at the number: the numbers from it move up.
    void Inserted(int at, int countBefore);
    // Items were removed: newIndex maps every old number to its new one,
    // -1 for a removed item.
    void Removed(const std::vector<int>& newIndex);
    // Items from count on leave the list.
    void Truncate(int count);

private:
    static constexpr int kGap = -3;

    uint32_t PosOf(int item) const {
        if (m_dense && item >= 0) return static_cast<size_t>(item) < m_posOf.size() ? m_posOf[item] : 0;
        return SlowPosOf(item);
    }
    void SetPos(int item, uint32_t pos) {
        if (m_dense && item >= 0 && static_cast<size_t>(item) < m_posOf.size()) m_posOf[item] = pos;
        else SlowSetPos(item, pos);
    }
    uint32_t SlowPosOf(int item) const;
    void SlowSetPos(int item, uint32_t pos);
    void Compact();
    void Rebuild(const std::vector<int>& items);

    bool m_dense = true;
    std::vector<int> m_order;  // items, kGap where one was removed
    std::vector<uint32_t> m_posOf;  // dense: place in m_order + 1, 0 = not selected
    std::unordered_map<int, uint32_t> m_sparse;
    uint32_t m_newItemPos = 0;  // item -1, the new-item row
    size_t m_size = 0;
    uint64_t m_generation = 0;
};
