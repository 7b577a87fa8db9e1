// The controls of one value page: created under numeric ids, kept in the
// upper band (gauges, left to right) and the lower column (rows,
// separators and the graph, top to bottom), sized in proportion to what
// each asks for, drawn by the page into its own context, and deleted with
// the layout.
#pragma once

#include <chrono>
#include <list>
#include <map>
#include <mutex>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "qvxcwin/controls/ControlLayoutRules.h"

class CControlGaugeValue;
class CControlGraph;
class CControlRowValue;
class CControlSeparator;
class CControlStaticBase;
class wxDC;
class wxWindow;

class CControlLayout {
public:
    CControlLayout();
    ~CControlLayout();
    CControlLayout(const CControlLayout &) = delete;
    CControlLayout &operator=(const CControlLayout &) = delete;

    // The panel lock, tried a number of times with a pause after each
    // failure (30 x 100 ms); false when it could not be taken. It is not
    // recursive: callers that hold it pass lock = false to the Add...
    // operations and call nothing else that takes it.
    bool Lock();
    void Unlock();

    // The control is added whether or not its window could be created;
    // with lock = true and the lock not taken nothing is added (null).
    CControlGaugeValue *AddGauge(wxWindow *parent, int id, bool lock);
    CControlGraph *AddGraph(wxWindow *parent, int id, bool lock);
    CControlRowValue *AddRow(wxWindow *parent, int id, const wxString &caption, bool lock);
    CControlSeparator *AddSeparator(wxWindow *parent, bool lock);
    // region 0: the upper band; 1: the lower column.
    CControlLayoutItem *AddItem(CControlStaticBase *control, int region);

    CControlRowValue *GetRow(int id) const;
    CControlGaugeValue *GetGauge(int id) const;
    CControlGraph *GetGraph(int id) const;

    // Every row and gauge without a value, every graph empty; false when
    // the lock was not taken.
    bool ClearValues();
    void RemoveAll();
    bool IsLayoutDirty();
    void RecalcLayout();
    void MoveControls(const wxRect &area);
    // Every control at its place in the parent, or the empty panel.
    void Draw(wxDC &dc);
    void DrawEmpty(wxDC &dc);

    double GetScale() const { return m_scale; }
    const wxRect &GetLastRect() const { return m_last; }
    const PanelRegion &GetBand() const { return m_band; }
    const PanelRegion &GetColumn() const { return m_column; }
    bool IsEmpty() const { return m_band.empty() && m_column.empty(); }

    // Tests shorten the lock's retries.
    void SetLockRetries(int attempts, std::chrono::milliseconds pause) {
        m_attempts = attempts;
        m_pause = pause;
    }

private:
    void CalcScale();
    CControlLayoutItem *Append(CControlStaticBase *control, int region, bool auto_size, double min_aspect,
                               double max_aspect);

    wxRect m_last;
    std::timed_mutex m_lock;
    int m_attempts = 30;
    std::chrono::milliseconds m_pause{100};
    std::map<int, CControlRowValue *> m_rows;
    std::map<int, CControlGaugeValue *> m_gauges;
    std::map<int, CControlGraph *> m_graphs;
    PanelRegion m_band;
    PanelRegion m_column;
    double m_scale = 1.0;
};
