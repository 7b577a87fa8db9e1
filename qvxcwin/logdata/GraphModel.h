// The measurement graph without its window: series and value axes, the
// automatic value ranges, the layout of the drawing area, the time and
// value ticks, the legend, zoom and scrolling. The window (CGraphCtrl) and
// the painter measure texts and draw; everything they compute from is here
// so that tests can check it without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "qvxcwin/logdata/CGraphSeriesList.h"
#include "qvxcwin/logdata/LogDataOptions.h"
#include "qvxcwin/logdata/LogDataStatistics.h"

// The client options a graph reads ("options/graph", the decimal separator
// and the log-data texts).
struct GraphOptions {
    uint32_t fg_colour = 0xFFFFFF;  // COLORREF
    uint32_t bk_colour = 0;
    int legend = 1;
    int min_max = 1;
    int line_width = 2;
    int grid_x = 1;
    int grid_y = 1;
    int draw_point = 60;         // minutes: a longer pause between points breaks the line
    int auto_range_margin = 50;  // percent
    LogDataOptions data;
};

struct GraphRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const GraphRect &) const = default;
};

struct GraphExtent {
    int width = 0;
    int height = 0;
};

// Text sizes in the font of the context about to be drawn on. Texts are
// CP1250, as the log data holds them.
class GraphTextMeasure {
public:
    virtual ~GraphTextMeasure() = default;
    virtual GraphExtent Line(const std::string &text) = 0;
    // Lines separated by '\n', tabs expanded.
    virtual GraphExtent Block(const std::string &text) = 0;
};

// A horizontal scroll bar's state, in seconds.
struct GraphScrollInfo {
    int64_t min = 0;
    int64_t max = 0;
    int64_t page = 0;
    int64_t pos = 0;
    bool operator==(const GraphScrollInfo &) const = default;
};

// What the model asks of its window.
class GraphHost {
public:
    virtual ~GraphHost() = default;
    virtual bool HasWindow() const = 0;
    virtual GraphRect ClientRect() const = 0;
    virtual GraphTextMeasure &ScreenMeasure() = 0;
    // Invalidates the window (the model decides about the cached image).
    virtual void Repaint() = 0;
    virtual GraphScrollInfo ScrollInfo() const = 0;
    virtual void SetScrollInfo(const GraphScrollInfo &info) = 0;
    virtual void SetScrollPos(int64_t pos) = 0;
    virtual int64_t ScrollTrackPos() const = 0;
    virtual void SetMouseCapture(bool on) = 0;
    virtual bool HasMouseCapture() const = 0;
};

enum GraphScrollCode {
    kScrollLineLeft,
    kScrollLineRight,
    kScrollPageLeft,
    kScrollPageRight,
    kScrollThumbTrack,
    kScrollTop,
    kScrollBottom,
    kScrollOther,
};

enum GraphKey { kKeyPageUp, kKeyPageDown, kKeyEnd, kKeyHome, kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyOther };

enum GraphMouseMode { kModeCrosshair = 0, kModeZoomIn = 1, kModeZoomOut = 2, kModeDragAxis = 3 };

// What a draw shows instead of the plot, or the plot.
enum class GraphDrawCase {
    Plot,
    TooSmall,    // string 5114
    Waiting,     // string 464
    TooFewData,  // string 1292
    ZeroSpan,    // string 1146
};
unsigned GraphMessageText(GraphDrawCase c);

struct GraphLayout {
    GraphRect page;
    GraphRect title;
    int underline_y = 0;
    int cw = 0, ch = 0;  // size of "8"
    int lw = 0, lh = 0;  // size of " 8888.88.88 "
    GraphRect legend;
    int plot_left = 0, plot_top = 0, plot_right = 0, plot_bottom = 0;
    int plot_width = 0, plot_height = 0;
    int value_rows = 0;
    int time_slots = 0;
    int64_t view_from = 0, view_to = 0;
    int64_t time_step = 0;
    int64_t span = 0;  // visible span of the time axis
};

struct LegendEntry {
    size_t series = 0;    // index in the series list
    unsigned number = 0;  // 1, 2 ... among the measured series
    GraphRect number_rect;
    GraphRect box;        // the colour box
    GraphRect text_rect;
    std::string number_text;
    std::string text;
};

struct ValueTick {
    int y = 0;
    std::string text;
};

struct TimeTick {
    int x = 0;
    int64_t time = 0;
    std::string text;  // two lines
};

// Windows' MulDiv: a * b / c rounded half away from zero; -1 for c == 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c);
// The value tick step: the least t x 10^k (t of 1, 2, 5; k 0..8) above
// s0 = ((max - min) / 2 x 3) / rows, else the whole span; 0 below 2 rows.
int ValueTickStep(int data_min, int data_max, int rows);
// The first entry of the time step table above span / slots, else span; 0
// below 2 slots.
int64_t TimeTickStep(int64_t span, int slots);
// Local time "%04u.%02u.%02u\n%02u:%02u[:%02u]" (seconds when the step is
// below a minute); "" when the calendar cannot convert it.
std::string GraphTimeText(int64_t t, bool seconds);

class GraphModel {
public:
    GraphModel();
    GraphModel(const GraphModel &) = delete;
    GraphModel &operator=(const GraphModel &) = delete;

    // Where the options come from (default: GraphOptions{}); taken at
    // construction and read again where the graph reads them at each use.
    void SetOptionsSource(std::function<GraphOptions()> source);
    GraphOptions Options() const { return m_options(); }
    void SetHost(GraphHost *host) { m_host = host; }

    // Host members, written directly by the graph's owners.
    CLogData *m_logData = nullptr;
    int64_t m_timeFrom = 0;
    int64_t m_timeTo = 0;
    int64_t m_fixedStep = 0;   // seconds per width of one time text; 0 off
    int64_t m_windowSpan = 0;  // visible length; 0 the whole range
    int m_rangePreset = 7;
    std::string m_schemaName;
    CGraphSeriesList m_seriesList;
    bool m_suspendPaint = false;
    bool m_useOptionColours = false;
    bool m_shortMenu = false;
    bool m_showInfo = true;
    uint32_t m_fgColour = 0xFFFFFF;
    uint32_t m_bkColour = 0;
    bool m_fixedLineWidth = false;

    // State.
    bool m_messageShown = false;
    int m_zoomState = 0;  // 0 whole range, 1 window length, 2 fixed step
    int64_t m_scrollPos = 0;
    bool m_lastDcPrinting = false;
    bool m_showLegend = true;
    bool m_showMinMax = true;
    // Statistics its owner counted already; a series whose name, range and
    // constants match takes them instead of a pass over its points.
    std::vector<CountedSeriesStatistics> m_countedStatistics;
    int m_mouseMode = kModeCrosshair;
    int m_tool = kModeCrosshair;
    std::string m_title;
    float m_dragCarry = 0;
    int m_penWidth = 1;
    int m_crossX = 0;
    int m_crossY = 0;
    bool m_dirty = true;
    bool m_drawing = false;
    bool m_captured = false;
    int m_lineWidthMult = 2;
    bool m_scrollEnabled = true;
    int m_axisMouseX = 0;
    int m_axisMouseY = 0;
    int m_selectedAxis = -1;
    bool m_waitingForData = false;
    // The graph lock: held while series data are reloaded and while drawing.
    std::mutex m_lock;
    GraphLayout m_layout;
    int64_t m_scrollMin = 0;
    int64_t m_scrollMax = 0;

    uint32_t GetForegroundColour() const;
    uint32_t GetBackgroundColour() const;

    // Reload, layout, scroll bar, redraw: after any change of series, time
    // range or options.
    void Refresh();
    // The cached image is stale; the window repaints.
    void Invalidate();
    void EnsureMinimumSpan();
    void SetWaitingForData(bool on);

    void ReloadData();
    // For a picture drawn once on a known page (a report's graph), instead
    // of Refresh: each series keeps only the records its trace draws from
    // on that page (CollectTracedRecords), found in one pass over the log
    // with the layout the measure gives; the value ranges are first taken
    // from m_countedStatistics and the layout checked after the pass.
    // False when a series cannot be loaded so; then Refresh.
    bool LoadForPicture(GraphTextMeasure &measure, const GraphRect &page);
    void ComputeAxisRanges();
    void ComputeSeriesStatistics();
    static void ComputeSeriesFlags(GraphSeries &series, const qdm_descriptor_t &descriptor);

    // Layout on the page with the measure's font; the legend is measured too.
    void CalcLayout(GraphTextMeasure &measure, const GraphRect &page);
    // Layout for the window's client area (nothing while drawing or
    // without a window), then the scroll bar, zoom state and title.
    void RecalcLayout();
    void UpdateScrollBar();
    void BuildTitle();

    // A draw's start: the line width option, the graph lock (the caller
    // holds it), the page and the pen width. The case to show.
    GraphDrawCase BeginDraw(GraphTextMeasure &measure, const GraphRect &page, bool printing, int printer_ppi);
    void EndDraw();
    // The line width option changed the multiplier at the last BeginDraw.
    bool PensChanged() const { return m_pensChanged; }

    // Drawing helpers.
    std::vector<LegendEntry> LayoutLegend(GraphTextMeasure &measure, int *height) const;
    std::vector<ValueTick> ValueTicks(const GraphAxis &axis) const;
    int GridStartX() const;
    std::vector<TimeTick> TimeTicks() const;
    // Crosshair texts at a point: "" when out of range.
    std::string CrosshairValueText(const GraphAxis &axis, int y) const;
    std::string CrosshairTimeText(int x) const;
    GraphAxis *GridAxis();  // sets it on the first axis when none has it

    // Mouse, keys and commands.
    void OnMouseMove(bool left_down, int x, int y, bool over_window);
    void OnLButtonDown(int x, int y);
    void OnLButtonDblClk();
    void OnRButtonDown(int x, int y);
    void OnMouseWheel(int delta);
    // False for a key the graph does not take.
    bool OnKeyDown(GraphKey key);
    void OnHScroll(GraphScrollCode code);
    void OnSize();
    void ZoomIn(int x, int y);
    void ZoomOut(int x, int y);
    void SelectGridAxis(int x);
    void ScrollValueAxis(int percent);
    void SetTool(int tool);
    void ToggleZoomInTool();
    void ToggleZoomOutTool();
    void ToggleInfo();
    void ToggleLegend();
    void ToggleMinMax();
    // The first axis whose text column holds x, -1 none.
    int AxisAtX(int x) const;

    // The time-axis mode (0 whole range, 1 window length, 2 fixed step) with
    // its minutes, as window span and fixed step.
    void SetTimeAxisMode(int mode, int minutes);
    // The settings dialog's result: range and time-axis mode. Keeps the old
    // centre.
    void ApplySettings(int64_t from, int64_t to, int mode, int minutes);

private:
    bool InsidePlot(int x, int y) const;
    void Zoom(int x, int y, bool in);
    int64_t TrackPos() const;

    std::function<GraphOptions()> m_options;
    GraphHost *m_host = nullptr;
    bool m_pensChanged = false;
};
