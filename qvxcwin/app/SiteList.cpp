/*
 * Rebuilds the device menu and runs the one local site through the client library. The base class
 * supplies the answers of a list without devices, so an override adds only what it supports. In
 * the local list one connected flag governs everything: Start sets it when the open succeeds,
 * Shutdown clears it, and the queries test it before they touch the site. The folder and the
 * refresh function must be set before Start, which hands both the folder and the object itself to
 * the library.
 */
#include "qvxcwin/app/SiteList.h"

#include <atomic>

#include <wx/menu.h>

#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/client/qvxc.h"

SiteList::~SiteList() = default;

void SiteList::BuildDeviceMenu(wxMenuBar *bar) {
    if (bar == nullptr) return;
    const size_t position = bar->GetMenuCount() > 0 && bar->GetMenuLabel(0).empty() ? 3 : 2;
    if (position >= bar->GetMenuCount()) return;
    // The popup is emptied from position 0, since each removal moves the next item up.
    wxMenu *popup = bar->GetMenu(position);
    while (popup->GetMenuItemCount() > 0) popup->Destroy(popup->FindItemByPosition(0));
    if (AppendDeviceMenus(popup)) {
        bar->EnableTop(position, true);
        return;
    }
    bar->SetMenuLabel(position, LoadString(1353));
    bar->EnableTop(position, false);
}

bool SiteList::AppendDeviceMenus(wxMenu *) { return false; }

bool SiteList::OnDeviceCommand(int) { return false; }

bool SiteList::OnUpdateDeviceCommand(wxUpdateUIEvent &) { return false; }

void SiteList::OnDeviceDocumentClosed(wxDocument *) {}

wxString SiteList::ConnectionText() const { return wxString(); }

// Keeps the client library's site type out of the header. It is allocated once, so the address
// given to the library stays the same for the object's life.
struct LocalSiteList::Impl {
    qvxc_site_t site;
    bool connected = false;
};

LocalSiteList::LocalSiteList() : m_impl(new Impl) { qvxc_site_reset(&m_impl->site); }

LocalSiteList::~LocalSiteList() {
    // The site must be closed before its memory goes.
    Shutdown();
    delete m_impl;
}

int LocalSiteList::OwnerCallback(void *context) {
    // The context is the object that Start passed as this.
    auto *self = static_cast<LocalSiteList *>(context);
    if (self->m_refresh != nullptr) self->m_refresh();
    return 0;
}

bool LocalSiteList::Start() {
    if (m_impl->connected) return true;
    const char *folder = m_folder.c_str();
    int rc = qvxc_site_open_dll(&m_impl->site, &LocalSiteList::OwnerCallback, this, folder, folder, folder);
    m_impl->connected = rc == 0;
    if (rc != 0) ShowClientError();
    return true;
}

void LocalSiteList::Shutdown() {
    if (!m_impl->connected) return;
    qvxc_site_close(&m_impl->site);
    m_impl->connected = false;
}

bool LocalSiteList::IsConnected() const { return m_impl->connected; }

wxString LocalSiteList::ConnectionText() const { return m_impl->connected ? wxString() : LoadString(1344); }

size_t LocalSiteList::DeviceCount() const {
    if (!m_impl->connected) return 0;
    size_t n = 0;
    list_node_t *cursor = nullptr;
    for (qvxc_device_t *d = qvxc_site_device_first(&m_impl->site, &cursor); d != nullptr;
         d = qvxc_site_device_next(&m_impl->site, &cursor))
        n++;
    return n;
}

// A count of 0 also comes from a site that is not connected, so the flag is tested first: with no
// connection nothing can be configured.
bool LocalSiteList::NeedsNoDeviceConfiguration() const { return !m_impl->connected || DeviceCount() > 0; }

// The site configuration dialogs come with the site objects; until then a
// new installation starts without the dialog.
void LocalSiteList::RunDeviceConfiguration() {}
