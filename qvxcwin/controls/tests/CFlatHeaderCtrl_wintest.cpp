// The flat header as a window: what it paints and how it answers the mouse.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "qvxcwin/controls/CFHDragWnd.h"
#include "qvxcwin/controls/CFHDropWnd.h"
#include "qvxcwin/controls/CFlatHeaderCtrl.h"
#include "qvxcwin/controls/CFlatHeaderCtrlEvent.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

// A frame that answers its header's notifications.
class HeaderFrame : public wxFrame {
public:
    // The panel is the header's parent, so the notifications are caught there. wx parents own
    // their children, so the panel and header are deleted along with the frame.
    HeaderFrame() : wxFrame(nullptr, wxID_ANY, "header", wxPoint(50, 50), wxSize(400, 120)) {
        // A panel between: a frame stretches a lone child over its client area.
        panel = new wxPanel(this);
        header = new CFlatHeaderCtrl(panel, 7);
        header->SetSize(0, 0, 400, 24);
        // Codes are logged in order of arrival, and the answer is 1 only for the code held in
        // refuse. The HDN_ codes are not zero, so the initial refuse of 0 turns none of them down.
        panel->Bind(qvxEVT_FLATHEADER_NOTIFY, [this](CFlatHeaderCtrlEvent& e) {
            codes.push_back(e.GetCode());
            e.SetResult(refuse == e.GetCode() ? 1 : 0);
        });
        // Three items of 100 pixels cover x 0 to 99, 100 to 199 and 200 to 299, and leave 300 to
        // 399 without an item. The coordinates used in the tests rest on these widths.
        for (int i = 0; i < 3; ++i) {
            FlatHeaderItem it;
            it.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
            it.width = 100;
            it.text = wxString::Format("Column %d", i);
            it.format = HDF_STRING | HDF_LEFT;
            it.lParam = i;
            header->GetModel().InsertItem(i, it);
        }
        Show();
        PumpEvents();
    }
    // Hands the event straight to the header's handler, so the handler has run when the call
    // returns and the real pointer stays where it is. The point is in the header's client
    // coordinates and may lie outside the header. The down flag tells a motion with the button
    // held from a plain hover.
    void Mouse(wxEventType type, wxPoint p, bool down) {
        wxMouseEvent e(type);
        e.SetPosition(p);
        e.m_leftDown = down;
        e.SetEventObject(header);
        header->GetEventHandler()->ProcessEvent(e);
    }
    // Counts from the construction of the frame on, since codes is never cleared.
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

    wxPanel* panel;
    CFlatHeaderCtrl* header;
    std::vector<int> codes;
    int refuse = 0;
};

class FlatHeaderWindow : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new HeaderFrame;
    }
    void TearDown() override {
        // Destroy only queues a frame for deletion, so events are pumped afterwards to let wx
        // carry it out.
        if (frame) frame->Destroy();
        PumpEvents();
    }
    HeaderFrame* frame = nullptr;
};

TEST_F(FlatHeaderWindow, PaintsFlatItemsWithEtchedDividersAndSortMark) {
    CFlatHeaderCtrl* h = frame->header;
    h->SetSortColumn(1, true);
    const wxImage image = h->Render().ConvertToImage();
    const int mid = image.GetHeight() / 2;
    // Item 0 ends at x 99 and item 1 begins at 100, so the two sides of the divider fall on
    // different items.
    EXPECT_EQ(PixelAt(image, 99, mid), h->GetShadowColour()) << "divider, dark side";
    EXPECT_EQ(PixelAt(image, 100, mid), h->GetHighlightColour()) << "divider, light side";
    EXPECT_EQ(PixelAt(image, 299, mid), h->GetShadowColour()) << "the frame's right edge";
    EXPECT_EQ(PixelAt(image, 350, mid), h->GetFaceColour()) << "right of the items";
    // The sort mark of item 1 stands right of its text; the ascending mark
    // has its shadow side from its top point down to the left.
    const wxString text = "Column 1";
    const int textRight = 100 + 6 + h->GetTextExtent(text).x;
    bool shadowFound = false;
    // Looks for the mark between the end of the text and the end of item 1. Column 199 is left out
    // because the divider has the shadow colour there and would pass for a mark.
    for (int x = textRight; x < 200 && !shadowFound; ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (PixelAt(image, x, y) == h->GetShadowColour() && x != 199) shadowFound = true;
    EXPECT_TRUE(shadowFound) << "sort mark drawn";
    // Item 2 has no mark: only face and text there.
    for (int x = 200 + 6 + h->GetTextExtent("Column 2").x + 2; x < 296; ++x)
        EXPECT_EQ(PixelAt(image, x, mid), h->GetFaceColour()) << x;
    // Text pixels are darker than the face.
    bool textFound = false;
    // One dark pixel on the middle row is enough. Dark means a red value below half of the face's,
    // for example below 120 for a face of 240.
    for (int x = 6; x < 6 + h->GetTextExtent("Column 0").x; ++x)
        if (PixelAt(image, x, mid).Red() < h->GetFaceColour().Red() / 2) textFound = true;
    EXPECT_TRUE(textFound);
}

TEST_F(FlatHeaderWindow, PressedItemIsInvertedAndAClickNotifies) {
    CFlatHeaderCtrl* h = frame->header;
    frame->Mouse(wxEVT_MOTION, {50, 10}, false);
    frame->Mouse(wxEVT_LEFT_DOWN, {50, 10}, true);
    // Rendered while the button is still down, because the release takes the inversion back.
    const wxImage pressed = h->Render().ConvertToImage();
    const wxColour face = h->GetFaceColour();
    // The point (95, 3) lies in item 0 near its top right corner, clear of text and divider, so it
    // shows the plain face inverted: a channel of 240 becomes 15. The next check shows that item 1
    // is not inverted.
    EXPECT_EQ(PixelAt(pressed, 95, 3), wxColour(255 - face.Red(), 255 - face.Green(), 255 - face.Blue()));
    EXPECT_EQ(PixelAt(pressed, 150, 3), face);
    frame->Mouse(wxEVT_LEFT_UP, {50, 10}, false);
    EXPECT_EQ(frame->Count(HDN_ITEMCLICK), 1);
    EXPECT_EQ(PixelAt(h->Render().ConvertToImage(), 95, 3), face);
}

TEST_F(FlatHeaderWindow, DraggingShowsImageAndMarkerAndReorders) {
    CFlatHeaderCtrl* h = frame->header;
    frame->Mouse(wxEVT_MOTION, {50, 10}, false);
    frame->Mouse(wxEVT_LEFT_DOWN, {50, 10}, true);
    // Moving 20 pixels with the button held turns the press into a drag of item 0.
    frame->Mouse(wxEVT_MOTION, {70, 10}, true);
    ASSERT_NE(h->GetDragWindow(), nullptr);
    EXPECT_EQ(h->GetDragWindow()->GetItem(), 0);
    // x 260 is in the right half of item 2, so the drop position is after that item, at x 300.
    frame->Mouse(wxEVT_MOTION, {260, 10}, true);
    ASSERT_NE(h->GetDropWindow(), nullptr);
    EXPECT_TRUE(h->GetDropWindow()->IsShown());
    // The marker is 12 wide and reaches beyond the header by 20 pixels in height, so its middle is
    // 6 pixels from its left edge. The position check below adds that 6.
    EXPECT_EQ(h->GetDropWindow()->GetSize(), wxSize(12, h->GetClientSize().y + 20));
    const wxPoint marker = h->GetDropWindow()->GetPosition();
    EXPECT_EQ(marker.x + 6, h->ClientToScreen(wxPoint(300, 0)).x) << "right of the last item";
    EXPECT_TRUE(h->GetDragWindow()->IsShown());
    frame->Mouse(wxEVT_LEFT_UP, {260, 10}, false);
    // The array lists item indexes from left to right: item 0 has gone from the first place to the
    // last.
    EXPECT_EQ(h->GetModel().GetOrderArray(), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(h->GetDragWindow(), nullptr);
    EXPECT_EQ(h->GetDropWindow(), nullptr);
    EXPECT_EQ(frame->Count(HDN_BEGINDRAG), 1);
    EXPECT_EQ(frame->Count(HDN_ENDDRAG), 1);
    EXPECT_FALSE(h->HasCapture());

    // The parent keeps the order by answering the end of the drag.
    frame->refuse = HDN_ENDDRAG;
    // The order is now 1, 2, 0, so x 150 picks up item 2. Dropping it at x 10 would give 2, 1, 0,
    // but the answer of 1 to HDN_ENDDRAG leaves the order as it was.
    frame->Mouse(wxEVT_MOTION, {150, 10}, false);
    frame->Mouse(wxEVT_LEFT_DOWN, {150, 10}, true);
    frame->Mouse(wxEVT_MOTION, {170, 10}, true);
    frame->Mouse(wxEVT_MOTION, {10, 10}, true);
    frame->Mouse(wxEVT_LEFT_UP, {10, 10}, false);
    EXPECT_EQ(h->GetModel().GetOrderArray(), (std::vector<int>{1, 2, 0}));
}

TEST_F(FlatHeaderWindow, DragImageDrawsTheItem) {
    CFlatHeaderCtrl* h = frame->header;
    FlatHeaderItem item;
    // The mask selects the fields to be read, so it must be set before GetItem.
    item.mask = HDI_ALL;
    h->GetModel().GetItem(0, item);
    auto* drag = new CFHDragWnd;
    ASSERT_TRUE(drag->Create(wxRect(h->ClientToScreen(wxPoint(0, 0)), wxSize(100, 24)), h, 0, item));
    wxBitmap bitmap(100, 24, 24);
    {
        // The inner block ends the life of the DC, which releases the bitmap before it is
        // converted to an image.
        wxMemoryDC dc(bitmap);
        drag->Draw(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    EXPECT_EQ(PixelAt(image, 0, 10), h->GetHighlightColour()) << "3-D frame, light side";
    EXPECT_EQ(PixelAt(image, 99, 10), h->GetShadowColour()) << "3-D frame, dark side";
    EXPECT_EQ(PixelAt(image, 95, 10), h->GetFaceColour());
    drag->Destroy();
}

TEST_F(FlatHeaderWindow, DropMarkerShape) {
    // A height of 44 is that of a header 24 high plus the 20 extra pixels. The arrows are probed
    // in the middle column at mirrored heights, 6 and 44 - 6 = 38, and the gap halfway at 22.
    const wxRegion region = CFHDropWnd::MarkerRegion(44);
    EXPECT_EQ(region.Contains(6, 6), wxInRegion) << "down arrow";
    EXPECT_EQ(region.Contains(6, 38), wxInRegion) << "up arrow";
    EXPECT_EQ(region.Contains(6, 22), wxOutRegion) << "open over the header";
    EXPECT_EQ(region.Contains(0, 0), wxOutRegion);
}

TEST_F(FlatHeaderWindow, TooltipsFollowTheItemUnderThePointer) {
    CFlatHeaderCtrl* h = frame->header;
    HDITEMEX ex;
    ex.tooltip = "about column 1";
    h->SetItemEx(1, &ex);
    h->SetProperty(FHP_TOOLTIPS, 1);
    // The tip is looked up on motion. Item 1 has a text and item 0 has none, so moving from x 150
    // to x 50 must take the tip away and not leave the old one.
    frame->Mouse(wxEVT_MOTION, {150, 10}, false);
    ASSERT_NE(h->GetToolTip(), nullptr);
    EXPECT_EQ(h->GetToolTipText(), "about column 1");
    frame->Mouse(wxEVT_MOTION, {50, 10}, false);
    EXPECT_EQ(h->GetToolTip(), nullptr);
}

TEST_F(FlatHeaderWindow, DropTargetTakesColumnsWhileItLives) {
    CFlatHeaderCtrl* h = frame->header;
    // The target covers y 40 to 99 of the panel, below the header. The header sits at the panel's
    // origin, so the header point (50, 60) falls inside it.
    auto* live = new wxWindow(frame->panel, wxID_ANY, wxPoint(0, 40), wxSize(200, 60));
    h->SetProperty(FHP_DROP_TARGET, reinterpret_cast<uintptr_t>(live));
    frame->Mouse(wxEVT_MOTION, {50, 10}, false);
    frame->Mouse(wxEVT_LEFT_DOWN, {50, 10}, true);
    frame->Mouse(wxEVT_MOTION, {70, 10}, true);
    frame->Mouse(wxEVT_MOTION, {50, 60}, true);
    EXPECT_EQ(h->GetDropResult(), 1);
    frame->Mouse(wxEVT_LEFT_UP, {50, 60}, false);
    // The column went to the target, so the header's own order must not change.
    EXPECT_EQ(h->GetModel().GetOrderArray(), (std::vector<int>{0, 1, 2}));
    // Once it is gone, nothing takes the column there.
    live->Destroy();
    // The property still holds the old pointer, as the test does not reset it. The same drag must
    // now report -1, without the header using the destroyed window.
    frame->Mouse(wxEVT_MOTION, {50, 10}, false);
    frame->Mouse(wxEVT_LEFT_DOWN, {50, 10}, true);
    frame->Mouse(wxEVT_MOTION, {70, 10}, true);
    frame->Mouse(wxEVT_MOTION, {50, 60}, true);
    EXPECT_EQ(h->GetDropResult(), -1);
    frame->Mouse(wxEVT_LEFT_UP, {50, 60}, false);
}

}  // namespace
