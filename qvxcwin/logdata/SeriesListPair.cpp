/*
 * Moves rows between the available and the selected list and searches either one. Both moves share
 * move_row and return the moved text, or an empty string when the row does not exist and nothing
 * changes.
 */
#include "qvxcwin/logdata/SeriesListPair.h"

namespace {

std::string move_row(std::vector<SeriesListRow> &from, std::vector<SeriesListRow> &to, size_t row,
                     uint32_t data) {
    if (row >= from.size()) return {};
    // Copied first, since erasing destroys the row. It is then appended at the end, unselected,
    // with the caller's data instead of its own.
    std::string text = from[row].text;
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(row));
    to.push_back({text, data, false});
    return text;
}

}  // namespace

std::string SeriesListPair::MoveToSelected(size_t row, uint32_t data) {
    return move_row(available, selected, row, data);
}

std::string SeriesListPair::MoveToAvailable(size_t row) { return move_row(selected, available, row, 0); }

int SeriesListPair::FirstSelected(const std::vector<SeriesListRow> &list) {
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].selected) return static_cast<int>(i);
    // -1 stands for no selected row, also in an empty list.
    return -1;
}

int SeriesListPair::SelectedCount(const std::vector<SeriesListRow> &list) {
    int n = 0;
    for (const SeriesListRow &r : list) n += r.selected ? 1 : 0;
    return n;
}

int SeriesListPair::Find(const std::vector<SeriesListRow> &list, const std::string &text) {
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].text == text) return static_cast<int>(i);
    return -1;
}
