// The flat column header: a window of its own over CFlatHeaderCtrlModel.
// It paints the items flat with etched dividers and the sort mark, tracks
// dividers, drags columns with a drag image and a drop marker, and shows
// per-item tooltips.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "qvxcwin/controls/CFlatHeaderCtrlModel.h"

class CFHDragWnd;
class CFHDropWnd;
class wxImageList;

class CFlatHeaderCtrl : public wxWindow,
                        protected CFlatHeaderCtrlModel::Host,
                        protected CFlatHeaderCtrlModel::Listener {
public:
    static constexpr uint32_t kDefaultStyle = HDS_BUTTONS | HDS_DRAGDROP | HDS_FULLDRAG | HDS_TOP;

    // Given a model, the header shows it and the model's owner hears its
    // notifications; without, the header keeps its own and sends them to its
    // parent as CFlatHeaderCtrlEvent.
    explicit CFlatHeaderCtrl(CFlatHeaderCtrlModel* model = nullptr);
    CFlatHeaderCtrl(wxWindow* parent, wxWindowID id, uint32_t style = kDefaultStyle,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~CFlatHeaderCtrl() override;
    bool Create(wxWindow* parent, wxWindowID id, uint32_t style = kDefaultStyle, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    CFlatHeaderCtrlModel& GetModel() { return *m_model; }
    const CFlatHeaderCtrlModel& GetModel() const { return *m_model; }

    // FHP_DROP_TARGET takes a wxWindow* as its value.
    bool SetProperty(unsigned code, uintptr_t value);
    bool SetItemEx(int item, const HDITEMEX* record) { return m_model->SetItemEx(item, record); }
    bool GetItemEx(int item, HDITEMEX* record) const { return m_model->GetItemEx(item, record); }
    uint32_t GetItemExStyle(int item) const { return m_model->GetItemExStyle(item); }
    bool SetItemExStyle(int item, uint32_t style) { return m_model->SetItemExStyle(item, style); }
    int GetSortColumn(bool* ascending) const { return m_model->GetSortColumn(ascending); }
    void SetSortColumn(int column, bool ascending) { m_model->SetSortColumn(column, ascending); }
    int GetDropResult() const { return m_model->GetDropResult(); }
    int GetHeaderHeight() const { return m_model->GetHeaderHeight(); }
    void SetHeaderHeight(int height) { m_model->SetHeaderHeight(height); }
    bool IsFittingColumns() const { return m_model->IsFittingColumns(); }
    void FitColumns(int item) { m_model->FitColumns(item); }
    // The item images (not owned); sizes come from image 0.
    void SetImageList(wxImageList* list);
    wxImageList* GetImageList() const { return m_imageList; }

    // Draws one item into the rectangle (already narrowed by the spacing).
    virtual void DrawHeaderItem(wxDC& dc, const wxRect& rect, const FlatHeaderItem& item, bool sortColumn,
                                bool ascending);
    // An owner-drawn item (HDF_OWNERDRAW) is left to a derived class.
    virtual void DrawItem(wxDC& dc, int item, const wxRect& rect);
    // The header as it is painted, pressed item inverted.
    wxBitmap Render();

    wxColour GetFaceColour() const { return m_face; }
    wxColour GetTextColour() const { return m_text; }
    wxColour GetHighlightColour() const { return m_highlight; }
    wxColour GetShadowColour() const { return m_shadow; }
    CFHDragWnd* GetDragWindow() const { return m_dragWnd; }
    CFHDropWnd* GetDropWindow() const { return m_dropWnd; }

    bool SetFont(const wxFont& font) override;

protected:
    // Host
    int HeaderTextWidth(const wxString& text) override;
    void HeaderRefresh(const wxRect* rect) override;
    wxPoint HeaderClientToScreen(const wxPoint& p) override;
    wxPoint HeaderScreenToClient(const wxPoint& p) override;
    void HeaderCaptureMouse(bool capture) override;
    bool HeaderCreateDragImage(int item, const wxRect& screenRect) override;
    void HeaderMoveDragImage(const wxPoint& screenTopLeft) override;
    void HeaderDestroyDragImage() override;
    wxSize HeaderDragImageSize() override;
    void HeaderShowDropMarker(const wxPoint& screenCentre, int clientHeight) override;
    void HeaderHideDropMarker() override;
    void HeaderSetCursor(FlatHeaderCursor cursor) override;
    bool HeaderDropTargetRect(uintptr_t target, wxRect& screenRect) override;
    void HeaderEnableToolTips(bool enable) override;
    wxSize HeaderDragThreshold() override;
    // Listener, while the header has its own model.
    long OnHeaderNotify(FlatHeaderNotify& notify) override;
    int HeaderParentWidth() override;

private:
    void Init(CFlatHeaderCtrlModel* model);
    void LoadColours();
    void PaintTo(wxDC& dc);
    void DrawSortMark(wxDC& dc, const wxPoint& origin, bool ascending);
    void UpdateHover();
    static uint32_t Flags(const wxMouseEvent& event);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);

    std::unique_ptr<CFlatHeaderCtrlModel> m_own;
    CFlatHeaderCtrlModel* m_model = nullptr;
    wxImageList* m_imageList = nullptr;
    wxWeakRef<wxWindow> m_dropTarget;
    CFHDragWnd* m_dragWnd = nullptr;
    CFHDropWnd* m_dropWnd = nullptr;
    bool m_toolTips = false;
    int m_toolTipItem = -1;
    wxColour m_highlight;
    wxColour m_shadow;
    wxColour m_face;
    wxColour m_text;
    wxColour m_dropColour{255, 0, 0};

    wxDECLARE_EVENT_TABLE();
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CFlatHeaderCtrl);
};
