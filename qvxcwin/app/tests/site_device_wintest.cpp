// The local site with the real server library and a simulated TQ-217 on a
// pseudo-terminal: the device is added through the site's configuration
// dialogs, gets its menu and Status window, answers a request behind the
// progress dialog, and a silent device shows retries until Cancel ends the
// request; the site disconnects and connects again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "common/time_calendar.h"
#include "qvxcwin/app/CApp.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/app/CDialogConfigDevice.h"
#include "qvxcwin/app/CDialogConfigSite.h"
#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/devices/framework/CViewDeviceData.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/app/SiteConfigForms.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/app/tests/sim_site_fixture.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"
#include "sim/sim_line.h"
#include "sim/sim_tq217.h"

namespace {

std::vector<std::string> labels(wxMenu *menu) {
    std::vector<std::string> out;
    for (wxMenuItem *item : menu->GetMenuItems())
        out.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().utf8_string());
    return out;
}

class SiteDeviceTest : public SimSiteTest {
protected:
    // The device's clock (request 4) behind the progress dialog.
    bool ReadClock(uint32_t *clock) {
        DeviceRequest request{};
        request.code = 4;
        request.answer_size = sizeof *clock;
        request.answer = clock;
        CDialogConnectionProgress dialog(frame);
        return dialog.RunRequest(Device(), &request, 1058, true);
    }
};

}  // namespace

// Choosing a button logger through the RI-208 reader shows what that row
// needs and which row takes a bare line master; other types show nothing.
TEST(DeviceTypeDialog, TheReaderRowsHint) {
    DeviceTypeForm form;
    CDialogConfigDevice dialog(nullptr, nullptr, form);
    dialog.Show();
    PumpEvents();
    auto hint = [&dialog]() {
        for (wxWindow *child : dialog.GetChildren())
            if (auto *text = dynamic_cast<wxStaticText *>(child); text != nullptr && text->IsShown())
                if (text->GetLabelText().Contains("RI-208")) return text->GetLabelText();
        return wxString();
    };
    auto *types = dynamic_cast<wxChoice *>(dialog.FindWindow(CDialogConfigDevice::kTypeList));
    ASSERT_NE(nullptr, types);
    auto choose = [&](const char *title) {
        types->SetStringSelection(wxString::FromUTF8(title));
        wxCommandEvent chosen(wxEVT_CHOICE, CDialogConfigDevice::kTypeList);
        chosen.SetEventObject(types);
        types->GetEventHandler()->ProcessEvent(chosen);
    };
    EXPECT_EQ(wxString(), hint());
    choose("QELTRO KAPSEL 22L (RI-208)");
    EXPECT_NE(wxNOT_FOUND, hint().Find("(Plinq)")) << hint();
    choose("QELTRO KAPSEL 22L (Plinq)");
    EXPECT_EQ(wxString(), hint());
    dialog.Hide();
}

TEST_F(SiteDeviceTest, AddedThroughTheDialogsItAnswersRetriesAndIsCancelled) {
    ASSERT_TRUE(list.Start());
    CSite *site = list.LocalSite();
    ASSERT_NE(nullptr, site);
    ASSERT_TRUE(site->IsSessionOpen());
    EXPECT_TRUE(site->GetDevices().empty());

    // "Dodaj": the TQ-217 on the pseudo-terminal, typed as a device path.
    const std::string port = line.SlavePath();
    WhenModal<CDialogConfigSite>([port](CDialogConfigSite *dialog) {
        WhenModal<CDialogConfigDevice>([port](CDialogConfigDevice *device) {
            auto *types = dynamic_cast<wxChoice *>(device->FindWindow(CDialogConfigDevice::kTypeList));
            ASSERT_NE(nullptr, types);
            types->SetSelection(FindDeviceTypeRow("TQ217", 0, 0));
            wxCommandEvent chosen(wxEVT_CHOICE, CDialogConfigDevice::kTypeList);
            chosen.SetEventObject(types);
            types->GetEventHandler()->ProcessEvent(chosen);
            auto *serial = dynamic_cast<wxRadioButton *>(device->FindWindow(CDialogConfigDevice::kSerial));
            ASSERT_NE(nullptr, serial);
            serial->SetValue(true);
            wxCommandEvent picked(wxEVT_RADIOBUTTON, CDialogConfigDevice::kSerial);
            picked.SetEventObject(serial);
            serial->GetEventHandler()->ProcessEvent(picked);
            auto *ports = dynamic_cast<wxComboBox *>(device->FindWindow(CDialogConfigDevice::kPortList));
            ASSERT_NE(nullptr, ports);
            EXPECT_TRUE(ports->IsEnabled());
            ports->SetValue(port);
            Click(device, wxID_OK);
        });
        Click(dialog, CDialogConfigSite::kAdd);
        ASSERT_EQ(1, dialog->GetList()->GetItemCount());
        EXPECT_EQ(wxString("TQ217"), dialog->GetList()->GetItemText(0, 0));
        EXPECT_EQ(wxString(port), dialog->GetList()->GetItemText(0, 2));
        Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(site->RunDeviceConfiguration());

    // The device with its menu and its Status window.
    ASSERT_EQ(1u, site->GetDevices().size());
    CDeviceGeneric *device = Device();
    EXPECT_NE(nullptr, dynamic_cast<CDeviceModel *>(device));
    EXPECT_STREQ("TQ217", device->GetName());
    ASSERT_EQ(1u, Documents().size());
    EXPECT_EQ(device, Documents()[0]->m_pDevice);
    frame->RefreshDeviceMenu();
    wxMenu *menu = frame->GetMenuBar()->GetMenu(2);
    EXPECT_EQ((std::vector<std::string>{"TQ217", "-", "Połącz", "Rozłącz"}), labels(menu));
    wxMenu *commands = menu->FindItemByPosition(0)->GetSubMenu();
    ASSERT_NE(nullptr, commands);
    EXPECT_EQ("Status", labels(commands).front());
    ASSERT_TRUE(WaitCommunicating());

    // A request behind the progress dialog.
    uint32_t clock = 0;
    ASSERT_TRUE(ReadClock(&clock));
    EXPECT_NEAR(static_cast<double>(time_make_utc(2026, 4, 1, 9, 30, 20)), static_cast<double>(clock), 120.0);

    // The device falls silent: the dialog shows the retries in red until
    // Cancel ends the request.
    SimFaults silent;
    silent.silent = true;
    line.SetFaults(silent);
    wxString retry_text;
    WhenModal<CDialogConnectionProgress>(
        [&retry_text](CDialogConnectionProgress *dialog) {
            retry_text = dialog->GetState().bar_text;
            Click(dialog, wxID_CANCEL);
            EXPECT_TRUE(dialog->IsCancelRequested());
        },
        [](CDialogConnectionProgress *dialog) { return dialog->GetState().red; });
    EXPECT_FALSE(ReadClock(&clock));
    EXPECT_TRUE(retry_text.StartsWith(wxString::FromUTF8("Powtórka operacji ("))) << retry_text;

    // A request that is left behind: cancelled, the window closed at once
    // without waiting; its worker ends on its own.
    WhenModal<CDialogConnectionProgress>([](CDialogConnectionProgress *dialog) {
        dialog->OnCancel();
        dialog->OnCancel();
    });
    EXPECT_FALSE(ReadClock(&clock));
    EXPECT_TRUE(PumpUntil([this] {
        Device()->Workers().Reap();
        return Device()->Workers().Count() == 0;
    }));

    // The device talks again; the site disconnects and connects.
    line.SetFaults(SimFaults{});
    ASSERT_TRUE(WaitCommunicating());
    EXPECT_TRUE(list.OnDeviceCommand(static_cast<int>(site->GetSiteMenuIds()[1])));
    EXPECT_FALSE(site->IsSessionOpen());
    EXPECT_TRUE(site->GetDevices().empty());
    PumpEvents();
    EXPECT_TRUE(Documents().empty());
    // The user's own disconnect is no error: the main window's red pane
    // stays empty.
    EXPECT_EQ(wxString(), list.ConnectionText());
    EXPECT_EQ(wxString(), frame->GetXStatusBar()->GetPane(1).m_enabledString);
    EXPECT_TRUE(list.OnDeviceCommand(static_cast<int>(site->GetSiteMenuIds()[0])));
    EXPECT_TRUE(site->IsSessionOpen());
    ASSERT_EQ(1u, site->GetDevices().size());
    ASSERT_TRUE(WaitCommunicating());
    ASSERT_TRUE(ReadClock(&clock));

    // The poll thread ends on an error: the next refresh shows it and the
    // site is disconnected instead of showing stale values as live.
    qvxc_site_t *session = site->GetSession();
    ASSERT_EQ(0, lock_enter(&session->error_lock));
    session->error_code = QVXC_ERR_CONNECT;
    session->error_cause = 0;
    snprintf(session->error_text, sizeof session->error_text, "%s", "poll lost");
    ASSERT_EQ(0, lock_leave(&session->error_lock));
    ScriptedPrompt prompt;
    site->OnRefresh();
    EXPECT_FALSE(site->IsSessionOpen());
    EXPECT_TRUE(site->GetDevices().empty());
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_NE(wxNOT_FOUND, prompt.Messages()[0].Find("poll lost")) << prompt.Messages()[0];
    frame->RefreshDeviceMenu();
    EXPECT_EQ((std::vector<std::string>{"Połącz", "Rozłącz"}), labels(frame->GetMenuBar()->GetMenu(2)));
    // A connection lost so is an error.
    EXPECT_EQ(wxString::FromUTF8("Błąd otwarcia połączenia"), list.ConnectionText());
    EXPECT_EQ(wxString::FromUTF8("Błąd otwarcia połączenia"), frame->GetXStatusBar()->GetPane(1).m_enabledString);
}

// The logger is unplugged: its window's state line says at once that the
// port is gone, with nothing else first; plugged in again (a logger just
// switched on, asleep until its wake-up byte) it communicates again by
// itself.
TEST_F(SiteDeviceTest, AnUnpluggedLoggerSaysItsPortIsGoneAndComesBackByItself) {
    ASSERT_TRUE(list.Start());
    ASSERT_TRUE(ConfigureDevice());
    ASSERT_TRUE(WaitCommunicating());
    ASSERT_EQ(1u, Documents().size());
    auto *view = dynamic_cast<CViewDeviceData *>(Documents()[0]->GetFirstView());
    ASSERT_NE(nullptr, view);
    auto state_line = [view] { return view->GetStateBar()->GetStatusText(0); };
    const wxString ok = wxString::FromUTF8("Komunikacja: Ok");
    const wxString gone = wxString::FromUTF8("Port komunikacyjny nie istnieje!");
    ASSERT_TRUE(PumpUntil([&] { return state_line() == ok; }));

    line.Unplug();
    const auto unplugged = std::chrono::steady_clock::now();
    std::vector<wxString> seen;
    auto watch = [&](const wxString &until) {
        return PumpUntil([&] {
            const wxString text = state_line();
            if (seen.empty() || seen.back() != text) seen.push_back(text);
            return text == until;
        });
    };
    ASSERT_TRUE(watch(gone));
    // One poll of the site and one of the device, not the ten seconds the
    // logger's reading stays fresh.
    EXPECT_LT(std::chrono::steady_clock::now() - unplugged, std::chrono::seconds(6));
    EXPECT_EQ((std::vector<wxString>{ok, gone}), seen);
    EXPECT_TRUE(view->GetStateBar()->GetPane(0).m_enabledText == *wxRED);

    SimTq217 switched_on;
    switched_on.SetClock(time_make_utc(2026, 4, 1, 9, 31, 0));
    ASSERT_EQ(0, line.Replug());
    ASSERT_EQ(0, line.Start(&switched_on));
    seen.clear();
    EXPECT_TRUE(watch(ok));
    EXPECT_EQ(gone, seen.front());
    EXPECT_GT(switched_on.FramesAnswered(), 0u);
    line.Stop();
}

TEST_F(SiteDeviceTest, ShutdownWhileARequestRunsEndsItsWorker) {
    ASSERT_TRUE(list.Start());
    CSite *site = list.LocalSite();
    ASSERT_NE(nullptr, site);
    ASSERT_TRUE(ConfigureDevice());
    ASSERT_TRUE(WaitCommunicating());
    const int live = RequestWorkers::Live();
    EXPECT_EQ(0, live);

    // A silent device: the request hangs in its retries; the user gives up
    // on it and the program ends.
    SimFaults silent;
    silent.silent = true;
    line.SetFaults(silent);
    WhenModal<CDialogConnectionProgress>(
        [](CDialogConnectionProgress *dialog) {
            dialog->OnCancel();
            dialog->OnCancel();
        },
        [](CDialogConnectionProgress *dialog) { return dialog->GetState().red; });
    uint32_t clock = 0;
    EXPECT_FALSE(ReadClock(&clock));
    list.Shutdown();
    EXPECT_EQ(nullptr, list.LocalSite());
    PumpEvents();
    EXPECT_EQ(live, RequestWorkers::Live());
}
