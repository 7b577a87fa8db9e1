/*
 * Runs one site: its connection, its device objects, the menu items that command them and the
 * documents opened from those items. Connect opens the session, and CreateDevices makes an object
 * and a set of menu items for each device context found in it; DeleteDevices undoes this in
 * reverse dependency: documents, devices, menu items. m_menuItems is the shared centre, tying a
 * menu id to its device, action and open document. Changes of configuration and scans delete the
 * devices first and create them again afterwards. A failure noticed by OnRefresh is kept while the
 * site is locked and reported once it is free.
 */
#include "qvxcwin/app/CSite.h"

#include <cstring>
#include <string>

#include <wx/app.h>
#include <wx/docmdi.h>
#include <wx/docview.h>
#include <wx/menu.h>

#include "common/err.h"
#include "qvxcwin/app/CApp.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/app/CDialogConfigSite.h"
#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/CSiteProgress.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/devices/framework/DeviceMenus.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

CMainFrame *main_frame() {
    return wxTheApp != nullptr ? dynamic_cast<CMainFrame *>(wxTheApp->GetTopWindow()) : nullptr;
}

// The views and the device menu follow the sites.
void refresh_all() {
    // With an application object its RefreshAll does the work; without one the main frame is
    // called directly, views first and then the menu.
    if (CApp *app = GetApp()) {
        app->RefreshAll();
    } else if (CMainFrame *main = main_frame()) {
        main->OnRefresh();
        main->RefreshDeviceMenu();
    }
}

void redraw_main_window() {
    if (CMainFrame *main = main_frame()) {
        main->Refresh();
        // Refresh only marks the window as stale; Update paints it at once, before the lengthy
        // work that follows in the callers.
        main->Update();
    }
}

// Every document of the program, each asked to close as its own close
// command would (a document with changes asks first).
void close_all_documents() {
    if (wxDocManager *manager = wxDocManager::GetDocumentManager()) manager->CloseDocuments(false);
}

void show_client_error(int code, int cause, const wxString &text) {
    const wxString message = ClientErrorText(code, cause, text, nullptr);
    // An empty text from ClientErrorText means there is nothing to tell, so no box appears.
    if (!message.empty()) MessageBox(message, wxOK | wxICON_ERROR);
}

const char *device_value(cfg_tree_t *tree, const char *section, const char *key) {
    return cfg_get_v(tree, key, "device", section, nullptr);
}

}  // namespace

// The destructor reads the session's open flags even if Connect never ran, so the session starts
// from its reset state.
CSite::CSite(CSiteList &list) : m_list(list) { qvxc_site_reset(&m_session); }

CSite::~CSite() {
    // The devices were made from contexts of the session, so they go before it is closed.
    m_devices.clear();
    if (m_session.session.open || m_session.open) qvxc_site_close(&m_session);
}

bool CSite::SetConnection(const wxString &name, const wxString &address, const wxString &user,
                          const wxString &password, int auto_connect) {
    m_bConnected = false;
    // An empty address makes the site local, drops the name and login, and forces automatic
    // connection whatever auto_connect says.
    if (address.empty()) {
        m_bLocal = true;
        m_strName.clear();
        m_strAddress.clear();
        m_strUser.clear();
        m_strPassword.clear();
        m_nAutoConnect = 1;
    } else {
        m_bLocal = false;
        if (!name.empty()) m_strName = name;
        m_strAddress = address;
        // User and password change only as a pair: a user given with an empty password leaves both
        // old values. An empty name likewise keeps the old one.
        if (!user.empty() && !password.empty()) {
            m_strUser = user;
            m_strPassword = password;
        }
        m_nAutoConnect = auto_connect;
    }
    AddSiteMenuItems();
    return true;
}

bool CSite::Connect() {
    // An open session is left as it is, so a repeated call creates no second set of devices.
    if (IsSessionOpen()) return true;
    if (m_bLocal) {
        const char *folder = m_list.Folder().c_str();
        const int rc = qvxc_site_open_dll(&m_session, &CSite::ClientCallback, this, folder, folder, folder);
        m_bConnected = rc == 0;
        if (rc != 0) {
            m_bUserDisconnected = false;
            ShowClientError();
            refresh_all();
            return false;
        }
    } else {
        // Only the local site is ever connected.
        m_bConnected = true;
    }
    // A failure left from an earlier session would make the next OnRefresh disconnect the new one.
    m_bPollFailed = false;
    m_bUserDisconnected = false;
    if (CreateDevices()) refresh_all();
    return true;
}

bool CSite::Disconnect() {
    // Before the session closes, since the device objects still work on its contexts.
    DeleteDevices();
    qvxc_site_close(&m_session);
    m_bConnected = false;
    m_bPollFailed = false;
    refresh_all();
    return true;
}

// Each device gets the items of its command table in table order, then the closing item with the
// "remaining" mark. The same order in m_ids is what FillDeviceMenu's indexes refer to.
bool CSite::CreateDevices() {
    list_node_t *cursor = nullptr;
    for (qvxc_device_t *context = qvxc_site_device_first(&m_session, &cursor); context != nullptr;
         context = qvxc_site_device_next(&m_session, &cursor)) {
        auto item = std::make_unique<CSiteDeviceListItem>();
        item->m_pDevice = CreateDeviceObject(context, this);
        CDeviceGeneric *device = item->m_pDevice.get();
        if (const DeviceCommandRow *row = device->GetCommandTable()) {
            for (; row->command != kCommandEnd; row++) {
                // A row without a visibility test is taken as it is; a row whose test says no gets
                // no menu id at all.
                if (row->visible != nullptr && !(device->*row->visible)(row->command)) continue;
                AddMenuItem(&item->m_ids, device, row->caption, row->icon, static_cast<int>(row->toolbar),
                            row->command, 0, static_cast<int>(row->default_window));
            }
        }
        AddMenuItem(&item->m_ids, device, 284, 327, 1, kCommandRemaining, 1, 0);
        // Moving the item hands over its pointer but leaves the device object in place, so the
        // device pointers stored in the menu items stay valid.
        m_devices.push_back(std::move(item));
    }
    // Every recognised device shows its Status window (its table's first
    // row).
    for (const auto &item : m_devices) {
        CDeviceGeneric *device = item->m_pDevice.get();
        const int kind = device->GetKind();
        const DeviceCommandRow *table = device->GetCommandTable();
        // Devices of a kind outside the library's range, without a table or with an empty one open
        // nothing by themselves.
        if (kind >= 0 && kind < static_cast<int>(QVXC_KIND_COUNT) && table != nullptr && table->command != kCommandEnd)
            device->OnCommand(table->command);
    }
    return true;
}

bool CSite::DeleteDevices() {
    // The documents were opened on these devices, so they close while the devices still exist.
    CloseDeviceDocuments();
    // Each device waits for its request workers before its context goes.
    m_devices.clear();
    // The items hold plain device pointers and must not outlast the devices. The site's own items
    // go with them, so they are added again to keep "connect" in the menu.
    ForgetMenuItems();
    AddSiteMenuItems();
    return true;
}

void CSite::ForgetMenuItems() {
    // The ids go back to the list for reuse; a later set of items may therefore get the same
    // numbers for other commands.
    for (const auto &entry : m_menuItems) m_list.FreeMenuId(entry.first);
    m_menuItems.clear();
    m_siteMenuIds.clear();
}

uint32_t CSite::AddMenuItem(std::vector<uint32_t> *ids, CDeviceGeneric *device, uint32_t caption, uint32_t icon,
                            int toolbar, int32_t action, int remaining, int default_window) {
    const uint32_t id = m_list.NextMenuId(true);
    // Id 0 means the list has none to give: the item is left out, and the caller gets 0.
    if (id == 0) return 0;
    CSiteMapItem item;
    item.m_pDevice = device;
    item.m_nCaptionId = caption;
    if (caption != 0) item.m_strCaption = LoadString(caption);
    item.m_nImage = icon != 0 ? m_list.ImageOf(icon) : -1;
    item.m_nToolbar = toolbar;
    item.m_nRemaining = remaining;
    item.m_nDefaultWindow = default_window;
    item.m_nAction = action;
    m_menuItems[id] = item;
    if (ids != nullptr) ids->push_back(id);
    return id;
}

// Appends the site's items in menu order. The row of zeros is a separator: it takes an id too, but
// has no caption and action 0.
void CSite::AddSiteMenuItems() {
    static const struct {
        uint32_t caption;
        int32_t action;
    } k_items[] = {
        {1305, kActionConnect}, {1306, kActionDisconnect}, {1307, kActionInformation}, {0, 0},
        {1308, kActionConfiguration}, {1382, kActionUsers}, {1310, kActionVariables},
    };
    for (const auto &item : k_items) AddMenuItem(&m_siteMenuIds, nullptr, item.caption, 0, 0, item.action, 0, 0);
}

CSiteMapItem *CSite::FindMenuItem(uint32_t id) {
    auto it = m_menuItems.find(id);
    return it != m_menuItems.end() ? &it->second : nullptr;
}

// False means that the id is not one of this site's. An action without a case below still counts
// as handled.
bool CSite::OnMenuCommand(uint32_t id) {
    const CSiteMapItem *item = FindMenuItem(id);
    if (item == nullptr) return false;
    // Copied: the item may be gone when the command returns.
    CDeviceGeneric *device = item->m_pDevice;
    const int32_t action = item->m_nAction;
    if (device != nullptr) {
        device->OnCommand(action);
        return true;
    }
    switch (action) {
    case kActionConnect: Connect(); break;
    case kActionDisconnect:
        // Tells a disconnection by the user from one after a failure; Connect clears it again.
        m_bUserDisconnected = true;
        Disconnect();
        break;
    case kActionConfiguration: RunDeviceConfiguration(); break;
    default: break;
    }
    return true;
}

bool CSite::IsMenuItemEnabled(uint32_t id, bool *known) {
    const CSiteMapItem *item = FindMenuItem(id);
    // Separates an unknown id from a known but disabled item, as both return false.
    if (known != nullptr) *known = item != nullptr;
    if (item == nullptr) return false;
    if (item->m_pDevice != nullptr) return item->m_pDevice->IsCommandEnabled(item->m_nAction);
    switch (item->m_nAction) {
    // Connecting needs a closed session and the commands below an open one, so connect and
    // disconnect are never enabled together.
    case kActionConnect: return !IsSessionOpen();
    case kActionInformation: return true;
    case kActionDisconnect:
    case kActionConfiguration:
    case kActionUsers:
    case kActionVariables: return IsSessionOpen();
    default: return false;
    }
}

bool CSite::OnUpdateMenuCommand(uint32_t id, wxUpdateUIEvent &event) {
    bool known = false;
    const bool enabled = IsMenuItemEnabled(id, &known);
    if (!known) return false;
    event.Enable(enabled);
    return true;
}

void CSite::FillDeviceMenu(CDeviceGeneric *device, wxMenu *menu, bool context_menu) {
    for (const auto &entry : m_devices) {
        if (entry->m_pDevice.get() != device) continue;
        std::vector<DeviceItemShape> shapes;
        for (uint32_t id : entry->m_ids) {
            // Every id in m_ids has its entry in m_menuItems: AddMenuItem writes both, and the
            // devices are cleared before the entries. The lookup therefore never adds an empty
            // item.
            const CSiteMapItem &item = m_menuItems[id];
            shapes.push_back({item.m_nAction == 0, item.m_nToolbar != 0, item.m_nDefaultWindow != 0,
                              item.m_nRemaining != 0});
        }
        // The entries are indexes into m_ids mixed with separator marks: 0, separator, 2 gives the
        // first item, a line and the third item.
        for (int index : DeviceMenuEntries(shapes, context_menu)) {
            if (index == kSeparatorEntry) {
                menu->AppendSeparator();
                continue;
            }
            const uint32_t id = entry->m_ids[static_cast<size_t>(index)];
            menu->Append(MenuId(static_cast<int>(id)), m_menuItems[id].m_strCaption);
        }
        return;
    }
}

void CSite::AppendDeviceMenus(wxMenu *popup) {
    for (const auto &entry : m_devices) {
        auto *submenu = new wxMenu;
        entry->m_pDevice->FillMenu(submenu, false);
        popup->AppendSubMenu(submenu, FromCp1250(entry->m_pDevice->GetName()));
    }
}

void CSite::AppendSiteItems(wxMenu *popup) {
    for (uint32_t id : m_siteMenuIds) {
        const CSiteMapItem &item = m_menuItems[id];
        // Of the site's items only these two go into this popup.
        if (item.m_nAction == kActionConnect || item.m_nAction == kActionDisconnect)
            popup->Append(MenuId(static_cast<int>(id)), item.m_strCaption);
    }
}

// True means the device has an item for the command, even if no document was opened. A command
// hidden by its visibility test has no item and gives false.
bool CSite::OpenDeviceView(CDeviceGeneric *device, int32_t command, wxDocTemplate *doc_template, bool force_new) {
    for (auto &entry : m_menuItems) {
        CSiteMapItem &item = entry.second;
        if (item.m_pDevice == device && item.m_nAction == command) {
            ShowItemDocument(&item, doc_template, force_new);
            return true;
        }
    }
    return false;
}

void CSite::ShowItemDocument(CSiteMapItem *item, wxDocTemplate *doc_template, bool force_new) {
    // The item remembers its document, so choosing the command again brings the open window
    // forward instead of opening another; force_new skips this.
    if (item->m_pDocument != nullptr && !force_new) {
        wxView *view = item->m_pDocument->GetFirstView();
        wxWindow *frame = view != nullptr ? view->GetFrame() : nullptr;
        if (auto *child = dynamic_cast<wxMDIChildFrame *>(frame)) child->Activate();
        if (frame != nullptr) frame->Show();
        return;
    }
    if (doc_template != nullptr) item->m_pDocument = CDocDevice::Open(doc_template, item->m_pDevice);
}

void CSite::CloseDeviceDocuments() {
    for (auto &entry : m_menuItems) {
        wxDocument *document = entry.second.m_pDocument;
        if (document == nullptr) continue;
        // Cleared before the close, so that a call of OnDeviceDocumentClosed during it finds
        // nothing left to unlink.
        entry.second.m_pDocument = nullptr;
        if (wxDocManager *manager = document->GetDocumentManager())
            manager->CloseDocument(document, true);
    }
}

bool CSite::OnDeviceDocumentClosed(wxDocument *document) {
    for (auto &entry : m_menuItems) {
        if (entry.second.m_pDocument == document) {
            entry.second.m_pDocument = nullptr;
            return true;
        }
    }
    return false;
}

bool CSite::GetConfiguration(cfg_tree_t *tree) {
    if (qvxc_site_get_config(&m_session, tree) == 0) return true;
    // The user sees the same "closed" error for whatever code the library returned.
    ShowErrorMessage(static_cast<uint32_t>(ERR_CLOSED), 0);
    return false;
}

// On true the caller owns the tree and must free it with cfg_free; on false there is nothing left
// to free.
bool CSite::FetchConfiguration(cfg_tree_t *tree) {
    cfg_zero(tree);
    if (cfg_init(tree) != 0) return false;
    if (GetConfiguration(tree)) return true;
    cfg_free(tree);
    return false;
}

// Unlike WriteConfiguration this leaves the devices and their documents as they are.
bool CSite::SetConfiguration(cfg_tree_t *tree) {
    if (qvxc_site_save_config(&m_session, tree) == 0) return true;
    ShowErrorMessage(static_cast<uint32_t>(ERR_CLOSED), 0);
    return false;
}

bool CSite::WriteConfiguration(cfg_tree_t *tree) {
    // The devices go before the session takes the new configuration, as their contexts belong to
    // the old one. If the call fails they are not created again, and the site stays without device
    // objects.
    DeleteDevices();
    if (qvxc_site_set_config(&m_session, tree) != 0) {
        ShowErrorMessage(static_cast<uint32_t>(ERR_CLOSED), 0);
        return false;
    }
    return CreateDevices();
}

bool CSite::ApplyConfiguration(cfg_tree_t *tree) {
    const bool written = WriteConfiguration(tree);
    // Also after a failure: the menus must lose the deleted devices.
    refresh_all();
    return written;
}

// False only when the configuration could not be read; cancelling the dialog or a failed write
// still returns true.
bool CSite::RunDeviceConfiguration() {
    cfg_tree_t tree;
    if (!FetchConfiguration(&tree)) return false;
    // Held until the new configuration is applied: OnRefresh then neither updates the devices nor
    // disconnects the site while the dialog works with the tree.
    Lock();
    bool accepted = false;
    {
        // The dialog works on the tree itself, so the inner block destroys it before the tree is
        // applied and freed.
        CDialogConfigSite dialog(main_frame(), this, &tree);
        accepted = dialog.ShowModal() == wxID_OK;
    }
    if (accepted) {
        close_all_documents();
        redraw_main_window();
        ApplyConfiguration(&tree);
    }
    Unlock();
    cfg_free(&tree);
    return true;
}

bool CSite::SetDeviceKind(const char *name, const char *kind) {
    if (name == nullptr || kind == nullptr) return false;
    cfg_tree_t tree;
    if (!FetchConfiguration(&tree)) return false;
    // The section names are copied first, so that cfg_set does not change the tree under a running
    // iteration.
    std::vector<std::string> sections;
    cfg_iter_t iter;
    if (cfg_section_first(&tree, "device", &iter))
        while (const char *section = cfg_section_next(&tree, &iter)) sections.emplace_back(section);
    for (const std::string &section : sections) {
        const char *current = device_value(&tree, section.c_str(), "name");
        if (current == nullptr || strcmp(current, name) != 0) continue;
        std::string fresh;
        // Takes the first free number: for kind "abc", with other devices named abc_1 and abc_2,
        // the result is abc_3. The device's own name does not count as taken. Names set earlier in
        // this loop do, so two devices sharing the searched name get different new ones.
        for (int n = 1;; n++) {
            fresh = std::string(kind) + "_" + std::to_string(n);
            bool taken = false;
            for (const std::string &other : sections) {
                const char *other_name = device_value(&tree, other.c_str(), "name");
                if (other != section && other_name != nullptr && fresh == other_name) taken = true;
            }
            if (!taken) break;
        }
        const std::string path = "device/" + section;
        cfg_set(&tree, path.c_str(), "type", kind);
        cfg_set(&tree, path.c_str(), "name", fresh.c_str());
    }
    close_all_documents();
    redraw_main_window();
    ApplyConfiguration(&tree);
    cfg_free(&tree);
    // Says that the configuration was read, not that a device of the name was found or the write
    // succeeded.
    return true;
}

bool CSite::ScanDevices(cfg_tree_t *tree, uint8_t *count, wxWindow *parent) {
    DeleteDevices();
    redraw_main_window();
    CSiteProgress progress(this, parent);
    const int rc = progress.RunScan(tree, *count);
    // Done whatever the scan returned, as the devices were deleted before it and the site would
    // otherwise stay empty.
    const bool created = CreateDevices();
    refresh_all();
    if (rc == 0) return created;
    // A result of -1 ends without a message here; other failures show the error the worker left in
    // the dialog.
    if (rc != -1) show_client_error(progress.m_nErrorCode, progress.m_nErrorCause, progress.m_strErrorText);
    return false;
}

bool CSite::FindPorts(char *buffer, uint16_t size, wxWindow *parent) {
    CSiteProgress progress(this, parent);
    progress.SetCaptionText(1770);
    const int rc = progress.RunPortSearch(buffer, size);
    if (rc == 0) return true;
    // A search the user cancelled is no error to report, though the result is still false.
    if (rc != -1 && !progress.IsCancelled())
        show_client_error(progress.m_nErrorCode, progress.m_nErrorCause, progress.m_strErrorText);
    return false;
}

// Each call needs its Unlock; the depth is changed while the lock is held and tells when the
// outermost one ends.
void CSite::Lock() {
    m_lock.lock();
    m_nLockDepth++;
}

void CSite::Unlock() {
    m_nLockDepth--;
    m_lock.unlock();
    // OnRefresh puts off a failure found under the lock, so the last Unlock has to bring it up.
    // CallAfter lets the caller finish first, as the report deletes the devices.
    if (m_nLockDepth == 0 && m_bPollFailed && wxTheApp != nullptr) {
        CSite *site = this;
        wxTheApp->CallAfter([site] {
            // Only while the site still exists.
            for (CSite *s : ::GetSiteList().Sites())
                if (s == site && s->IsUnlocked() && s->m_bPollFailed) s->ReportPollFailure();
        });
    }
}

// Touches no member of the site: it only asks the list for a refresh, and the session's error is
// picked up later in OnRefresh.
int CSite::ClientCallback(void *) {
    CSiteList::PostRefresh();
    return 0;
}

void CSite::OnRefresh() {
    // A failure already waiting is not overwritten. Its details are copied at once, because the
    // report may come much later.
    if (m_bConnected && !m_bPollFailed && m_session.open && qvxc_site_take_error(&m_session)) {
        int code = 0, cause = 0;
        const char *text = nullptr;
        qvxc_get_error(&code, &cause, &text);
        m_nPollCode = code;
        m_nPollCause = cause;
        m_strPollText = FromCp1250(text);
        m_bPollFailed = true;
    }
    if (m_bPollFailed && IsUnlocked()) ReportPollFailure();
    // After a report above the site is no longer connected, so this also ends the call before the
    // emptied device list is used.
    if (!m_bConnected || m_bPollFailed || !IsUnlocked()) return;
    for (const auto &item : m_devices)
        if (item->m_pDevice != nullptr) item->m_pDevice->OnRefresh();
}

void CSite::ReportPollFailure() {
    // Cleared first, so that a refresh during the disconnection or the message box does not report
    // the same failure again.
    m_bPollFailed = false;
    // Its devices would show their last values as live: the site is
    // disconnected, and "Połącz" connects it again.
    Disconnect();
    show_client_error(m_nPollCode, m_nPollCause, m_strPollText);
}
