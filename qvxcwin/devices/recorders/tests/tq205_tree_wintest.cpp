// The TQ-205 and TQ-226 tree pages as a user sees them: the two-column
// table with its rows, the filter, a red value; over a fixed status record
// and over the simulated TQ-205 of a site.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "qvxcwin/devices/recorders/CDialogTQ205TreePP.h"
#include "qvxcwin/devices/recorders/tests/tq205_site_helper.h"
#include "qvxcwin/devices/recorders/tests/tq205_test_util.h"
#include "qvxcwin/testing/WindowTest.h"
#include "server/tests/test_util.h"

namespace {

wxString U(const char *text) { return wxString::FromUTF8(text); }

// Two temperature channels, the second in its high alarm now; settings
// counter 4.
Tq205Record TwoTemperatures() {
    Tq205Record r = ValidRecord({1, 2});
    PutU16(r, 80, 2345);
    PutU16(r, 82, static_cast<uint16_t>(-52));
    r[33 + 1] = 1;
    r[107] = 4;
    return r;
}

class Tq205TreePage : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "tree", wxDefaultPosition, wxSize(900, 800));
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        PumpEvents();
    }
    template <typename Page>
    Page *Make() {
        auto *page = new Page;
        EXPECT_TRUE(page->CreatePage(frame));
        page->SetSize(0, 0, 880, 760);
        page->LayoutControls();
        PumpEvents();
        return page;
    }
    wxString Name(int row) { return Table()->GetItemText(Table()->GetItemFromRow(row), 0); }
    wxString Value(int row) { return Table()->GetItemText(Table()->GetItemFromRow(row), 1); }
    // The row that shows a caption; -1 when none.
    int RowOf(const char *caption) {
        for (int row = 0; row < Table()->GetRowCount(); row++)
            if (Name(row) == U(caption)) return row;
        return -1;
    }
    CDataReportCtrl *Table() { return page->GetTable(); }
    // Strongly red pixels (text drawn red, anti-aliased) in a row's value.
    int RedPixels(int row) {
        const wxImage image =
            RenderImage(Table()->GetClientSize(), [this](wxDC &dc) { Table()->Draw(dc); }, *wxWHITE);
        wxRect cell;
        if (!Table()->GetItemRect(Table()->GetItemFromRow(row), 1, cell, RCIR_BOUNDS)) return -1;
        cell.Intersect(wxRect(wxPoint(0, 0), image.GetSize()));
        int n = 0;
        for (int y = cell.GetTop(); y <= cell.GetBottom(); y++)
            for (int x = cell.GetLeft(); x <= cell.GetRight(); x++) {
                const wxColour c = PixelAt(image, x, y);
                if (c.Red() > 180 && c.Green() < 90 && c.Blue() < 90) n++;
            }
        return n;
    }

    wxFrame *frame = nullptr;
    CDialogTreePP *page = nullptr;
};

}  // namespace

TEST_F(Tq205TreePage, AFixedRecordShowsItsRowsFiltersAndRedValues) {
    auto *tq205 = Make<CDialogTQ205TreePP>();
    page = tq205;
    EXPECT_EQ(wxString("Parametr"), Table()->GetColumnText(0));
    EXPECT_EQ(U("Wartość"), Table()->GetColumnText(1));

    // Not valid yet: no rows, and the tree waits for a valid record.
    Tq205Record invalid = TwoTemperatures();
    invalid[134] = 0;
    tq205->UpdateFrom(Tq205Status(k_tq205_model, invalid), 0, true, true);
    EXPECT_EQ(0, Table()->GetRowCount());
    EXPECT_FALSE(tq205->IsBuilt());

    const Tq205Status status(k_tq205_model, TwoTemperatures());
    tq205->UpdateFrom(status, 0, true, true);
    ASSERT_TRUE(tq205->IsBuilt());
    // The top level: eight rows, two channels and the two groups,
    // collapsed.
    ASSERT_EQ(10 + 2, Table()->GetRowCount());
    EXPECT_EQ(U("nazwa misji:"), Name(0));
    EXPECT_EQ(U("temperatura 1:"), Name(2));
    EXPECT_EQ(U("23.45°C"), Value(2));
    EXPECT_EQ(U("temperatura 2:"), Name(3));
    EXPECT_EQ(U("-5.2°C"), Value(3));
    EXPECT_EQ(U("Ustawienia"), Name(10));
    EXPECT_EQ(U("Zaawansowane"), Name(11));
    EXPECT_EQ(status.Bytes(), tq205->GetStatusCopy());

    // The channel in alarm is red, the other one is not.
    int text = 0, back = 0;
    ASSERT_TRUE(Table()->GetItemColors(Table()->GetItemFromRow(3), 1, text, back));
    EXPECT_EQ(page->GetRedColour(), text);
    ASSERT_TRUE(Table()->GetItemColors(Table()->GetItemFromRow(2), 1, text, back));
    EXPECT_NE(page->GetRedColour(), text);
    EXPECT_GT(RedPixels(3), 5);
    EXPECT_EQ(0, RedPixels(2));

    // The filter narrows the rows to the matches and their groups, which
    // it opens so that the match is seen.
    page->GetFilterEdit()->SetValue(U("zegara"));
    EXPECT_TRUE(page->ApplyFilter(false));
    ASSERT_EQ(3, Table()->GetRowCount());
    EXPECT_EQ(U("Zaawansowane"), Name(0));
    EXPECT_EQ(U("Statusy błędów"), Name(1));
    EXPECT_EQ(U("błąd ustawień zegara:"), Name(2));
    EXPECT_EQ(U("0"), Value(2));
    page->GetFilterEdit()->SetValue("");
    EXPECT_TRUE(page->ApplyFilter(false));
    Table()->ExpandAll(RCTI_ROOT, 0);
    EXPECT_EQ(12, Table()->GetRowCount());

    // New values go to their rows; the alarm over, the red goes.
    Tq205Record next = TwoTemperatures();
    PutU16(next, 82, 10);
    next[33 + 1] = 0;
    tq205->UpdateFrom(Tq205Status(k_tq205_model, next), 0, true, true);
    EXPECT_EQ(U("1.0°C"), Value(3));
    ASSERT_TRUE(Table()->GetItemColors(Table()->GetItemFromRow(3), 1, text, back));
    EXPECT_NE(page->GetRedColour(), text);
    EXPECT_EQ(0, RedPixels(3));

    // Not communicating: the rows keep their last values.
    tq205->UpdateFrom(Tq205Status(k_tq205_model, TwoTemperatures()), 0, false, true);
    EXPECT_EQ(U("1.0°C"), Value(3));

    // A new mission with other channels and a new counter: built anew.
    Tq205Record other = ValidRecord({3});
    other[107] = 5;
    tq205->UpdateFrom(Tq205Status(k_tq205_model, other), 0, true, true);
    EXPECT_EQ(10 + 1, Table()->GetRowCount());
    EXPECT_EQ(U("wilgotność:"), Name(2));
    EXPECT_EQ(-1, RowOf("temperatura 1:"));
    // Not connected: the rows go.
    tq205->UpdateFrom(Tq205Status(k_tq205_model, other), 3, false, true);
    EXPECT_EQ(0, Table()->GetRowCount());
    EXPECT_FALSE(tq205->IsBuilt());
}

TEST_F(Tq205TreePage, TheTq226PageAddsItsDisplaySwitch) {
    auto *tq226 = Make<CDialogTQ226TreePP>();
    page = tq226;
    Tq205Record r = ValidRecord({1, 6, 7, 8});
    r[k_tq205_settings_offset + 0] = 1;
    r[k_tq205_settings_offset + 5] = 1;
    tq226->UpdateFrom(Tq205Status(k_tq226_model, r), 0, true, true);
    // Acceleration as one maximum: Y and Z have no rows.
    EXPECT_EQ(10 + 2, Table()->GetRowCount());
    EXPECT_EQ(U("przyspieszenie:"), Name(3));
    page->GetFilterEdit()->SetValue("LCD");
    EXPECT_TRUE(page->ApplyFilter(false));
    Table()->ExpandAll(RCTI_ROOT, 1);
    ASSERT_EQ(3, Table()->GetRowCount());
    EXPECT_EQ(U("Ustawienia"), Name(0));
    EXPECT_EQ(U("Inne"), Name(1));
    EXPECT_EQ(U("wyłączanie LCD:"), Name(2));
    EXPECT_EQ(U("1 - włączone"), Value(2));
}

TEST_F(Tq205TreePage, RowsThatChangeWithoutANewCounterAreBuiltAnew) {
    auto *tq205 = Make<CDialogTQ205TreePP>();
    page = tq205;
    Tq205Record r = ValidRecord({1, 3});
    r[107] = 4;
    tq205->UpdateFrom(Tq205Status(k_tq205_model, r), 0, true, true);
    ASSERT_EQ(U("wilgotność:"), Name(3));
    // The device changed a channel but not its counter: the rows follow
    // the record, and no value lands in another channel's row.
    r[16 + 1] = 4;
    PutU16(r, 82, 10132);
    tq205->UpdateFrom(Tq205Status(k_tq205_model, r), 0, true, true);
    EXPECT_EQ(U("ciśnienie:"), Name(3));
    EXPECT_EQ(U("1013.2hPa"), Value(3));
    EXPECT_EQ(-1, RowOf("wilgotność:"));
    // A third channel: one row more.
    r[16 + 2] = 2;
    tq205->UpdateFrom(Tq205Status(k_tq205_model, r), 0, true, true);
    EXPECT_EQ(10 + 3, Table()->GetRowCount());
}

// Over the device of a site: the simulated TQ-205 with T and RH.
class Tq205TreeSite : public Tq205TreePage {
protected:
    void SetUp() override {
        Tq205TreePage::SetUp();
        site.Start();
    }
    void TearDown() override {
        Tq205TreePage::TearDown();
        site.Stop();
    }
    Tq205SimSite site;
};

TEST_F(Tq205TreeSite, ThePageFollowsTheDevice) {
    auto *tq205 = Make<CDialogTQ205TreePP>();
    page = tq205;
    tq205->SetDevice(site.device.get());
    tq205->UpdatePage(true);
    ASSERT_TRUE(tq205->IsBuilt());
    EXPECT_EQ(U("temperatura:"), Name(2));
    EXPECT_EQ(U("21.5°C"), Value(2));
    EXPECT_EQ(U("wilgotność:"), Name(3));
    EXPECT_EQ(U("50.0%"), Value(3));
    EXPECT_EQ(U("Misja"), Value(0));
    EXPECT_EQ(0, RedPixels(2));

    // A measurement error of T turns it red at the next refresh.
    {
        std::lock_guard<std::mutex> guard(site.sim.Lock());
        site.sim.head[29] = 0x01;
    }
    ASSERT_TRUE(eventually([&] {
        const std::optional<Tq205Status> s = site.device->CopyStatus();
        return s && s->Byte(72) != 0;
    }));
    tq205->UpdatePage(true);
    EXPECT_GT(RedPixels(2), 5);

    // The device changes its channels and counts the change: the tree is
    // built anew with the new set.
    uint8_t counter = 0;
    {
        std::lock_guard<std::mutex> guard(site.sim.Lock());
        site.sim.head[11 + 1] = 4;  // pressure instead of RH
        site.sim.head[58]++;
    }
    ASSERT_TRUE(eventually([&] {
        const std::optional<Tq205Status> s = site.device->CopyStatus();
        if (!s || s->Kinds()[1] != 4) return false;
        counter = s->ConfigCounter();
        return true;
    }));
    EXPECT_NE(counter, tq205->GetStatusCopy()[107]);
    tq205->UpdatePage(true);
    EXPECT_EQ(U("ciśnienie:"), Name(3));
    EXPECT_EQ(-1, RowOf("wilgotność:"));
}
