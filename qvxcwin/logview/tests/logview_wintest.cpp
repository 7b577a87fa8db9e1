#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdlib>

#include "qvxcwin/logdata/tests/logdata_test_util.h"
#include "qvxcwin/logview/CViewLogDataHistogram.h"
#include "qvxcwin/logview/CViewLogDataReport.h"
#include "qvxcwin/logview/HimetricScope.h"
#include "qvxcwin/logview/LogViewEnvironment.h"
#include "qvxcwin/testing/PrintToFile.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

const wxColour kGreen(0, 255, 0);

// Pixels of text ink (smoothed edges included).
int DarkPixels(const wxImage &image, const wxRect &area) {
    int n = 0;
    for (int y = area.GetTop(); y <= area.GetBottom(); y++)
        for (int x = area.GetLeft(); x <= area.GetRight(); x++)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 128) n++;
    return n;
}

// The log-data options' own forms: decimal comma, "2024.01.02 10:00:00".
class PlainEnvironment : public LogViewEnvironment {
public:
    LogDataOptions DataOptions() const override { return LogDataOptions{}; }
};

class LogViewWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogViewEnvironment(&environment);
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(900, 700));
        log = MemoryLog();
    }
    void TearDown() override {
        frame->Destroy();
        PumpEvents();
        SetLogViewEnvironment(nullptr);
    }
    // 20,5 21,5 21,5 22,5 a minute apart, binned by whole degrees from
    // 20,0 to 23,0: bins 20, 21 and 22 hold 60, 120 and 60 s.
    CHistogramViewWindow *BinnedHistogram() {
        const uint32_t t0 = Local(2024, 1, 2, 10);
        AddRecords(*log, "t", kX31, {{t0, 205}, {t0 + 60, 215}, {t0 + 120, 215}, {t0 + 180, 225}});
        auto *window = new CHistogramViewWindow(frame);
        HistogramRequest request;
        request.entry = "t";
        request.lower = 200;
        request.upper = 230;
        request.step = 10;
        request.decimals = 1;
        window->Build(log.get(), request);
        return window;
    }

    PlainEnvironment environment;
    wxFrame *frame = nullptr;
    std::unique_ptr<CLogDataNoFile> log;
};

TEST_F(LogViewWindowTest, HistogramShowsGreenBarsUnderItsTitle) {
    CHistogramViewWindow *window = BinnedHistogram();
    frame->Show();
    PumpEvents();
    EXPECT_GT(window->Canvas()->GetClientSize().y, 100);
    EXPECT_FALSE(window->StatusBar()->GetStatusText().empty());

    const wxSize size(800, 500), ppi(96, 96);
    std::vector<wxRect> bars;
    wxRect title;
    bool titled = false;
    const wxImage image = RenderImage(size, [&](wxDC &dc) {
        PaintHistogram(dc, wxRect(size), ppi, window->Model(), false);
        // Where the picture put things, in the image's pixels.
        HimetricScope scope(dc, wxRect(size), ppi);
        const HistogramPicture picture = HistogramLayout(scope, window->Model());
        auto device = [&](const HistRect &r) { return wxRect(scope.At(r.left, r.top), scope.At(r.right, r.bottom)); };
        for (const HistRect &b : picture.bars) bars.push_back(device(b));
        for (const HistText &t : picture.texts)
            if (t.text.rfind("Histogram - t", 0) == 0) {
                title = device(t.rect);
                titled = true;
            }
    });
    ASSERT_TRUE(titled);
    ASSERT_EQ(3u, bars.size());
    for (const wxRect &b : bars) {
        const wxPoint c(b.x + b.width / 2, b.y + b.height / 2);
        EXPECT_EQ(kGreen, PixelAt(image, c.x, c.y)) << PixelText(image, c.x, c.y);
    }
    // The middle bin holds twice the time of the others: its bar is about
    // twice as high, on the same base line.
    EXPECT_NEAR(2.0, double(bars[1].height) / bars[0].height, 0.1);
    EXPECT_NEAR(bars[0].GetBottom(), bars[1].GetBottom(), 1);
    // Outside the bars no green.
    EXPECT_EQ(0, CountPixels(image, wxRect(0, 0, size.x, std::min(bars[0].y, bars[1].y) - 2), kGreen));
    // The title is drawn in black above the bars.
    EXPECT_LT(title.GetBottom(), bars[1].y);
    EXPECT_GT(DarkPixels(image, title.Intersect(wxRect(size))), 40);
    if (const char *keep = getenv("QVX_KEEP_IMAGE")) image.SaveFile(keep, wxBITMAP_TYPE_BMP);
}

// On paper the histogram is laid out as on screen: its texts inside the
// page, readable, the axis values in their order under the caption, each
// bar's amount above the axis.
TEST_F(LogViewWindowTest, APrintedHistogramKeepsItsTextsInPlace) {
    CHistogramViewWindow *window = BinnedHistogram();
    TempFolder folder;
    CHistogramPrintout printout(window->Model());
    int pages = 0;
    ASSERT_TRUE(PrintToPdf(printout, folder / "histogram.pdf", wxPORTRAIT, &pages));
    EXPECT_EQ(1, pages);
    const std::vector<PdfWord> words = PdfWords(folder / "histogram.pdf");
    ASSERT_FALSE(words.empty());
    // The bars' amounts stand turned: their height is their length.
    ExpectWordsOnThePage(words, 0, 12, true);
    auto first = [&](const std::string &text) {
        const std::vector<PdfWord> found = WordsOf(words, text);
        EXPECT_FALSE(found.empty()) << text;
        return found.empty() ? PdfWord{} : found[0];
    };
    const PdfWord caption = first("Histogram"), low = first("20,0"), high = first("23,0");
    EXPECT_LT(caption.y_max, low.y_min);
    EXPECT_NEAR(low.y_min, high.y_min, 1);
    EXPECT_LT(low.x_max, high.x_min);
    // The amounts (seconds) stand above the axis values.
    for (const char *amount : {"60", "120"}) EXPECT_LT(first(amount).y_max, low.y_min) << amount;
}

TEST_F(LogViewWindowTest, HistogramSwitchesComeInPairs) {
    AddRecords(*log, "t", kX31, {{Local(2024, 1, 2, 10), 205}, {Local(2024, 1, 2, 10, 1), 215}});
    auto *window = new CHistogramViewWindow(frame);
    HistogramRequest request{"t", QDM_RECORDS, 200, 230, 10, 1};
    window->Build(log.get(), request);
    EXPECT_TRUE(window->IsChecked(CHistogramViewWindow::kUnits));
    EXPECT_FALSE(window->IsChecked(CHistogramViewWindow::kPercent));
    window->OnTool(CHistogramViewWindow::kPercent);
    EXPECT_TRUE(window->IsChecked(CHistogramViewWindow::kPercent));
    EXPECT_FALSE(window->IsChecked(CHistogramViewWindow::kUnits));
    EXPECT_TRUE(window->Model().m_percent);
    EXPECT_TRUE(window->ToolBar()->GetToolState(CHistogramViewWindow::kPercent - 30000));
}

TEST_F(LogViewWindowTest, ReportTableScrollsAMillionRows) {
    constexpr uint32_t kRows = 1000000;
    const uint32_t t0 = Local(2024, 1, 2, 10);
    std::vector<qdm_cell_t> cells(kRows);
    for (uint32_t i = 0; i < kRows; i++) cells[i] = {t0 + 10 * i, 200 + i % 100};
    qdb_entry_t *e = nullptr;
    log->Check(qdb_entry_open(log.get(), &e, QDM_RECORDS, "t", kX31, 1, 6));
    log->Check(qdm_record_append_cells(log.get(), e, cells.data(), cells.size()));

    auto *window = new CReportViewWindow(frame);
    ReportTableRequest request;
    request.series = {"t"};
    window->Build(log.get(), request);
    frame->Show();
    PumpEvents();
    CReportTableList *list = window->List();
    ASSERT_EQ(long(kRows), list->GetItemCount());
    EXPECT_EQ("2024.01.02 10:00:00", list->GetItemText(0, 0));
    EXPECT_EQ("20,0", list->GetItemText(0, 1));

    list->EnsureVisible(kRows - 1);
    PumpEvents();
    EXPECT_GT(list->GetTopItem(), long(kRows) - 100);
    // The last record: 999,999 x 10 s after the first.
    const wxString last = list->GetItemText(kRows - 1, 0);
    EXPECT_EQ("2024.04.27 04:46:30", last);
    EXPECT_EQ("29,9", list->GetItemText(kRows - 1, 1));
    list->EnsureVisible(kRows / 2 + 40);
    PumpEvents();
    EXPECT_EQ("24,0", list->GetItemText(kRows / 2 + 40, 1));
    // Rows are made as they are shown: the table holds far less than a text
    // per record.
    EXPECT_LT(window->Table()->MemoryUse(), size_t(8) << 20);
}

}  // namespace
