// Sites and the site list with device records of their own (no server):
// menu numbers, the factory, the device menus and their state, the Status
// windows, and the device menu of the main window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

std::vector<std::string> labels(wxMenu *menu) {
    std::vector<std::string> out;
    for (wxMenuItem *item : menu->GetMenuItems())
        out.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().utf8_string());
    return out;
}

std::vector<std::string> g_context_menu;

void record_menu(wxMenu *menu) { g_context_menu = labels(menu); }

// A site list whose local site holds device records made here, as the
// client library would make them from a configuration.
class SitesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSiteList(&list);
        ASSERT_TRUE(list.AddSite(wxString(), wxString(), wxString(), wxString(), 1, &site));
        ASSERT_EQ(0, qvxc_site_init(site->GetSession(), nullptr, nullptr));
        site->GetSession()->session.in_process = 1;
        CDeviceGeneric::SetMenuPresenter(record_menu);
    }
    void TearDown() override {
        site->DeleteDevices();
        list_node_t *cursor = nullptr;
        qvxc_site_t *session = site->GetSession();
        for (qvxc_device_t *d = qvxc_site_device_first(session, &cursor); d != nullptr;
             d = qvxc_site_device_next(session, &cursor)) {
            qvxc_device_close(d);
            free(d);
        }
        qvxc_site_close(session);
        CDeviceGeneric::SetMenuPresenter(nullptr);
        SetSiteList(nullptr);
    }
    void AddDevice(const char *name, const char *kind) {
        qvxc_site_t *session = site->GetSession();
        auto *d = static_cast<qvxc_device_t *>(calloc(1, sizeof(qvxc_device_t)));
        ASSERT_EQ(0, qvxc_device_open(d, ++count, name, kind, name));
        d->site = session;
        d->session = &session->session;
        ASSERT_NE(nullptr, list_append(&session->devices, d));
    }
    CDeviceGeneric *Device(size_t i) { return site->GetDevices()[i]->m_pDevice.get(); }

    // The session has no server behind it: a model that reads its window
    // choice from the site configuration gets the site's error box.
    ScriptedPrompt prompt;
    CSiteList list;
    CSite *site = nullptr;
    uint32_t count = 0;
};

}  // namespace

TEST_F(SitesTest, SiteItemsComeFirstThenEachDevicesRowsAndItsRemainingCommands) {
    ASSERT_EQ(7u, site->GetSiteMenuIds().size());
    const char *captions[] = {"Połącz", "Rozłącz", "Informacje ...", "", "Konfiguracja ...", "Użytkownicy ...", "Zmienne ..."};
    const int32_t actions[] = {1, 2, 3, 0, 4, 6, 7};
    for (uint32_t i = 0; i < 7; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(40000 + i, site->GetSiteMenuIds()[i]);
        const CSiteMapItem *item = site->FindMenuItem(40000 + i);
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(wxString::FromUTF8(captions[i]), item->m_strCaption);
        EXPECT_EQ(actions[i], item->m_nAction);
        EXPECT_EQ(-1, item->m_nImage);
        EXPECT_EQ(nullptr, item->m_pDevice);
    }
    AddDevice("TQ205", "TQ205");
    AddDevice("logger", "TQ217");
    ASSERT_TRUE(site->CreateDevices());
    ASSERT_EQ(2u, site->GetDevices().size());
    EXPECT_NE(nullptr, dynamic_cast<CDeviceModel *>(Device(0)));
    // The TQ-205's 19 rows and its remaining commands: 40007 to 40026.
    const std::vector<uint32_t> &ids = site->GetDevices()[0]->m_ids;
    ASSERT_EQ(20u, ids.size());
    EXPECT_EQ(40007u, ids.front());
    EXPECT_EQ(40026u, ids.back());
    const CSiteMapItem *status = site->FindMenuItem(40007);
    EXPECT_EQ(20501, status->m_nAction);
    EXPECT_EQ(1, status->m_nDefaultWindow);
    EXPECT_EQ(wxString("Status"), status->m_strCaption);
    EXPECT_GE(status->m_nImage, 0);
    const CSiteMapItem *remaining = site->FindMenuItem(40026);
    EXPECT_EQ(kCommandRemaining, remaining->m_nAction);
    EXPECT_EQ(1, remaining->m_nRemaining);
    EXPECT_EQ(1, remaining->m_nToolbar);
    EXPECT_EQ(wxString::FromUTF8("Pozostałe komendy z menu urządzenia"), remaining->m_strCaption);
    // Separators are items too, without caption or icon.
    EXPECT_EQ(0, site->FindMenuItem(40008)->m_nAction);
    EXPECT_EQ(-1, site->FindMenuItem(40008)->m_nImage);
    // Items of one icon share its image.
    EXPECT_EQ(site->FindMenuItem(40012)->m_nImage, site->FindMenuItem(40024)->m_nImage);
    EXPECT_EQ(40027u, site->GetDevices()[1]->m_ids.front());
    EXPECT_EQ(21701, site->FindMenuItem(40027)->m_nAction);

    // After the devices go, the site's items come back under new numbers.
    site->DeleteDevices();
    EXPECT_TRUE(site->GetDevices().empty());
    EXPECT_EQ(nullptr, site->FindMenuItem(40007));
    EXPECT_EQ(40045u, site->GetSiteMenuIds().front());
}

TEST_F(SitesTest, ItemsAreEnabledByTheSessionAndTheDevices) {
    AddDevice("TQ205", "TQ205");
    site->CreateDevices();
    struct Case {
        uint32_t id;
        bool enabled;
    } cases[] = {
        {40000, true},   // Połącz: the session is not open
        {40001, false},  // Rozłącz
        {40002, true},   // Informacje
        {40003, false},  // the separator
        {40004, false}, {40005, false}, {40006, false},
        {40007, true},   // Status
        {40009, false},  // Start misji: the family's handler is not there
        {40026, true},   // the remaining commands
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        bool known = false;
        EXPECT_EQ(c.enabled, site->IsMenuItemEnabled(c.id, &known));
        EXPECT_TRUE(known);
        wxUpdateUIEvent event(MenuId(static_cast<int>(c.id)));
        EXPECT_TRUE(list.OnUpdateDeviceCommand(event));
        EXPECT_EQ(c.enabled, event.GetEnabled());
    }
    // A number no site has is disabled.
    wxUpdateUIEvent stale(MenuId(40900));
    stale.Enable(true);
    EXPECT_FALSE(list.OnUpdateDeviceCommand(stale));
    EXPECT_FALSE(stale.GetEnabled());
    EXPECT_FALSE(list.OnDeviceCommand(40900));
    // "Informacje ..." is known and does nothing.
    EXPECT_TRUE(list.OnDeviceCommand(40002));
}

TEST_F(SitesTest, DeviceMenusFollowTheTable) {
    AddDevice("TQ205", "TQ205");
    AddDevice("nieznany", "XYZ");
    site->CreateDevices();
    wxMenu popup;
    site->AppendDeviceMenus(&popup);
    ASSERT_EQ(2u, popup.GetMenuItemCount());
    EXPECT_EQ(wxString("TQ205"), popup.FindItemByPosition(0)->GetItemLabelText());
    wxMenu *submenu = popup.FindItemByPosition(0)->GetSubMenu();
    ASSERT_NE(nullptr, submenu);
    std::vector<std::string> items = labels(submenu);
    ASSERT_EQ(19u, items.size());
    EXPECT_EQ("Status", items[0]);
    EXPECT_EQ("-", items[1]);
    EXPECT_EQ("Aktualizacja oprogramowania urządzenia", items.back());
    EXPECT_EQ(MenuId(40007), submenu->FindItemByPosition(0)->GetId());

    // The remaining commands show the context menu.
    g_context_menu.clear();
    EXPECT_TRUE(list.OnDeviceCommand(40026));
    EXPECT_EQ((std::vector<std::string>{"Ustawienie czasu", "-", "Kasowanie alarmów i błędów",
                                        "Kasowanie pamięci i alarmów", "-", "Awaryjny odczyt historii pomiarów",
                                        "Aktualizacja oprogramowania urządzenia"}),
              g_context_menu);

    // A kind the program does not know: a plain device, its one item.
    CDeviceGeneric *unknown = Device(1);
    EXPECT_EQ(nullptr, dynamic_cast<CDeviceModel *>(unknown));
    EXPECT_EQ(18, unknown->GetKind());
    ASSERT_EQ(1u, site->GetDevices()[1]->m_ids.size());
    EXPECT_TRUE(labels(popup.FindItemByPosition(1)->GetSubMenu()).empty());
    g_context_menu = {"x"};
    EXPECT_TRUE(list.OnDeviceCommand(static_cast<int>(site->GetDevices()[1]->m_ids[0])));
    EXPECT_TRUE(g_context_menu.empty());
}

TEST(SiteList, MenuNumbersRunOutOnlyWhenAllAreInUse) {
    CSiteList list;
    EXPECT_EQ(40000u, list.NextMenuId(false));
    EXPECT_EQ(40000u, list.NextMenuId(true));
    EXPECT_EQ(40001u, list.NextMenuId(false));
    for (int i = 1; i < 1000; i++) list.NextMenuId(true);
    EXPECT_EQ(0u, list.NextMenuId(true));
    // A freed number is used again once the counter has gone round.
    list.FreeMenuId(40500);
    list.FreeMenuId(40003);
    EXPECT_EQ(40003u, list.NextMenuId(true));
    EXPECT_EQ(40500u, list.NextMenuId(true));
    EXPECT_EQ(0u, list.NextMenuId(false));
}

namespace {

// The same with the main window and the device templates: the Status
// windows open.
class SiteWindowsTest : public SitesTest, public DeviceWindows {
protected:
    void SetUp() override {
        SitesTest::SetUp();
        Open(list);
    }
    void TearDown() override {
        SitesTest::TearDown();
        Close();
    }
};

}  // namespace

TEST_F(SiteWindowsTest, EveryRecognisedDeviceOpensItsStatusWindow) {
    AddDevice("TQ217", "TQ217");
    AddDevice("nieznany", "XYZ");
    site->CreateDevices();
    PumpEvents();
    auto documents = Documents();
    ASSERT_EQ(1u, documents.size());
    EXPECT_EQ(Device(0), documents[0]->m_pDevice);
    EXPECT_STREQ("CViewTQ217Data",
                 dynamic_cast<CDocTemplate *>(documents[0]->GetDocumentTemplate())->row().view);
    auto *child = dynamic_cast<CChildFrame *>(documents[0]->GetFirstView()->GetFrame());
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(wxString("TQ217 - status rejestratora"), child->GetTitle());
    // Its toolbar: start, stop, history, save and the remaining commands.
    wxToolBar *toolbar = child->GetFrameToolBar();
    ASSERT_NE(nullptr, toolbar);
    std::vector<std::string> tips;
    for (size_t i = 0; i < toolbar->GetToolsCount(); i++) {
        const wxToolBarToolBase *tool = toolbar->GetToolByPos(static_cast<int>(i));
        tips.push_back(tool->IsSeparator() ? "-" : tool->GetShortHelp().utf8_string());
    }
    EXPECT_EQ((std::vector<std::string>{"Start misji", "Stop misji", "-", "Historia pomiarów", "-",
                                        "Zapis danych do pliku", "-", "Pozostałe komendy z menu urządzenia"}),
              tips);
    // The Status command again brings the same window forward.
    EXPECT_TRUE(list.OnDeviceCommand(40007));
    EXPECT_EQ(1u, Documents().size());
    // Closing the window is told to the site; the command opens a new one.
    manager->CloseDocument(documents[0], true);
    PumpEvents();
    EXPECT_EQ(nullptr, site->FindMenuItem(40007)->m_pDocument);
    EXPECT_TRUE(list.OnDeviceCommand(40007));
    ASSERT_EQ(1u, Documents().size());
    EXPECT_EQ(Documents()[0], site->FindMenuItem(40007)->m_pDocument);
    // Deleting the devices closes their windows.
    site->DeleteDevices();
    PumpEvents();
    EXPECT_TRUE(Documents().empty());
}

TEST_F(SiteWindowsTest, TheDeviceMenuListsTheDevicesAndTheConnection) {
    wxMenuBar *bar = frame->GetMenuBar();
    // Not connected: the menu offers "Połącz".
    frame->RefreshDeviceMenu();
    EXPECT_TRUE(bar->IsEnabledTop(2));
    EXPECT_EQ((std::vector<std::string>{"Połącz", "Rozłącz"}), labels(bar->GetMenu(2)));
    AddDevice("TQ217", "TQ217");
    site->CreateDevices();
    frame->RefreshDeviceMenu();
    EXPECT_EQ((std::vector<std::string>{"TQ217", "-", "Połącz", "Rozłącz"}), labels(bar->GetMenu(2)));
    EXPECT_EQ(wxString::FromUTF8("Błąd otwarcia połączenia"), list.ConnectionText());
}

// A dialog run under the site lock releases it on every way out, a dialog
// that throws included; the lock nests.
TEST(SiteLock, HeldForTheScopeAndReleasedWhenTheDialogThrows) {
    CSiteList list;
    CSite site(list);
    {
        const SiteLock outer(&site);
        EXPECT_FALSE(site.IsUnlocked());
        {
            const SiteLock inner(&site);
            EXPECT_FALSE(site.IsUnlocked());
        }
        EXPECT_FALSE(site.IsUnlocked());
    }
    EXPECT_TRUE(site.IsUnlocked());
    EXPECT_THROW(
        {
            const SiteLock hold(&site);
            throw std::bad_alloc();
        },
        std::bad_alloc);
    EXPECT_TRUE(site.IsUnlocked());
    const SiteLock none(nullptr);  // a device without a site holds nothing
}
