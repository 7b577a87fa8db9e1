// Draws a graph model into any wxDC: a window's buffer, a memory bitmap (the
// JPEG export, the value pages' panel, the PDF writer) or a printer page.
#pragma once

#include <wx/font.h>
#include <wx/gdicmn.h>

#include "qvxcwin/logdata/GraphModel.h"

class wxDC;

// Text sizes of a DC in its current font; CP1250 texts, tabs expanded to
// stops of eight character cells.
class DcTextMeasure : public GraphTextMeasure {
public:
    explicit DcTextMeasure(wxDC &dc) : m_dc(dc) {}
    GraphExtent Line(const std::string &text) override;
    GraphExtent Block(const std::string &text) override;

private:
    wxDC &m_dc;
};

// A CP1250 text as shown: tabs expanded to stops of eight characters.
wxString GraphText(const std::string &text);

// The graph's font: 8-point Arial.
wxFont GraphFont();

struct GraphPage {
    wxRect rect;           // screen: the target rectangle
    bool printing = false; // black on white, pens scaled by the resolution
    int ppi = 96;          // horizontal pixels per inch of a printer
};

// The whole graph, under the graph lock. Fills the page with the
// background first.
void DrawGraph(GraphModel &model, wxDC &dc, const GraphPage &page);
// The crosshair over a drawn graph (screen only).
void DrawGraphCrosshair(GraphModel &model, wxDC &dc);
// The place of a printed picture (the graph, the histogram) on the paper of
// a printout (in units of which ppi make an inch): the paper less a margin
// of 10 mm, outside what printers cannot reach.
wxRect PrintedGraphPage(const wxRect &paper, int ppi);
