// The flat column header without its window: the items with their
// extended records, display order, hit testing, divider tracking, column
// dragging with its drop position, the sort mark, fitting of the columns
// and the geometry of an item's parts. CFlatHeaderCtrl paints it and feeds
// it mouse events; tests drive it directly.
#pragma once

#include <cstdint>
#include <vector>

#include "qvxcwin/controls/CFlatHeaderCtrlTypes.h"

class CFlatHeaderCtrlModel {
public:
    // Receives the notifications and answers what the header asks of its
    // parent.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual long OnHeaderNotify(FlatHeaderNotify& notify) = 0;
        // Width of the parent's client area, the room FitColumns fills.
        virtual int HeaderParentWidth() = 0;
    };

    // What only a window can do. Every call has a harmless default, so the
    // model also runs without one.
    class Host {
    public:
        virtual ~Host() = default;
        virtual int HeaderTextWidth(const wxString& text) { return static_cast<int>(text.length()) * 7; }
        virtual void HeaderRefresh(const wxRect* rect) { (void)rect; }
        virtual wxPoint HeaderClientToScreen(const wxPoint& p) { return p; }
        virtual wxPoint HeaderScreenToClient(const wxPoint& p) { return p; }
        virtual void HeaderCaptureMouse(bool capture) { (void)capture; }
        // A drag image over the item's screen rectangle; false when none.
        virtual bool HeaderCreateDragImage(int item, const wxRect& screenRect) {
            (void)item;
            (void)screenRect;
            return false;
        }
        virtual void HeaderMoveDragImage(const wxPoint& screenTopLeft) { (void)screenTopLeft; }
        virtual void HeaderDestroyDragImage() {}
        virtual wxSize HeaderDragImageSize() { return {}; }
        // Shows the drop marker centred at the screen point, or removes it.
        virtual void HeaderShowDropMarker(const wxPoint& screenCentre, int clientHeight) {
            (void)screenCentre;
            (void)clientHeight;
        }
        virtual void HeaderHideDropMarker() {}
        virtual void HeaderSetCursor(FlatHeaderCursor cursor) { (void)cursor; }
        // The drop target's screen rectangle while it is shown.
        virtual bool HeaderDropTargetRect(uintptr_t target, wxRect& screenRect) {
            (void)target;
            (void)screenRect;
            return false;
        }
        virtual void HeaderEnableToolTips(bool enable) { (void)enable; }
        // Half the size of the box a press may move in before a drag starts.
        virtual wxSize HeaderDragThreshold() { return {4, 4}; }
    };

    // Parts of one item inside the rectangle DrawHeaderItem gets.
    struct ItemParts {
        bool image = false;
        wxRect imageRect;  // width cut to the room
        bool bitmap = false;
        wxRect bitmapRect;
        bool text = false;
        wxRect textRect;
        uint32_t textAlign = HDF_LEFT;
        bool sortMark = false;
        wxPoint sortMarkOrigin;
    };

    // One line of the sort mark; end point excluded.
    struct SortMarkLine {
        wxPoint from;
        wxPoint to;
        bool highlight;
    };

    static constexpr int kNoMaximum = 16384;
    static constexpr int kDividerGrip = 4;

    CFlatHeaderCtrlModel();

    void SetListener(Listener* listener) { m_listener = listener; }
    Listener* GetListener() const { return m_listener; }
    void SetHost(Host* host) { m_host = host ? host : &m_noHost; }

    // Items, by item index.
    int InsertItem(int index, const FlatHeaderItem& item);
    bool DeleteItem(int index);  // std::out_of_range for a missing item
    bool GetItem(int index, FlatHeaderItem& item) const;
    bool SetItem(int index, const FlatHeaderItem& item);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    bool GetItemRect(int index, wxRect& rect) const;
    int OrderToIndex(int order) const;
    int IndexToOrder(int index) const;
    std::vector<int> GetOrderArray() const { return m_order; }
    bool SetOrderArray(const std::vector<int>& order);
    int HitTest(FlatHeaderHitTest& info) const;
    int GetTotalWidth() const;

    // Places the header at the top of the area and takes its height off it.
    wxRect Layout(wxRect& area);
    void SetTextHeight(int height) { m_textHeight = height; }
    void SetClientSize(const wxSize& size) { m_clientSize = size; }
    wxSize GetClientSize() const { return m_clientSize; }
    uint32_t GetStyle() const { return m_style; }
    void SetStyle(uint32_t style) { m_style = style; }
    void SetImageSize(int width, int height);
    bool HasImageList() const { return m_hasImageList; }
    void SetHasImageList(bool has) { m_hasImageList = has; }

    // The flat header's operations.
    bool SetProperty(unsigned code, uintptr_t value);
    bool SetItemEx(int item, const HDITEMEX* record);
    bool GetItemEx(int item, HDITEMEX* record) const;
    uint32_t GetItemExStyle(int item) const;
    bool SetItemExStyle(int item, uint32_t style);
    // Replaces the limits only; nothing is applied to the width.
    void SetItemExLimits(int item, int32_t minWidth, int32_t maxWidth);
    int GetSortColumn(bool* ascending) const;
    void SetSortColumn(int column, bool ascending);
    int GetDropResult() const { return m_dropResult; }
    int GetHeaderHeight() const;
    void SetHeaderHeight(int height) { m_fixedHeight = height; }
    bool IsFittingColumns() const { return m_fitting; }
    void FitColumns(int item);
    int GetItemContentWidth(int item, bool sortRoom) const;
    // HDM_SETHOTDIVIDER: a screen point (byPoint) or a drop position.
    int SetHotDivider(bool byPoint, const wxPoint& screenPoint, int position);
    bool GetToolTipText(int item, wxString& text) const;

    int GetSpacing() const { return m_spacing; }
    wxSize GetImageSize() const { return {m_imageWidth, m_imageHeight}; }
    wxSize GetSortMarkSize() const { return {m_sortWidth, m_sortHeight}; }
    bool GetFitColumns() const { return m_fitColumns; }
    bool GetToolTips() const { return m_toolTips; }
    int GetDropPosition() const { return m_dropPosition; }
    int GetDropCursor() const { return m_dropCursor; }
    uintptr_t GetDropTarget() const { return m_dropTarget; }
    int GetHotItem() const { return m_hotItem; }
    bool IsDragging() const { return m_dragging; }
    bool IsTrackingDivider() const { return m_tracking; }
    bool IsButtonDown() const { return m_buttonDown; }
    // The item is drawn pressed (inverted).
    bool IsItemPressed(int item) const;

    // Geometry of DrawHeaderItem and of the sort mark.
    ItemParts LayoutItemParts(const wxRect& rect, const FlatHeaderItem& item, bool sortColumn) const;
    std::vector<SortMarkLine> SortMarkLines(const wxPoint& origin, bool ascending) const;
    // Drop position over a client x: -1 off the items.
    int DropPositionAt(const wxPoint& client) const;

    // Mouse, in client coordinates, as the window receives it.
    void OnHitTest(const wxPoint& client);
    // False when the press is dropped (divider of a fixed-width item).
    bool OnLButtonDown(uint32_t flags, const wxPoint& client);
    void OnMouseMove(uint32_t flags, const wxPoint& client);
    void OnLButtonUp(uint32_t flags, const wxPoint& client);
    // False when swallowed.
    bool OnLButtonDblClk(uint32_t flags, const wxPoint& client);
    void OnCancelMode();
    FlatHeaderCursor CursorAtHotItem() const;

private:
    // The fields the mask names; no order (that is the order array's).
    static void CopyFields(const FlatHeaderItem& from, uint32_t mask, FlatHeaderItem& to);
    long Notify(int code, int item, int button, const FlatHeaderItem* pitem);
    void RefreshHotCopy();
    void EndDrag();
    int NaturalHeight() const;
    void TrackTo(int x);
    int ItemRight(int index) const;

    Host m_noHost;
    Host* m_host;
    Listener* m_listener = nullptr;

    std::vector<FlatHeaderItem> m_items;
    std::vector<int> m_order;  // display position -> item index
    std::vector<HDITEMEX> m_ex;
    uint32_t m_style = HDS_BUTTONS | HDS_DRAGDROP | HDS_FULLDRAG | HDS_TOP;
    wxSize m_clientSize;
    int m_textHeight = 13;
    bool m_hasImageList = false;

    int m_spacing = 6;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_sortWidth = 8;
    int m_sortHeight = 8;
    bool m_staticBorder = false;
    int m_dropCursor = 0;
    uintptr_t m_dropTarget = 0;
    wxRect m_dropTargetRect;
    int m_dropResult = 0;
    int m_hotItem = -1;
    int m_hotOrder = -1;
    bool m_hotResizable = false;
    FlatHeaderHitTest m_hit;
    FlatHeaderItem m_hotCopy;
    HDITEMEX m_hotExCopy;
    bool m_fitColumns = false;
    bool m_fitting = false;
    bool m_tracking = false;
    int m_dropPosition = -1;
    bool m_buttonDown = false;
    bool m_dragging = false;
    bool m_dragImage = false;
    bool m_dragged = false;
    uint32_t m_mouseFlags = 0;
    wxPoint m_mousePoint;
    bool m_sortAscending = false;
    int m_sortColumn = -1;
    int m_fixedHeight = -1;
    bool m_toolTips = false;

    // What a native header keeps while it tracks a divider or a press.
    bool m_nativeTracking = false;
    int m_trackItem = -1;
    int m_trackStartX = 0;
    int m_trackStartWidth = 0;
    int m_trackLo = 0;
    int m_trackHi = kNoMaximum;
    int m_pressedItem = -1;
};
