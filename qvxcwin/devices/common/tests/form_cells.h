// What a form window shows for a control: the last cell of its id in the
// list a view model made (later cells override earlier ones).
#pragma once

#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "qvxcwin/app/CViewDeviceForm.h"

inline const FormCell *ShownCell(const std::vector<FormCell> &cells, int id) {
    const FormCell *found = nullptr;
    for (const FormCell &cell : cells)
        if (cell.id == id) found = &cell;
    return found;
}

// A cell for a caption the layout names (to grey, show or hide it) must not
// blank the caption: it either keeps the control's text or gives one.
template <class Cells>
void ExpectCaptionsKept(std::span<const FormItem> layout, const Cells &cells) {
    for (const FormItem &item : layout) {
        if (item.kind != FormItem::kLabel && item.kind != FormItem::kGroup) continue;
        // Blank layout text only reserves room for a caption the cells give.
        if (item.id == wxID_ANY || (wxString(item.text).Trim().empty() && item.text_id == 0)) continue;
        for (const FormCell &cell : cells) {
            if (cell.id != item.id) continue;
            EXPECT_TRUE(cell.keep_text || !cell.text.empty()) << "caption \"" << item.text << "\" blanked";
        }
    }
}
