#include "qvxcwin/graph/CControlGraph.h"

#include <wx/graphics.h>

CControlGraph::CControlGraph() : m_unplaced(new CGraphCtrl) {
    m_graph = m_unplaced;
    m_preferred_height = 6.0;
}

CControlGraph::~CControlGraph() {
    delete m_unplaced;
    // The graph window belongs to the panel's parent; it goes with the panel.
    if (m_graph) m_graph->Destroy();
}

bool CControlGraph::Create(wxWindow *parent, const wxRect &rect) {
    if (!CControlStaticBase::Create(parent, rect)) return false;
    if (!m_unplaced->Create(parent, parent->GetId(), rect)) return false;
    m_unplaced = nullptr;
    GraphModel &m = m_graph->model();
    // On GTK a window that paints nothing does not show its owner's drawing
    // beneath it, so the graph window paints the same picture itself.
    m.m_suspendPaint = false;
    m.m_useOptionColours = false;
    m.m_showLegend = false;
    // No title block: the page's rows already say what and when, and the
    // plot keeps the height the panel gives it.
    m.m_showInfo = false;
    m.m_fgColour = 0x664F37;  // dark slate
    m.m_bkColour = 0xFFFFFF;
    m.m_fixedLineWidth = true;
    m.Refresh();
    Bind(wxEVT_SIZE, &CControlGraph::OnSize, this);
    return true;
}

void CControlGraph::Clear() {
    if (!m_graph) return;
    m_graph->model().m_seriesList.RemoveAll();
    m_graph->model().Refresh();
}

void CControlGraph::Draw(wxGraphicsContext &gc, bool own) {
    if (!m_graph) return;
    const wxRect rect = GetDrawRect(own);
    if (rect.width <= 0 || rect.height <= 0) return;
    const wxBitmap &picture = m_graph->Picture(rect.GetSize());
    gc.DrawBitmap(picture, rect.x, rect.y, rect.width, rect.height);
}

void CControlGraph::OnSize(wxSizeEvent &event) {
    event.Skip();
    if (!m_graph) return;
    m_graph->SetSize(GetRect());
    m_graph->model().Invalidate();
}
