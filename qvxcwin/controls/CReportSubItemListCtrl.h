// The column chooser: a list of the report control's defined columns that
// are not shown, drawn as buttons, from which the user drags a column into
// the header; the header shows where it will land.
#pragma once

#include <vector>

#include <wx/vlbox.h>

#include "qvxcwin/controls/CFlatHeaderCtrlTypes.h"

class CFHDragWnd;
class CReportCtrl;

class CReportSubItemListCtrl : public wxVListBox {
public:
    enum class DragCursor { Move, Stop };

    CReportSubItemListCtrl() = default;
    ~CReportSubItemListCtrl() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Stores the control and empties the list; false for none.
    bool SetReportCtrl(CReportCtrl* report);
    CReportCtrl* GetReportCtrl() const { return m_report; }
    void UpdateList();
    virtual bool IsColumnListed(int column) const;
    virtual bool IsColumnLocked(int column) const;
    // Disabled, the list shows the face colour.
    bool Enable(bool enable = true) override;
    int GetColumnAt(size_t index) const { return index < m_columns.size() ? m_columns[index] : -1; }
    wxString GetCaptionAt(size_t index) const;

    // Dragging, by screen points: started on an item, followed to the header
    // and dropped there.
    virtual bool BeginDrag(const wxPoint& screen);
    virtual DragCursor Dragging(const wxPoint& screen);
    virtual void CancelDrag();
    virtual void Dropped(const wxPoint& screen);
    int GetDragColumn() const { return m_dragColumn; }
    int GetDropPosition() const { return m_dropPosition; }
    CFHDragWnd* GetDragWindow() const { return m_dragWnd; }

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

private:
    void EndDrag();
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    CReportCtrl* m_report = nullptr;
    std::vector<int> m_columns;
    int m_dragColumn = -1;
    wxRect m_dragRect;
    FlatHeaderItem m_dragItem;
    CFHDragWnd* m_dragWnd = nullptr;
    wxRect m_listRect;
    wxRect m_headerRect;
    int m_dropPosition = -1;
    bool m_dragging = false;
};
