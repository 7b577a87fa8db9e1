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
};

// The pages for a printable area of width x height dots at dpi dots per
// inch, from column first on (a negative one counts as 0). A list pixel
// prints as 1/120 inch, the margins are a third of an inch, a line a
// fifth.
std::vector<ListPrintPage> PlanListPrint(const ListPrintSource &source, int first, int width, int height, int dpi);

// The font height of the printed list: 2.3 mm in dots.
int ListPrintFontHeight(int dpi);
