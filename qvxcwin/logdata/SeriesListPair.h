// The pair of series lists of the analysis dialogs: "available" and
// "selected", with their selections and the moves between them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SeriesListRow {
    std::string text;   // the series name (CP1250)
    uint32_t data = 0;  // item data: the colour in the graph dialog
    bool selected = false;
};

class SeriesListPair {
public:
    std::vector<SeriesListRow> available;
    std::vector<SeriesListRow> selected;

    // Appends at the end of the other list and deletes the row; the text.
    std::string MoveToSelected(size_t row, uint32_t data = 0);
    std::string MoveToAvailable(size_t row);

    static int FirstSelected(const std::vector<SeriesListRow> &list);
    static int SelectedCount(const std::vector<SeriesListRow> &list);
    static int Find(const std::vector<SeriesListRow> &list, const std::string &text);

    // "->" and "<-" are enabled exactly when their list has a selected row.
    bool CanAdd() const { return FirstSelected(available) >= 0; }
    bool CanRemove() const { return FirstSelected(selected) >= 0; }
};
