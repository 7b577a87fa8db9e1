#include "qvxcwin/app/CSiteList.h"

#include <atomic>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/menu.h>

#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/res/Icons.h"
#include "qvxcwin/res/StringTable.h"

namespace {

constexpr uint32_t k_first_id = k_device_first;
constexpr uint32_t k_id_count = k_device_last - k_device_first + 1;

std::atomic<bool> g_refresh_pending{false};

}  // namespace

CSiteList::CSiteList() : m_nNextMenuId(k_first_id) {}

CSiteList::~CSiteList() {
    for (CSite *site : m_sites) delete site;
}

bool CSiteList::Start() {
    if (!m_images) m_images = std::make_unique<wxImageList>(16, 16, true, 1);
    if (!Load()) return false;
    for (CSite *site : m_sites)
        if (!site->IsLocal() && !site->IsSessionOpen()) site->Connect();
    return true;
}

bool CSiteList::Load() {
    if (m_sites.empty() && !AddSite(wxString(), wxString(), wxString(), wxString(), 1, nullptr)) return false;
    // A failure has been shown by the site and does not end the start.
    for (CSite *site : m_sites)
        if (site->IsLocal() && !site->IsSessionOpen()) site->Connect();
    return true;
}

bool CSiteList::AddSite(const wxString &name, const wxString &address, const wxString &user,
                        const wxString &password, int auto_connect, CSite **out) {
    CSite *site = new (std::nothrow) CSite(*this);
    if (site == nullptr) {
        ShowErrorMessage(8, 5050);
        Shutdown();
        return false;
    }
    site->SetConnection(name, address, user, password, auto_connect);
    if (address.empty()) {
        m_sites.insert(m_sites.begin(), site);
        m_pLocalSite = site;
    } else {
        m_sites.push_back(site);
    }
    if (out != nullptr) *out = site;
    return true;
}

void CSiteList::RemoveSite(CSite *site) {
    for (auto it = m_sites.begin(); it != m_sites.end(); ++it) {
        if (*it != site) continue;
        m_sites.erase(it);
        if (site == m_pLocalSite) m_pLocalSite = nullptr;
        delete site;
        return;
    }
}

void CSiteList::Shutdown() {
    const std::vector<CSite *> sites = m_sites;
    for (CSite *site : sites) {
        site->Disconnect();
        RemoveSite(site);
    }
}

uint32_t CSiteList::NextMenuId(bool take) {
    // Numbers freed by removed devices are used again once the counter
    // reaches the end of the routed range, so it never runs out.
    for (uint32_t n = 0; n < k_id_count; n++) {
        const uint32_t id = k_first_id + (m_nNextMenuId - k_first_id + n) % k_id_count;
        if (m_usedMenuIds.count(id) != 0) continue;
        if (take) {
            m_usedMenuIds.insert(id);
            m_nNextMenuId = k_first_id + (id - k_first_id + 1) % k_id_count;
        }
        return id;
    }
    return 0;
}

void CSiteList::FreeMenuId(uint32_t id) { m_usedMenuIds.erase(id); }

bool CSiteList::OnDeviceCommand(int command) {
    for (CSite *site : m_sites)
        if (site->OnMenuCommand(static_cast<uint32_t>(command))) return true;
    return false;
}

bool CSiteList::OnUpdateDeviceCommand(wxUpdateUIEvent &event) {
    const uint32_t command = static_cast<uint32_t>(CommandOf(event.GetId()));
    for (CSite *site : m_sites)
        if (site->OnUpdateMenuCommand(command, event)) return true;
    // A number no site knows (an item of a removed device) does nothing.
    event.Enable(false);
    return false;
}

void CSiteList::OnDeviceDocumentClosed(wxDocument *document) {
    for (CSite *site : m_sites)
        if (site->OnDeviceDocumentClosed(document)) return;
}

bool CSiteList::OpenDeviceView(CDeviceGeneric *device, int32_t command, wxDocTemplate *doc_template,
                               bool force_new) {
    for (CSite *site : m_sites)
        if (site->OpenDeviceView(device, command, doc_template, force_new)) return true;
    return false;
}

bool CSiteList::NeedsNoDeviceConfiguration() const {
    bool devices = false;
    for (const CSite *site : m_sites) {
        if (!site->IsSessionOpen()) return true;
        if (!site->GetDevices().empty()) devices = true;
    }
    return devices;
}

void CSiteList::BuildDeviceMenu(wxMenuBar *bar) {
    if (bar == nullptr) return;
    const size_t position = bar->GetMenuCount() > 0 && bar->GetMenuLabel(0).empty() ? 3 : 2;
    if (position >= bar->GetMenuCount()) return;
    wxMenu *popup = bar->GetMenu(position);
    while (popup->GetMenuItemCount() > 0) popup->Destroy(popup->FindItemByPosition(0));
    if (AppendDeviceMenus(popup)) {
        bar->EnableTop(position, true);
        return;
    }
    bar->SetMenuLabel(position, LoadString(1353));
    bar->EnableTop(position, false);
}

bool CSiteList::AppendDeviceMenus(wxMenu *popup) {
    CSite *site = m_pLocalSite;
    if (site == nullptr) return false;
    const bool devices = !site->GetDevices().empty();
    // A site that is not connected offers "Połącz" in the menu.
    if (!devices && site->IsSessionOpen()) return false;
    site->AppendDeviceMenus(popup);
    if (devices) popup->AppendSeparator();
    site->AppendSiteItems(popup);
    return true;
}

void CSiteList::RunDeviceConfiguration() {
    if (m_pLocalSite != nullptr) m_pLocalSite->RunDeviceConfiguration();
}

wxString CSiteList::ConnectionText() const {
    // A site the user disconnected is in no error: "Połącz" connects it.
    const CSite *site = m_pLocalSite;
    return site != nullptr && !site->IsSessionOpen() && !site->IsUserDisconnected() ? LoadString(1344)
                                                                                    : wxString();
}

int CSiteList::ImageOf(uint32_t icon) {
    for (const auto &known : m_iconImages)
        if (known.first == icon) return known.second;
    const char *art = IconArt(icon);
    if (art == nullptr) return -1;
    const wxBitmap image = wxArtProvider::GetBitmap(art, wxART_MENU, wxSize(16, 16));
    if (!image.IsOk()) return -1;
    if (!m_images) m_images = std::make_unique<wxImageList>(16, 16, true, 1);
    const int index = m_images->Add(image);
    m_iconImages.emplace_back(icon, index);
    return index;
}

void CSiteList::PostRefresh() {
    if (g_refresh_pending.exchange(true)) return;
    if (wxTheApp == nullptr) {
        g_refresh_pending = false;
        return;
    }
    wxTheApp->CallAfter([] {
        g_refresh_pending = false;
        GetSiteList().OnRefresh();
        auto *main = wxTheApp != nullptr ? dynamic_cast<CMainFrame *>(wxTheApp->GetTopWindow()) : nullptr;
        if (main != nullptr) main->OnRefresh();
    });
}

void CSiteList::OnRefresh() {
    const std::vector<CSite *> sites = m_sites;
    for (CSite *site : sites) site->OnRefresh();
}
