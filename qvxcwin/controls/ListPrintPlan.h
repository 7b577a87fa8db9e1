// Where a printed list puts its texts and lines, without a printer: the
// page header, the column titles and the rows, in page sets of the columns
// that fit the page width, each set starting on a new page and continuing
// on further pages as the rows need.
#pragma once

#include <vector>

#include <wx/string.h>

struct ListPrintText {
    int x, y;
    wxString text;
};

struct ListPrintLine {
    int x1, y1, x2, y2;
};

struct ListPrintPage {
    std::vector<ListPrintText> texts;
    std::vector<ListPrintLine> lines;
};

struct ListPrintSource {
    wxString header;
    std::vector<int> widths;  // of every column, list pixels
    std::vector<wxString> titles;
    std::vector<std::vector<wxString>> rows;  // the rows to print, cells of every column
    // The widest text of each column (its title and cells) in the page's
    // units, when known: a list wider than the page is then narrowed to fit
    // it, as far as its texts allow.
    std::vector<int> text_widths;
};

// The pages for a printable area of width x height dots at dpi dots per
// inch, from column first on (a negative one counts as 0). A list pixel
// prints as 1/120 inch (less where the source's text widths let a list too
// wide for the page fit it), the margins are a third of an inch, a line a
// fifth.
std::vector<ListPrintPage> PlanListPrint(const ListPrintSource &source, int first, int width, int height, int dpi);

// The font height of the printed list: 2.3 mm in dots.
int ListPrintFontHeight(int dpi);
