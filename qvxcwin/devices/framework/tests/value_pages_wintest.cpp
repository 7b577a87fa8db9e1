// The values page and the window-selection dialog as a user sees them:
// a page of two gauges and three rows, the empty page, the property sheet
// holding pages, the dialog's check list driven by the mouse, and a
// choice that outlives a restart of the site with the real server library.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "common/time_calendar.h"
#include "qvxcwin/devices/framework/CDeviceDisplay.h"
#include "qvxcwin/devices/framework/CDialogDeviceValuesPP.h"
#include "qvxcwin/devices/framework/CDialogDeviceValuessCfg.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/WindowTextFormat.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/devices/framework/tests/table_device_helper.h"
#include "qvxcwin/controls/CControlGaugeValue.h"
#include "qvxcwin/controls/CControlRowValue.h"
#include "qvxcwin/controls/CPropertySheet2.h"
#include "qvxcwin/controls/CReportCtrl.h"
#include "qvxcwin/controls/PanelGeometry.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"
#include "sim/sim_line.h"
#include "sim/sim_tq217.h"

namespace {

// Runs the values page, the property sheet, the window-selection dialog and the alarm display in
// real windows. Page tests fill a page from a TableDevice, build its controls, paint it into an
// image and examine pixels and control rectangles. Dialog tests send clicks to the check list and
// read the configuration to see what was stored and when. The restart test starts two site lists
// in turn on one folder, so a choice can reach the second only through what the first one saved.
const wxColour k_slate(55, 79, 102), k_line(196, 196, 196), k_grey(128, 128, 128);

// Each row holds the window id, its group and its default check. Group 0 becomes gauges and group
// 1 becomes rows, so this gives two gauges and three rows, all selected by default.
std::vector<DeviceWindowRow> FiveWindows() { return {{1, 0, 1}, {2, 0, 1}, {51, 1, 1}, {52, 1, 1}, {53, 1, 1}}; }

// A family page as the families write one: its table, and values from
// the device on every update.
class TestPage : public CDialogDeviceValuesPP {
public:
    // Without a device nothing happens, and without communication the values are cleared.
    // Otherwise the values are set under the panel's lock, and a changed layout is worked out
    // after the lock is released.
    void UpdatePage(bool communicating) override {
        if (GetDevice() == nullptr) return;
        SetCommunicating(communicating);
        if (!communicating) {
            ClearValues();
            return;
        }
        // A panel that cannot be locked is skipped for this update and keeps what it shows.
        if (!m_panel.Lock()) return;
        for (int id : {1, 2})
            if (CControlGaugeValue *gauge = m_panel.GetGauge(id)) {
                gauge->SetRange(0, 100);
                gauge->SetValue("50", 50, false);
            }
        // A window that is not selected has no control, so each lookup may come back null.
        for (int id : {51, 52, 53})
            if (CControlRowValue *row = m_panel.GetRow(id)) row->SetValue(wxString::FromUTF8("21,5 °C"), 21.5, false);
        m_panel.Unlock();
        if (m_panel.IsLayoutDirty()) {
            m_panel.RecalcLayout();
            LayoutControls();
        }
        Refresh(false);
    }
    void RebuildItems() override { RebuildControls(table); }
    ValuePageTable table;
};

wxImage Render(CDialogDeviceValuesPP &page) {
    return RenderImage(page.GetClientSize(), [&](wxDC &dc) { page.Paint(dc); }, *wxGREEN);
}

// Pixel y grows downwards, so angles run clockwise from the right and negative ones lie above the
// centre. For a 100 by 100 arc at the origin, -150 degrees gives x = 50 - 43.3, rounded to 7, and
// y = 50 - 25 = 25.
wxPoint OnArc(const wxRect &arc, double degrees) {
    const double cx = arc.x + arc.width / 2.0, cy = arc.y + arc.height / 2.0, r = arc.width / 2.0;
    const double a = degrees * M_PI / 180;
    return wxPoint(static_cast<int>(std::lround(cx + r * std::cos(a))), static_cast<int>(std::lround(cy + r * std::sin(a))));
}

// Counts every pixel that is not pure white, so anti-aliased edges count as well. GetBottom and
// GetRight are the last pixels inside the area, hence the inclusive loops.
int Ink(const wxImage &image, const wxRect &area) {
    int n = 0;
    for (int y = area.y; y <= area.GetBottom(); y++)
        for (int x = area.x; x <= area.GetRight(); x++)
            if (PixelAt(image, x, y) != *wxWHITE) n++;
    return n;
}

// Pixels of the empty panel's grey text, anti-aliased against white.
int Grey(const wxImage &image, const wxRect &area) {
    int n = 0;
    for (int y = area.y; y <= area.GetBottom(); y++)
        for (int x = area.x; x <= area.GetRight(); x++) {
            const wxColour c = PixelAt(image, x, y);
            // Grey text blended with white has three equal channels from 128 up to 254. Pure white
            // and anything darker than the text colour are left out; the comparison adds 1 or 0.
            n += c.Red() == c.Green() && c.Green() == c.Blue() && c.Red() >= k_grey.Red() && c.Red() < 255;
        }
    return n;
}

class ValuePageTest : public ::testing::Test {
protected:
    // The device is set before the page's window is created. The client size is fixed at 600 by
    // 400 because the tests use exact pixel positions.
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "values", wxDefaultPosition, wxSize(640, 480));
        page = new TestPage;
        page->SetDevice(&device);
        ASSERT_TRUE(page->CreatePage(frame));
        // The frame's only child fills its client area.
        frame->SetClientSize(600, 400);
        frame->Show();
        PumpEvents();
    }
    void TearDown() override {
        frame->Destroy();
        PumpEvents();
    }

    // A member of the fixture, so it outlives the page, which goes with the frame in TearDown.
    TableDevice device{FiveWindows()};
    wxFrame *frame = nullptr;
    TestPage *page = nullptr;
};

}  // namespace

TEST_F(ValuePageTest, TwoGaugesAndThreeRowsRender) {
    page->UpdatePage(true);
    ASSERT_TRUE(page->BuildControls(page->table));
    CControlLayout &panel = page->GetPanel();
    ASSERT_EQ(2u, panel.GetBand().size());
    // The first row has a separator above it too, because the gauges were taken before it.
    ASSERT_EQ(6u, panel.GetColumn().size());  // separator and row, three times
    EXPECT_DOUBLE_EQ(3.5, panel.GetScale());
    // 600 x 400: each gauge has half the width and 52.23 % of the height.
    const wxRect left = panel.GetGauge(1)->GetRect(), right = panel.GetGauge(2)->GetRect();
    // 52.23 % of 400 is 208.92, cut to 208 and not rounded up. The second gauge begins at x 300,
    // just where the first one ends.
    EXPECT_EQ(wxRect(0, 0, 300, 208), left);
    EXPECT_EQ(wxRect(300, 0, 300, 208), right);
    EXPECT_EQ(wxString::FromUTF8("21,5 °C"), panel.GetRow(53)->GetValueText());

    const wxImage image = Render(*page);
    for (const wxRect &r : {left, right}) {
        const GaugeLayout g = ComputeGaugeLayout(r.x, r.y, r.x + r.width, r.y + r.height, GaugeStyle{});
        // 50 of 0..100: the value arc from -210 to -90, the bare scale on.
        const wxPoint value = OnArc(g.arc, -150), scale = OnArc(g.arc, -20);
        // Half the range covers 120 degrees, from -210 to -90, so the full scale ends at 30. The
        // samples at -150 and -20 lie well inside their parts, away from the joints where colours
        // could blend.
        EXPECT_EQ(k_slate, PixelAt(image, value.x, value.y)) << PixelText(image, value.x, value.y);
        EXPECT_EQ(CControlGaugeValue::ScaleColour(), PixelAt(image, scale.x, scale.y));
        // "50" in the middle of the dial.
        EXPECT_GT(Ink(image, wxRect(g.arc.x + g.arc.width / 3, g.arc.y + g.arc.height / 3, g.arc.width / 3,
                                    g.arc.height / 3)),
                  20);
    }
    // Each separator's line runs across the middle of its row of pixels;
    // each row writes its value on its right half.
    for (size_t i = 0; i < 6; i += 2) {
        // Even entries of the column are separators and the entry after each is its row. The line
        // is found at x 300, the middle of the page, but not at x 2, so it stops short of the
        // page's edge.
        const wxRect line = panel.GetColumn()[i]->control->GetRect();
        EXPECT_EQ(k_line, PixelAt(image, 300, line.y)) << i << " " << PixelText(image, 300, line.y);
        EXPECT_EQ(*wxWHITE, PixelAt(image, 2, line.y));
        const wxRect row = panel.GetColumn()[i + 1]->control->GetRect();
        EXPECT_GT(Ink(image, wxRect(row.x + row.width / 2, row.y, row.width / 2, row.height)), 20) << i;
    }
    // Below the last row the page stays white.
    EXPECT_EQ(*wxWHITE, PixelAt(image, 5, 399));

    // A device that stops communicating leaves the controls without values.
    page->UpdatePage(false);
    EXPECT_TRUE(panel.GetRow(51)->IsNoValue());
    const wxImage cleared = Render(*page);
    const wxRect row = panel.GetRow(51)->GetRect();
    // The same right half that held ink for the value before must now be entirely white.
    EXPECT_EQ(0, Ink(cleared, wxRect(row.x + row.width / 2, row.y, row.width / 2, row.height)));
}

TEST_F(ValuePageTest, APageWithoutDataSaysSo) {
    // Nothing selected: the panel stays empty.
    device.enable = {{1, 0}, {2, 0}, {51, 0}, {52, 0}, {53, 0}};
    page->UpdatePage(true);
    ASSERT_TRUE(page->BuildControls(page->table));
    EXPECT_TRUE(page->GetPanel().IsEmpty());
    // An empty panel still takes the whole page as its rectangle.
    EXPECT_EQ(wxRect(0, 0, 600, 400), page->GetPanel().GetLastRect());
    const wxImage image = Render(*page);
    // "Brak danych" in grey in the middle, white around it.
    EXPECT_GT(Grey(image, wxRect(200, 170, 200, 60)), 20);
    // Covers y 0 to 149, which ends above the band searched for the text.
    EXPECT_EQ(0, Ink(image, wxRect(0, 0, 600, 150)));
    EXPECT_EQ(*wxWHITE, PixelAt(image, 0, 0));
    EXPECT_EQ(*wxWHITE, PixelAt(image, 599, 399));
}

TEST_F(ValuePageTest, APanelThatCannotBeLockedIsLeftAsItIs) {
    page->UpdatePage(true);
    ASSERT_TRUE(page->BuildControls(page->table));
    CControlLayout &panel = page->GetPanel();
    // Two tries one millisecond apart keep the expected failures below short.
    panel.SetLockRetries(2, std::chrono::milliseconds(1));
    // The test holds the lock itself. The calls below fail although they come from the same
    // thread, so the lock cannot be taken twice.
    ASSERT_TRUE(panel.Lock());
    EXPECT_FALSE(page->BuildControls(page->table));
    EXPECT_FALSE(panel.ClearValues());
    EXPECT_EQ(nullptr, panel.AddRow(page, 99, "x", true));
    panel.Unlock();
    // The build emptied nothing it could not lock; the next try succeeds.
    EXPECT_EQ(8u, panel.GetBand().size() + panel.GetColumn().size());
    EXPECT_TRUE(page->BuildControls(page->table));
    EXPECT_EQ(nullptr, panel.GetRow(99));
}

TEST(PropertySheet, PagesAddedBeforeAndAfterTheWindow) {
    auto *frame = new wxFrame(nullptr, wxID_ANY, "sheet", wxDefaultPosition, wxSize(500, 400));
    auto *sheet = new CPropertySheet2(wxString(), frame, 1);
    auto *first = new CDialogDeviceValuesPP;
    auto *second = new CDialogDeviceValuesPP(654, "Dane");
    EXPECT_TRUE(sheet->AddPage(first));
    // A page added before the sheet has a window gets no window of its own yet; Create follows,
    // and the page is found in the sheet below.
    EXPECT_EQ(nullptr, first->GetHandle());
    ASSERT_TRUE(sheet->Create());
    EXPECT_TRUE(sheet->AddPage(second));
    frame->Show();
    PumpEvents();
    ASSERT_EQ(2u, sheet->GetPageCount());
    EXPECT_EQ(wxString("Pomiary"), sheet->GetPageText(0));
    EXPECT_EQ(wxString("Dane"), sheet->GetPageText(1));
    // The page added last, after Create, becomes the active one, although the first keeps index 0.
    EXPECT_EQ(second, sheet->GetActivePropertyPage());
    EXPECT_EQ(first, sheet->GetPropertyPage(0));
    // An index past the last page gives null.
    EXPECT_EQ(nullptr, sheet->GetPropertyPage(2));
    EXPECT_EQ(639u, first->GetDialogId());
    frame->Destroy();
    PumpEvents();
}

TEST(WindowSelectionDialog, TheMouseTogglesChecksAndOKStoresThem) {
    auto *frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(300, 200));
    frame->Show();
    TableDevice device(FiveWindows());
    cfg_tree_t config;
    cfg_zero(&config);
    ASSERT_EQ(0, cfg_init(&config));
    // The name has to match the device's own, since the choices are kept per device name; a
    // TableDevice without a context calls itself "rejestrator".
    cfg_set(&config, "device/1", "name", "rejestrator");
    {
        // Lives in its own block so that it is gone before the configuration it uses is freed and
        // its parent frame is destroyed.
        CDialogDeviceValuessCfg dialog(&device, &config, frame);
        dialog.Show();
        PumpEvents();
        EXPECT_EQ(wxString::FromUTF8("Ustawienia wyświetlania wartości"), dialog.GetTitle());
        CReportCtrl *list = dialog.GetList();
        ASSERT_EQ(7, list->GetItemCount());  // two headings, five windows
        EXPECT_EQ(wxString::FromUTF8("Wskaźniki"), list->GetItemText(0, 0));
        int gauge = -1;
        for (int i = 0; i < list->GetItemCount(); i++)
            if (list->GetItemText(i, 0) == "Okno 2") gauge = i;
        ASSERT_GE(gauge, 0);
        wxRect box, text;
        ASSERT_TRUE(list->GetItemRect(gauge, 0, box, RCIR_CHECK));
        ASSERT_TRUE(list->GetItemRect(gauge, 0, text, RCIR_TEXT));
        // Hands the events straight to the list's handler, with no real pointer involved. The
        // release follows each press so that one call is one whole click.
        auto press = [&](wxEventType type, const wxPoint &at) {
            wxMouseEvent event(type);
            event.SetPosition(at);
            event.SetEventObject(list);
            list->GetEventHandler()->ProcessEvent(event);
            wxMouseEvent up(wxEVT_LEFT_UP);
            up.SetPosition(at);
            list->GetEventHandler()->ProcessEvent(up);
            PumpEvents();
        };
        const wxPoint on_box(box.x + box.width / 2, box.y + box.height / 2);
        const wxPoint on_text(text.x + text.width / 2, text.y + text.height / 2);
        // Window 2 is checked by default, so the first click on the box clears it. The click on
        // the text leaves 0, the double click gives 1 and the last click 0 again.
        press(wxEVT_LEFT_DOWN, on_box);
        EXPECT_EQ(0, list->GetItemCheck(gauge, 0));
        press(wxEVT_LEFT_DOWN, on_text);  // next to the box: no change
        EXPECT_EQ(0, list->GetItemCheck(gauge, 0));
        press(wxEVT_LEFT_DCLICK, on_text);  // a double click anywhere
        EXPECT_EQ(1, list->GetItemCheck(gauge, 0));
        press(wxEVT_LEFT_DOWN, on_box);
        EXPECT_EQ(0, list->GetItemCheck(gauge, 0));

        // Restoring the defaults shows them; nothing is stored before OK.
        Click(&dialog, CDialogDeviceValuessCfg::ID_RESTORE_DEFAULTS);
        // Still seven and not fourteen: the old items are removed before the defaults are filled
        // in.
        EXPECT_EQ(7, list->GetItemCount());
        // The last argument is what comes back when nothing is stored. 5 is neither check value,
        // so getting it proves that no entry exists yet.
        EXPECT_EQ(5, ReadWindowEnable(&config, "rejestrator", 2, 5));
        // Looked up again because the list was refilled, and the old index belongs to the removed
        // items.
        int restored = -1;
        for (int i = 0; i < list->GetItemCount(); i++)
            if (list->GetItemText(i, 0) == "Okno 2") restored = i;
        EXPECT_EQ(1, list->GetItemCheck(restored, 0));
        // Makes the item differ from its default, so that the 0 read after OK can only be the
        // stored choice.
        list->SetItemCheck(restored, 0, 0);
        Click(&dialog, wxID_OK);
        EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
        EXPECT_EQ(0, ReadWindowEnable(&config, "rejestrator", 2, 5));
        // Window 51 was never touched, yet it is stored: OK writes the unchanged items as well.
        EXPECT_EQ(1, ReadWindowEnable(&config, "rejestrator", 51, 5));
    }
    cfg_free(&config);
    frame->Destroy();
    PumpEvents();
}

namespace {

// The local site with the real server library and a simulated TQ-217.
class WindowChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.SetClock(time_make_utc(2026, 4, 1, 9, 30, 20));
        ASSERT_EQ(0, line.Open());
        ASSERT_EQ(0, line.Start(&sim));
        frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(300, 200));
        wxTheApp->SetTopWindow(frame);
        frame->Show();
    }
    // The order matters. The lists shut down while the simulated line still runs, the global site
    // list is reset before the lists are deleted, and the application lets go of the frame before
    // it is destroyed.
    void TearDown() override {
        for (auto &list : lists) list->Shutdown();
        PumpEvents();
        line.Stop();
        wxTheApp->SetTopWindow(nullptr);
        frame->Destroy();
        PumpEvents();
        SetSiteList(nullptr);
        lists.clear();
    }
    // A site list started on the test's folder, with the device added the
    // first time.
    CSiteList &StartSites(bool add_device) {
        // Each start adds a new list and keeps the older ones. They are held by pointer, so the
        // returned reference and the global pointer stay valid when the vector grows.
        lists.push_back(std::make_unique<CSiteList>());
        CSiteList *list = lists.back().get();
        // Every start uses the same folder, which is how a later list finds the configuration left
        // by an earlier one.
        list->SetFolder(folder.path());
        SetSiteList(list);
        EXPECT_TRUE(list->Start());
        CSite *site = list->LocalSite();
        // A restart passes false, so the device must then come from the saved configuration.
        if (add_device && site != nullptr) {
            cfg_tree_t tree;
            cfg_zero(&tree);
            cfg_init(&tree);
            // Fetches the site's current configuration first, so that applying the tree adds the
            // device to what is already there.
            EXPECT_TRUE(site->GetConfiguration(&tree));
            cfg_set(&tree, "device/1", "name", "TQ217");
            cfg_set(&tree, "device/1", "type", "TQ217");
            cfg_set(&tree, "device/1", "path", line.ChannelPath().c_str());
            EXPECT_TRUE(site->ApplyConfiguration(&tree));
            cfg_free(&tree);
        }
        // Devices turn up only while events are handled, so the wait pumps them. Device() relies
        // on this when it takes the first entry.
        EXPECT_TRUE(PumpUntil([&] { return site != nullptr && !site->GetDevices().empty(); }));
        return *list;
    }
    std::unique_ptr<TableDevice> Device(CSiteList &list) {
        CSite *site = list.LocalSite();
        // Puts the known five-window table on the context and site of the real device. The context
        // is borrowed, so the result must be released before its site list shuts down.
        auto device = std::make_unique<TableDevice>(FiveWindows(), site->GetDevices()[0]->m_pDevice->GetContext(), site);
        // Brings in the choice stored for the site; the test calls it again later to read that
        // choice afresh.
        device->LoadWindowMap();
        return device;
    }

    TempFolder folder;
    SimLine line;
    SimTq217 sim;
    wxFrame *frame = nullptr;
    // Kept to the end: refreshes posted by a list may still be pending.
    std::vector<std::unique_ptr<CSiteList>> lists;
};

}  // namespace

TEST_F(WindowChoiceTest, TheChoiceOutlivesARestart) {
    {
        CSiteList &list = StartSites(true);
        std::unique_ptr<TableDevice> device = Device(list);
        EXPECT_EQ(1, device->GetWindowEnable(52));  // the table's default
        // Prepared before ConfigureWindows, which runs the dialog modally and returns true after
        // OK. Both toggled windows start checked, so they end at 0 while 2 and 53 keep 1.
        WhenModal<CDialogDeviceValuessCfg>([](CDialogDeviceValuessCfg *dialog) {
            CReportCtrl *list = dialog->GetList();
            for (int i = 0; i < list->GetItemCount(); i++)
                if (list->GetItemText(i, 0) == "Okno 52" || list->GetItemText(i, 0) == "Okno 1")
                    dialog->Form().Toggle(i, 0, true);
            Click(dialog, wxID_OK);
        });
        EXPECT_TRUE(device->ConfigureWindows());
        EXPECT_EQ(0, device->GetWindowEnable(52));
        // Releases the borrowed context before the shutdown on the next line.
        device.reset();
        list.Shutdown();
    }
    CSiteList &list = StartSites(false);
    std::unique_ptr<TableDevice> device = Device(list);
    EXPECT_EQ(0, device->GetWindowEnable(1));
    EXPECT_EQ(1, device->GetWindowEnable(2));
    EXPECT_EQ(0, device->GetWindowEnable(52));
    EXPECT_EQ(1, device->GetWindowEnable(53));
    // The dialog shows the kept choice; Cancel changes nothing.
    WhenModal<CDialogDeviceValuessCfg>([](CDialogDeviceValuessCfg *dialog) {
        CReportCtrl *list = dialog->GetList();
        for (int i = 0; i < list->GetItemCount(); i++)
            if (list->GetItemText(i, 0) == "Okno 52") {
                EXPECT_EQ(0, list->GetItemCheck(i, 0));
            }
        // The defaults would check window 52 again. Cancelling after this shows that a restore by
        // itself stores nothing.
        Click(dialog, CDialogDeviceValuessCfg::ID_RESTORE_DEFAULTS);
        dialog->EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(device->ConfigureWindows());
    // Reads the stored choice again, so the check below covers what was saved and not just what
    // the device held in memory.
    device->LoadWindowMap();
    EXPECT_EQ(0, device->GetWindowEnable(52));
}

TEST(DeviceDisplay, AlarmBlinksOnceAndDisablingClearsIt) {
    auto *frame = new wxFrame(nullptr, wxID_ANY, "display", wxDefaultPosition, wxSize(300, 200));
    auto *display = new CDeviceDisplay(frame, wxID_ANY, "12,5");
    frame->Show();
    PumpEvents();
    EXPECT_EQ(wxFONTWEIGHT_BOLD, display->GetFont().GetWeight());
    EXPECT_EQ(wxColour(255, 255, 0), display->CurrentTextColour());
    EXPECT_EQ(wxColour(0, 0, 0), display->CurrentBackgroundColour());
    const wxString alarm_tip("ALARM");
    display->SetToolTips("temperatura", &alarm_tip);
    EXPECT_EQ(wxString("temperatura"), display->GetToolTipText());

    display->SetAlarm(true);
    EXPECT_TRUE(display->IsTimerRunning());
    EXPECT_EQ(100, display->TimerPeriod());
    EXPECT_EQ(alarm_tip, display->GetToolTipText());
    // A repeated alarm must leave the running timer and its period alone.
    display->SetAlarm(true);  // no second start
    EXPECT_EQ(100, display->TimerPeriod());

    // Disabling empties the label, ends the alarm, stops the timer and brings back the normal tip,
    // with no separate SetAlarm(false).
    display->Enable(false, true);
    EXPECT_FALSE(display->IsEnabled());
    EXPECT_TRUE(display->GetLabel().empty());
    EXPECT_FALSE(display->IsAlarm());
    EXPECT_FALSE(display->IsTimerRunning());
    EXPECT_EQ(wxString("temperatura"), display->GetToolTipText());
    display->Enable(true, true);
    EXPECT_EQ(wxColour(255, 255, 0), display->CurrentTextColour());
    frame->Destroy();
    PumpEvents();
}

TEST(WindowTextFormat, CutsAt255Characters) {
    auto *frame = new wxFrame(nullptr, wxID_ANY, "text");
    SetWindowTextFormat(frame, "%s=%d", "kanał", 7);
    EXPECT_EQ(wxString::FromUTF8("kanał=7"), frame->GetLabel());
    // 45 characters over the limit, all of which are dropped from the end.
    const std::string long_text(300, 'x');
    SetWindowTextFormat(frame, "%s", long_text.c_str());
    EXPECT_EQ(wxString(std::string(255, 'x')), frame->GetLabel());
    frame->Destroy();
    PumpEvents();
}
