/*
 * Builds a device panel out of gauges, rows, graphs and separators, then scales, places, draws and
 * removes them together. Each control sits in one item, and each item in one of two ordered lists:
 * the band holds the gauges, the column the rest. The maps by id only point at controls that the
 * lists already hold. RecalcLayout works out scale and weights, MoveControls turns them into
 * window positions, and Draw paints the result. The lists are guarded by a timed lock, so an
 * operation may give up instead of waiting forever.
 */
#include "qvxcwin/graph/CControlLayout.h"

#include <memory>

#include <wx/dc.h>
#include <wx/graphics.h>

#include "qvxcwin/controls/CControlGaugeValue.h"
#include "qvxcwin/controls/CControlRowValue.h"
#include "qvxcwin/controls/CControlSeparator.h"
#include "qvxcwin/graph/CControlGraph.h"

namespace {

// The rectangle every new control window starts with.
const wxRect k_initial(0, 0, 10, 10);

// Releases the lock at the end of an operation that took it.
class Held {
public:
    Held(CControlLayout &layout, bool take) : m_layout(layout), m_held(take && layout.Lock()) {}
    ~Held() {
        if (m_held) m_layout.Unlock();
    }
    // False both when no lock was asked for and when the wait ran out, so callers that take it
    // conditionally must test their own flag as well.
    bool held() const { return m_held; }

private:
    CControlLayout &m_layout;
    bool m_held;
};

}  // namespace

CControlLayout::CControlLayout() = default;

CControlLayout::~CControlLayout() { RemoveAll(); }

// Waits at most m_attempts times m_pause; for example, 3 attempts of 10 ms give up after about 30
// ms. Unlock may be called only after a true result.
bool CControlLayout::Lock() {
    for (int i = 0; i < m_attempts; i++)
        if (m_lock.try_lock_for(m_pause)) return true;
    return false;
}

void CControlLayout::Unlock() { m_lock.unlock(); }

// Takes no lock itself; the Add methods call it under theirs.
CControlLayoutItem *CControlLayout::Append(CControlStaticBase *control, int region, bool auto_size, double min_aspect,
                                           double max_aspect) {
    CControlLayoutItem *item = AddItem(control, region);
    item->SetAutoSize(auto_size);
    item->SetAspectLimits(min_aspect, max_aspect);
    return item;
}

// The caller gets a pointer to use, not to delete: the control stays with its item until
// RemoveAll. An id used twice makes the map point at the newer gauge, while the older one is still
// placed and drawn.
CControlGaugeValue *CControlLayout::AddGauge(wxWindow *parent, int id, bool lock) {
    Held held(*this, lock);
    if (lock && !held.held()) return nullptr;
    auto control = std::make_unique<CControlGaugeValue>();
    control->Create(parent, k_initial);
    Append(control.get(), 0, true, 0.75, 1.5);
    m_gauges[id] = control.get();
    return control.release();
}

CControlGraph *CControlLayout::AddGraph(wxWindow *parent, int id, bool lock) {
    Held held(*this, lock);
    if (lock && !held.held()) return nullptr;
    auto control = std::make_unique<CControlGraph>();
    control->Create(parent, k_initial);
    // Limits this wide leave the graph's shape practically free, unlike a gauge's 0.75 to 1.5.
    Append(control.get(), 1, true, 0.001, 2000);
    m_graphs[id] = control.get();
    return control.release();
}

CControlRowValue *CControlLayout::AddRow(wxWindow *parent, int id, const wxString &caption, bool lock) {
    Held held(*this, lock);
    if (lock && !held.held()) return nullptr;
    auto control = std::make_unique<CControlRowValue>();
    control->Create(parent, k_initial);
    control->SetCaption(caption, true);
    Append(control.get(), 1, true, 4, 200);
    m_rows[id] = control.get();
    return control.release();
}

CControlSeparator *CControlLayout::AddSeparator(wxWindow *parent, bool lock) {
    Held held(*this, lock);
    if (lock && !held.held()) return nullptr;
    auto control = std::make_unique<CControlSeparator>();
    control->Create(parent, wxRect(0, 0, 1000, 1));
    // Not sized automatically, so its weights are set by hand below. It enters no map, and
    // ClearValues therefore passes it by.
    CControlLayoutItem *item = Append(control.get(), 1, false, 1, 10000);
    item->separator = true;
    item->width_weight = 100;
    item->height_weight = 1;
    return control.release();
}

// Region 0 is the band; any other number means the column. The order of adding is the order of
// placing and drawing.
CControlLayoutItem *CControlLayout::AddItem(CControlStaticBase *control, int region) {
    auto *item = new CControlLayoutItem(control);
    (region == 0 ? m_band : m_column).push_back(item);
    return item;
}

// Null for an unknown id. The look-up takes no lock, and the pointer is good only until RemoveAll.
CControlRowValue *CControlLayout::GetRow(int id) const {
    auto it = m_rows.find(id);
    return it != m_rows.end() ? it->second : nullptr;
}

CControlGaugeValue *CControlLayout::GetGauge(int id) const {
    auto it = m_gauges.find(id);
    return it != m_gauges.end() ? it->second : nullptr;
}

CControlGraph *CControlLayout::GetGraph(int id) const {
    auto it = m_graphs.find(id);
    return it != m_graphs.end() ? it->second : nullptr;
}

bool CControlLayout::ClearValues() {
    Held held(*this, true);
    if (!held.held()) return false;
    for (auto &[id, row] : m_rows) row->SetValue(wxString(), 0, true);
    for (auto &[id, gauge] : m_gauges) gauge->SetValue(wxString(), 0, true);
    for (auto &[id, graph] : m_graphs) graph->Clear();
    return true;
}

void CControlLayout::RemoveAll() {
    Held held(*this, true);
    if (!held.held()) return;
    // The maps go first, as their pointers dangle once the controls are destroyed.
    m_rows.clear();
    m_gauges.clear();
    m_graphs.clear();
    for (PanelRegion *region : {&m_band, &m_column}) {
        for (CControlLayoutItem *item : *region) {
            // A control whose window exists goes with it; one without a
            // window was never handed to wx.
            if (item->control != nullptr && item->control->GetHandle() != nullptr)
                item->control->Destroy();
            else
                delete item->control;
            delete item;
        }
        region->clear();
    }
}

// False also when the lock was not obtained, so it does not prove that the layout is up to date.
bool CControlLayout::IsLayoutDirty() {
    Held held(*this, true);
    if (!held.held()) return false;
    for (const PanelRegion *region : {&m_band, &m_column})
        for (const CControlLayoutItem *item : *region)
            if (item->IsDirty()) return true;
    return false;
}

void CControlLayout::CalcScale() { m_scale = PanelScale(m_band, m_column); }

void CControlLayout::RecalcLayout() {
    // The weights below are computed from this scale, so it has to be refreshed first.
    CalcScale();
    Held held(*this, true);
    if (!held.held()) return;
    PanelWeights(m_band, m_column, m_scale);
}

void CControlLayout::MoveControls(const wxRect &area) {
    Held held(*this, true);
    if (!held.held()) return;
    m_last = area;
    // The box holds edges, not sizes: an area at 10,20 of 300 by 200 becomes 10,20,310,220.
    const PanelBox box{area.x, area.y, area.x + area.width, area.y + area.height};
    const std::vector<PanelBox> places = PanelPlaces(m_band, m_column, box);
    size_t i = 0;
    // The places come as one flat list, matched by position, so this walk must keep the order
    // band, then column.
    for (const PanelRegion *region : {&m_band, &m_column})
        for (const CControlLayoutItem *item : *region) item->Move(places[i++]);
}

void CControlLayout::Draw(wxDC &dc) {
    Held held(*this, true);
    if (!held.held()) return;
    if (IsEmpty()) {
        DrawEmpty(dc);
        return;
    }
    // Null for a kind of DC that wxWidgets cannot wrap; nothing is drawn then.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (!gc) return;
    for (const PanelRegion *region : {&m_band, &m_column})
        for (const CControlLayoutItem *item : *region)
            if (item->control != nullptr) item->control->Draw(*gc, false);
}

void CControlLayout::DrawEmpty(wxDC &dc) { DrawEmptyPanel(dc, m_last); }
