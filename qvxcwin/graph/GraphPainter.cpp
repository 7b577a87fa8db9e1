/*
 * Draws a laid-out graph model onto a device context and later lays the crosshair over it.
 * DrawGraph holds the model's lock, lets BeginDraw measure and lay out with the font already set,
 * then paints background, title, frame, axes, legend and series in that order, so the series lie
 * on top. If BeginDraw answers with anything but Plot, a message takes the place of the picture.
 * The helpers share the DC's pen, brush and text colours, so one that changes them for its own use
 * puts them back. The crosshair reuses the layout that the last draw left in the model.
 */
#include "qvxcwin/graph/GraphPainter.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <wx/dc.h>
#include <wx/graphics.h>

#include "qvxcwin/controls/ColorRef.h"
#include "qvxcwin/logdata/GraphTrace.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// wxRect's right and bottom are the last pixels inside, GraphRect's are one past them: x 10 with
// width 100 gives GetRight() 109 and so right 110.
GraphRect graph_rect(const wxRect &r) { return {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1}; }

wxRect wx_rect(int left, int top, int right, int bottom) {
    // Edges that cross give a size of 0, not a negative one.
    return wxRect(wxPoint(left, top), wxSize(std::max(0, right - left), std::max(0, bottom - top)));
}

wxRect wx_rect(const GraphRect &r) { return wx_rect(r.left, r.top, r.right, r.bottom); }

// Lines of shapes are drawn without anti-aliasing, pixel for pixel as the
// layout computes them; texts keep their own smoothing.
void crisp(wxDC &dc) {
    // A DC that does not draw through a graphics context returns null here and is left as it is.
    if (wxGraphicsContext *gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
}

// The colours and pens of one draw.
struct Pens {
    wxColour background, foreground;
    wxPen axis, grey, grid;
};

Pens make_pens(const GraphModel &m, bool printing) {
    Pens p;
    const int w = m.m_penWidth;
    if (printing) {
        p.background = *wxWHITE;
        p.foreground = *wxBLACK;
        p.axis = wxPen(*wxBLACK, w);
        p.grey = wxPen(*wxBLACK, w);
    } else {
        const uint32_t fg = m.GetForegroundColour();
        p.background = ColourFromRef(m.GetBackgroundColour());
        p.foreground = ColourFromRef(fg);
        p.axis = wxPen(p.foreground, w);
        // The comparison takes the packed colour as one number, not channel by channel: black
        // (0x000000) is used for the grid as it is, white (0xFFFFFF) is toned down to the grey
        // 0x808080.
        p.grey = wxPen(fg < 0x909090 ? p.foreground : ColourFromRef(0x808080), w);
    }
    // grid_line draws dashes only one pen width long; the default round caps would lengthen each
    // at both ends.
    p.grey.SetCap(wxCAP_BUTT);
    p.grid = wxPen(ColourFromRef(m.m_fgColour), 1, wxPENSTYLE_DOT);
    return p;
}

// Texts are drawn on an opaque background of the text background colour:
// the box of the text itself is filled first, then the text drawn over it
// (the printer's device context cannot draw both at once).
void text(wxDC &dc, const std::string &s, const wxRect &rect, int alignment) {
    const wxString shown = GraphText(s);
    wxCoord w = 0, h = 0;
    // The box is placed by hand just as DrawLabel will place the text. Right-aligned text 30 wide
    // in a rectangle at x 100, width 50, starts at 149 + 1 - 30 = 120.
    dc.GetMultiLineTextExtent(shown, &w, &h);
    int x = rect.x, y = rect.y;
    if (alignment & wxALIGN_RIGHT) x = rect.GetRight() + 1 - w;
    else if (alignment & wxALIGN_CENTRE_HORIZONTAL) x = rect.x + (rect.width - w) / 2;
    if (alignment & wxALIGN_BOTTOM) y = rect.GetBottom() + 1 - h;
    else if (alignment & wxALIGN_CENTRE_VERTICAL) y = rect.y + (rect.height - h) / 2;
    // The caller's brush and pen come back after the fill: the crosshair sets its pen once and
    // goes on drawing lines with it after texts.
    const wxBrush brush = dc.GetBrush();
    const wxPen pen = dc.GetPen();
    dc.SetBrush(wxBrush(dc.GetTextBackground()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(x, y, w, h);
    dc.SetBrush(brush);
    dc.SetPen(pen);
    dc.DrawLabel(shown, rect, alignment);
}

// A box of the background colour over what lies beneath.
void cover(wxDC &dc, const wxRect &rect) {
    const wxBrush brush = dc.GetBrush();
    const wxPen pen = dc.GetPen();
    dc.SetBrush(wxBrush(dc.GetTextBackground()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
    dc.SetBrush(brush);
    dc.SetPen(pen);
}

// A message instead of the plot: wrapped at words within the page, centred.
void draw_message(wxDC &dc, GraphDrawCase c, const wxRect &page) {
    const wxString message = LoadString(GraphMessageText(c));
    // The '\0' turns off wxSplit's escape character, so a backslash in the message stays an
    // ordinary character.
    wxArrayString words = wxSplit(message, ' ', '\0');
    wxString lines, line;
    for (const wxString &w : words) {
        wxString candidate = line.empty() ? w : line + " " + w;
        // A word that would overflow starts the next line. The first word of a line is taken
        // whatever its width, so one wider than the page stands alone and no empty line arises.
        if (!line.empty() && dc.GetTextExtent(candidate).x > page.width) {
            lines << line << "\n";
            line = w;
        } else {
            line = candidate;
        }
    }
    lines << line;
    wxCoord w = 0, h = 0;
    dc.GetMultiLineTextExtent(lines, &w, &h);
    // Only the "too small" message is dropped when it does not fit; the others are drawn even if
    // they run over the page.
    if (c == GraphDrawCase::TooSmall && (w > page.width || h > page.height)) return;
    dc.DrawLabel(lines, page, wxALIGN_CENTRE);
}

// Grid dashes along a horizontal or vertical line: pen-wide dots every
// eight pen widths from the start on, each drawn as its own short line so
// that they keep their size on every device (a printer does not scale a
// pen's dash pattern). Where the device draws through a graphics context
// the dots go out as one stroke: thousands of strokes of their own were
// most of a zoomed redraw.
void grid_line(wxDC &dc, int x1, int y1, int x2, int y2, int pw) {
    // With pw 2 the dots cover x1 to x1 + 2, x1 + 16 to x1 + 18 and so on. pw must be at least 1,
    // since a step of 0 would never reach the end.
    const int step = 8 * pw;
    std::vector<wxPoint2DDouble> from, to;
    if (y1 == y2) {
        for (int x = x1; x < x2; x += step) {
            from.emplace_back(x, y1);
            // The last dot is cut at the end of the line, so it does not stick out of the plot.
            to.emplace_back(std::min(x + pw, x2), y1);
        }
    } else {
        for (int y = y1; y < y2; y += step) {
            from.emplace_back(x1, y);
            to.emplace_back(x1, std::min(y + pw, y2));
        }
    }
    if (wxGraphicsContext *gc = dc.GetGraphicsContext()) {
        // This overload joins from[i] to to[i] as separate segments; it does not link one dot to
        // the next.
        gc->StrokeLines(from.size(), from.data(), to.data());
        return;
    }
    for (size_t i = 0; i < from.size(); i++)
        dc.DrawLine(wxRound(from[i].m_x), wxRound(from[i].m_y), wxRound(to[i].m_x), wxRound(to[i].m_y));
}

void draw_title(const GraphModel &m, wxDC &dc, const Pens &pens) {
    if (!m.m_showInfo) return;
    const GraphLayout &l = m.m_layout;
    text(dc, m.m_title, wx_rect(l.title), wxALIGN_LEFT | wxALIGN_TOP);
    dc.SetPen(pens.axis);
    dc.DrawLine(l.page.left, l.underline_y, l.page.right, l.underline_y);
}

void draw_value_axes(GraphModel &m, wxDC &dc, const Pens &pens) {
    const GraphLayout &l = m.m_layout;
    const GraphOptions options = m.Options();
    m.GridAxis();
    const int grid_x = m.GridStartX();
    for (auto &a : m.m_seriesList.axes) {
        // The caption's box ends half a text line above the plot: with ch 12 and plot_top 100 it
        // spans y 82 to 94.
        text(dc, a->caption, wx_rect(a->text_left, l.plot_top - (3 * l.ch) / 2, a->text_right, l.plot_top - l.ch / 2),
             wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL);
        for (const ValueTick &t : m.ValueTicks(*a)) {
            dc.SetPen(pens.axis);
            dc.DrawLine(a->tick_x, t.y, a->line_x, t.y);
            // Ticks on the top or bottom edge get no grid line, as the frame is already there.
            // Only axes marked grid_axis draw the grid, so the ticks of several axes do not mix.
            if (options.grid_y && t.y > l.plot_top && t.y < l.plot_bottom && a->grid_axis && grid_x < l.plot_right) {
                dc.SetPen(pens.grey);
                grid_line(dc, grid_x, t.y, l.plot_right, t.y, m.m_penWidth);
            }
            text(dc, t.text, wx_rect(a->text_left, t.y - l.ch / 2, a->text_right, t.y + l.ch / 2),
                 wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL);
        }
        dc.SetPen(pens.axis);
        dc.DrawLine(a->line_x, l.plot_top, a->line_x, l.plot_bottom);
    }
}

void draw_time_axis(const GraphModel &m, wxDC &dc, const Pens &pens) {
    const GraphLayout &l = m.m_layout;
    const GraphOptions options = m.Options();
    for (const TimeTick &t : m.TimeTicks()) {
        dc.SetPen(pens.axis);
        dc.DrawLine(t.x, l.plot_bottom, t.x, l.plot_bottom + l.cw / 2);
        // The grid line is left out on the plot's left and right edges, where the frame runs; the
        // tick and its text are still drawn.
        if (options.grid_x && t.x != l.plot_left && t.x != l.plot_right) {
            dc.SetPen(pens.grey);
            grid_line(dc, t.x, l.plot_top, t.x, l.plot_bottom, m.m_penWidth);
        }
        text(dc, t.text, wx_rect(t.x - l.lw / 2, l.plot_bottom + l.cw, t.x + l.lw / 2, l.plot_bottom + l.cw + 2 * l.lh),
             wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
    }
}

void draw_legend(const GraphModel &m, wxDC &dc) {
    DcTextMeasure measure(dc);
    for (const LegendEntry &e : m.LayoutLegend(measure, nullptr)) {
        const GraphSeries &s = *m.m_seriesList.series[e.series];
        text(dc, e.number_text, wx_rect(e.number_rect), wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL);
        // The colour box keeps a black outline one pixel wide, whatever the foreground colour or
        // the printer's pen width.
        dc.SetPen(wxPen(*wxBLACK, 1));
        dc.SetBrush(wxBrush(ColourFromRef(s.colour)));
        dc.DrawRectangle(wx_rect(e.box));
        text(dc, e.text, wx_rect(e.text_rect), wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
    }
}

// Lets TraceSeries draw through a DC without knowing it. Lines use the pen and squares the brush,
// so both must be set to the series' colour before tracing.
class DcCanvas : public GraphCanvas {
public:
    explicit DcCanvas(wxDC &dc) : m_dc(dc) {}
    void Line(int x1, int y1, int x2, int y2) override { m_dc.DrawLine(x1, y1, x2, y2); }
    void Square(int left, int top, int side) override {
        // Without an outline the square fills exactly side by side pixels; the pen is put back
        // because lines may follow.
        const wxPen pen = m_dc.GetPen();
        m_dc.SetPen(*wxTRANSPARENT_PEN);
        m_dc.DrawRectangle(left, top, side, side);
        m_dc.SetPen(pen);
    }

private:
    wxDC &m_dc;
};

void draw_all_series(GraphModel &m, wxDC &dc, const Pens &pens) {
    const GraphLayout &l = m.m_layout;
    DcCanvas canvas(dc);
    auto &list = m.m_seriesList.series;
    // Runs from the last series to the first, so the first ends up on top. Testing before the
    // decrement keeps the unsigned index from wrapping: three series give 2, 1, 0, an empty list
    // nothing.
    for (size_t i = list.size(); i-- > 0;) {
        GraphSeries &s = *list[i];
        if (s.kind != QDM_RECORDS) continue;
        // Declared outside the locked block so that the number can be drawn after the series' lock
        // is released. An x of -1 means there is no line end to label.
        SeriesTraceEnd end;
        {
            // Taken while the model's lock is already held, and kept while the points are read.
            // Code that needs both locks must take them in this same order, or the two threads can
            // block each other.
            std::lock_guard<std::mutex> hold(s.lock);
            if (s.points.empty()) continue;
            const wxColour colour = ColourFromRef(s.colour);
            // Style 1 uses the plain pen width, other styles multiply it: a multiplier of 2 with
            // pen width 3 gives 6.
            const int width = s.style == 1 ? m.m_penWidth : m.m_lineWidthMult * m.m_penWidth;
            dc.SetPen(wxPen(colour, width));
            dc.SetBrush(wxBrush(colour));
            end = TraceSeries(m, s, canvas);
        }
        dc.SetTextBackground(pens.background);
        dc.SetTextForeground(pens.foreground);
        // The series' number beside its line's end, over the plot.
        if (s.style != 1 && m.m_showLegend && end.x != -1)
            dc.DrawLabel(GraphText(std::to_string(i + 1)),
                         wx_rect(end.x + l.cw / 2, end.y - l.ch / 2, l.page.right, end.y + l.ch / 2),
                         wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
    }
}

}  // namespace

wxString GraphText(const std::string &s) {
    std::string expanded;
    expanded.reserve(s.size());
    size_t column = 0;
    for (char c : s) {
        if (c == '\t') {
            // A tab moves to the next multiple of eight: after "ab" it adds six spaces, at column
            // 8 a full eight. Counting before the conversion works because CP1250 has one byte per
            // character.
            const size_t next = (column / 8 + 1) * 8;
            expanded.append(next - column, ' ');
            column = next;
        } else {
            expanded.push_back(c);
            column = c == '\n' ? 0 : column + 1;
        }
    }
    return FromCp1250(expanded);
}

wxFont GraphFont() { return wxFont(wxFontInfo(8).FaceName("Arial")); }

GraphExtent DcTextMeasure::Line(const std::string &s) {
    // Measures the text after tab expansion, the same form that is drawn, so layout and picture
    // agree.
    const wxSize e = m_dc.GetTextExtent(GraphText(s));
    return {e.x, e.y};
}

GraphExtent DcTextMeasure::Block(const std::string &s) {
    wxCoord w = 0, h = 0;
    m_dc.GetMultiLineTextExtent(GraphText(s), &w, &h);
    return {w, h};
}

wxRect PrintedGraphPage(const wxRect &paper, int ppi) {
    // 10 mm in device units, rounded down: 300 ppi gives 3000 / 25.4 = 118, taken off each side.
    const int margin = static_cast<int>(ppi * 10 / 25.4);
    return paper.Deflate(margin, margin);
}

void DrawGraph(GraphModel &m, wxDC &dc, const GraphPage &page) {
    std::lock_guard<std::mutex> hold(m.m_lock);
    crisp(dc);
    const wxFont font = GraphFont();
    dc.SetFont(font);
    DcTextMeasure measure(dc);
    // The measure reads the DC's current font, so the font must be set before this call. From here
    // on every path must reach EndDraw, the message case too.
    const GraphDrawCase c = m.BeginDraw(measure, graph_rect(page.rect), page.printing, page.ppi);
    const Pens pens = make_pens(m, page.printing);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(pens.background));
    dc.DrawRectangle(page.rect);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextBackground(pens.background);
    dc.SetTextForeground(pens.foreground);
    if (c != GraphDrawCase::Plot) {
        draw_message(dc, c, page.rect);
    } else {
        const GraphLayout &l = m.m_layout;
        draw_title(m, dc, pens);
        dc.SetPen(pens.axis);
        const wxPoint frame[] = {{l.plot_left, l.plot_top},
                                 {l.plot_left, l.plot_bottom},
                                 {l.plot_right, l.plot_bottom},
                                 {l.plot_right, l.plot_top},
                                 {l.plot_left, l.plot_top}};
        // Five points for four corners: the first is repeated to close the frame.
        dc.DrawLines(5, frame);
        draw_value_axes(m, dc, pens);
        draw_time_axis(m, dc, pens);
        if (m.m_showLegend) draw_legend(m, dc);
        draw_all_series(m, dc, pens);
    }
    // Deselects the pen and brush made for this draw, so the DC does not keep them.
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
    m.EndDraw();
}

void DrawGraphCrosshair(GraphModel &m, wxDC &dc) {
    const GraphLayout &l = m.m_layout;
    // The crosshair takes the screen colours, never the black on white of print.
    const Pens pens = make_pens(m, false);
    crisp(dc);
    dc.SetFont(GraphFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextBackground(pens.background);
    dc.SetTextForeground(pens.foreground);
    dc.SetPen(pens.grid);
    const int x = m.m_crossX, y = m.m_crossY;
    // A hole of 14 pixels around the point.
    if (l.plot_left < x - 7) dc.DrawLine(x - 7, y, l.plot_left, y);
    dc.DrawLine(x + 7, y, l.plot_right, y);
    dc.DrawLine(x, y - 7, x, l.plot_top);
    if (y - 7 < l.plot_bottom) dc.DrawLine(x, y + 7, x, l.plot_bottom);
    for (auto &a : m.m_seriesList.axes) {
        const std::string value = m.CrosshairValueText(*a, y);
        // An axis without a value text at this height gets neither mark nor box.
        if (value.empty()) continue;
        dc.DrawLine(a->tick_x, y, a->line_x, y);
        // The read-out covers the axis's own texts beneath it.
        const wxRect box = wx_rect(a->text_left, y - 10, a->text_right, y + 10);
        // text() fills only the extent of its own string, so without this a longer tick label
        // would show beside a short read-out.
        cover(dc, box);
        text(dc, value, box, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL);
    }
    const std::string when = m.CrosshairTimeText(x);
    if (!when.empty())
        text(dc, when, wx_rect(x - l.lw, l.plot_bottom + l.cw, x + l.lw, l.plot_bottom + l.cw + 2 * l.lh),
             wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
    dc.SetPen(wxNullPen);
}
