// One connection of the desktop program to a data-acquisition server: the
// client library's site session, one device object per configured device,
// the menu items through which device commands reach the devices, the site
// dialogs (run with the site lock held), and the turn of the client
// library's errors into messages. The local site's server library runs
// in-process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/string.h>

#include "common/cfg_tree.h"
#include "qvxcwin/client/qvxc.h"

class wxDocTemplate;
class wxDocument;
class wxMenu;
class wxUpdateUIEvent;
class wxWindow;
class CDeviceGeneric;
class CSiteList;

// One device-menu item: a device's command, or one of the site's own.
struct CSiteMapItem {
    CDeviceGeneric *m_pDevice = nullptr;  // null for the site's own items
    uint32_t m_nCaptionId = 0;
    wxString m_strCaption;
    int m_nImage = -1;  // in the site list's image list
    int m_nToolbar = 0;
    int m_nRemaining = 0;  // the remaining-commands item of a device
    int m_nDefaultWindow = 0;
    int32_t m_nAction = 0;  // a device command, or a site action; 0: separator
    wxDocument *m_pDocument = nullptr;
};

// A device object and the command numbers of its items in table order.
struct CSiteDeviceListItem {
    std::unique_ptr<CDeviceGeneric> m_pDevice;
    std::vector<uint32_t> m_ids;
};

class CSite {
public:
    // The site's own items' actions.
    enum : int32_t {
        kActionConnect = 1,
        kActionDisconnect = 2,
        kActionInformation = 3,
        kActionConfiguration = 4,
        kActionUsers = 6,
        kActionVariables = 7,
    };

    explicit CSite(CSiteList &list);
    ~CSite();
    CSite(const CSite &) = delete;
    CSite &operator=(const CSite &) = delete;

    // Without an address the site is local (connected automatically);
    // registers the site's own menu items.
    bool SetConnection(const wxString &name, const wxString &address, const wxString &user,
                       const wxString &password, int auto_connect);
    // The local site opens its server library in-process and creates its
    // devices; a failure is shown.
    bool Connect();
    bool Disconnect();
    // One device object per readout context (the class by its kind), its
    // menu items, then the Status window of each recognised device.
    bool CreateDevices();
    bool DeleteDevices();

    // True when the number is the site's; runs the item.
    bool OnMenuCommand(uint32_t id);
    bool OnUpdateMenuCommand(uint32_t id, wxUpdateUIEvent &event);
    // Whether the item is enabled now; false for a number not the site's.
    bool IsMenuItemEnabled(uint32_t id, bool *known = nullptr);
    void FillDeviceMenu(CDeviceGeneric *device, wxMenu *menu, bool context_menu);
    // One popup per device, titled with its name.
    void AppendDeviceMenus(wxMenu *popup);
    // The site's connect and disconnect items.
    void AppendSiteItems(wxMenu *popup);
    // The item's command number (0 when the range is used up).
    uint32_t AddMenuItem(std::vector<uint32_t> *ids, CDeviceGeneric *device, uint32_t caption, uint32_t icon,
                         int toolbar, int32_t action, int remaining, int default_window);
    void AddSiteMenuItems();
    CSiteMapItem *FindMenuItem(uint32_t id);

    bool OpenDeviceView(CDeviceGeneric *device, int32_t command, wxDocTemplate *doc_template, bool force_new);
    void ShowItemDocument(CSiteMapItem *item, wxDocTemplate *doc_template, bool force_new);
    void CloseDeviceDocuments();
    bool OnDeviceDocumentClosed(wxDocument *document);

    bool GetConfiguration(cfg_tree_t *tree);
    // A new tree with the server's configuration (freed again on failure).
    bool FetchConfiguration(cfg_tree_t *tree);
    // Request 142: stored, the site keeps running.
    bool SetConfiguration(cfg_tree_t *tree);
    // Request 136: the devices are rebuilt.
    bool WriteConfiguration(cfg_tree_t *tree);
    bool ApplyConfiguration(cfg_tree_t *tree);
    bool RunDeviceConfiguration();
    bool SetDeviceKind(const char *name, const char *kind);
    bool ScanDevices(cfg_tree_t *tree, uint8_t *count, wxWindow *parent);
    bool FindPorts(char *buffer, uint16_t size, wxWindow *parent);

    // The site lock: held on the GUI thread around every modal site and
    // device dialog (through SiteLock); recursive.
    void Lock();
    void Unlock();
    bool IsUnlocked() const { return m_nLockDepth == 0; }

    // The session's owner callback (poll thread): a refresh for the GUI.
    static int ClientCallback(void *context);
    // On the GUI thread after each refresh: a poll thread that ended on an
    // error is shown and the site disconnected.
    void OnRefresh();

    qvxc_site_t *GetSession() { return &m_session; }
    bool IsSessionOpen() const { return m_session.open != 0; }
    bool IsConnected() const { return m_bConnected; }
    // Closed by the user's own "Rozłącz" (not by a failure) and not
    // connected since.
    bool IsUserDisconnected() const { return m_bUserDisconnected; }
    bool IsLocal() const { return m_bLocal; }
    const std::vector<std::unique_ptr<CSiteDeviceListItem>> &GetDevices() const { return m_devices; }
    const std::vector<uint32_t> &GetSiteMenuIds() const { return m_siteMenuIds; }
    CSiteList &GetSiteList() { return m_list; }

private:
    void ForgetMenuItems();
    void ReportPollFailure();

    qvxc_site_t m_session;
    std::recursive_mutex m_lock;
    int m_nLockDepth = 0;
    std::vector<std::unique_ptr<CSiteDeviceListItem>> m_devices;
    std::map<uint32_t, CSiteMapItem> m_menuItems;
    std::vector<uint32_t> m_siteMenuIds;
    bool m_bConnected = false;
    bool m_bUserDisconnected = false;
    bool m_bLocal = true;
    wxString m_strName, m_strAddress, m_strUser, m_strPassword;
    int m_nAutoConnect = 0;
    CSiteList &m_list;

    // A poll thread's failure waiting for the site lock to be free.
    bool m_bPollFailed = false;
    int m_nPollCode = 0;
    int m_nPollCause = 0;
    wxString m_strPollText;
};

// Holds a site's lock for a scope, a modal dialog's run: released on every
// way out, an exception included. A null site holds nothing.
class SiteLock {
public:
    explicit SiteLock(CSite *site) : m_site(site) {
        if (m_site != nullptr) m_site->Lock();
    }
    ~SiteLock() {
        if (m_site != nullptr) m_site->Unlock();
    }
    SiteLock(const SiteLock &) = delete;
    SiteLock &operator=(const SiteLock &) = delete;

private:
    CSite *m_site;
};
