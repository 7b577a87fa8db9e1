// A report list that prints itself as a table: the print dialog, then the
// page header, the column titles and the rows (the selected ones when there
// are any, else all), over as many pages as they need.
#pragma once

#include <wx/listctrl.h>

#include "qvxcwin/controls/ListPrintPlan.h"

class CListCtrlPrint : public wxListCtrl {
public:
    using wxListCtrl::wxListCtrl;

    // Nothing is printed when the dialog is cancelled.
    void PrintList(const wxString &header, int first);
    // What would be printed: every row, or only the selected ones.
    ListPrintSource PrintSource(const wxString &header, bool selected_only) const;
};
