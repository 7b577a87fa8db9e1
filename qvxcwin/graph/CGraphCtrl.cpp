/*
 * Puts a GraphModel into a wxWidgets window. Mouse, key, scroll and menu events are translated
 * into calls on the model, which answers through the host functions for the scrollbar and the
 * mouse capture. Painting copies a cached bitmap that is redrawn only when the model is dirty or
 * the size has changed, with the crosshair drawn on top. The JPEG export uses the same drawing
 * routine on a bitmap of its own. Events and host calls start only with Create, which connects
 * both.
 */
#include "qvxcwin/graph/CGraphCtrl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/mstream.h>

#include "common/file.h"
#include "qvxcwin/graph/GraphDialogForm.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

// Defined with the dialog in CDialogLogDataGraph.cpp; the declaration here spares this file the
// dialog's header.
bool RunGraphSettingsDialog(wxWindow *parent, GraphDialogForm &form);

namespace {

// Constructed at first use, so it can be set at any time during start-up. It is empty until then,
// and RunGraphSettings opens the real dialog.
GraphSettingsRunner &runner() {
    static GraphSettingsRunner r;
    return r;
}

// A magnifier with a plus or a minus, hot spot in the lens's middle.
wxCursor magnifier(bool plus) {
    wxImage image(32, 32);
    // The background colour serves as the mask below. It is close to black but not equal to it, so
    // the black lines of the lens stay visible.
    image.SetRGB(wxRect(0, 0, 32, 32), 1, 2, 3);
    {
        wxBitmap bitmap(image);
        wxMemoryDC dc(bitmap);
        dc.SetPen(wxPen(*wxBLACK, 2));
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawCircle(12, 12, 9);
        dc.SetPen(wxPen(*wxBLACK, 3));
        dc.DrawLine(19, 19, 29, 29);
        dc.SetPen(wxPen(*wxBLACK, 2));
        dc.DrawLine(8, 12, 17, 12);
        if (plus) dc.DrawLine(12, 8, 12, 17);
        // The bitmap must be released from the DC before it is converted.
        dc.SelectObject(wxNullBitmap);
        image = bitmap.ConvertToImage();
    }
    image.SetMaskColour(1, 2, 3);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 12);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 12);
    return wxCursor(image);
}

// A dialog that opens (the print dialog from Ctrl+P, say) takes the mouse
// from a graph that holds it for its crosshair: a held mouse would keep
// every click from the dialog.
class ReleaseCaptureForDialogs : public wxModalDialogHook {
public:
    ReleaseCaptureForDialogs() { Register(); }
    ~ReleaseCaptureForDialogs() override { Unregister(); }
    // wxID_NONE lets the dialog open as usual; another value would be taken as its result without
    // showing it. The cast gives null both when nothing holds the mouse and when another kind of
    // window does.
    int Enter(wxDialog *) override {
        if (auto *graph = dynamic_cast<CGraphCtrl *>(wxWindow::GetCapture())) graph->ReleaseCrosshair();
        return wxID_NONE;
    }
    void Exit(wxDialog *) override {}
};

}  // namespace

// An empty function brings the real dialog back.
void SetGraphSettingsRunner(GraphSettingsRunner r) { runner() = std::move(r); }

bool RunGraphSettings(wxWindow *parent, GraphDialogForm &form) {
    return runner() ? runner()(parent, form) : RunGraphSettingsDialog(parent, form);
}

// The small bitmap exists only to give the measuring DC something to draw on, so texts can be
// measured in the graph's font before there is a window.
CGraphCtrl::CGraphCtrl() : m_measureBitmap(8, 8), m_measureDc(m_measureBitmap), m_measure(m_measureDc) {
    m_model.SetOptionsSource([] { return GetGraphEnvironment().Options(); });
    m_measureDc.SetFont(GraphFont());
}

// A window must not be destroyed while it holds the mouse. The host is cleared before the series
// are removed, so the model cannot call back into a window that is going away.
CGraphCtrl::~CGraphCtrl() {
    if (HasCapture()) ReleaseMouse();
    m_model.SetHost(nullptr);
    m_model.m_seriesList.RemoveAll();
}

void CGraphCtrl::ReleaseCrosshair() {
    if (HasCapture()) ReleaseMouse();
    if (m_model.m_captured) {
        m_model.m_captured = false;
        // The cached picture is still good; the repaint only leaves out the crosshair.
        Refresh(false);
    }
}

bool CGraphCtrl::Create(wxWindow *parent, wxWindowID id, const wxRect &rect) {
    // One hook serves all graphs; it is registered when the first one is created.
    static ReleaseCaptureForDialogs release_for_dialogs;
    // wxWANTS_CHARS brings the arrow keys here instead of to dialog navigation, and the full
    // repaint is needed because the picture is laid out for the whole client area.
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(),
                          wxHSCROLL | wxALWAYS_SHOW_SB | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE))
        return false;
    // The system does not erase the background, since OnPaint covers the whole area; this avoids
    // flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Set only after the window exists, because the host functions act on its scrollbar and mouse
    // capture.
    m_model.SetHost(this);
    Bind(wxEVT_PAINT, &CGraphCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CGraphCtrl::OnSize, this);
    for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                      wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                      wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &CGraphCtrl::OnScroll, this);
    Bind(wxEVT_KEY_DOWN, &CGraphCtrl::OnKeyDown, this);
    Bind(wxEVT_MOUSEWHEEL, &CGraphCtrl::OnMouseWheel, this);
    Bind(wxEVT_LEFT_DOWN, &CGraphCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CGraphCtrl::OnLeftDClick, this);
    Bind(wxEVT_RIGHT_DOWN, &CGraphCtrl::OnRightDown, this);
    Bind(wxEVT_MOTION, &CGraphCtrl::OnMotion, this);
    Bind(wxEVT_SET_CURSOR, &CGraphCtrl::OnSetCursor, this);
    Bind(wxEVT_MENU, &CGraphCtrl::OnMenu, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CGraphCtrl::OnCaptureLost, this);
    return true;
}

GraphRect CGraphCtrl::ClientRect() const {
    const wxSize s = GetClientSize();
    return {0, 0, s.x, s.y};
}

void CGraphCtrl::SetScrollInfo(const GraphScrollInfo &info) {
    m_scrollInfo = info;
    // Seconds are the scroll units: positions 0 .. max - page.
    SetScrollbar(wxHORIZONTAL, static_cast<int>(info.pos), static_cast<int>(info.page), static_cast<int>(info.max));
}

void CGraphCtrl::SetScrollPos(int64_t pos) {
    m_scrollInfo.pos = pos;
    wxWindow::SetScrollPos(wxHORIZONTAL, static_cast<int>(pos));
}

// Repeated calls are harmless: the mouse is captured only when not yet held and released only when
// held, as wxWidgets requires.
void CGraphCtrl::SetMouseCapture(bool on) {
    if (on && !HasCapture()) CaptureMouse();
    if (!on && HasCapture()) ReleaseMouse();
}

void CGraphCtrl::OnPaint(wxPaintEvent &) {
    // Created before any early return, because a paint handler must construct its wxPaintDC even
    // if it draws nothing.
    wxPaintDC dc(this);
    GraphModel &m = m_model;
    m_paints++;
    if (m.m_suspendPaint) return;
    // After a change of the options' colours the picture is drawn afresh.
    const uint32_t fg = m.GetForegroundColour();
    if (m.m_fgColour != fg) {
        m.m_fgColour = fg;
        m.m_dirty = true;
    }
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) return;
    // The crosshair goes over the copy in the window and not into the cache, so moving it needs no
    // new drawing of the graph.
    dc.DrawBitmap(Picture(size), 0, 0);
    if (!m.m_messageShown && m.m_captured) DrawGraphCrosshair(m, dc);
}

const wxBitmap &CGraphCtrl::Picture(const wxSize &size) {
    GraphModel &m = m_model;
    // After a drawing for print the cached picture is not reused, even at the same size.
    if (m.m_lastDcPrinting) m.m_dirty = true;
    if (m.m_dirty || !m_cache.IsOk() || m_cache.GetSize() != size) {
        m_cache = wxBitmap(size, 24);
        // This DC ends with the block, so the bitmap is free again when the caller draws it.
        wxMemoryDC buffer(m_cache);
        DrawGraph(m, buffer, {wxRect(size), false, 96});
        m_fullDraws++;
    }
    return m_cache;
}

void CGraphCtrl::OnSize(wxSizeEvent &event) {
    m_model.OnSize();
    event.Skip();
}

void CGraphCtrl::OnScroll(wxScrollWinEvent &event) {
    if (event.GetOrientation() != wxHORIZONTAL) return;
    const wxEventType t = event.GetEventType();
    // A thumb release matches none of the cases below and reaches the model as kScrollOther.
    GraphScrollCode code = kScrollOther;
    if (t == wxEVT_SCROLLWIN_LINEUP)
        code = kScrollLineLeft;
    else if (t == wxEVT_SCROLLWIN_LINEDOWN)
        code = kScrollLineRight;
    else if (t == wxEVT_SCROLLWIN_PAGEUP)
        code = kScrollPageLeft;
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN)
        code = kScrollPageRight;
    else if (t == wxEVT_SCROLLWIN_THUMBTRACK)
        code = kScrollThumbTrack;
    else if (t == wxEVT_SCROLLWIN_TOP)
        code = kScrollTop;
    else if (t == wxEVT_SCROLLWIN_BOTTOM)
        code = kScrollBottom;
    // Stored before the call, so it is current while the model handles the code.
    m_trackPos = event.GetPosition();
    m_model.OnHScroll(code);
}

void CGraphCtrl::OnKeyDown(wxKeyEvent &event) {
    static const struct {
        int code;
        GraphKey key;
    } keys[] = {{WXK_PAGEUP, kKeyPageUp}, {WXK_PAGEDOWN, kKeyPageDown}, {WXK_END, kKeyEnd}, {WXK_HOME, kKeyHome},
                {WXK_LEFT, kKeyLeft},     {WXK_RIGHT, kKeyRight},       {WXK_UP, kKeyUp},   {WXK_DOWN, kKeyDown}};
    GraphKey key = kKeyOther;
    for (const auto &k : keys)
        if (k.code == event.GetKeyCode()) key = k.key;
    // The model is asked about every key, unknown ones as kKeyOther; what it does not use goes on
    // to the default handling.
    if (!m_model.OnKeyDown(key)) event.Skip();
}

void CGraphCtrl::OnMouseWheel(wxMouseEvent &event) { m_model.OnMouseWheel(event.GetWheelRotation()); }

void CGraphCtrl::OnLeftDown(wxMouseEvent &event) {
    // Without the focus the keys for moving and zooming would not arrive here.
    SetFocus();
    m_model.OnLButtonDown(event.GetX(), event.GetY());
}

void CGraphCtrl::OnLeftDClick(wxMouseEvent &event) {
    m_model.OnLButtonDblClk();
    event.Skip();
}

void CGraphCtrl::OnRightDown(wxMouseEvent &event) {
    if (!HasFocus()) SetFocus();
    m_model.OnRButtonDown(event.GetX(), event.GetY());
    // Built after the model has seen the click, so the check marks show its present state.
    // PopupMenu returns only when the menu is closed, so the local pointer keeps it alive long
    // enough.
    std::unique_ptr<wxMenu> menu = BuildContextMenu();
    PopupMenu(menu.get(), event.GetPosition());
}

void CGraphCtrl::OnMotion(wxMouseEvent &event) {
    // While the mouse is captured, motion arrives from outside the window too, so the window
    // really under the pointer is looked up.
    const bool over = wxFindWindowAtPoint(ClientToScreen(event.GetPosition())) == this;
    m_model.OnMouseMove(event.LeftIsDown(), event.GetX(), event.GetY(), over);
}

wxCursor CGraphCtrl::CursorOf(int mode) {
    // The two magnifiers are drawn once, at first use, and then shared by all graphs.
    static const wxCursor zoom_in = magnifier(true);
    static const wxCursor zoom_out = magnifier(false);
    switch (mode) {
    case kModeZoomIn:
        return zoom_in;
    case kModeZoomOut:
        return zoom_out;
    case kModeDragAxis:
        return wxCursor(wxCURSOR_SIZENS);
    default:
        return *wxSTANDARD_CURSOR;
    }
}

void CGraphCtrl::OnSetCursor(wxSetCursorEvent &event) { event.SetCursor(CursorOf(m_model.m_mouseMode)); }

// The entries carry window ids made by GraphWindowId, which OnMenu turns back into commands.
// Saving is offered only when a handler is set, and the short menu ends before the check items.
std::unique_ptr<wxMenu> CGraphCtrl::BuildContextMenu() const {
    auto menu = std::make_unique<wxMenu>();
    menu->Append(GraphWindowId(kGraphCmdCrosshair), Tr("Celownik"));
    menu->Append(GraphWindowId(kGraphCmdZoomIn), LoadString(k_string_zoom_in));
    menu->Append(GraphWindowId(kGraphCmdZoomOut), Tr("Oddal"));
    if (on_save) {
        menu->AppendSeparator();
        menu->Append(GraphWindowId(kGraphCmdSave), CommandPrompt(kGraphCmdSave));
    }
    if (m_model.m_shortMenu) return menu;
    menu->AppendSeparator();
    menu->AppendCheckItem(GraphWindowId(kGraphCmdLegend), Tr("Legenda"))->Check(m_model.m_showLegend);
    menu->AppendCheckItem(GraphWindowId(kGraphCmdInfo), Tr("Informacje"))->Check(m_model.m_showInfo);
    menu->AppendCheckItem(GraphWindowId(kGraphCmdMinMax), LoadString(k_string_min_max_mean))
        ->Check(m_model.m_showMinMax);
    return menu;
}

void CGraphCtrl::OnMenu(wxCommandEvent &event) { OnCommand(GraphCommandOf(event.GetId())); }

void CGraphCtrl::OnCommand(int command) {
    switch (command) {
    case kGraphCmdCrosshair:
        m_model.SetTool(kModeCrosshair);
        break;
    case kGraphCmdZoomIn:
        m_model.SetTool(kModeZoomIn);
        break;
    case kGraphCmdZoomOut:
        m_model.SetTool(kModeZoomOut);
        break;
    case kGraphCmdLegend:
        m_model.ToggleLegend();
        break;
    case kGraphCmdInfo:
        m_model.ToggleInfo();
        break;
    case kGraphCmdMinMax:
        m_model.ToggleMinMax();
        break;
    case kGraphCmdSave:
        if (on_save) on_save();
        break;
    // OnMenu is bound without an id, so foreign menu events can come here and are ignored.
    default:
        break;
    }
}

// The capture is already gone, so ReleaseMouse must not be called; only the model's flag is
// cleared.
void CGraphCtrl::OnCaptureLost(wxMouseCaptureLostEvent &) {
    m_model.m_captured = false;
    m_model.Invalidate();
}

wxImage CGraphCtrl::RenderImage(const wxSize &size) {
    wxBitmap bitmap(size, 24);
    {
        wxMemoryDC dc(bitmap);
        // Sets the model up as OnPaint would: not printing, everything to be drawn, and in the
        // current colour.
        m_model.m_lastDcPrinting = false;
        m_model.m_dirty = true;
        m_model.m_fgColour = m_model.GetForegroundColour();
        DrawGraph(m_model, dc, {wxRect(size), false, 96});
    }
    // The window's own picture is laid out afresh at its next paint.
    m_model.Invalidate();
    return bitmap.ConvertToImage();
}

bool CGraphCtrl::ExportJpeg(const wxString &path, const wxSize &size) {
    if (size.x <= 0 || size.y <= 0) return false;
    // Adding the handler twice is avoided by looking for it first; wxImage owns it afterwards.
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
    wxImage image = RenderImage(size);
    image.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    // The picture is encoded in memory first, so a failed encoding never touches the file at the
    // path.
    wxMemoryOutputStream encoded;
    if (!image.SaveFile(encoded, wxBITMAP_TYPE_JPEG)) return false;
    std::vector<char> bytes(encoded.GetLength());
    encoded.CopyTo(bytes.data(), bytes.size());
    return file_write_atomic(path.fn_str(), bytes.data(), bytes.size(), 0) == 0;
}

void CGraphCtrl::ShowSettings() {
    GraphModel &m = m_model;
    if (m.m_logData == nullptr) return;
    GraphDialogForm form;
    // The dialog works on a copy, so a cancel leaves the graph's series as they were.
    form.m_seriesList.CopyFrom(m.m_seriesList);
    form.m_from = m.m_timeFrom;
    form.m_to = m.m_timeTo;
    form.m_logData = m.m_logData;
    form.m_selectAll = 0;
    // The graph's own series stay; no captions are added.
    form.m_useCaptions = 0;
    form.m_editMode = 1;
    form.profiles.m_profileName = m.m_schemaName;
    form.m_preset = m.m_rangePreset;
    // A fixed step wins over a window span when both are set. Seconds become whole minutes: a step
    // of 900 shows as 15. With neither set the form keeps its own initial mode.
    if (m.m_fixedStep != 0) {
        form.m_xAxisMode = 2;
        form.m_xAxisStep = static_cast<int>(m.m_fixedStep / 60);
    } else if (m.m_windowSpan != 0) {
        form.m_xAxisMode = 1;
        form.m_xAxisLength = static_cast<int>(m.m_windowSpan / 60);
    }
    const bool ok = RunGraphSettings(this, form);
    if (ok) {
        // The series and names go back before ApplySettings, which then works with the new
        // selection.
        m.m_seriesList.CopyFrom(form.m_seriesList);
        m.m_schemaName = form.profiles.m_profileName;
        m.m_rangePreset = form.m_preset;
        m.ApplySettings(form.m_from, form.m_to, form.m_xAxisMode, form.XAxisMinutes());
    }
    // Done after a cancel as well, so the graph is drawn again in either case.
    m.Invalidate();
}
