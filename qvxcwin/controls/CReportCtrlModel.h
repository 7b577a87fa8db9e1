// The report control without its window: columns over the flat header,
// items with their cells, rows, the item tree, virtual mode with its item
// cache, the selection and focus, styles, properties, colours, the saved
// column layout and the notifications. CReportCtrl is this model in a
// window; tests use the model alone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/colour.h>

#include "qvxcwin/controls/CFlatHeaderCtrlModel.h"
#include "qvxcwin/controls/CReportCtrlSelection.h"
#include "qvxcwin/controls/CReportCtrlTypes.h"
#include "qvxcwin/controls/FrontRoomVector.h"

class wxConfigBase;
class wxImageList;

class CReportCtrlModel : protected CFlatHeaderCtrlModel::Listener {
public:
    // One item; held by value in item order, with room in front: an item
    // inserted at the top moves none of the others.
    struct structITEM {
        std::vector<ReportCell> cells;  // one per defined column
        int preview = 0;
        int indent = -1;
        uint32_t state = 0;
        uintptr_t data = 0;
        ReportTreeNode* node = nullptr;
    };

    // One defined column; its index is the column number.
    struct structSUBITEM {
        uint32_t format = 0;
        int width = 0;
        int minWidth = 0;
        int maxWidth = 0;
        int image = 0;
        wxString caption;
    };

    // The twelve system colours.
    enum ReportColor {
        kColorBackground,
        kColorSelection,
        kColorInactiveSelection,
        kColorText,
        kColorSelectedText,
        kColorInactiveSelectedText,
        kColorGrid,
        kColorFace,
        kColor3DLight,
        kColorShadow,
        kColorHighlight,
        kColorDarkShadow,
        kColorCount
    };

    static constexpr int kDefaultColumnWidth = 200;
    static constexpr int kCacheSize = 128;
    static constexpr int kMaxText = 511;
    static constexpr int kTextBuffer = 512;
    static constexpr int kDialogFrame = 3;  // SM_CYDLGFRAME

    CReportCtrlModel();
    CReportCtrlModel(const CReportCtrlModel&) = delete;
    CReportCtrlModel& operator=(const CReportCtrlModel&) = delete;
    virtual ~CReportCtrlModel();

    // -- Creation and layout ----------------------------------------------
    // The window style the control was created with (the RCS_ and RCS_WS_
    // bits); Initialize takes it into the style word.
    void AssignWindowStyle(uint32_t style) { m_windowStyle = style; }
    virtual bool Initialize();
    bool IsInitialized() const { return m_initialized; }
    void LayoutControl(int width, int height);
    wxRect GetRowsArea() const { return m_rowsArea; }
    wxRect GetHeaderRect() const { return m_headerRect; }
    wxRect GetHeaderArea() const { return m_headerArea; }
    wxRect GetNewItemRowRect() const { return m_newItemRect; }
    CFlatHeaderCtrlModel& GetHeaderModel() { return m_header; }
    const CFlatHeaderCtrlModel& GetHeaderModel() const { return m_header; }

    // -- Columns -----------------------------------------------------------
    int DefineColumn(int index, const ReportColumnInfo* info, bool refreshChooser = false);
    bool RedefineColumn(int column, const ReportColumnInfo* info, bool refreshChooser = false);
    bool UndefineColumn(int column);
    void UndefineAllColumns();
    int GetDefinedColumnCount() const { return static_cast<int>(m_columns.size()); }
    const structSUBITEM* GetColumn(int column) const;
    int ActivateColumn(int column, int position);
    bool DeactivateColumn(int column);
    bool DeactivateAllColumns();
    bool IsColumnActive(int column) const;
    int GetActiveColumnCount() const { return m_header.GetItemCount(); }
    int GetColumnHeaderIndex(int column) const;
    int GetHeaderItemColumn(int position) const;
    wxString GetColumnText(int column) const;
    int GetColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);
    bool ApplyColumnWidth(int column, int width);
    void SetFirstColumnOffset(int pixels);
    int GetTotalWidth() const { return m_totalWidth; }
    // The saved layout, "(n,m)" and the widths and shown columns.
    wxString FormatLayout();
    bool ApplyLayout(const wxString& layout);
    bool ReadProfile(wxConfigBase& profile, const wxString& section, const wxString& entry);
    bool WriteProfile(wxConfigBase& profile, const wxString& section, const wxString& entry);
    virtual void ReadHeaderOrder();
    const std::vector<int>& GetHeaderOrder() const { return m_headerOrder; }

    // -- Colours, properties, style, metrics --------------------------------
    virtual void UpdateSysColors();
    void UseFocusColorsWhenInactive();
    wxColour GetSysColor(ReportColor which) const { return m_colors[which]; }
    int InsertColor(int index, const wxColour& colour);
    bool SetColor(int index, const wxColour& colour);
    wxColour GetColor(int index) const;  // std::out_of_range outside the table
    bool DeleteColor(int index);
    void DeleteAllColors();
    int GetColorCount() const { return static_cast<int>(m_colorTable.size()); }
    bool SetProperty(int code, uint32_t value);
    bool SetProperty(int code, const wxString& text);
    int GetCellMargin() const { return m_cellMargin; }
    wxSize GetCheckSize() const { return {m_checkWidth, m_checkHeight}; }
    wxString GetNoItemsText() const { return m_noItemsText; }
    ReportGridStyle GetGridStyle() const { return m_gridStyle; }
    wxString GetTooltipFormat() const { return m_tooltipFormat; }
    uint32_t GetNotifyMask() const { return m_notifyMask; }
    bool GetItemCacheOn() const { return m_cacheOn; }
    wxChar GetSeparator() const { return m_separator; }
    wxString GetEmptyCellText() const { return m_emptyCell; }
    bool GetPreviewOn() const { return m_previewOn; }
    bool GetHScrollAllowed() const { return m_hScrollAllowed; }
    ReportCheckStyle GetCheckStyle() const { return m_checkStyle; }
    int GetImageStyle() const { return m_imageStyle; }
    wxColour GetBlendColor() const { return m_blendColor; }
    wxChar GetCopySeparator() const { return m_copySeparator; }
    wxString GetTreeIndentText() const { return m_treeIndentText; }
    bool ModifyStyle(uint32_t remove, uint32_t add, int flags = 0);
    uint32_t GetStyle() const { return m_styleWord | (m_windowStyle & 0xFFFF0000u); }
    int GetRowHeight() const { return m_rowHeight; }
    void SetRowHeight(int pixels);
    bool SetImageLists(wxImageList* items, wxImageList* checks, wxImageList* selected);
    wxImageList* GetImageList() const { return m_imageList; }
    wxImageList* GetCheckImageList() const { return m_checkList; }
    wxImageList* GetSelectedImageList() const { return m_selectedList; }
    wxSize GetImageSize() const { return {m_imageWidth, m_imageHeight}; }
    virtual int GetWheelScrollLines() const { return 3; }
    virtual long Notify(ReportNMHDR& record);
    long NotifyItem(int code, int item, int subItem, uint32_t state, uintptr_t extra);
    long NotifyColumn(ReportColumnNotifyRecord& record, int code, int headerItem);
    void SetRedrawOnChange(bool on) { m_redrawOnChange = on; }
    bool GetRedrawOnChange() const { return m_redrawOnChange; }

    // -- Items ---------------------------------------------------------------
    int InsertItem(const ReportItemInfo* info);
    int InsertItem(int index, const wxString& text, int image = -1, int check = -1, int textColor = -1,
                   int bkColor = -1);
    int AddItem(const ReportItemInfo* info);
    int AddItem(const wxString& text, int image = -1, int check = -1, int textColor = -1, int bkColor = -1);
    ReportTreeNode* InsertTreeItem(ReportItemInfo* info, ReportTreeNode* parent, ReportTreeNode* after,
                                   int span = -1);
    ReportTreeNode* InsertTreeItem(const wxString& text, int image, int check, int textColor, int bkColor,
                                   ReportTreeNode* parent, ReportTreeNode* after, int span = -1);
    int DeleteItem(int item);
    bool DeleteTreeItem(ReportTreeNode* node);
    bool DeleteAllItems();
    bool GetItem(ReportItemInfo* info);
    bool SetItem(const ReportItemInfo* info);
    wxString GetItemText(int item, int column);
    bool SetItemText(int item, int column, const wxString& text);
    int GetItemImage(int item, int column);
    bool SetItemImage(int item, int column, int image);
    int GetItemCheck(int item, int column);
    bool SetItemCheck(int item, int column, int check);
    bool GetItemColors(int item, int column, int& textColor, int& bkColor);
    bool SetItemColors(int item, int column, int textColor, int bkColor);
    uintptr_t GetItemData(int item);
    bool SetItemData(int item, uintptr_t data);
    void SetItemState(int item, uint32_t state, uint32_t mask);
    void SetRowState(int row, uint32_t state, uint32_t mask);
    uint32_t GetRowState(int row);
    virtual structITEM* GetItemStruct(int item, int column, uint32_t mask);
    virtual void SetItemStruct(int item, const structITEM& record);
    int GetItemCount() const;
    void SetItemCount(int count);
    int GetRowCount();

    // -- Rows ------------------------------------------------------------------
    int GetItemFromRow(int row);
    int GetRowFromItem(int item);
    int GetItemRow(int item) { return GetRowFromItem(item); }
    const std::vector<int>& GetRowOrder();
    bool SetRowOrder(const std::vector<int>& order);
    bool MoveRowDown(int row);
    bool MoveRowUp(int row);

    // -- Tree --------------------------------------------------------------------
    ReportTreeNode* GetNextTreeItem(ReportTreeNode* node, int code);
    int GetTreeItemIndex(ReportTreeNode* node) const;
    ReportTreeNode* GetTreeNode(int item) const;
    ReportTreeNode* GetTreeHandle(ReportTreeNode* node) const { return node == &m_root ? RCTI_ROOT : node; }
    bool ItemHasChildren(ReportTreeNode* node) const;
    int GetChildCount(ReportTreeNode* node, bool recursive = true) const;
    bool IsTreeAncestor(ReportTreeNode* candidate, ReportTreeNode* node) const;
    ReportTreeNode* GetVisibleNode(ReportTreeNode* node) const;
    bool Expand(ReportTreeNode* node, int code);
    bool ExpandAll(ReportTreeNode* node, int code, int depth = -1);
    bool ExpandChildren(ReportTreeNode* node, int code, int depth, int level);
    void RebuildTreeRows();
    bool IsTreeStyle() const { return (m_styleWord & (RCS_TREE | RCS_TREEITEMS)) != 0; }

    // -- Virtual mode and cache ------------------------------------------------
    virtual structITEM* GetCachedItem(int item);
    virtual structITEM* CacheItem(int item);
    virtual void FlushCache(int item);
    // Selects (or toggles) every row of a table whose items all have one.
    void SelectEveryRow(bool toggle);
    void FlushCachedItem(int item) {
        // An entry that does not hold the item has nothing of it to flush.
        if (item >= 0 && m_cacheItem[item % kCacheSize] != item) return;
        if ((GetStyle() & RCS_VIRTUAL) || m_cacheOn) FlushCache(item);
    }
    virtual bool GetDispInfo(structITEM& record, int item, int column, uint32_t mask);

    // -- Queries -----------------------------------------------------------------
    int GetNextSelectedItem(int item);
    int GetFirstSelectedItem() { return GetNextSelectedItem(-2); }
    int GetSelectedItems(int* items, int capacity);
    int FindItem(const ReportFindInfo* find, int column, int start);
    bool GetItemRect(int item, int column, wxRect& rect, int code);

    // -- Selection and focus -------------------------------------------------------
    virtual bool SelectItems(int first, int last, bool select, bool extend, bool toggle, bool notify);
    void ClearSelection();
    void InvertSelection();
    void SelectAll();
    std::vector<int> GetSelectedRows();
    int GetFocusedRow(int* column = nullptr);
    ReportTreeNode* KillFocusRow();
    void FocusTreeItem(ReportTreeNode* node);
    int CountPageRows(bool wholeOnly, int& top, int& last, bool upward);
    int GetTopIndex() const { return m_vPos; }
    int GetHScrollPos() const { return m_hPos; }
    void SetScrollBarPos(int bar, int position, bool redraw = true);
    bool HasFocus() const { return m_hasFocus; }
    int GetAnchorRow() const { return m_anchorRow; }

    // -- Hit testing, mouse, keys and scrolling ------------------------------------
    // The item at the point (client coordinates), -2 for none; a null record
    // gives -1.
    int HitTest(ReportHitTestInfo* info);
    // The mouse and key handlers answer whether the event goes on to its
    // default processing. Keys are wx key codes; keys (mouse) are MK_ bits.
    bool OnLButtonDown(uint32_t keys, const wxPoint& point);
    bool OnLButtonDblClk(uint32_t keys, const wxPoint& point);
    bool OnRButtonDown(uint32_t keys, const wxPoint& point);
    bool OnMouseMove(uint32_t keys, const wxPoint& point);
    void OnMouseWheel(int rotation);
    bool OnKeyDown(int key, uint32_t flags, bool shift, bool control);
    bool OnChar(int character);
    void OnVScroll(int code, int track = 0);
    void OnHScroll(int code, int track = 0);
    // Sets the bar at the position (kept within its range), places the
    // header and repaints the rows.
    void UpdateScrollBar(int bar, int position);
    void UpdateScrollBars();
    // The bar's position (track: while the thumb is dragged, the same here).
    int GetScrollPos(int bar, bool track = false) const;
    int GetCountPerPage(bool wholeOnly);
    bool IsItemVisible(int item, bool wholeOnly);
    bool EnsureVisible(int item, bool wholeOnly);
    bool EnsureTreeItemVisible(ReportTreeNode* node, bool wholeOnly);
    void EnsureColumnVisible(int position);
    void PageDown();
    void PageUp();
    bool SetFocusedCell(int row, int position);
    void SelectItem(int item, bool extend);
    void SelectItemList(const int* items, int count, bool extend);
    void SelectTreeItem(ReportTreeNode* node, bool extend);
    void SelectTreeItemList(ReportTreeNode* const* nodes, int count, bool extend);
    void SelectMatchingItems(int column, const wxString& pattern, bool keep);
    void SelectItemsByData(int column, uintptr_t limit, bool keep);
    void SetTipsWithoutFocus(bool on) { m_tipsWithoutFocus = on; }
    bool GetTipsWithoutFocus() const { return m_tipsWithoutFocus; }
    // The record of the row's item; -2 (nothing copied) for no item.
    int GetRowItemStruct(int row, structITEM& out);
    long NotifyHitTest(int code, uint32_t keys, const ReportHitTestInfo& info);
    // Lines per wheel notch read again (-1: a page per notch).
    void ReadWheelScrollLines() { m_wheelLines = GetWheelScrollLines(); }

    // -- In-place editing ---------------------------------------------------------
    // key: the typed character, or kReportStartMouse.
    virtual bool BeginEdit(int row, int position, unsigned key);
    virtual void EndEdit(bool store, const ReportEditRecord* record);
    // RCN_ENDEDIT from the running editor.
    void OnEndItemEdit(const ReportEditRecord& incoming);
    wxWindow* GetEditor() const { return m_editor; }
    int GetEditItem() const { return m_editItem; }
    int GetEditColumn() const { return m_editColumn; }

    // -- Filtering and text -------------------------------------------------------
    bool FilterTreeItems(const wxString& filter, ReportTreeNode* node, bool parentMatched);
    // Both lower-cased, then '*' and '?' as wildcards.
    static bool MatchWildcard(const wxString& text, const wxString& pattern);
    virtual wxString GetItemLine(int item, wxChar separator);
    // The lines of the selected rows in row order, with the copy separator.
    wxString GetSelectionText();

    // -- Sorting -------------------------------------------------------------------
    // Without a compare function, stored items are sorted by keys made from
    // their cells once per sort, as this compares them: a subclass that
    // changes CompareItems changes SortRange and SortTreeLevel as well.
    virtual int CompareItems(int item1, int column1, int item2, int column2);
    virtual int CompareSubItemValues(const ReportItemInfo& a, const ReportItemInfo& b);
    bool SortItems(int column, bool ascending);
    virtual void SortRange(int column, int low, int high, bool ascending);
    virtual ReportTreeNode* SortTreeLevel(int column, ReportTreeNode* node, bool ascending, bool recursive);
    bool ReSort();
    bool GetSortColumn(int& column, bool& ascending) const;
    void SetCompareFunction(ReportCompareFunction function, uintptr_t data);
    ReportCompareFunction GetCompareFunction(uintptr_t* data = nullptr) const;
    bool MeasureCell(int item, int column, wxRect& rect, bool textOnly);
    // Natural order of two cell texts (as the 8-bit texts compare).
    static int CompareTexts(const wxString& a, const wxString& b);

protected:
    // -- What the window does; the model alone does nothing here ---------------
    // The parent's answer to a notification; 0 without a parent.
    virtual long SendNotify(ReportNMHDR& record) {
        (void)record;
        return 0;
    }
    virtual bool HasNotifyTarget() const { return false; }
    // Repaint part of the control (null: all of it).
    virtual void InvalidateArea(const wxRect* rect) { (void)rect; }
    virtual void HideTip() {}
    // Ends a running in-place edit, keeping its text.
    void EndRunningEdit() {
        if (m_editor != nullptr) EndEdit(true, nullptr);
    }
    // The control takes the keyboard focus.
    virtual void TakeFocus() { m_hasFocus = true; }
    // A scroll request to be handled after the current event.
    virtual void PostScroll(int bar, int code) {
        if (bar == 0) OnHScroll(code);
        else OnVScroll(code);
    }
    virtual void SetScrollBarInfo(int bar, int maximum, int page, int position) {
        (void)bar;
        (void)maximum;
        (void)page;
        (void)position;
    }
    virtual void PlaceHeader(const wxRect& rect, bool shown) {
        (void)rect;
        (void)shown;
    }
    // Paints what was invalidated now.
    virtual void UpdateNow() {}
    // The tip over a cell whose text does not fit; true when shown.
    virtual bool ShowTip(const wxRect& rect, const wxString& text, bool bold) {
        (void)rect;
        (void)text;
        (void)bold;
        return false;
    }
    virtual bool IsTipVisible() const { return false; }
    // The control's own editor over the text part of the cell; null when it
    // cannot be made.
    virtual wxWindow* CreateEditor(const ReportEditRecord& record, const wxRect& rect, bool bold) {
        (void)record;
        (void)rect;
        (void)bold;
        return nullptr;
    }
    virtual void ActivateEditor(wxWindow* editor) { (void)editor; }
    // False when the editor's text cannot be read.
    virtual bool ReadEditorText(wxWindow* editor, wxString& text) {
        (void)editor;
        (void)text;
        return false;
    }
    virtual void CloseEditor(wxWindow* editor) { (void)editor; }
    // The keyboard focus is on the control or one of its children.
    virtual bool FocusIsOnControl() const { return true; }
    // The window takes the changed window style bits.
    virtual bool ApplyWindowStyle(uint32_t oldStyle, uint32_t newStyle, int flags) {
        (void)oldStyle;
        (void)newStyle;
        (void)flags;
        return true;
    }
    // Width of a text in the control's normal or bold font.
    virtual int TextWidth(const wxString& text, bool bold) const {
        (void)bold;
        return static_cast<int>(text.length()) * 7;
    }
    // The column chooser's list is rebuilt.
    virtual void RefreshColumnChooser() {}
    // The header's image list (null for none).
    virtual void SetHeaderImageList(wxImageList* list) { (void)list; }
    // Offered the cell of a tip about to show; does nothing here.
    virtual void OnReserved(const ReportItemInfo& cell) { (void)cell; }

    // Header notifications (the header's listener is this model).
    long OnHeaderNotify(FlatHeaderNotify& notify) override;
    int HeaderParentWidth() override { return m_clientSize.x; }
    virtual long OnHeaderBeginDrag(FlatHeaderNotify& notify);
    virtual long OnHeaderEndDrag(FlatHeaderNotify& notify);
    virtual long OnHeaderItemChanged(FlatHeaderNotify& notify);
    virtual long OnHeaderItemClick(FlatHeaderNotify& notify);
    virtual long OnHeaderDividerDblClick(FlatHeaderNotify& notify);

    void RedrawRow(int row);
    // The header order read again when the header reported a new one.
    void SyncHeaderOrder();
    int PageTopEndingAt(int last);
    void AddRowToSelection(int row);
    bool MovesFocusColumn(int& column, int step) const;
    void ArrowStep(int target, bool shift, bool control);
    void PageStep(int target, bool shift, bool control);
    void MoveFocus(int target, bool shift, bool control);
    bool IsFocusableRow(int row);
    void SetSysColor(ReportColor which, const wxColour& colour) { m_colors[which] = colour; }
    void SetFocusRowValue(int row) { m_focusRow = row; }
    void SetHasFocus(bool focus) { m_hasFocus = focus; }
    uint32_t GetWindowStyleBits() const { return m_windowStyle; }

    CFlatHeaderCtrlModel m_header;

private:
    // Columns.
    void TakeOffFirstColumnOffset();
    void ApplyFirstColumnOffset();
    int HeaderItemOfColumn(int column) const;
    // Items and rows.
    structITEM& StoredItem(int item);
    structITEM NewItemRecord() const;
    bool IsValidItem(int item) const { return item >= -1 && item < GetItemCount(); }
    int InsertItemRecord(const ReportItemInfo& info);
    static ReportItemInfo CellInfo(int item, int column, uint32_t mask);
    static ReportItemInfo NewItemInfo(const wxString& text, bool withText, int image, int check, int textColor,
                                      int bkColor);
    bool StoreCellText(int item, int column, const wxString& text);
    void ItemChanged(int item, bool rowHeight);
    void RemoveItems(std::vector<int> items);
    void EnsureRows();
    void PlacePendingInserts();
    void RebuildRowMap();
    void MarkRowsDirty() { m_rowMapDirty = true; }
    void MarkTreeDirty();
    int PageLastRow(bool partial);
    // Tree.
    ReportTreeNode* Resolve(ReportTreeNode* node) const { return node == RCTI_ROOT ? const_cast<ReportTreeNode*>(&m_root) : node; }
    void LinkTreeNode(ReportTreeNode* node, ReportTreeNode* parent, ReportTreeNode* after);
    void UnlinkTreeNode(ReportTreeNode* node);
    ReportTreeNode* FocusNode();
    void DeselectBranch(ReportTreeNode* node);
    void CollectBranch(ReportTreeNode* top, std::vector<int>& items) const;
    // Calls visit with the item of every node of the branch, children
    // before their parent, depth first, along the links; the root itself is
    // no item.
    template <class Visit>
    void VisitBranch(ReportTreeNode* top, Visit visit) const {
        ReportTreeNode* n = top;
        while (n->firstChild) n = n->firstChild;
        while (n != nullptr) {
            if (n != &m_root) visit(n->item);
            if (n == top) break;
            if (n->nextSibling) {
                n = n->nextSibling;
                while (n->firstChild) n = n->firstChild;
            } else {
                n = n->parent;
            }
        }
    }
    ReportTreeNode* AllocNode();
    void FreeNode(ReportTreeNode* node);
    void FreeAllNodes();
    uint64_t SelectionGeneration() const { return m_selection.Generation() + m_stateGeneration; }
    void RefreshTreeItem(int item);
    const ReportCell* StoredCell(int item, int column) const;
    // A stored cell, or an empty one for an invalid item or column.
    const ReportCell& StoredCellOrEmpty(int item, int column) const;
    bool SortsByStoredKeys() const { return m_compare == nullptr && !(GetStyle() & RCS_VIRTUAL); }
    void SetStoredState(int item, uint32_t state, uint32_t mask);

    bool m_initialized = false;
    bool m_redrawOnChange = true;
    int m_cellMargin = 3;
    uint32_t m_windowStyle = 0;
    uint32_t m_styleWord = 0;
    bool m_previewOn = true;
    bool m_hScrollAllowed = true;
    wxImageList* m_imageList = nullptr;
    wxImageList* m_checkList = nullptr;
    wxImageList* m_selectedList = nullptr;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_checkWidth = 8;
    int m_checkHeight = 8;
    int m_selectedWidth = 0;
    int m_selectedHeight = 0;
    std::array<wxColour, kColorCount> m_colors;
    std::vector<wxColour> m_colorTable;
    ReportGridStyle m_gridStyle = ReportGridStyle::Solid;
    ReportCheckStyle m_checkStyle = ReportCheckStyle::Flat;
    int m_imageStyle = 0;
    wxColour m_blendColor{255, 255, 255};
    wxString m_noItemsText;
    wxString m_tooltipFormat;
    wxChar m_separator = '|';
    wxString m_emptyCell;
    wxChar m_copySeparator = '\t';
    wxString m_treeIndentText = "  ";
    uint32_t m_notifyMask = 0xFFFFFFFFu;

    wxSize m_clientSize;
    wxRect m_rowsArea;
    wxRect m_headerRect;
    wxRect m_headerArea;
    wxRect m_newItemRect;
    int m_rowHeight = 10;
    int m_totalWidth = 0;
    int m_vPos = 0;
    int m_hPos = 0;

    std::vector<structSUBITEM> m_columns;
    FrontRoomVector<structITEM> m_items;
    // Whether a stored item was ever given a preview: until then every
    // stored row is one row high.
    bool m_storedPreview = false;
    int m_virtualCount = 0;
    ReportTreeNode m_root;
    // Nodes come from chunks, so that building or deleting a large tree is
    // not one allocation per node.
    static constexpr size_t kNodeChunk = 1024;
    std::vector<std::unique_ptr<ReportTreeNode[]>> m_nodeChunks;
    std::vector<ReportTreeNode*> m_freeNodes;
    structITEM m_newItem;
    bool m_newItemValid = false;
    bool m_cacheOn = true;
    std::array<int, kCacheSize> m_cacheItem;
    std::array<structITEM, kCacheSize> m_cache;

    CReportCtrlSelection m_selection;
    // Counts changes of selected states and of the tree.
    uint64_t m_stateGeneration = 0;

    std::vector<int> m_headerOrder;
    bool m_headerOrderChanged = false;
    bool m_hasFocus = false;
    int m_focusRow = -1;
    int m_focusColumn = -1;
    int m_anchorRow = 0;
    bool m_tipsWithoutFocus = false;
    bool m_typeToEdit = false;
    int m_wheelLines = 3;
    wxWindow* m_editor = nullptr;
    int m_editItem = -2;
    int m_editColumn = -1;

    std::vector<int> m_rowOrder;
    std::vector<int> m_rowOfItem;
    // Item numbers given to list items inserted before others, in order,
    // not yet placed in m_rowOrder: each such insert renumbers every item
    // after it, so the rows take them all in one pass when next needed.
    std::vector<int> m_pendingInserts;
    bool m_rowMapDirty = true;
    int m_rowCount = 0;
    // Tree rows are rebuilt when next needed; the focus then goes to the
    // node that was meant to have it.
    bool m_treeDirty = false;
    bool m_focusPending = false;
    ReportTreeNode* m_focusPendingNode = nullptr;
    ReportTreeNode* m_lastDeselectedBranch = nullptr;
    uint64_t m_lastDeselectedGeneration = 0;

    int m_firstColumnOffset = 0;
    bool m_offsetApplied = false;
    int m_offsetHeaderItem = -1;

    ReportCompareFunction m_compare = nullptr;
    uintptr_t m_compareData = 0;
};
