/*
 * Keeps a set of item numbers in selection order by holding two structures in step: the list
 * m_order, and a lookup from item to list index plus one, where 0 means not selected. Add and
 * Remove update both through SetPos, which picks the table, the hash or the single slot for item
 * -1. When items are renumbered, the compacted list is mapped to the new numbers and handed to
 * Rebuild. Changes to the selected set raise m_generation, so callers can detect stale results.
 */
#include "qvxcwin/controls/CReportCtrlSelection.h"

#include <algorithm>

void CReportCtrlSelection::SetDense(bool dense) {
    if (dense == m_dense) return;
    // Read before the switch, because compacting writes places to the storage that m_dense
    // selects.
    const std::vector<int> items = Items();
    m_dense = dense;
    Rebuild(items);
}

void CReportCtrlSelection::Reserve(int count, size_t more) {
    if (m_dense && count > 0 && m_posOf.size() < static_cast<size_t>(count)) m_posOf.resize(count, 0);
    m_order.reserve(m_order.size() + more);
}

uint32_t CReportCtrlSelection::SlowPosOf(int item) const {
    if (item == -1) return m_newItemPos;
    if (item < 0) return 0;
    if (m_dense) return static_cast<size_t>(item) < m_posOf.size() ? m_posOf[item] : 0;
    auto it = m_sparse.find(item);
    return it == m_sparse.end() ? 0 : it->second;
}

void CReportCtrlSelection::SlowSetPos(int item, uint32_t pos) {
    if (item == -1) {
        m_newItemPos = pos;
    } else if (m_dense) {
        // Growing at least twofold keeps repeated adds cheap: item 100 in a table of 100 makes it
        // 200.
        if (static_cast<size_t>(item) >= m_posOf.size()) m_posOf.resize(std::max<size_t>(item + 1, m_posOf.size() * 2), 0);
        m_posOf[item] = pos;
    } else if (pos == 0) {
        m_sparse.erase(item);
    } else {
        m_sparse[item] = pos;
    }
}

void CReportCtrlSelection::Add(int item) {
    // An item selected again keeps its first place, and kGap cannot enter the list.
    if (item < -1 || Has(item)) return;
    m_order.push_back(item);
    SetPos(item, static_cast<uint32_t>(m_order.size()));
    ++m_size;
    ++m_generation;
}

void CReportCtrlSelection::Remove(int item) {
    const uint32_t pos = PosOf(item);
    if (pos == 0) return;
    m_order[pos - 1] = kGap;
    SetPos(item, 0);
    --m_size;
    ++m_generation;
    // Compacting waits until gaps outweigh items; with 10 items left it starts at 37 entries.
    if (m_order.size() > 2 * m_size + 16) Compact();
}

void CReportCtrlSelection::Clear() {
    // The table keeps its size: clearing it is cheaper than growing it again.
    if (m_dense && m_size > m_posOf.size() / 8) {
        std::fill(m_posOf.begin(), m_posOf.end(), 0);
    } else {
        // Few items are reset one by one: a table of 800 is filled whole only above 100 selected.
        for (int item : m_order)
            if (item != kGap) SetPos(item, 0);
    }
    m_sparse.clear();
    m_newItemPos = 0;
    m_order.clear();
    m_size = 0;
    ++m_generation;
}

void CReportCtrlSelection::Compact() {
    if (m_order.size() == m_size) return;
    size_t w = 0;
    for (int item : m_order) {
        if (item == kGap) continue;
        // The write index never passes the read position, so the list can be packed in place.
        m_order[w++] = item;
        SetPos(item, static_cast<uint32_t>(w));
    }
    m_order.resize(w);
}

std::vector<int> CReportCtrlSelection::Items() {
    Compact();
    return m_order;
}

void CReportCtrlSelection::Rebuild(const std::vector<int>& items) {
    m_posOf.clear();
    m_sparse.clear();
    m_newItemPos = 0;
    m_order.clear();
    m_size = 0;
    for (int item : items) Add(item);
    ++m_generation;
}

void CReportCtrlSelection::Inserted(int at, int countBefore) {
    if (m_dense && at >= 0 && static_cast<size_t>(at) < m_posOf.size()) {
        // Without a selection every place is 0: one more at the end is the
        // same table, and an insert at the top moves nothing.
        if (m_size == 0) m_posOf.push_back(0);
        else m_posOf.insert(m_posOf.begin() + at, 0);
    }
    // Nothing is numbered from here on yet when the item went to the end.
    if (at >= countBefore || m_size == 0) return;
    std::vector<int> items = Items();
    // With 2 and 5 selected, an insert at 3 gives 2 and 6.
    for (int& item : items)
        if (item >= at) ++item;
    Rebuild(items);
}

void CReportCtrlSelection::Removed(const std::vector<int>& newIndex) {
    std::vector<int> items;
    items.reserve(m_size);
    for (int item : Items()) {
        if (item >= 0 && static_cast<size_t>(item) < newIndex.size()) {
            if (newIndex[item] >= 0) items.push_back(newIndex[item]);
        } else {
            // Item -1 and numbers beyond the map stay as they are.
            items.push_back(item);
        }
    }
    Rebuild(items);
}

void CReportCtrlSelection::Truncate(int count) {
    // The loop runs over a copy, since Remove may compact m_order.
    for (int item : Items())
        if (item >= count) Remove(item);
    if (m_dense && m_posOf.size() > static_cast<size_t>(std::max(count, 0))) m_posOf.resize(std::max(count, 0));
}
