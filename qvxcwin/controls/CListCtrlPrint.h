// A report list that prints itself as a table: the print dialog, then the
// page header, the column titles and the rows (the selected ones when there
// are any, else all), over as many pages as they need.
#pragma once

#include <vector>

#include <wx/listctrl.h>
#include <wx/print.h>

#include "qvxcwin/controls/ListPrintPlan.h"

// The planned pages of a list, laid out for the page once the printer (or
// the preview) is known, in units of a screen pixel so that both show the
// same.
class CListCtrlPrintout : public wxPrintout {
public:
    CListCtrlPrintout(ListPrintSource source, int first);

    void OnPreparePrinting() override;
    void GetPageInfo(int *min, int *max, int *from, int *to) override;
    bool HasPage(int page) override;
    bool OnPrintPage(int page) override;

    // The print font: Arial 2.3 mm high.
    static wxFont Font();

private:
    ListPrintSource m_source;
    int m_first;
    std::vector<ListPrintPage> m_pages;
};

class CListCtrlPrint : public wxListCtrl {
public:
    using wxListCtrl::wxListCtrl;

    // Nothing is printed when the dialog is cancelled.
    void PrintList(const wxString &header, int first);
    // The printout PrintList prints (and a preview shows).
    wxPrintout *CreatePrintout(const wxString &header, int first) const;
    // What would be printed: every row, or only the selected ones.
    ListPrintSource PrintSource(const wxString &header, bool selected_only) const;
};
