/*
 * Draws a histogram model on screen and on paper with one painter, and wraps it in a panel with
 * toolbar and status line, a printout and a document view. The view passes the document's request
 * to the panel, which loads the model; toolbar switches only set flags in the model and ask for a
 * repaint. Each paint lays the picture out anew, measuring with the font and resolution of the DC
 * in use. Canvas and printout hold references to the panel's model, so the panel must outlive
 * them.
 */
#include "qvxcwin/logview/CViewLogDataHistogram.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/tokenzr.h>
#include <wx/toolbar.h>

#include <algorithm>

#include "qvxcwin/graph/GraphPainter.h"
#include "qvxcwin/logview/HimetricScope.h"
#include "qvxcwin/logview/LogDataWindowsDocument.h"
#include "qvxcwin/logview/LogViewEnvironment.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The tool numbers start at 32871, above the 32767 that a signed 16-bit id can hold, so the
// toolbar knows them less this offset: 32871 becomes 2871. Calls to the toolbar subtract it and
// the tool event adds it back.
constexpr int kToolOffset = 30000;
const wxColour kBarGreen(0x00, 0xFF, 0x00);

// Lets the model measure its texts in the scope's units while it lays out the picture. It keeps a
// reference, so it must not outlive the scope.
class ScopeMeasure : public HistogramMeasure {
public:
    explicit ScopeMeasure(const HimetricScope &scope) : m_scope(scope) {}
    std::pair<int, int> Size(const std::string &text) const override {
        const wxSize s = m_scope.TextSize(FromCp1250(text));
        return {s.x, s.y};
    }
    std::pair<int, int> Pixel() const override { return {m_scope.PixelX(), m_scope.PixelY()}; }

private:
    const HimetricScope &m_scope;
};

// The line cut with "..." to fit a width.
wxString Ellipsized(const HimetricScope &scope, const wxString &line, int width) {
    if (scope.TextSize(line).x <= width) return line;
    wxString cut = line;
    while (!cut.empty() && scope.TextSize(cut + "...").x > width) cut.RemoveLast();
    // If not even one letter fits, this is the bare "...", which may still be wider than the
    // width.
    return cut + "...";
}

// Words moved to new lines where a line grows wider than the width.
wxArrayString Wrapped(const HimetricScope &scope, const wxString &text, int width) {
    wxArrayString out;
    // Empty paragraphs are kept and come out as blank lines, while the split into words below
    // drops repeated spaces.
    for (const wxString &paragraph : wxStringTokenize(text, "\n", wxTOKEN_RET_EMPTY_ALL)) {
        wxString line;
        for (const wxString &word : wxStringTokenize(paragraph, " ")) {
            const wxString longer = line.empty() ? word : line + " " + word;
            // The test for an empty line gives a word that is too wide a line of its own, uncut,
            // instead of putting a blank line before it.
            if (!line.empty() && scope.TextSize(longer).x > width) {
                out.push_back(line);
                line = word;
            } else {
                line = longer;
            }
        }
        out.push_back(line);
    }
    return out;
}

void DrawBoxText(HimetricScope &scope, const HistText &t) {
    const wxString text = FromCp1250(t.text);
    const int width = t.rect.right - t.rect.left;
    wxArrayString lines;
    // Single line wins over word break when both flags are set; with neither, only the text's own
    // newlines split it.
    if (t.flags & kHistSingleLine) {
        wxString one = text;
        one.Replace("\n", " ");
        lines.push_back(one);
    } else if (t.flags & kHistWordBreak) {
        lines = Wrapped(scope, text, width);
    } else {
        lines = wxStringTokenize(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    }
    const int line_height = scope.LineHeight();
    int top = t.rect.top;
    // y grows upwards, so the block starts half its height above the middle. For a box from 1000
    // down to 0 and two lines of 300, top is 500 + 300 = 800; the lines end at 200, leaving 200
    // free on both sides.
    if (t.flags & kHistVCenter) top = (t.rect.top + t.rect.bottom) / 2 + line_height * static_cast<int>(lines.size()) / 2;
    for (wxString line : lines) {
        // Cut before measuring, so that centring and right alignment use the width really drawn.
        if (t.flags & kHistEndEllipsis) line = Ellipsized(scope, line, width);
        const int w = scope.TextSize(line).x;
        int x = t.rect.left;
        if (t.flags & kHistCenter) x = (t.rect.left + t.rect.right - w) / 2;
        // Tested last, so right alignment wins over centring when both flags are set.
        if (t.flags & kHistRight) x = t.rect.right - w;
        scope.DrawLine(line, x, top);
        top -= line_height;
    }
}

// The pictures of toolbar 131: what each switch does, drawn small.
wxBitmap ToolPicture(int tool) {
    wxBitmap bitmap(16, 15, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(kBarGreen));
    // Three touching bars standing on y = 13: i = 0, 1, 2 give heights 5, 8, 5 and tops 8, 5, 8.
    auto bars = [&](int left, int step) {
        for (int i = 0; i < 3; i++) dc.DrawRectangle(left + i * step, 13 - 3 * (i % 2 + 1) - 2, step, 3 * (i % 2 + 1) + 2);
    };
    auto label = [&](const char *text) {
        dc.SetFont(wxFont(wxFontInfo(7).Family(wxFONTFAMILY_SWISS)));
        dc.SetTextForeground(*wxBLACK);
        const wxSize s = dc.GetTextExtent(text);
        dc.DrawText(text, (16 - s.x) / 2, (15 - s.y) / 2);
    };
    switch (tool) {
    case CHistogramViewWindow::kXLimited:
        bars(1, 4);
        dc.DrawLine(1, 14, 14, 14);
        break;
    case CHistogramViewWindow::kXUnlimited:
        bars(4, 3);
        dc.DrawLine(0, 14, 16, 14);
        dc.DrawLine(0, 12, 0, 15);
        dc.DrawLine(15, 12, 15, 15);
        break;
    case CHistogramViewWindow::kYLimited:
        bars(3, 4);
        dc.DrawLine(1, 5, 1, 15);
        break;
    case CHistogramViewWindow::kYUnlimited:
        bars(3, 4);
        dc.DrawLine(1, 0, 1, 15);
        dc.DrawLine(0, 0, 3, 0);
        break;
    case CHistogramViewWindow::kUnits:
        label("s");
        break;
    case CHistogramViewWindow::kPercent:
        label("%");
        break;
    case CHistogramViewWindow::kBarText:
        bars(2, 4);
        dc.DrawLine(7, 1, 10, 1);
        dc.DrawLine(7, 3, 10, 3);
        break;
    case CHistogramViewWindow::kNoBarText:
        bars(2, 4);
        break;
    case CHistogramViewWindow::kInfo:
        for (int y = 1; y <= 5; y += 2) dc.DrawLine(1, y, 14, y);
        bars(3, 3);
        break;
    // kNoInfo ends up here: the same bars as kInfo without the three lines of text.
    default:
        bars(3, 3);
        break;
    }
    // The bitmap has to leave the memory DC before it can be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace

wxString HistogramViewTitle(const CLogData *log) {
    if (log == nullptr || log->m_name.empty()) return LoadString(1050);
    wxString title = LoadString(1051);
    // Only the first "%s" is replaced, and as plain text, so percent signs in the name do no harm.
    title.Replace("%s", FromCp1250(log->m_name), false);
    return title;
}

HistogramPicture HistogramLayout(HimetricScope &scope, const HistogramModel &model) {
    // The font must be on the DC before Draw, which measures through it; PaintHistogram then draws
    // with the same font.
    scope.dc().SetFont(HimetricScope::Font(8));
    return model.Draw(ScopeMeasure(scope), scope.Width(), scope.Height());
}

void PaintHistogram(wxDC &dc, const wxRect &area, const wxSize &ppi, const HistogramModel &model, bool printer) {
    HimetricScope scope(dc, area, ppi);
    const HistogramPicture picture = HistogramLayout(scope, model);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // The order decides what covers what: bars go over the lines, and the rotated texts come last
    // so that no bar hides them.
    for (const HistText &t : picture.texts) DrawBoxText(scope, t);
    dc.SetPen(wxPen(*wxBLACK, 1));
    for (const HistLine &l : picture.lines) scope.Line(l.x1, l.y1, l.x2, l.y2);
    // A printer keeps the brush it has; the screen shows green bars.
    const wxBrush old = dc.GetBrush();
    if (!printer) dc.SetBrush(wxBrush(kBarGreen));
    for (const HistRect &b : picture.bars) scope.Rectangle(b.left, b.top, b.right, b.bottom);
    dc.SetBrush(old);
    for (const HistRotatedText &t : picture.rotated) scope.DrawDownwards(FromCp1250(t.text), t.x, t.y);
}

// --- the canvas ---------------------------------------------------------------

CHistogramCanvas::CHistogramCanvas(wxWindow *parent, const HistogramModel &model)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE), m_model(model) {
    // wxAutoBufferedPaintDC in OnPaint requires this background style; OnPaint therefore clears
    // the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CHistogramCanvas::OnPaint, this);
}

void CHistogramCanvas::OnPaint(wxPaintEvent &) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    PaintHistogram(dc, wxRect(GetClientSize()), dc.GetPPI(), m_model, false);
}

// --- the window ---------------------------------------------------------------

CHistogramViewWindow::CHistogramViewWindow(wxWindow *parent)
    : wxPanel(parent, wxID_ANY), m_model(std::make_unique<HistogramModel>(m_options)) {
    m_toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    m_toolbar->SetToolBitmapSize(wxSize(16, 15));
    const int pairs[][2] = {{kXLimited, kXUnlimited}, {kYLimited, kYUnlimited}, {kUnits, kPercent},
                            {kBarText, kNoBarText}, {kInfo, kNoInfo}};
    for (size_t i = 0; i < std::size(pairs); i++) {
        // Neighbouring radio tools form one group, so the separators are what keep the five pairs
        // independent of each other.
        if (i > 0) m_toolbar->AddSeparator();
        for (int tool : pairs[i])
            m_toolbar->AddRadioTool(tool - kToolOffset, wxString(), ToolPicture(tool), wxNullBitmap, CommandToolTip(tool));
    }
    m_toolbar->Realize();
    // The canvas keeps a reference to this model object, which is why Build loads into it and does
    // not replace it.
    m_canvas = new CHistogramCanvas(this, *m_model);
    m_status = new wxStatusBar(this, wxID_ANY, wxSTB_SIZEGRIP);
    m_status->SetFieldsCount(1);
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->Add(m_canvas, 1, wxEXPAND);
    sizer->Add(m_status, 0, wxEXPAND);
    SetSizer(sizer);
    m_toolbar->Bind(wxEVT_TOOL, [this](wxCommandEvent &e) { OnTool(e.GetId() + kToolOffset); });
    UpdateTools();
}

CHistogramViewWindow::~CHistogramViewWindow() = default;

void CHistogramViewWindow::Build(CLogData *log, const HistogramRequest &request) {
    m_options = GetLogViewEnvironment().DataOptions();
    try {
        m_model->Load(log, request);
    } catch (const CLogDataException &e) {
        ShowLogDataMessage(e.GetMessage(), this);
        // After a failed load the model is loaded once more without a data set; the status text,
        // buttons and picture are then refreshed as after a success.
        m_model->Load(nullptr, request);
    }
    m_status->SetStatusText(FromCp1250(m_model->StatusText()));
    UpdateTools();
    m_canvas->Refresh();
}

void CHistogramViewWindow::DataChanged(CLogData *log) {
    m_options = GetLogViewEnvironment().DataOptions();
    try {
        // Only the statistics are computed again: the histogram is not reloaded, and the status
        // text and buttons stay. After a failure the message is shown and the picture is still
        // redrawn.
        m_model->RecomputeStatistics(log);
    } catch (const CLogDataException &e) {
        ShowLogDataMessage(e.GetMessage(), this);
    }
    m_canvas->Refresh();
}

// Both tools of a pair write the same flag, so choosing one undoes the other. Nothing is loaded
// again; the next paint lays the picture out with the new flags. An unknown number returns without
// a repaint.
void CHistogramViewWindow::OnTool(int tool) {
    HistogramModel &m = *m_model;
    switch (tool) {
    case kXLimited: m.m_xUnlimited = false; break;
    case kXUnlimited: m.m_xUnlimited = true; break;
    case kYLimited: m.m_yUnlimited = false; break;
    case kYUnlimited: m.m_yUnlimited = true; break;
    case kUnits: m.m_percent = false; break;
    case kPercent: m.m_percent = true; break;
    case kBarText: m.m_barText = true; break;
    case kNoBarText: m.m_barText = false; break;
    case kInfo: m.m_showInfo = true; break;
    case kNoInfo: m.m_showInfo = false; break;
    default: return;
    }
    UpdateTools();
    m_canvas->Refresh();
}

// Reads the flags OnTool writes, so the two switches must change together. With m_percent true,
// kPercent is checked and kUnits is not.
bool CHistogramViewWindow::IsChecked(int tool) const {
    const HistogramModel &m = *m_model;
    switch (tool) {
    case kXLimited: return !m.m_xUnlimited;
    case kXUnlimited: return m.m_xUnlimited;
    case kYLimited: return !m.m_yUnlimited;
    case kYUnlimited: return m.m_yUnlimited;
    case kUnits: return !m.m_percent;
    case kPercent: return m.m_percent;
    case kBarText: return m.m_barText;
    case kNoBarText: return !m.m_barText;
    case kInfo: return m.m_showInfo;
    case kNoInfo: return !m.m_showInfo;
    default: return false;
    }
}

void CHistogramViewWindow::UpdateTools() {
    // The loop relies on the Tool values being consecutive. It only presses tools, since pressing
    // one radio tool releases its partner, and ToggleTool sends no event that would lead back into
    // OnTool.
    for (int tool = kXLimited; tool <= kNoInfo; tool++)
        if (IsChecked(tool) && !m_toolbar->GetToolState(tool - kToolOffset))
            m_toolbar->ToggleTool(tool - kToolOffset, true);
}

// --- printing -----------------------------------------------------------------

CHistogramPrintout::CHistogramPrintout(const HistogramModel &model) : wxPrintout(LoadString(1050)), m_model(model) {}

void CHistogramPrintout::GetPageInfo(int *min, int *max, int *from, int *to) { *min = *max = *from = *to = 1; }

bool CHistogramPrintout::OnPrintPage(int page) {
    wxDC *dc = GetDC();
    if (page != 1 || dc == nullptr) return false;
    // Must come before the page rectangle is read: it scales the DC so that one logical unit is
    // one screen pixel in size, which is why the screen's resolution is the right one below.
    MapScreenSizeToPage();
    int x = 0, y = 0;
    GetPPIScreen(&x, &y);
    // 96 stands in for a resolution reported as zero; at 96 per inch a page 210 mm wide is about
    // 794 units.
    const wxSize ppi(x > 0 ? x : 96, y > 0 ? y : 96);
    // Within the paper's margins, where a printer reaches.
    PaintHistogram(*dc, PrintedGraphPage(GetLogicalPageRect(), ppi.x), ppi, m_model, true);
    return true;
}

// --- the view -----------------------------------------------------------------

CViewLogDataHistogram::CViewLogDataHistogram() = default;

CViewLogDataHistogram::~CViewLogDataHistogram() = default;

bool CViewLogDataHistogram::OnCreate(wxDocument *doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) return false;
    // The data set's name is not in the title yet; InitialUpdate sets it after the histogram is
    // built.
    wxWindow *frame = MakeFrame(doc, HistogramViewTitle(nullptr));
    if (frame == nullptr) return false;
    m_window = new CHistogramViewWindow(frame);
    return true;
}

void CViewLogDataHistogram::InitialUpdate() {
    if (m_window == nullptr) return;
    LogDataWindowsDocument *source = Source();
    CLogData *log = LogData();
    // Without a source document a default request is used.
    m_window->Build(log, source != nullptr ? source->GetHistogramRequest() : HistogramRequest{});
    ShowTitled(HistogramViewTitle(log));
}

void CViewLogDataHistogram::OnUpdate(wxView *, wxObject *) {
    // The data set is fetched afresh for each update, and an update without a window does nothing.
    if (m_window != nullptr) m_window->DataChanged(LogData());
}

wxPrintout *CViewLogDataHistogram::OnCreatePrintout() {
    // The printout refers to the window's model and takes no copy, so it prints with the switches
    // as they stand and needs the window to stay open until it is done.
    return m_window != nullptr ? new CHistogramPrintout(m_window->Model()) : nullptr;
}
