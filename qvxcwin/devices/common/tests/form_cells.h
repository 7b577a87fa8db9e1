// What a form window shows for a control: the last cell of its id in the
// list a view model made (later cells override earlier ones).
#pragma once

#include <algorithm>
#include <initializer_list>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qvxcwin/devices/framework/CViewDeviceForm.h"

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

// The cells that write a decimal number with a point while the options ask
// for a comma (call make with a comma in force). Version numbers (x.y.z,
// beside "nr" or a model's name, or in the cells named) are not decimals.
template <class Make>
std::vector<std::string> PointDecimals(const Make &make, std::initializer_list<int> versions = {}) {
    static const std::regex decimal("(^|[^0-9.])-?[0-9]+\\.[0-9]+([^0-9.]|$)");
    std::vector<std::string> found;
    for (const FormCell &cell : make()) {
        if (std::find(versions.begin(), versions.end(), cell.id) != versions.end()) continue;
        const std::string text = cell.text.utf8_string();
        if (text.find("nr ") != std::string::npos || text.find("TQ") != std::string::npos) continue;
        if (std::regex_search(text, decimal)) found.push_back(std::to_string(cell.id) + ": " + text);
    }
    return found;
}
