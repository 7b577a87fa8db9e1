/*
 * Prints a wxPrintout into a PDF through GTK's print operation, paints preview pages into images,
 * and turns pdftotext's output into word boxes. PrintToPdf connects three signal handlers that
 * share one Job: begin_print makes the device context and tells GTK the number of pages, draw_page
 * prints one page for each signal, and end_print closes the document. The handlers return nothing
 * to GTK, so failures and the page count travel back in the Job. PdfWords reads a finished file,
 * and its list is what WordsOf and ExpectWordsOnThePage work on.
 */
#include "qvxcwin/testing/PrintToFile.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>

#include <wx/dcmemory.h>
#include <wx/dcprint.h>
#include <wx/gtk/print.h>
#include <wx/print.h>

#include "qvxcwin/testing/WindowTest.h"

namespace {

// What wxGtkPrinter does between the print operation's signals.
struct Job {
    wxPrintout *printout = nullptr;
    wxPrintData data;
    // Made in begin_print, as it needs GTK's print context, and released in PrintToPdf once the
    // run is over.
    std::unique_ptr<wxPrinterDC> dc;
    int pages = 0;
    bool failed = false;
};

void begin_print(GtkPrintOperation *operation, GtkPrintContext *context, gpointer user) {
    Job &job = *static_cast<Job *>(user);
    auto *native = static_cast<wxGtkPrintNativeData *>(job.data.GetNativeData());
    // Must come before the wxPrinterDC is made: the device context draws on the print context that
    // it finds in the native data.
    native->SetPrintContext(context);
    job.dc = std::make_unique<wxPrinterDC>(job.data);
    if (!job.dc->IsOk()) {
        job.failed = true;
        gtk_print_operation_cancel(operation);
        return;
    }
    wxPrintout &p = *job.printout;
    p.SetPPIScreen(wxGetDisplayPPI());
    p.SetPPIPrinter(job.dc->GetResolution(), job.dc->GetResolution());
    p.SetDC(job.dc.get());
    int w = 0, h = 0;
    job.dc->GetSize(&w, &h);
    p.SetPageSizePixels(w, h);
    p.SetPaperRectPixels(wxRect(0, 0, w, h));
    // The same two variables now take millimetres, so the pixel size has to be handed over before
    // this call.
    job.dc->GetSizeMM(&w, &h);
    p.SetPageSizeMM(w, h);
    p.OnPreparePrinting();
    int min = 0, max = 0, from = 0, to = 0;
    p.GetPageInfo(&min, &max, &from, &to);
    p.OnBeginPrinting();
    // Both ends count: min 1 and max 3 give 3 pages, min 1 and max 0 give none. The range that the
    // printout proposes in from and to is not used here.
    job.pages = std::max(0, max - min + 1);
    // GTK accepts only a positive number, so an empty printout still gets one draw-page signal,
    // and HasPage decides there whether anything is drawn.
    gtk_print_operation_set_n_pages(operation, std::max(1, job.pages));
    if (!p.OnBeginDocument(min, max)) job.failed = true;
}

void draw_page(GtkPrintOperation *, GtkPrintContext *, gint page, gpointer user) {
    Job &job = *static_cast<Job *>(user);
    int min = 0, max = 0, from = 0, to = 0;
    job.printout->GetPageInfo(&min, &max, &from, &to);
    // GTK counts pages from 0 and the printout from min: with min 1, GTK's page 0 is the
    // printout's page 1.
    if (!job.printout->HasPage(page + min)) return;
    job.dc->StartPage();
    if (!job.printout->OnPrintPage(page + min)) job.failed = true;
    job.dc->EndPage();
}

void end_print(GtkPrintOperation *, GtkPrintContext *, gpointer user) {
    Job &job = *static_cast<Job *>(user);
    job.printout->OnEndDocument();
    job.printout->OnEndPrinting();
}

}  // namespace

bool PrintToPdf(wxPrintout &printout, const std::string &path, wxPrintOrientation orientation, int *pages) {
    Job job;
    job.printout = &printout;
    job.data.SetPaperId(wxPAPER_A4);
    job.data.SetOrientation(orientation);
    job.data.SetQuality(wxPRINT_QUALITY_MEDIUM);  // 600 dpi, as a printer's usual setting
    // Carries the settings above into the native data that begin_print's device context is made
    // from, so it has to follow the setters.
    job.data.ConvertToNative();
    GtkPrintOperation *operation = gtk_print_operation_new();
    GtkPageSetup *setup = gtk_page_setup_new();
    GtkPaperSize *a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size_and_default_margins(setup, a4);
    // Paper and orientation are given twice, to the toolkit's data above and to GTK's page setup
    // here; the two must agree or the layout would not fit the page that GTK writes.
    gtk_page_setup_set_orientation(setup, orientation == wxLANDSCAPE ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                     : GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_print_operation_set_default_page_setup(operation, setup);
    gtk_print_operation_set_export_filename(operation, path.c_str());
    g_signal_connect(operation, "begin-print", G_CALLBACK(begin_print), &job);
    g_signal_connect(operation, "draw-page", G_CALLBACK(draw_page), &job);
    g_signal_connect(operation, "end-print", G_CALLBACK(end_print), &job);
    GError *error = nullptr;
    // Exporting shows no dialog, and the call returns only when the operation has ended, so the
    // handlers can work on a Job that lives on this stack.
    const GtkPrintOperationResult result =
        gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_EXPORT, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    // The printout belongs to the caller and lives on, so it must let go of the device context
    // before that is destroyed.
    job.printout->SetDC(nullptr);
    job.dc.reset();
    g_object_unref(operation);
    g_object_unref(setup);
    gtk_paper_size_free(a4);
    if (pages != nullptr) *pages = job.pages;
    // Both are needed: GTK can finish the file although the printout refused its document or a
    // page.
    return result == GTK_PRINT_OPERATION_RESULT_APPLY && !job.failed;
}

wxImage RenderPreview(wxPrintout *shown, wxPrintout *for_printing, wxWindow *parent, int page) {
    auto *preview = new wxPrintPreview(shown, for_printing);
    if (!preview->IsOk()) {
        // Deletes both printouts too, as the preview owns them; the caller must not use them after
        // this function, whatever it returns.
        delete preview;
        return wxImage();
    }
    auto *frame = new wxPreviewFrame(preview, parent, "preview", wxDefaultPosition, wxSize(1000, 900));
    // Creates the canvas that GetCanvas gives below.
    frame->Initialize();
    preview->SetCurrentPage(page);
    frame->Show();
    PumpEvents();
    wxPreviewCanvas *canvas = preview->GetCanvas();
    // The virtual size covers the whole scrolled area, so a page larger than the window is not cut
    // off.
    const wxSize size = canvas->GetVirtualSize();
    wxBitmap bitmap(size, 24);
    {
        // The inner scope ends the device context's hold on the bitmap before the bitmap is
        // converted to an image.
        wxMemoryDC dc(bitmap);
        // Any colour but pure white would do: the search below takes white pixels for paper.
        dc.SetBackground(wxBrush(wxColour(1, 2, 3)));
        dc.Clear();
        preview->PaintPage(canvas, dc);
    }
    // Its own close ends the window's modality.
    frame->Close(true);
    // The closed frame is destroyed only when events and idle work run; the preview goes with it,
    // so neither preview nor canvas may be used from here on.
    PumpEvents();
    // The paper is the white area's bounding box.
    const wxImage all = bitmap.ConvertToImage();
    // The box starts inside out, so the first white pixel sets all four sides. Without one, right
    // stays at -1, less than left, and an invalid image is returned.
    int left = all.GetWidth(), top = all.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < all.GetHeight(); y++)
        for (int x = 0; x < all.GetWidth(); x++)
            if (all.GetRed(x, y) == 255 && all.GetGreen(x, y) == 255 && all.GetBlue(x, y) == 255) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < left) return wxImage();
    // A rectangle made of two points includes both: left 10 and right 20 give a width of 11.
    const wxImage paper = all.GetSubImage(wxRect(wxPoint(left, top), wxPoint(right, bottom)));
    // QVX_KEEP_PICTURES=folder keeps what the test saw.
    if (const char *keep = std::getenv("QVX_KEEP_PICTURES")) {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
        // Null outside a running test; the picture is then named "preview".
        const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
        paper.SaveFile(wxString(keep) + "/" + (test != nullptr ? test->name() : "preview") + "-preview.png",
                       wxBITMAP_TYPE_PNG);
    }
    return paper;
}

// When pdftotext cannot be run or writes nothing, the list is empty; no error is reported.
std::vector<PdfWord> PdfWords(const std::string &path) {
    std::vector<PdfWord> words;
    FILE *p = popen(("pdftotext -bbox '" + path + "' - 2>/dev/null").c_str(), "r");
    if (p == nullptr) return words;
    std::string html;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) html.append(buf, n);
    pclose(p);
    // One pattern for two kinds of item, so that pages and words are met in document order: groups
    // 1 and 2 belong to a page, groups 3 to 7 to a word.
    static const std::regex item_re(
        R"re(<page width="([0-9.]+)" height="([0-9.]+)">|<word xMin="([0-9.-]+)" yMin="([0-9.-]+)" xMax="([0-9.-]+)" yMax="([0-9.-]+)">([^<]*)</word>)re");
    int page = 0;
    double width = 0, height = 0;
    for (std::sregex_iterator i(html.begin(), html.end(), item_re), end; i != end; ++i) {
        const std::smatch &m = *i;
        // A page's item comes before its words, so its number and size are kept for the words that
        // follow.
        if (m[1].matched) {
            page++;
            width = std::atof(m[1].str().c_str());
            height = std::atof(m[2].str().c_str());
            continue;
        }
        PdfWord w;
        w.page = page;
        w.x_min = std::atof(m[3].str().c_str());
        w.y_min = std::atof(m[4].str().c_str());
        w.x_max = std::atof(m[5].str().c_str());
        w.y_max = std::atof(m[6].str().c_str());
        w.page_width = width;
        w.page_height = height;
        w.text = m[7].str();
        // The few entities pdftotext writes.
        for (const auto &[from, to] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"},
                                       {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}}) {
            for (size_t at = w.text.find(from); at != std::string::npos; at = w.text.find(from, at + 1))
                w.text.replace(at, from.size(), to);
        }
        words.push_back(w);
    }
    return words;
}

void ExpectWordsOnThePage(const std::vector<PdfWord> &words, double min_height, double max_height, bool turned) {
    // An empty list passes, so a test that expects words must check for them itself.
    for (const PdfWord &w : words) {
        EXPECT_GE(w.x_min, 0) << w.text;
        EXPECT_GE(w.y_min, 0) << w.text;
        EXPECT_LE(w.x_max, w.page_width) << w.text;
        EXPECT_LE(w.y_max, w.page_height) << w.text;
        // The shorter side counts: an upright word 10 wide and 40 high is measured as 10. A level
        // word narrower than it is high, such as a single thin letter, is measured by its width as
        // well.
        const double height = turned ? std::min(w.Height(), w.x_max - w.x_min) : w.Height();
        EXPECT_GT(height, min_height) << w.text;
        EXPECT_LT(height, max_height) << w.text;
    }
}

std::vector<PdfWord> WordsOf(const std::vector<PdfWord> &words, const std::string &text) {
    std::vector<PdfWord> out;
    for (const PdfWord &w : words)
        if (w.text == text) out.push_back(w);
    return out;
}
