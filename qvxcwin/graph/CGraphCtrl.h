// The measurement graph window: record series of a log against a time axis
// and one value axis per quantity and unit, with title block, legend, grid,
// crosshair, zoom, scrolling, a context menu, the settings dialog and the
// JPEG export. Its model (GraphModel) holds the data and the maths; hosts
// write its members and call model().Refresh().
#pragma once

#include <functional>
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

#include "qvxcwin/graph/GraphPainter.h"
#include "qvxcwin/logdata/GraphModel.h"

class GraphDialogForm;

// Context-menu commands.
enum GraphCommand {
    kGraphCmdCrosshair = 32950,
    kGraphCmdZoomIn = 32948,
    kGraphCmdZoomOut = 32949,
    kGraphCmdLegend = 32975,
    kGraphCmdInfo = 32977,
    kGraphCmdMinMax = 32979,
    kGraphCmdSave = 57603,  // the picture into a JPEG file, where the host offers it
};

// The program's command numbers lie above what a wx menu or tool id may
// be (a 16-bit signed number); windows carry them moved down by this much.
constexpr int kCommandIdOffset = 30000;
inline int GraphWindowId(int command) { return command - kCommandIdOffset; }
inline int GraphCommandOf(int window_id) { return window_id + kCommandIdOffset; }

// Runs the graph settings dialog over a form; true on OK. Tests replace it
// so that no modal window blocks them.
using GraphSettingsRunner = std::function<bool(wxWindow *parent, GraphDialogForm &form)>;
void SetGraphSettingsRunner(GraphSettingsRunner runner);
// The graph dialog over a form, through the runner when one is set; true on
// OK.
bool RunGraphSettings(wxWindow *parent, GraphDialogForm &form);

class CGraphCtrl : public wxWindow, private GraphHost {
public:
    CGraphCtrl();
    ~CGraphCtrl() override;

    bool Create(wxWindow *parent, wxWindowID id, const wxRect &rect);

    GraphModel &model() { return m_model; }
    const GraphModel &model() const { return m_model; }

    // The whole graph into a DC (a printer page or a bitmap).
    void Draw(wxDC &dc, const GraphPage &page) { DrawGraph(m_model, dc, page); }
    // The graph drawn in a rectangle of the given size, written as a JPEG
    // file of quality 100 through a temporary file beside it; false when
    // nothing could be written (an existing file is then left as it was).
    bool ExportJpeg(const wxString &path, const wxSize &size);
    // The screen picture of a size: the cached one while nothing changed,
    // else drawn afresh (shared by the window and its owners' drawing).
    const wxBitmap &Picture(const wxSize &size);
    // The graph as an image of a size (what ExportJpeg writes).
    wxImage RenderImage(const wxSize &size);
    // The settings dialog over the graph's series; OK takes them over.
    void ShowSettings();
    // Gives the mouse back and takes the crosshair away (a dialog opens).
    void ReleaseCrosshair();

    // The context menu (422 or 423) as built for the current state.
    std::unique_ptr<wxMenu> BuildContextMenu() const;
    void OnCommand(int command);
    // The cursor of a mouse mode.
    static wxCursor CursorOf(int mode);

    // What "Zapisz do pliku" of the context menu does; none without it.
    std::function<void()> on_save;

    // How many paints and how many full draws there were (tests).
    int Paints() const { return m_paints; }
    int FullDraws() const { return m_fullDraws; }

private:
    // GraphHost.
    bool HasWindow() const override { return GetHandle() != nullptr; }
    GraphRect ClientRect() const override;
    GraphTextMeasure &ScreenMeasure() override { return m_measure; }
    void Repaint() override { Refresh(false); }
    GraphScrollInfo ScrollInfo() const override { return m_scrollInfo; }
    void SetScrollInfo(const GraphScrollInfo &info) override;
    void SetScrollPos(int64_t pos) override;
    int64_t ScrollTrackPos() const override { return m_trackPos; }
    void SetMouseCapture(bool on) override;
    bool HasMouseCapture() const override { return HasCapture(); }

    void OnPaint(wxPaintEvent &event);
    void OnSize(wxSizeEvent &event);
    void OnScroll(wxScrollWinEvent &event);
    void OnKeyDown(wxKeyEvent &event);
    void OnMouseWheel(wxMouseEvent &event);
    void OnLeftDown(wxMouseEvent &event);
    void OnLeftDClick(wxMouseEvent &event);
    void OnRightDown(wxMouseEvent &event);
    void OnMotion(wxMouseEvent &event);
    void OnSetCursor(wxSetCursorEvent &event);
    void OnMenu(wxCommandEvent &event);
    void OnCaptureLost(wxMouseCaptureLostEvent &event);

    GraphModel m_model;
    wxBitmap m_measureBitmap;
    wxMemoryDC m_measureDc;
    DcTextMeasure m_measure;
    GraphScrollInfo m_scrollInfo;
    int64_t m_trackPos = 0;
    wxBitmap m_cache;
    int m_fullDraws = 0;
    int m_paints = 0;
};
