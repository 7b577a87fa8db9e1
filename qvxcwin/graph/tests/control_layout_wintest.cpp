// The value-panel layout over real control windows: placement cut to the
// aspect limits, ids used twice, the graph panel in the column, and every
// control deleted with the layout.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "qvxcwin/controls/CControlGaugeValue.h"
#include "qvxcwin/controls/CControlRowValue.h"
#include "qvxcwin/controls/CControlSeparator.h"
#include "qvxcwin/graph/CControlGraph.h"
#include "qvxcwin/graph/CControlLayout.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

class ControlLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "panel", wxDefaultPosition, wxSize(500, 400));
        parent = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(480, 360));
        frame->Show();
        PumpEvents();
    }
    void TearDown() override {
        frame->Destroy();
        PumpEvents();
    }
    wxFrame *frame = nullptr;
    wxWindow *parent = nullptr;
};

}  // namespace

TEST_F(ControlLayoutTest, AGaugeAndARowInTheSameSlotAreCutToTheirShapes) {
    CControlLayout gauges, rows;
    CControlGaugeValue *gauge = gauges.AddGauge(parent, 1, true);
    CControlRowValue *row = rows.AddRow(parent, 51, "T1", true);
    ASSERT_NE(nullptr, gauge);
    ASSERT_NE(nullptr, row);
    // Alone, each takes the whole panel: 301 x 101 cut to 1.5 and to 4.
    gauges.RecalcLayout();
    rows.RecalcLayout();
    gauges.MoveControls(wxRect(0, 0, 300, 100));
    rows.MoveControls(wxRect(0, 0, 300, 100));
    EXPECT_EQ(wxSize(151, 100), gauge->GetSize());
    EXPECT_EQ(wxSize(300, 75), row->GetSize());
}

TEST_F(ControlLayoutTest, ARowAddedTwiceUnderOneIdStaysPlacedAndIsDeleted) {
    wxWindowList before = parent->GetChildren();
    {
        CControlLayout panel;
        ASSERT_TRUE(panel.Lock());
        CControlRowValue *old_row = panel.AddRow(parent, 51, "stary", false);
        panel.AddSeparator(parent, false);
        CControlRowValue *new_row = panel.AddRow(parent, 51, "nowy", false);
        CControlGraph *graph = panel.AddGraph(parent, 59, false);
        panel.Unlock();
        EXPECT_EQ(new_row, panel.GetRow(51));
        EXPECT_EQ(graph, panel.GetGraph(59));
        EXPECT_EQ(nullptr, panel.GetGauge(51));
        ASSERT_EQ(4u, panel.GetColumn().size());
        panel.RecalcLayout();
        panel.MoveControls(wxRect(0, 0, 400, 300));
        // Both rows have their places, one above the other, the graph
        // below them.
        EXPECT_GT(old_row->GetSize().y, 0);
        EXPECT_GT(new_row->GetPosition().y, old_row->GetPosition().y);
        EXPECT_GT(graph->GetPosition().y, new_row->GetPosition().y);
        EXPECT_TRUE(panel.ClearValues());
        EXPECT_TRUE(old_row->IsNoValue());
        EXPECT_TRUE(graph->Graph().model().m_seriesList.series.empty());

        // A second line makes the new row ask for more.
        new_row->SetValue("a\nb", 1, false);
        EXPECT_TRUE(panel.IsLayoutDirty());
        panel.RecalcLayout();
        EXPECT_FALSE(panel.IsLayoutDirty());
        EXPECT_DOUBLE_EQ(1.5 * panel.GetColumn()[0]->height_weight, panel.GetColumn()[2]->height_weight);
    }
    // The layout took its controls and the graph window with it.
    EXPECT_EQ(before.GetCount(), parent->GetChildren().GetCount());
}
