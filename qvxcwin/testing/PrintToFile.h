// Printing a printout as the program's printer does it (the toolkit's GTK
// printer device context at the printer's resolution), into a PDF file
// instead of a printer; and reading back where the words of a PDF lie.
#pragma once

#include <string>
#include <vector>

#include <wx/cmndata.h>
#include <wx/image.h>

class wxPrintout;
class wxWindow;

// Every page of the printout on A4 paper; false when GTK could not write
// the file. pages (when given) gets the number of pages printed.
bool PrintToPdf(wxPrintout &printout, const std::string &path, wxPrintOrientation orientation = wxPORTRAIT,
                int *pages = nullptr);

// A page of the print preview as its window shows it (the preview owns
// both printouts): the paper alone, cut out of the preview's canvas; an
// invalid image when the preview cannot be made.
wxImage RenderPreview(wxPrintout *shown, wxPrintout *for_printing, wxWindow *parent, int page = 1);

// One word of a PDF page as `pdftotext -bbox` places it, in points from
// the page's top-left corner.
struct PdfWord {
    int page = 0;  // from 1
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    double page_width = 0, page_height = 0;
    std::string text;  // UTF-8
    double Height() const { return y_max - y_min; }
};
std::vector<PdfWord> PdfWords(const std::string &path);
// Test failures for every word outside its page or of a height outside
// (min_height, max_height) points; with turned, words standing upright
// (turned text) are measured by their width.
void ExpectWordsOnThePage(const std::vector<PdfWord> &words, double min_height, double max_height,
                          bool turned = false);
// The words whose text is exactly this.
std::vector<PdfWord> WordsOf(const std::vector<PdfWord> &words, const std::string &text);
