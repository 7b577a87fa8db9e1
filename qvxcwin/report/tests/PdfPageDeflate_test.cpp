// Finished pages deflated before the document is saved: the held bytes
// shrink, and the saved file reads as one whose pages the library itself
// compressed (its filter named once, the bytes compressed once).
#include <gtest/gtest.h>

#include <hpdf.h>
#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>

#include <string>

#include "qvxcwin/report/PdfPageDeflate.h"
#include "qvxcwin/report/tests/pdf_tools.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

void IgnoreError(HPDF_STATUS, HPDF_STATUS, void *) {}

HPDF_UINT32 HeldBytes(HPDF_Page page) {
    return HPDF_Stream_Size(static_cast<HPDF_PageAttr>(page->attr)->contents->stream);
}

// A table-like page: many short texts, as the measurements table draws.
void FillPage(HPDF_Doc doc, HPDF_Page page, int number) {
    HPDF_Page_SetFontAndSize(page, HPDF_GetFont(doc, "Helvetica", nullptr), 8);
    for (int row = 0; row < 60; row++) {
        HPDF_Page_BeginText(page);
        const std::string text = "strona " + std::to_string(number) + " wiersz " + std::to_string(row);
        HPDF_Page_TextOut(page, 40, 800 - 12.0f * static_cast<float>(row), text.c_str());
        HPDF_Page_EndText(page);
    }
}

}  // namespace

TEST(PdfPageDeflate, FinishedPagesAreHeldCompressedAndSavedReadable) {
    for (HPDF_UINT mode : {HPDF_COMP_NONE, HPDF_COMP_ALL}) {
        SCOPED_TRACE(mode);
        TempFolder folder;
        HPDF_Doc doc = HPDF_New(IgnoreError, nullptr);
        ASSERT_NE(nullptr, doc);
        HPDF_SetCompressionMode(doc, mode);
        HPDF_Page first = HPDF_AddPage(doc);
        FillPage(doc, first, 1);
        const HPDF_UINT32 raw = HeldBytes(first);
        ASSERT_TRUE(PdfDeflateFinishedPage(first));
        EXPECT_LT(HeldBytes(first) * 4, raw);
        // A page deflated twice would be unreadable: the second call finds
        // it marked and leaves it.
        EXPECT_FALSE(PdfDeflateFinishedPage(first));
        HPDF_Page second = HPDF_AddPage(doc);
        FillPage(doc, second, 2);
        // An empty page is finished as it is.
        EXPECT_TRUE(PdfDeflateFinishedPage(HPDF_AddPage(doc)));
        const std::string path = folder.path() + "/deflated.pdf";
        ASSERT_EQ(HPDF_OK, HPDF_SaveToFile(doc, path.c_str()));
        HPDF_Free(doc);

        int status = -1;
        RunTool("qpdf --check '" + path + "'", &status);
        EXPECT_EQ(0, status);
        const std::string text = PdfText(path);
        EXPECT_NE(std::string::npos, text.find("strona 1 wiersz 0")) << text.substr(0, 200);
        EXPECT_NE(std::string::npos, text.find("strona 1 wiersz 59"));
        EXPECT_NE(std::string::npos, text.find("strona 2 wiersz 59"));
        EXPECT_EQ("3\n", RunTool("qpdf --show-npages '" + path + "'"));
    }
}

TEST(PdfPageDeflate, NoPageIsLeftAlone) { EXPECT_FALSE(PdfDeflateFinishedPage(nullptr)); }
