// How a user works with the graph: tools, zoom, value-axis dragging and
// scrolling, time scrolling by scroll bar, keys and wheel, the toggles and
// the settings' result.
#include <algorithm>
#include <cstdlib>

#include "qvxcwin/logdata/GraphModel.h"

namespace {

// Keeps a shown range within the axis's limits by moving both ends.
void shift_into_limits(GraphAxis &a) {
    if (a.data_min < a.range_min) {
        // The difference is taken in 64 bits because two int ends can lie further apart than an
        // int holds. With limits 0..1000, a range of -50..150 becomes 0..200 and keeps its width.
        int64_t d = int64_t{a.range_min} - a.data_min;
        a.data_min = a.range_min;
        a.data_max = static_cast<int>(a.data_max + d);
    }
    if (a.data_max > a.range_max) {
        int64_t d = int64_t{a.data_max} - a.range_max;
        a.data_max = a.range_max;
        a.data_min = static_cast<int>(a.data_min - d);
    }
}

// Clamps a zoomed range to the limits and keeps it at least one unit wide.
void clamp_zoomed(GraphAxis &a) {
    a.data_min = std::max(a.data_min, a.range_min);
    a.data_max = std::min(a.data_max, a.range_max);
    // Cutting both ends can leave them equal or crossed, and the value-to-pixel formulas divide by
    // the width.
    if (a.data_max <= a.data_min) a.data_max = a.data_min + 1;
    // With auto_range still set, the next ComputeAxisRanges would replace the range the user has
    // just chosen.
    a.auto_range = 0;
}

}  // namespace

// Hit test against the label columns that CalcLayout stored in the axes. The gaps between the
// columns belong to no axis and give -1.
int GraphModel::AxisAtX(int x) const {
    for (size_t i = 0; i < m_seriesList.axes.size(); i++) {
        const GraphAxis &a = *m_seriesList.axes[i];
        if (x >= a.text_left && x <= a.text_right) return static_cast<int>(i);
    }
    return -1;
}

bool GraphModel::InsidePlot(int x, int y) const {
    const GraphLayout &l = m_layout;
    return x >= l.plot_left && x <= l.plot_right && y >= l.plot_top && y <= l.plot_bottom;
}

// Works in three steps that lean on the state left by the previous move: the drag uses the mode
// and axis chosen while the button was still up, and the new mode is stored only at the end.
void GraphModel::OnMouseMove(bool left_down, int x, int y, bool over_window) {
    const GraphLayout &l = m_layout;
    const int axes = static_cast<int>(m_seriesList.axes.size());
    // 1. Dragging a value axis moves its range with the mouse; fractions of
    // a unit are carried to the next move.
    if (m_mouseMode == kModeDragAxis && left_down && m_selectedAxis >= 0 && m_selectedAxis < axes &&
        l.plot_bottom != l.plot_top) {
        GraphAxis &a = *m_seriesList.axes[static_cast<size_t>(m_selectedAxis)];
        // With a range of 0..1000 over 400 pixels, one pixel up is 2.5 units: the range moves by 2
        // and 0.5 is carried, so the next pixel gives 3. Without the carry a slow drag would lag
        // behind the mouse.
        float f = static_cast<float>(m_axisMouseY - y) * static_cast<float>(a.data_max - a.data_min) /
                      static_cast<float>(l.plot_bottom - l.plot_top) +
                  m_dragCarry;
        int d = static_cast<int>(f);
        m_dragCarry = f - static_cast<float>(d);
        // Moving up gives a positive d and lowers both ends, which lifts the displayed values
        // along with the mouse.
        a.data_max -= d;
        a.data_min -= d;
        shift_into_limits(a);
        a.auto_range = 0;
        Invalidate();
    }
    // 2. The new mode.
    int mode;
    // Outside the axis columns the axis selection is dropped, which also ends a drag that strays
    // into the plot. A chosen zoom tool comes back as soon as the pointer is inside the plot.
    if (x < 1 || x >= l.plot_left) {
        if (m_mouseMode == kModeDragAxis || !InsidePlot(x, y) || l.plot_right < l.plot_left ||
            l.plot_bottom < l.plot_top)
            mode = kModeCrosshair;
        else if (m_mouseMode == kModeZoomIn || m_tool == kModeZoomIn)
            mode = kModeZoomIn;
        else if (m_mouseMode == kModeZoomOut || m_tool == kModeZoomOut)
            mode = kModeZoomOut;
        else
            mode = kModeCrosshair;
        m_selectedAxis = -1;
    } else {
        m_axisMouseX = x;
        // The next drag step measures from here, so this must follow the drag calculation above.
        m_axisMouseY = y;
        mode = m_mouseMode;
        // While the button is held, axis and mode stay as they are. A drag that passes over a
        // neighbouring column therefore keeps moving the axis it began on.
        if (!left_down) {
            int a = AxisAtX(x);
            if (a >= 0) {
                m_selectedAxis = a;
                if (m_mouseMode == kModeZoomIn || m_tool == kModeZoomIn)
                    mode = kModeZoomIn;
                else if (m_mouseMode == kModeZoomOut || m_tool == kModeZoomOut)
                    mode = kModeZoomOut;
                else
                    mode = kModeDragAxis;
            } else {
                m_selectedAxis = -1;
                mode = kModeCrosshair;
            }
        }
    }
    // 3. The crosshair follows the mouse over the plot; the cached image
    // stays and only the crosshair is painted again.
    if (m_mouseMode == kModeCrosshair && m_tool == kModeCrosshair && x > l.plot_left && x < l.plot_right &&
        y > l.plot_top && y < l.plot_bottom) {
        // A pointer at rest still gets motion events while it is captured:
        // only a move or a change of capture paints again.
        const bool moved = x != m_crossX || y != m_crossY;
        const bool was_captured = m_captured;
        m_crossX = x;
        m_crossY = y;
        if (m_host != nullptr) {
            if (!over_window) {
                m_host->SetMouseCapture(false);
                m_captured = false;
            } else {
                if (!m_host->HasMouseCapture()) m_host->SetMouseCapture(true);
                m_captured = true;
            }
            if (moved || was_captured != m_captured) m_host->Repaint();
        }
    } else if (m_captured) {
        // The crosshair no longer applies, so the capture is given back and one more paint is
        // requested.
        m_captured = false;
        if (m_host != nullptr) {
            m_host->SetMouseCapture(false);
            m_host->Repaint();
        }
    }
    // Stored last because the drag and crosshair steps above test the mode from before this move.
    m_mouseMode = mode;
}

void GraphModel::OnLButtonDown(int x, int y) {
    if (m_mouseMode == kModeZoomIn)
        ZoomIn(x, y);
    else if (m_mouseMode == kModeZoomOut)
        ZoomOut(x, y);
    // Runs after a zoom as well; a click outside the axis columns finds no axis and changes
    // nothing here.
    SelectGridAxis(x);
}

void GraphModel::SelectGridAxis(int x) {
    int index = AxisAtX(x);
    if (index < 0) return;
    GraphAxis &chosen = *m_seriesList.axes[static_cast<size_t>(index)];
    if (chosen.grid_axis) return;
    // Clearing the flag everywhere first keeps a single grid axis, since GridAxis stops at the
    // first one flagged.
    for (auto &a : m_seriesList.axes) a->grid_axis = 0;
    chosen.grid_axis = 1;
    Invalidate();
}

void GraphModel::ZoomIn(int x, int y) { Zoom(x, y, true); }

void GraphModel::ZoomOut(int x, int y) { Zoom(x, y, false); }

// Zooms the selected value axis when the point is beside the plot and the time axis when it is
// inside. Both directions share the code: sign turns the value range's change around, while the
// time axis has a formula for each direction.
void GraphModel::Zoom(int x, int y, bool in) {
    const GraphLayout &l = m_layout;
    const int sign = in ? 1 : -1;
    if (x < l.plot_left || x > l.plot_right || l.plot_width < 1 || y < l.plot_top || y > l.plot_bottom) {
        // Beside the plot: the selected value axis by 30 %, the value under
        // the cursor staying in place.
        if (m_selectedAxis < 0 || m_selectedAxis >= static_cast<int>(m_seriesList.axes.size())) {
            m_mouseMode = kModeCrosshair;
            return;
        }
        GraphAxis &a = *m_seriesList.axes[static_cast<size_t>(m_selectedAxis)];
        const float h = static_cast<float>(l.plot_bottom - l.plot_top);
        // The range changes by d in total, split by the cursor's height. Zooming 0..1000 in at a
        // quarter of the way down gives d = 300: the top drops by 75 and the bottom rises by 225.
        // The new range 225..925 still has 750 at that height.
        int d = std::max(1, static_cast<int>(0.3f * static_cast<float>(a.data_max) - 0.3f * static_cast<float>(a.data_min)));
        if (h > 0) {
            a.data_max -= sign * static_cast<int>(static_cast<float>(y - l.plot_top) / h * static_cast<float>(d) + 0.5f);
            a.data_min -= sign * static_cast<int>(static_cast<float>(y - l.plot_bottom) / h * static_cast<float>(d) - 0.5f);
        }
        clamp_zoomed(a);
        Invalidate();
        return;
    }
    // In the plot: the time axis, to 80 % or 150 % of its visible span.
    if (m_zoomState == 2 && m_fixedStep != 0) {
        // Zooming leaves the fixed tick step and continues from the span on screen, so the first
        // click does not jump.
        m_fixedStep = 0;
        m_windowSpan = l.span;
    }
    // A window span below 1 means that the whole time range is shown.
    const int64_t span = m_windowSpan < 1 ? m_timeTo - m_timeFrom : m_windowSpan;
    if (in) {
        if (span == 1) return;
        // A span of 3600 seconds shrinks to 3599 * 0.8 = 2879. Taking 1 off first makes short
        // spans shrink too, down to the floor of 1.
        m_windowSpan = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(span - 1) * 0.8));
    } else {
        m_windowSpan =
            std::min<int64_t>(static_cast<int64_t>(static_cast<double>(span + 1) * 1.5), m_timeTo - m_timeFrom);
    }
    // Both values are saved before RecalcLayout, which replaces the span and may move the scroll
    // position.
    const int64_t left_edge = m_scrollPos;
    const int64_t old_span = l.span;
    RecalcLayout();
    UpdateScrollBar();
    const double at = static_cast<double>(x - l.plot_left);
    const double width = l.plot_width;
    const double reach = l.plot_right - l.plot_left;
    if (width > 0 && reach > 0) {
        // The time under the cursor stays near its place.
        const double shift = in ? (at / reach * 19 + 0.5) / 20 * static_cast<double>(l.span) + 1.0
                                : at / reach * static_cast<double>(l.span);
        // Adds the cursor's offset in the old window and takes off its offset in the new one.
        // Zooming from 3600 to 2879 seconds at the middle moves the left edge by 1800 - 1440 =
        // 360. The result may lie outside the scroll limits; UpdateScrollBar pulls it back when
        // BeginDraw runs.
        m_scrollPos = left_edge + static_cast<int64_t>(at / width * static_cast<double>(old_span)) -
                      static_cast<int64_t>(shift);
    }
    Invalidate();
}

void GraphModel::ScrollValueAxis(int percent) {
    if (m_selectedAxis < 0 || m_selectedAxis >= static_cast<int>(m_seriesList.axes.size())) return;
    GraphAxis &a = *m_seriesList.axes[static_cast<size_t>(m_selectedAxis)];
    int64_t d = (int64_t{a.data_max} - a.data_min) * percent / 100;
    // A narrow range would round to no movement: 10 percent of 5 units is 0, so it moves by one
    // unit in the wanted direction.
    if (d == 0) d = percent < 0 ? -1 : 1;
    a.data_min = static_cast<int>(a.data_min + d);
    a.data_max = static_cast<int>(a.data_max + d);
    shift_into_limits(a);
    a.auto_range = 0;
    Invalidate();
}

// OnMouseMove keeps the selected axis in step with the pointer, so the wheel scrolls the values
// over an axis column and the time elsewhere. A delta of 0 counts as downward.
void GraphModel::OnMouseWheel(int delta) {
    const bool axis = m_selectedAxis >= 0 && m_selectedAxis < static_cast<int>(m_seriesList.axes.size());
    if (delta < 1) {
        if (axis)
            ScrollValueAxis(-10);
        else
            OnHScroll(kScrollLineRight);
    } else {
        if (axis)
            ScrollValueAxis(10);
        else
            OnHScroll(kScrollLineLeft);
    }
}

// Returns whether the key belongs to the graph. Up and Down report true even with no axis
// selected, when ScrollValueAxis does nothing.
bool GraphModel::OnKeyDown(GraphKey key) {
    switch (key) {
    case kKeyPageUp:
        OnHScroll(kScrollPageLeft);
        return true;
    case kKeyPageDown:
        OnHScroll(kScrollPageRight);
        return true;
    case kKeyEnd:
        OnHScroll(kScrollBottom);
        return true;
    case kKeyHome:
        OnHScroll(kScrollTop);
        return true;
    case kKeyLeft:
        OnHScroll(kScrollLineLeft);
        return true;
    case kKeyRight:
        OnHScroll(kScrollLineRight);
        return true;
    case kKeyUp:
        ScrollValueAxis(10);
        return true;
    case kKeyDown:
        ScrollValueAxis(-10);
        return true;
    default:
        return false;
    }
}

int64_t GraphModel::TrackPos() const { return m_host != nullptr ? m_host->ScrollTrackPos() : 0; }

// Turns each code into a relative shift, limits it and applies it. A code without a case starts
// from 0 and moves the view only if the position is outside the limits.
void GraphModel::OnHScroll(GraphScrollCode code) {
    const GraphLayout &l = m_layout;
    int64_t c = 0;
    switch (code) {
    case kScrollLineLeft:
        c = -l.time_step;
        break;
    case kScrollLineRight:
        c = l.time_step;
        break;
    case kScrollPageLeft:
        // A page is the visible span, but at least one tick step.
        c = -std::max(l.time_step, l.span);
        break;
    case kScrollPageRight:
        c = std::max(l.time_step, l.span);
        break;
    case kScrollThumbTrack:
        // The host's track position counts from 0 at the left limit, so m_scrollMin is added to
        // get a time.
        c = m_scrollMin - m_scrollPos + TrackPos();
        break;
    case kScrollTop:
        c = m_scrollMin - m_scrollPos;
        break;
    case kScrollBottom:
        c = m_scrollMax - m_scrollPos;
        break;
    default:
        break;
    }
    // With limits 0..1000 and position 900, a page of 300 is cut to 100. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    c = std::clamp(c, m_scrollMin - m_scrollPos, std::max(m_scrollMin, m_scrollMax) - m_scrollPos);
    if (c == 0) return;
    m_scrollPos += c;
    // The flag is off while UpdateScrollBar is setting up the host's bar. A scroll call arriving
    // then updates the position but sends nothing back to the host.
    if (m_scrollEnabled) {
        if (m_host != nullptr) m_host->SetScrollPos(m_scrollPos - m_scrollMin);
        Invalidate();
    }
}

void GraphModel::OnSize() {
    // During a drawing m_layout belongs to the target being painted and must not be recomputed for
    // the window.
    if (m_drawing || m_host == nullptr || !m_host->HasWindow()) return;
    CalcLayout(m_host->ScreenMeasure(), m_host->ClientRect());
    UpdateScrollBar();
    Invalidate();
}

void GraphModel::OnLButtonDblClk() {
    if (m_mouseMode != kModeCrosshair) return;
    ReloadData();
    RecalcLayout();
    UpdateScrollBar();
    // If the window no longer fits the time range after the reload, the view goes to the latest
    // data.
    if (m_scrollPos < m_layout.view_from || m_scrollPos + m_layout.span > m_layout.view_to) OnHScroll(kScrollBottom);
    Invalidate();
}

void GraphModel::OnRButtonDown(int x, int y) {
    m_crossX = x;
    m_crossY = y;
    Invalidate();
}

// Sets both fields: the mode takes effect at once, and the tool lets OnMouseMove restore it after
// the pointer has been elsewhere.
void GraphModel::SetTool(int tool) {
    m_tool = tool;
    m_mouseMode = tool;
}

// Either field being in zoom mode switches zoom off, so a second call undoes the first.
void GraphModel::ToggleZoomInTool() { SetTool(m_tool != kModeZoomIn && m_mouseMode != kModeZoomIn ? kModeZoomIn : kModeCrosshair); }

void GraphModel::ToggleZoomOutTool() {
    SetTool(m_tool != kModeZoomOut && m_mouseMode != kModeZoomOut ? kModeZoomOut : kModeCrosshair);
}

void GraphModel::ToggleInfo() {
    m_showInfo = !m_showInfo;
    Invalidate();
}

void GraphModel::ToggleLegend() {
    m_showLegend = !m_showLegend;
    Invalidate();
}

void GraphModel::ToggleMinMax() {
    m_showMinMax = !m_showMinMax;
    Invalidate();
}

// Mode 1 fixes the visible span, mode 2 the distance between time ticks, and other modes show the
// whole range. For example, 90 minutes become 5400 seconds. At most one field is set by the mode;
// the caller has to redo the layout.
void GraphModel::SetTimeAxisMode(int mode, int minutes) {
    m_windowSpan = mode == 1 ? int64_t{minutes} * 60 : 0;
    m_fixedStep = mode == 2 ? int64_t{minutes} * 60 : 0;
}

void GraphModel::ApplySettings(int64_t from, int64_t to, int mode, int minutes) {
    // Position and span are read before the reload and layout replace them, for the centring
    // below.
    const int64_t left_edge = m_scrollPos;
    const int64_t old_span = m_layout.span;
    m_timeFrom = from;
    m_timeTo = to;
    ReloadData();
    SetTimeAxisMode(mode, minutes);
    m_zoomState = mode;
    RecalcLayout();
    UpdateScrollBar();
    // The new visible window keeps the old one's centre.
    m_scrollPos = left_edge + old_span / 2 - m_layout.span / 2;
    if (m_scrollPos < m_layout.view_from || m_scrollPos + m_layout.span > m_layout.view_to) OnHScroll(kScrollBottom);
    Invalidate();
}
