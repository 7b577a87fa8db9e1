// The lists of the log-data windows: report lists with grid lines and a
// bold header, and their columns from a table.
#pragma once

#include <functional>
#include <vector>

#include "qvxcwin/logview/LogDataPages.h"

class wxListCtrl;
class wxWindow;

// The list style: report view with grid lines, one selected row at most
// when single.
long LogDataListStyle(bool single_selection);
// Shows the list's header in bold.
void BoldListHeader(wxListCtrl *list);
// The columns of a list whose widths follow from its client width.
using ColumnsOfWidth = std::function<std::vector<PageColumn>(int width)>;
// Left-aligned columns with their headings, at widths from the list's
// client width. The toolkit gives a new window its place only after it was
// made, so the widths are laid again once, at the first other width the
// list gets; later sizes leave them as they are.
void AddPageColumns(wxListCtrl *list, const ColumnsOfWidth &columns);
// The list's header window (nullptr when it has none).
wxWindow *ListHeader(wxListCtrl *list);
