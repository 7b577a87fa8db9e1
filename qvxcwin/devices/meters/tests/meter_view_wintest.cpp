// The meters' status windows as a user sees them against the simulated
// TQ-231, TQ-241, TQ-246, TQ-251 and TQ-251v2: live values, "Komunikacja: Ok", and the panel-mode
// switch "Zmień" going to battery charging and back through the meter.
#include <gtest/gtest.h>

#include <functional>

#include <wx/button.h>
#include <wx/stattext.h>

#include "common/tests/test_wait.h"
#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/MeterViews.h"
#include "qvxcwin/devices/meters/tests/meter_site_helper.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"
#include "qvxcwin/devices/meters/MeterSettings.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/PolishTexts.h"
#include "server/drivers/tq231/tests/tq231_log_helper.h"
#include "server/drivers/tq241/tests/tq241_log_helper.h"
#include "sim/sim_tq231.h"
#include "sim/sim_tq241.h"
#include "sim/sim_tq246.h"
#include "sim/sim_tq251.h"

namespace {

constexpr uint32_t k_start = 1767225600;

// Decodes the literal as UTF-8 whatever the current locale is. A plain narrow literal converted to
// wxString goes through the locale, so in the C locale texts with Polish letters would not compare
// equal; pure ASCII ones such as "hPa" need no wrapper.
wxString U(const char *text) { return wxString::FromUTF8(text); }

class MeterViewWindow : public ::testing::Test, public DeviceWindows {
protected:
    void SetUp() override {
        SetSiteList(&list);
        Open(list);
    }
    // The reverse of SetUp: the windows close while the site list and the device are still there,
    // and the site stops last, because an open document was given a raw pointer to the site's
    // device.
    void TearDown() override {
        Close();
        SetSiteList(nullptr);
        site.Stop();
    }
    // Opens the document through the template registered under this name and lets pending events
    // run before the view is used. Returns null when no document opens or its first view is of
    // another type, so tests assert on the result before touching it.
    CViewDeviceForm *OpenView(const char *name) {
        wxDocument *doc = CDocDevice::Open(FindDocTemplate(name), site.device.get());
        PumpEvents();
        return doc != nullptr ? dynamic_cast<CViewDeviceForm *>(doc->GetFirstView()) : nullptr;
    }
    wxString Text(CViewDeviceForm *view, int id) {
        auto *display = dynamic_cast<CStaticTextDisplay *>(view->Control(id));
        return display != nullptr ? display->GetText() : wxString("<none>");
    }
    // Unlike Text, this dereferences the control directly, so the id must exist in the view.
    wxString Label(CViewDeviceForm *view, int id) { return view->Control(id)->GetLabel(); }
    wxString StateText(CViewDeviceForm *view) { return view->GetStateBar()->GetStatusText(0); }
    // Refreshes until the condition holds (the site polls once a second).
    bool Until(CViewDeviceForm *view, const std::function<bool()> &done) {
        // Each attempt refreshes first, then drains the events, and only then tests the condition,
        // so the condition sees the window after the refresh has taken effect.
        return eventually([&] {
            view->OnUpdate(nullptr, nullptr);
            PumpEvents();
            return done();
        });
    }
    void Click(CViewDeviceForm *view, int id) {
        auto *button = dynamic_cast<wxButton *>(view->Control(id));
        ASSERT_NE(nullptr, button);
        // The event below is delivered straight to the button and would reach its handler even if
        // the button were disabled, which a real user could not do.
        ASSERT_TRUE(button->IsEnabled());
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        PumpEvents();
    }
    // "Zmień" to charging and back: the data go and come back with the mode.
    void PanelModeCycle(CViewDeviceForm *view, int value_id) {
        // The view must start in panel communication, since the first click is expected to lead to
        // charging. value_id must name a CStaticTextDisplay, as the cast below is used without a
        // null check.
        Click(view, kMeterModeButton);
        // The label alone is not enough: the button has to be enabled again too, or the second
        // Click would fail its own check.
        ASSERT_TRUE(Until(view, [&] {
            return Label(view, kMeterModeText) == U("Tryb połączenia: ładowanie baterii") &&
                   view->Control(kMeterModeButton)->IsEnabled();
        }));
        // Charging is marked twice, by a bold mode text and a greyed value; both marks must be
        // gone after the way back.
        EXPECT_EQ(wxFONTWEIGHT_BOLD, view->Control(kMeterModeText)->GetFont().GetWeight());
        EXPECT_TRUE(dynamic_cast<CStaticTextDisplay *>(view->Control(value_id))->IsGreyed());
        Click(view, kMeterModeButton);
        ASSERT_TRUE(Until(view, [&] {
            return Label(view, kMeterModeText) == U("Tryb połączenia: komunikacja z panelem") &&
                   view->Control(kMeterModeButton)->IsEnabled();
        }));
        EXPECT_FALSE(dynamic_cast<CStaticTextDisplay *>(view->Control(value_id))->IsGreyed());
        EXPECT_NE(wxFONTWEIGHT_BOLD, view->Control(kMeterModeText)->GetFont().GetWeight());
    }

    TestFormatOptions options{','};
    ScriptedPrompt prompt;
    CSiteList list;
    SimTq231 sim231;
    SimTq241 sim241;
    SimTq251 sim251;
    SimTq246 sim246;
    SimTq251v2 sim251v2;
    // Declared after the simulators, so it is destroyed before them: members go in reverse order,
    // and the site works with one of them.
    MeterSimSite site;
};

}  // namespace

TEST_F(MeterViewWindow, TheTq231WindowIsLiveAndSwitchesThePanel) {
    sim231.SetMemory(tq231_image_of({{1, false, false, false, 0, k_start, 60, {{2150, 0, 0}, {2160, 0, 0}}}}));
    sim231.SetValues231(23450, 0, 0);
    site.Start(sim231, "TQ231", k_tq231_meter);
    CViewDeviceForm *view = OpenView("CViewTQ231Data");
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(U("miernik - status rejestratora"), view->GetChildFrame()->GetTitle());
    // Waits because the first poll may not have finished when the window opens; on failure the
    // last status text is printed.
    ASSERT_TRUE(Until(view, [&] { return StateText(view) == "Komunikacja: Ok"; })) << StateText(view);
    EXPECT_TRUE(Text(view, 2397).StartsWith("TQ-231")) << Text(view, 2397);
    EXPECT_EQ(U("Tryb połączenia: komunikacja z panelem"), Label(view, kMeterModeText));
    EXPECT_TRUE(Label(view, kMeterClockCaption).StartsWith("Czas ("));
    EXPECT_EQ(U("Aktualna wartość"), view->Control(2399)->GetToolTipText());
    PanelModeCycle(view, 2397);
    // Switching modes raises no message, which also gives the count below its starting point of
    // zero.
    EXPECT_TRUE(prompt.Messages().empty());

    // An incompatible version: its message once while the window is open,
    // after the refresh rather than inside it (the device is locked there).
    const auto incompatible = Tq231ViewCells(tq231_status_t{}, {.communicating = true, .incompatible = true});
    view->ShowCells(incompatible);
    EXPECT_TRUE(prompt.Messages().empty());
    PumpEvents();
    // Same cells a second time: the count goes from 0 after the first call to 1 after the events
    // run, and must stay 1 here rather than become 2.
    view->ShowCells(incompatible);
    PumpEvents();
    // Fatal on purpose of the next line, which indexes the first message.
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_TRUE(prompt.Messages()[0].StartsWith(U("Nieprawidłowa wersja TQ-231.\n")));
    EXPECT_TRUE(dynamic_cast<CStaticTextDisplay *>(view->Control(2397))->IsGreyed());
}

TEST_F(MeterViewWindow, TheTq241WindowIsLiveAndSwitchesThePanel) {
    sim241.SetMemory(tq241_image_of({{3, true, true, 0, k_start, 30, {{2150, 1890, 455}}}}));
    site.Start(sim241, "TQ241", k_tq241_meter);
    CViewDeviceForm *view = OpenView("CViewTQ241Data");
    ASSERT_NE(nullptr, view);
    ASSERT_TRUE(Until(view, [&] { return StateText(view) == "Komunikacja: Ok"; })) << StateText(view);
    EXPECT_TRUE(Text(view, 2480).StartsWith("TQ-241")) << Text(view, 2480);
    EXPECT_TRUE(Text(view, 2449).EndsWith(U(" °C"))) << Text(view, 2449);
    // The cycle watches the temperature reading, not the control with the model name, so the
    // greying is checked on measured data.
    PanelModeCycle(view, 2449);
}

TEST_F(MeterViewWindow, TheTq251WindowIsLiveAndSwitchesThePanel) {
    sim251.SetMemory(Tq251PressureImage());
    site.Start(sim251, "TQ251", k_tq251_meter);
    CViewDeviceForm *view = OpenView("CViewTQ251Data");
    ASSERT_NE(nullptr, view);
    ASSERT_TRUE(Until(view, [&] { return StateText(view) == "Komunikacja: Ok"; })) << StateText(view);
    EXPECT_TRUE(Text(view, 2517).StartsWith("TQ-251")) << Text(view, 2517);
    EXPECT_EQ("hPa", Label(view, 2573));
    PanelModeCycle(view, 2517);
}

TEST_F(MeterViewWindow, TheTq246WindowShowsItsPagesAndSwitchesThePanel) {
    sim246.SetRegister("I", "003C0101001F0010");
    site.Start(sim246, "TQ246", k_tq246_meter);
    // A fatal assertion inside a called helper returns only from that helper, so the test must
    // stop itself before opening a window on a site that failed to start.
    if (HasFatalFailure()) return;
    CViewDeviceForm *view = OpenView("CViewTQ246Data");
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(U("miernik - status rejestratora"), view->GetChildFrame()->GetTitle());
    ASSERT_TRUE(Until(view, [&] { return StateText(view) == "Komunikacja: Ok"; })) << StateText(view);
    EXPECT_TRUE(Text(view, 2576).StartsWith("TQ-246")) << Text(view, 2576);
    // The measurement pages: T1 on the first, the flow on the second.
    EXPECT_EQ("Temperatura 1", Label(view, k_tq246_page_ids + 2612));
    // Controls on the pages have their ids shifted by k_tq246_page_ids, while those outside them,
    // such as 2576, are used unshifted.
    EXPECT_EQ(U("Przepływ"), Label(view, k_tq246_page_ids + 2704));
    EXPECT_TRUE(Text(view, k_tq246_page_ids + 2579).EndsWith(" ")) << Text(view, k_tq246_page_ids + 2579);
    EXPECT_FALSE(dynamic_cast<CStaticTextDisplay *>(view->Control(k_tq246_page_ids + 2579))->IsGreyed());
    EXPECT_EQ(U("Aktualna wartość"), view->Control(k_tq246_page_ids + 2579)->GetToolTipText());
    // The form with its pages fits the screen.
    const wxSize form = view->GetForm()->GetBestSize();
    // The best size is what the form asks for, not what it was given, so content that is too large
    // is noticed even if the window was clipped. The largest size accepted is 1599 by 1199.
    EXPECT_LT(form.x, 1600);
    EXPECT_LT(form.y, 1200);
    PanelModeCycle(view, k_tq246_page_ids + 2579);
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST_F(MeterViewWindow, TheTq251v2WindowIsLiveAndSwitchesThePanel) {
    site.Start(sim251v2, "TQ251v2", k_tq251v2_meter);
    if (HasFatalFailure()) return;
    CViewDeviceForm *view = OpenView("CViewTQ251v2Data");
    ASSERT_NE(nullptr, view);
    ASSERT_TRUE(Until(view, [&] { return StateText(view) == "Komunikacja: Ok"; })) << StateText(view);
    EXPECT_TRUE(Text(view, 2731).StartsWith("TQ-251")) << Text(view, 2731);
    EXPECT_EQ("hPa", Label(view, 2583));
    // Checked before the cycle, so the greying seen during charging is known to be a change.
    EXPECT_FALSE(dynamic_cast<CStaticTextDisplay *>(view->Control(2559))->IsGreyed());
    PanelModeCycle(view, 2559);
    EXPECT_TRUE(prompt.Messages().empty());
}

// In English the TQ-246's window (all its pages) and its settings dialog
// show no Polish text of the program's own; in Polish (the tests run in a C
// locale) the dialog shows none of the toolkit's English buttons.
TEST_F(MeterViewWindow, TheTq246WindowAndItsSettingsDialogInEitherLanguage) {
    sim246.SetRegister("I", "003C0101001F0010");
    site.Start(sim246, "TQ246", k_tq246_meter);
    if (HasFatalFailure()) return;
    // Installed before the view opens, so that the window is built with the English texts.
    ASSERT_TRUE(InstallShippedEnglish());
    CViewDeviceForm *view = OpenView("CViewTQ246Data");
    ASSERT_NE(nullptr, view);
    // The status differs from the Polish one in its last word too, "OK" against "Ok". Waiting for
    // it means the scan below covers a window already showing live data.
    ASSERT_TRUE(Until(view, [&] { return StateText(view) == "Communication: OK"; })) << StateText(view);
    std::vector<std::string> found = FoundIn(view->GetChildFrame(), "window", PolishOrCutTexts);
    // Opens the dialog through the device's own command; both language passes reuse it.
    const auto settings_command = [this] { site.device->OnCommand(24615); };
    const auto settings = [](wxDialog *d) { return dynamic_cast<CDialogMeterSettings *>(d) != nullptr; };
    int dialogs = 0;
    // The dialog's findings join the window's in one list, so a single comparison at the end
    // reports both.
    for (std::string &line : FoundInDialogs(settings_command, PolishOrCutTexts, &dialogs, settings))
        found.push_back(std::move(line));
    // Back to Polish before the second pass, which looks for English buttons and would be
    // meaningless with the English texts still installed.
    RemoveLanguage();
    // An empty list of findings proves something only if the settings dialog really appeared,
    // hence the count.
    EXPECT_EQ(1, dialogs);
    EXPECT_EQ(std::vector<std::string>{}, found);

    EXPECT_EQ(std::vector<std::string>{}, FoundInDialogs(settings_command, EnglishButtons, &dialogs, settings));
    // Again 1 and not 2: the counter holds the dialogs of the latest call, not a running total.
    EXPECT_EQ(1, dialogs);
}
