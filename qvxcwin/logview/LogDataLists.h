// The lists of the log-data windows: report lists with grid lines and a
// bold header, and their columns from a table.
#pragma once

#include <vector>

#include "qvxcwin/logview/LogDataPages.h"

class wxListCtrl;
class wxWindow;

// The list style: report view with grid lines, one selected row at most
// when single.
long LogDataListStyle(bool single_selection);
// Shows the list's header in bold.
void BoldListHeader(wxListCtrl *list);
// Left-aligned columns with their headings and widths.
void AddPageColumns(wxListCtrl *list, const std::vector<PageColumn> &columns);
// The list's header window (nullptr when it has none).
wxWindow *ListHeader(wxListCtrl *list);
