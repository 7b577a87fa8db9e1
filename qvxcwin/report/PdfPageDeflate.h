#pragma once
// libharu holds every page's drawing operators raw in memory until the
// document is saved, so a report of many thousand table pages would keep
// them all uncompressed. A page that is finished is deflated at once.
#include <hpdf.h>

// Deflates the contents of a page that will not be drawn on again and marks
// them as such, so that saving writes them as they are. False (the page
// untouched) when it has no single contents stream of its own.
bool PdfDeflateFinishedPage(HPDF_Page page);
