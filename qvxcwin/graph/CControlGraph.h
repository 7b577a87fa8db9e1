// The graph panel of the device value pages: a graph window over the
// panel's place, white with dark slate axes, no legend, a fixed line width.
// The value pages add series to its graph and refresh it.
#pragma once

#include <type_traits>

#include <wx/weakref.h>

#include "qvxcwin/controls/CControlStaticBase.h"
#include "qvxcwin/graph/CGraphCtrl.h"

class CControlGraph : public CControlStaticBase {
public:
    CControlGraph();
    ~CControlGraph() override;

    // The panel, then its graph window with the same rectangle under the
    // panel's parent; false when either cannot be created.
    bool Create(wxWindow *parent, const wxRect &rect);
    // No series and no axes; the graph refreshed.
    void Clear();
    void Draw(wxGraphicsContext &gc, bool own) override;

    // The graph (its window exists after Create).
    CGraphCtrl &Graph() { return *m_graph; }

private:
    void OnSize(wxSizeEvent &event);

    wxWeakRef<CGraphCtrl> m_graph;
    CGraphCtrl *m_unplaced = nullptr;  // before Create: owned here
};
