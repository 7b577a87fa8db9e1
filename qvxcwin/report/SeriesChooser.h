// The series chooser: picks an ordered set of record series of a data set.
// Available series are listed in directory order under a text filter;
// chosen ones keep the order the user gives them. Only the model lives
// here; CDialogLogDataVars shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qvxcwin/controls/FormModel.h"

class CLogData;
class wxString;

// One chosen series (names in CP1250). position is -1 inside the chooser
// and the row index in the chosen order in what it hands back.
struct SeriesChoice {
    std::string name;
    int32_t type = 2;
    int32_t position = -1;
    bool operator==(const SeriesChoice &) const = default;
};

class SeriesChooserModel {
public:
    struct Row {
        SeriesChoice choice;
        bool selected = false;
    };

    // Lists the data set's series and moves the current choice (matched by
    // name and type) to the chosen side; a choice the data set no longer
    // holds is dropped.
    SeriesChooserModel(CLogData &log, const std::vector<SeriesChoice> &choices);

    const std::vector<Row> &available() const { return m_available; }
    const std::vector<Row> &chosen() const { return m_chosen; }
    void SelectAvailable(size_t row, bool selected) { m_available.at(row).selected = selected; }
    void SelectChosen(size_t row, bool selected) { m_chosen.at(row).selected = selected; }

    // The filter as typed: upper case, trimmed; a change lists again.
    void SetFilter(const wxString &text);
    // "->": every selected available series goes to the end of the choice.
    void Add();
    // "<-": the selected chosen series go back to the available side.
    void Remove();
    // "góra" / "dół": the selected chosen rows move by one, unless the first
    // (last) row is among them. The row to make visible, or none.
    std::optional<size_t> MoveUp();
    std::optional<size_t> MoveDown();

    bool CanAdd() const;
    bool CanRemoveOrMove() const;
    // OK: the choice with positions 0, 1, 2 ..., or message 5078 when
    // nothing is chosen.
    std::optional<FormError> Result(std::vector<SeriesChoice> *out) const;

private:
    void RebuildAvailable();
    void MoveToSelected(const SeriesChoice &choice);

    CLogData &m_log;
    std::string m_filter;
    std::vector<Row> m_available;
    std::vector<Row> m_chosen;
};
