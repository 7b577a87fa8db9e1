#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <wx/time.h>
#include <wx/utils.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcps.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/dir.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "qvxcwin/graph/CControlGraph.h"
#include "qvxcwin/graph/CGraphCtrl.h"
#include "qvxcwin/graph/CViewLogDataGraph.h"
#include "qvxcwin/graph/GraphDialogForm.h"
#include "qvxcwin/graph/tests/graph_fixture.h"
#include "qvxcwin/logdata/GraphTrace.h"
#include "qvxcwin/testing/PrintToFile.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"

using namespace graph_fixture;

namespace {

const wxColour kRedPixel(255, 0, 0), kBluePixel(0, 0, 255), kGreenPixel(0, 216, 0);

// Runs events until the condition holds; false when it never does (the
// bound only keeps a broken build from hanging, so it allows a loaded
// machine).
bool WaitFor(const std::function<bool()> &done) {
    const wxLongLong until = wxGetLocalTimeMillis() + 60000;
    while (!done()) {
        if (wxGetLocalTimeMillis() > until) return false;
        wxTheApp->Yield(true);
        PumpEvents();
        wxMilliSleep(5);
    }
    return true;
}

// Pixels of one colour within a square around a point.
int Near(const wxImage &image, wxPoint p, int radius, const wxColour &c) {
    return CountPixels(image, wxRect(p.x - radius, p.y - radius, 2 * radius + 1, 2 * radius + 1), c);
}

class GraphWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char *keep = std::getenv("QVX_KEEP_PICTURES")) pictures = keep;
        frame = new wxFrame(nullptr, wxID_ANY, "graph", wxDefaultPosition, wxSize(820, 660));
        graph = new CGraphCtrl;
        ASSERT_TRUE(graph->Create(frame, wxID_ANY, wxRect(0, 0, 800, 600)));
        frame->Show();
        PumpEvents();
        graph->SetSize(800, 600);
        Show(graph->model(), *log);
        PumpEvents();
    }
    void TearDown() override {
        frame->Destroy();
        PumpEvents();
    }
    GraphModel &M() { return graph->model(); }
    wxImage Render() {
        wxImage image = graph->RenderImage(wxSize(800, 600));
        if (pictures.empty()) return image;
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
        image.SaveFile(pictures + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png", wxBITMAP_TYPE_PNG);
        return image;
    }

    std::unique_ptr<CLogDataNoFile> log = Log();
    wxFrame *frame = nullptr;
    CGraphCtrl *graph = nullptr;
    std::string pictures;
};

}  // namespace

TEST_F(GraphWindow, TwoSeriesOnOneAxisWithAGapAndADashedThreshold) {
    wxImage image = Render();
    const GraphModel &m = M();
    ASSERT_EQ(1u, m.m_seriesList.axes.size());
    const GraphLayout &l = m.m_layout;
    // The background inside the plot, away from lines and grid.
    EXPECT_EQ(*wxBLACK, PixelAt(image, l.plot_left + 3, l.plot_top + 3));
    // The frame in the foreground colour.
    EXPECT_EQ(*wxWHITE, PixelAt(image, l.plot_left, (l.plot_top + l.plot_bottom) / 2));
    // t: a red line between its points.
    const wxPoint a = Point(m, At(6, 0), 205), b = Point(m, At(6, 30), 215);
    EXPECT_GT(Near(image, wxPoint((a.x + b.x) / 2, (a.y + b.y) / 2), 1, kRedPixel), 0);
    // t2: a blue line up to 07:00, then the two-hour gap: a square at each
    // end and nothing between them.
    const wxPoint g1 = Point(m, At(7, 0), 240), g2 = Point(m, At(9, 0), 250);
    EXPECT_GT(Near(image, g1, 1, kBluePixel), 0);
    EXPECT_GT(Near(image, g2, 1, kBluePixel), 0);
    const wxPoint gap = Point(m, At(8, 0), 245);
    EXPECT_EQ(0, Near(image, gap, 4, kBluePixel));
    const wxPoint l1 = Point(m, At(6, 0), 230), l2 = Point(m, At(7, 0), 240);
    EXPECT_GT(Near(image, wxPoint((l1.x + l2.x) / 2, (l1.y + l2.y) / 2), 1, kBluePixel), 0);
    // The threshold: green dashes along its value, with gaps between.
    const wxPoint d1 = Point(m, At(6, 0), 235), d2 = Point(m, At(10, 0), 235);
    const int green = CountPixels(image, wxRect(d1.x, d1.y, d2.x - d1.x, 1), kGreenPixel);
    EXPECT_GT(green, (d2.x - d1.x) * 3 / 14);
    EXPECT_LT(green, (d2.x - d1.x) * 11 / 14);
    EXPECT_EQ(kGreenPixel, PixelAt(image, d1.x + 14, d1.y));
    EXPECT_NE(kGreenPixel, PixelAt(image, d1.x + 14 + 10, d1.y));
}

TEST_F(GraphWindow, TheLegendCarriesTheStatistics) {
    wxImage image = Render();
    wxMemoryDC dc;
    wxBitmap scratch(8, 8);
    dc.SelectObject(scratch);
    dc.SetFont(GraphFont());
    DcTextMeasure measure(dc);
    std::vector<LegendEntry> legend = M().LayoutLegend(measure, nullptr);
    ASSERT_EQ(2u, legend.size());  // the threshold has no entry
    EXPECT_EQ(wxString::FromUTF8("t (Min:20,5 Maks:22,5 Śr:21,5 MKT:21,5 °C)"), GraphText(legend[0].text));
    EXPECT_EQ("2:", legend[1].number_text);
    // The colour boxes in the series' colours, the texts written.
    const LegendEntry &e = legend[0];
    EXPECT_EQ(kRedPixel, PixelAt(image, (e.box.left + e.box.right) / 2, (e.box.top + e.box.bottom) / 2));
    EXPECT_EQ(kBluePixel, PixelAt(image, (legend[1].box.left + legend[1].box.right) / 2,
                                  (legend[1].box.top + legend[1].box.bottom) / 2));
    EXPECT_GT(CountPixels(image, wxRect(e.text_rect.left, e.text_rect.top, e.text_rect.right - e.text_rect.left,
                                        e.text_rect.bottom - e.text_rect.top), *wxWHITE), 40);
    // Without statistics the entry is the name alone.
    M().ToggleMinMax();
    EXPECT_EQ("t", M().LayoutLegend(measure, nullptr)[0].text);
}

TEST_F(GraphWindow, TheSamePictureFromOneLineAColumn) {
    // Many points a pixel column, drawn with merged and with plain runs.
    M().m_seriesList.RemoveAll();
    qdb_entry_t *cache = nullptr;
    for (uint32_t i = 0; i < 20000; i++) {
        const uint32_t v = 200 + (i * 7919u) % 60;
        log->AppendRecord(&cache, "dense", "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7",
                          qdm_cell_t{static_cast<uint32_t>(At(6) + i), v});
    }
    M().m_timeFrom = At(6);
    M().m_timeTo = At(6) + 20000;
    M().m_seriesList.AddSeries(*log, 0, "dense", kRed);
    M().Refresh();
    wxImage merged = Render();
    class Plain : public GraphCanvas {
    public:
        explicit Plain(wxDC &dc) : dc(dc) {}
        void Line(int x1, int y1, int x2, int y2) override { dc.DrawLine(x1, y1, x2, y2); }
        void Square(int left, int top, int side) override { dc.DrawRectangle(left, top, side, side); }
        wxDC &dc;
    };
    // The series again over the same picture without the merge: nothing
    // changes.
    wxBitmap bitmap(merged);
    {
        wxMemoryDC dc(bitmap);
        if (wxGraphicsContext *gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
        dc.SetPen(wxPen(*wxBLUE, M().m_lineWidthMult));
        Plain canvas(dc);
        TraceSeries(M(), *M().m_seriesList.series[0], canvas, {false, false});
    }
    wxImage plain = bitmap.ConvertToImage();
    int red = 0, blue = 0;
    const GraphLayout &l = M().m_layout;
    for (int y = l.plot_top - 2; y <= l.plot_bottom + 2; y++)
        for (int x = l.plot_left - 2; x <= l.plot_right + 2; x++) {
            red += PixelAt(plain, x, y) == kRedPixel;
            blue += PixelAt(plain, x, y) == wxColour(0, 0, 255) && PixelAt(merged, x, y) != kRedPixel;
        }
    EXPECT_EQ(0, blue);  // every plain pixel was already drawn merged
    EXPECT_EQ(0, red);   // and every merged pixel is covered by the plain
    EXPECT_GT(CountPixels(plain, wxRect(l.plot_left, l.plot_top, l.plot_width, l.plot_height), wxColour(0, 0, 255)),
              l.plot_width);
}

TEST_F(GraphWindow, TheGridIsAGreyDotEveryEightPixels) {
    wxImage image = Render();
    GraphModel &m = M();
    const GraphLayout &l = m.m_layout;
    ASSERT_EQ(1, m.m_penWidth);
    const wxColour grey(128, 128, 128);
    std::vector<int> rows, columns;
    for (const ValueTick &t : m.ValueTicks(*m.m_seriesList.axes[0]))
        if (t.y > l.plot_top && t.y < l.plot_bottom) rows.push_back(t.y);
    std::vector<TimeTick> times = m.TimeTicks();
    for (const TimeTick &t : times)
        if (t.x != l.plot_left && t.x != l.plot_right) columns.push_back(t.x);
    ASSERT_GT(rows.size(), 1u);
    ASSERT_GT(columns.size(), 1u);
    auto crossing = [](const std::vector<int> &lines, int at) {
        return std::find(lines.begin(), lines.end(), at) != lines.end();
    };
    // Along a line no series crosses: grey on every eighth pixel from its
    // start and nowhere between, but where another grid line or the frame
    // crosses it.
    auto check = [&](wxPoint start, wxPoint step, int length, const std::vector<int> &across) {
        int dots = 0, on = 0, between = 0;
        for (int i = 0; i < length; i++) {
            const wxPoint p(start.x + i * step.x, start.y + i * step.y);
            if (p.x == l.plot_left || p.y == l.plot_top) continue;
            const bool is_grey = PixelAt(image, p.x, p.y) == grey;
            if (i % 8 == 0) {
                dots++;
                on += is_grey;
            } else if (!crossing(across, step.x != 0 ? p.x : p.y)) {
                between += is_grey;
            }
        }
        EXPECT_GT(dots, 40);
        EXPECT_EQ(dots, on);
        EXPECT_EQ(0, between);
    };
    const int grid_x = m.GridStartX();
    check(wxPoint(grid_x, rows.back()), wxPoint(1, 0), l.plot_right - grid_x, columns);  // below every series
    const auto eight = std::find_if(times.begin(), times.end(), [](const TimeTick &t) { return t.time == At(8, 0); });
    ASSERT_NE(times.end(), eight);  // in the gap of both series
    check(wxPoint(eight->x, l.plot_top), wxPoint(0, 1), l.plot_bottom - l.plot_top, rows);
}

TEST_F(GraphWindow, ZoomByKeysAndMouse) {
    graph->SetFocus();
    const GraphLayout &l = M().m_layout;
    EXPECT_EQ(5 * 3600, l.span);
    const wxPoint centre((l.plot_left + l.plot_right) / 2, (l.plot_top + l.plot_bottom) / 2);
    // The zoom-in tool from the context menu, a click in the plot.
    std::unique_ptr<wxMenu> menu = graph->BuildContextMenu();
    EXPECT_EQ(7u, menu->GetMenuItemCount());
    EXPECT_TRUE(menu->IsChecked(GraphWindowId(kGraphCmdLegend)));
    graph->OnCommand(kGraphCmdZoomIn);
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(centre);
    graph->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(kModeZoomIn, M().m_mouseMode);
    EXPECT_EQ(kModeZoomIn, graph->CursorOf(M().m_mouseMode).IsOk() ? M().m_mouseMode : -1);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(centre);
    graph->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(static_cast<int64_t>((5 * 3600 - 1) * 0.8), M().m_windowSpan);
    EXPECT_EQ(M().m_windowSpan, l.span);
    // Keys scroll by a tick and a page; End reaches the end.
    const int64_t pos = M().m_scrollPos;
    wxKeyEvent right(wxEVT_KEY_DOWN);
    right.m_keyCode = WXK_RIGHT;
    graph->GetEventHandler()->ProcessEvent(right);
    EXPECT_EQ(pos + l.time_step, M().m_scrollPos);
    wxKeyEvent end(wxEVT_KEY_DOWN);
    end.m_keyCode = WXK_END;
    graph->GetEventHandler()->ProcessEvent(end);
    EXPECT_EQ(At(10, 30), M().m_scrollPos + l.span);
    EXPECT_EQ(M().m_scrollPos - l.view_from, graph->GetScrollPos(wxHORIZONTAL));
    // The zoom-out tool, a click: back to the whole range.
    graph->OnCommand(kGraphCmdZoomOut);
    graph->GetEventHandler()->ProcessEvent(move);
    for (int i = 0; i < 3; i++) graph->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(5 * 3600, M().m_windowSpan);
    // The crosshair tool again: the mouse draws no zoom.
    graph->OnCommand(kGraphCmdCrosshair);
    EXPECT_EQ(kModeCrosshair, M().m_tool);
}

// The crosshair's value read-out covers the axis texts beneath it, and a
// dialog that opens while the crosshair holds the mouse gets it back.
TEST_F(GraphWindow, TheCrosshairCoversTheAxisTextsAndGivesTheMouseToADialog) {
    GraphModel &m = M();
    Render();
    const GraphLayout &l = m.m_layout;
    const GraphAxis &axis = *m.m_seriesList.axes[0];
    const std::vector<ValueTick> ticks = m.ValueTicks(axis);
    ASSERT_GT(ticks.size(), 4u);
    const ValueTick &tick = ticks[ticks.size() / 2];
    // Four pixels below a value text: the read-out's box covers its upper
    // part, which would show above the read-out's own text.
    const int y = tick.y + 4;
    const int x = (l.plot_left + l.plot_right) / 2;
    ASSERT_TRUE(graph->IsShownOnScreen());
    m.OnMouseMove(false, x, y, true);
    EXPECT_TRUE(m.m_captured);
    EXPECT_TRUE(graph->HasCapture());
    const wxImage image = RenderImage(wxSize(800, 600), [&](wxDC &dc) {
        graph->Draw(dc, {wxRect(0, 0, 800, 600), false, 96});
        DrawGraphCrosshair(m, dc);
    });
    const wxRect above(axis.text_left, y - 10, axis.text_right - axis.text_left, (y - l.ch / 2) - (y - 10) - 1);
    ASSERT_GT(above.height, 0);
    EXPECT_EQ(above.width * above.height, CountPixels(image, above, *wxBLACK));
    // Without the read-out the value text's ink is there.
    const wxImage plain = RenderImage(wxSize(800, 600), [&](wxDC &dc) { graph->Draw(dc, {wxRect(0, 0, 800, 600), false, 96}); });
    EXPECT_LT(CountPixels(plain, above, *wxBLACK), above.width * above.height);

    // What every modal dialog announces before it shows (the print dialog
    // of Ctrl+P is the toolkit's own GTK dialog, which takes no mouse from
    // a window that holds it).
    wxDialog dialog(frame, wxID_ANY, "Drukuj");
    EXPECT_EQ(wxID_NONE, wxModalDialogHook::CallEnter(&dialog));
    EXPECT_FALSE(graph->HasCapture());
    EXPECT_FALSE(m.m_captured);
    wxModalDialogHook::CallExit(&dialog);
}

TEST_F(GraphWindow, ARepaintWithoutAChangeIsOneCopyOfTheCachedPicture) {
    graph->Refresh();
    ASSERT_TRUE(WaitFor([&] { return graph->FullDraws() >= 1 && !M().m_dirty; }));
    const int draws = graph->FullDraws();
    // Uncovered, nothing changed: painted from the cached picture.
    const int paints = graph->Paints();
    graph->Refresh();
    ASSERT_TRUE(WaitFor([&] { return graph->Paints() > paints; }));
    EXPECT_EQ(draws, graph->FullDraws());
    // A change draws afresh once.
    M().Invalidate();
    ASSERT_TRUE(WaitFor([&] { return graph->FullDraws() > draws; }));
    EXPECT_EQ(draws + 1, graph->FullDraws());
}

TEST_F(GraphWindow, TooLittleRoomShowsTheMessageInsteadOfThePlot) {
    wxImage image = graph->RenderImage(wxSize(120, 400));
    EXPECT_TRUE(M().m_messageShown);
    // Nothing of the series; the message is written (white ink) in the middle.
    EXPECT_EQ(0, CountPixels(image, wxRect(0, 0, 120, 400), kRedPixel));
    EXPECT_GT(CountPixels(image, wxRect(0, 150, 120, 100), *wxWHITE), 0);
}

TEST_F(GraphWindow, JpegExportWritesOneFileOfItsOwnSize) {
    TempFolder folder;
    ASSERT_TRUE(graph->ExportJpeg(folder / "graph.jpg", wxSize(1030, 400)));
    wxArrayString files;
    wxDir::GetAllFiles(folder.path(), &files);
    ASSERT_EQ(1u, files.size());  // no temporary file left
    wxImage image;
    ASSERT_TRUE(image.LoadFile(folder / "graph.jpg", wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(1030, image.GetWidth());
    EXPECT_EQ(400, image.GetHeight());
    EXPECT_LT(image.GetRed(5, 395) + image.GetGreen(5, 395) + image.GetBlue(5, 395), 30);
    // Into a folder that does not exist: false, nothing written.
    EXPECT_FALSE(graph->ExportJpeg(folder / "missing/graph.jpg", wxSize(100, 100)));
    // The window draws its own picture again afterwards.
    EXPECT_TRUE(M().m_dirty);
}

TEST_F(GraphWindow, APrintoutIsOnePageBlackOnWhite) {
    TempFolder folder;
    wxPrintData data;
    data.SetFilename(folder / "graph.ps");
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetOrientation(wxLANDSCAPE);
    wxPostScriptDC dc(data);
    ASSERT_TRUE(dc.IsOk());
    CGraphPrintout printout(*graph);
    printout.SetDC(&dc);
    const wxSize ppi = dc.GetPPI();
    printout.SetPPIPrinter(ppi.x, ppi.y);
    printout.SetPPIScreen(96, 96);
    const wxSize page = dc.GetSize();
    printout.SetPageSizePixels(page.x, page.y);
    printout.SetPaperRectPixels(wxRect(wxPoint(0, 0), page));
    int min = 0, max = 0, from = 0, to = 0;
    printout.GetPageInfo(&min, &max, &from, &to);
    EXPECT_EQ(1, max);
    ASSERT_TRUE(printout.OnBeginDocument(1, 1));
    dc.StartPage();
    ASSERT_TRUE(printout.OnPrintPage(1));
    dc.EndPage();
    printout.OnEndDocument();
    // Laid out in units of a screen pixel: pens of one such unit.
    EXPECT_EQ(1, M().m_penWidth);
    const std::string ps = folder.Read("graph.ps");
    ASSERT_EQ(0u, ps.rfind("%!PS-Adobe", 0));
    size_t pages = 0;
    for (size_t at = ps.find("%%Page:"); at != std::string::npos; at = ps.find("%%Page:", at + 1)) pages++;
    EXPECT_EQ(1u, pages);
    // Every colour set is black, white or a series' own.
    size_t colours = 0;
    for (size_t at = ps.find("setrgbcolor"); at != std::string::npos; at = ps.find("setrgbcolor", at + 1)) {
        const size_t line = ps.rfind('\n', at) + 1;
        double r = -1, g = -1, b = -1;
        ASSERT_EQ(3, std::sscanf(ps.c_str() + line, "%lf %lf %lf", &r, &g, &b)) << ps.substr(line, at - line);
        const bool plain = (r == g && g == b && (r == 0 || r == 1));
        const bool series = (r == 1 && g == 0 && b == 0) || (r == 0 && g == 0 && b == 1) ||
                            (r == 0 && std::abs(g - 216 / 255.0) < 0.01 && b == 0);
        EXPECT_TRUE(plain || series) << r << " " << g << " " << b;
        colours++;
    }
    EXPECT_GT(colours, 0u);
    // The same page on a bitmap: white paper, black frame.
    wxImage image = RenderImage(wxSize(1100, 800), [&](wxDC &bitmap_dc) {
        graph->Draw(bitmap_dc, {PrintedGraphPage(wxRect(0, 0, 1100, 800), 300), true, 300});
    });
    const GraphLayout &l = M().m_layout;
    EXPECT_EQ(*wxWHITE, PixelAt(image, l.plot_left + 5, l.plot_top + 5));
    EXPECT_EQ(*wxBLACK, PixelAt(image, l.plot_left, (l.plot_top + l.plot_bottom) / 2));
    EXPECT_EQ(2, M().m_penWidth);
}

// The printout, keeping what the graph laid out on the page it printed:
// the ticks of both axes and where the ends of t (07:30, 22,5) and t2
// (10:00, 24,5) lie.
namespace {
class KeptPrintout : public CGraphPrintout {
public:
    explicit KeptPrintout(CGraphCtrl &graph) : CGraphPrintout(graph), m_graph(graph) {}
    bool OnPrintPage(int page) override {
        const bool ok = CGraphPrintout::OnPrintPage(page);
        const GraphModel &m = m_graph.model();
        time_ticks = m.TimeTicks();
        if (!m.m_seriesList.axes.empty()) value_ticks = m.ValueTicks(*m.m_seriesList.axes[0]);
        ends = {Point(m, At(7, 30), 225), Point(m, At(10), 245)};
        return ok;
    }

    std::vector<TimeTick> time_ticks;
    std::vector<ValueTick> value_ticks;
    std::vector<wxPoint> ends;

private:
    CGraphCtrl &m_graph;
};
}  // namespace

// What the printer gets: one page, every text on it at a readable size,
// the axis values beside their ticks and each series' number beside the
// end of its line. Which ticks there are follows from the widths of the
// texts: they are taken from the printed layout.
TEST_F(GraphWindow, PrintedTextsLieOnThePageBesideWhatTheyName) {
    TempFolder folder;
    KeptPrintout printout(*graph);
    int pages = 0;
    ASSERT_TRUE(PrintToPdf(printout, folder / "graph.pdf", wxLANDSCAPE, &pages));
    EXPECT_EQ(1, pages);
    const std::vector<PdfWord> words = PdfWords(folder / "graph.pdf");
    ASSERT_GT(words.size(), 30u);
    // 8-point texts.
    ExpectWordsOnThePage(words, 7, 12);
    for (const PdfWord &w : words) EXPECT_EQ(1, w.page) << w.text;
    auto one = [&](const std::string &text) {
        std::vector<PdfWord> found = WordsOf(words, text);
        EXPECT_EQ(1u, found.size()) << text;
        return found.empty() ? PdfWord{} : found[0];
    };
    auto mid_y = [](const PdfWord &w) { return (w.y_min + w.y_max) / 2; };
    auto mid_x = [](const PdfWord &w) { return (w.x_min + w.x_max) / 2; };
    // The first and the last tick of each axis, as laid out.
    ASSERT_GE(printout.time_ticks.size(), 2u);
    ASSERT_GE(printout.value_ticks.size(), 2u);
    auto clock = [](const TimeTick &t) { return t.text.substr(t.text.find('\n') + 1); };
    const TimeTick &left = printout.time_ticks.front(), &right = printout.time_ticks.back();
    const auto [highest, lowest] = std::minmax_element(printout.value_ticks.begin(), printout.value_ticks.end(),
                                                       [](const ValueTick &a, const ValueTick &b) { return a.y < b.y; });
    // Title block, legend, value axis (top to bottom), time axis (left to
    // right) in their order on the page.
    const PdfWord data = one("Dane:"), legend = one("t2"), top = one(highest->text), bottom = one(lowest->text);
    const PdfWord first = one(clock(left)), last = one(clock(right));
    EXPECT_LT(data.y_max, legend.y_min);
    EXPECT_LT(legend.y_max, top.y_min);
    EXPECT_LT(top.y_max, bottom.y_min);
    EXPECT_LT(bottom.y_max, first.y_min);
    EXPECT_LT(first.x_max, last.x_min);
    EXPECT_NEAR(mid_y(first), mid_y(last), 1);
    // The page's points of the layout, from the texts of those ticks.
    auto page_x = [&](int x) {
        return mid_x(first) + (x - left.x) * (mid_x(last) - mid_x(first)) / (right.x - left.x);
    };
    auto page_y = [&](int y) {
        return mid_y(top) + (y - highest->y) * (mid_y(bottom) - mid_y(top)) / (lowest->y - highest->y);
    };
    // Each series' number sits right of the end of its line, at its height.
    ASSERT_EQ(2u, printout.ends.size());
    for (unsigned i = 0; i < 2; i++) {
        SCOPED_TRACE(i + 1);
        const PdfWord n = one(std::to_string(i + 1));
        const double x = page_x(printout.ends[i].x), y = page_y(printout.ends[i].y);
        EXPECT_NEAR(y, mid_y(n), 2);
        EXPECT_GT(n.x_min, x);
        EXPECT_LT(n.x_min, x + 10);
    }
}

// The preview draws the printer's page at the preview's scale: the curves,
// axes and texts of the graph.
TEST_F(GraphWindow, ThePreviewShowsThePrintedPage) {
    wxImage page = RenderPreview(new CGraphPrintout(*graph), new CGraphPrintout(*graph), frame);
    ASSERT_TRUE(page.IsOk());
    EXPECT_GT(CountPixels(page, wxRect(page.GetSize()), kRedPixel), 20);
    EXPECT_GT(CountPixels(page, wxRect(page.GetSize()), kBluePixel), 20);
    // Black frame and texts on white paper, in the lower half (time axis)
    // and the upper half (title, legend).
    auto dark = [&](const wxRect &r) {
        int n = 0;
        for (int y = r.y; y < r.GetBottom(); y++)
            for (int x = r.x; x < r.GetRight(); x++)
                if (page.GetRed(x, y) < 80 && page.GetGreen(x, y) < 80 && page.GetBlue(x, y) < 80) n++;
        return n;
    };
    const int w = page.GetWidth(), h = page.GetHeight();
    EXPECT_GT(dark(wxRect(0, h * 3 / 4, w, h / 4)), 200);
    EXPECT_GT(dark(wxRect(0, 0, w, h / 4)), 200);
    EXPECT_GT(CountPixels(page, wxRect(page.GetSize()), *wxWHITE), w * h / 2);
}

TEST_F(GraphWindow, TheValuePagesPanelIsWhiteWithSlateAxesAndNoLegend) {
    auto *panel = new CControlGraph;
    ASSERT_TRUE(panel->Create(frame, wxRect(10, 10, 600, 300)));
    GraphModel &m = panel->Graph().model();
    EXPECT_FALSE(m.m_showLegend);
    EXPECT_TRUE(m.m_fixedLineWidth);
    EXPECT_EQ(6.0, panel->GetPreferredSize(false));
    Show(m, *log);
    wxImage image = RenderImage(wxSize(620, 320), [&](wxDC &dc) {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(*dynamic_cast<wxMemoryDC *>(&dc)));
        panel->Draw(*gc, false);
    }, *wxBLACK);
    const GraphLayout &l = m.m_layout;
    EXPECT_EQ(*wxWHITE, PixelAt(image, 10 + l.plot_left + 3, 10 + l.plot_top + 3));
    EXPECT_EQ(wxColour(55, 79, 102), PixelAt(image, 10 + l.plot_left, 10 + (l.plot_top + l.plot_bottom) / 2));
    const wxPoint a = Point(m, At(6, 0), 205), b = Point(m, At(6, 30), 215);
    EXPECT_GT(Near(image, wxPoint(10 + (a.x + b.x) / 2, 10 + (a.y + b.y) / 2), 1, kRedPixel), 0);
    // Clearing leaves no series.
    panel->Clear();
    EXPECT_TRUE(m.m_seriesList.series.empty());
    delete panel;
    PumpEvents();
}
