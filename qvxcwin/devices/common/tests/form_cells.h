// What a form window shows for a control: the last cell of its id in the
// list a view model made (later cells override earlier ones).
#pragma once

#include <vector>

#include "qvxcwin/app/CViewDeviceForm.h"

inline const FormCell *ShownCell(const std::vector<FormCell> &cells, int id) {
    const FormCell *found = nullptr;
    for (const FormCell &cell : cells)
        if (cell.id == id) found = &cell;
    return found;
}
