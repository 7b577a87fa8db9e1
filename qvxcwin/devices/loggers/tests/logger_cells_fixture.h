// A logger window's cells over a status record the test sets, read with a
// decimal comma and the day-first date.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/devices/common/tests/form_cells.h"

template <typename Status, std::vector<FormCell> (*Cells)(const Status &, bool)>
class LoggerCellsTest : public ::testing::Test, public FormatOptions {
protected:
    char DecimalSeparator() const override { return ','; }
    int DateFormat() const override { return 2; }
    void SetUp() override { SetFormatOptions(this); }
    void TearDown() override { SetFormatOptions(nullptr); }
    // The cell the window shows for a control, of the record as it is now.
    const FormCell *Find(int id) {
        cells = Cells(s, usable);
        return ShownCell(cells, id);
    }
    wxString TextOf(int id) {
        const FormCell *cell = Find(id);
        return cell != nullptr ? cell->text : wxString("<none>");
    }
    bool AlarmOf(int id) {
        const FormCell *cell = Find(id);
        return cell != nullptr && cell->alarm;
    }

    Status s;
    bool usable = true;
    std::vector<FormCell> cells;
};
