/*
 * Gives every device object its shared behaviour on top of a client-library context and a site,
 * either of which may be absent in many of the calls. RunRequest hands a request and this object
 * to the progress dialog, while Execute makes the library call and judges its result. The
 * value-window selection travels from the site's configuration tree into m_windowEnable;
 * ConfigureWindows edits a copy of that tree, stores it, reloads the map and then notifies the
 * views. The free functions at the end find a device's entries in such a tree by its name.
 */
#include "qvxcwin/devices/framework/CDeviceGeneric.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/menu.h>

#include "common/err.h"
#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/app/ViewEvents.h"
#include "qvxcwin/devices/framework/CDialogDeviceValuessCfg.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

// PopupMenu without a position opens the menu at the mouse pointer. Without a top window nothing
// is shown.
void popup_at_mouse(wxMenu *menu) {
    wxWindow *main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    if (main != nullptr) main->PopupMenu(menu);
}

CDeviceGeneric::MenuPresenter g_menu_presenter = popup_at_mouse;

// A configuration value read as a whole decimal number, or the default.
int read_int(const char *text, int default_value) {
    if (text == nullptr || *text == 0) return default_value;
    char *end = nullptr;
    const long v = strtol(text, &end, 10);
    // The whole text must be the number: "12" gives 12, but "12x" stops at the x and gives the
    // default.
    return end != text && *end == 0 ? static_cast<int>(v) : default_value;
}

std::string list_path(const char *section) { return std::string("device/") + section + "/device_window_list"; }

// The first entry of the list whose window id is the window's, or null.
const char *find_window_entry(cfg_tree_t *config, const std::string &list, uint32_t window) {
    cfg_iter_t iter;
    if (!cfg_section_first(config, list.c_str(), &iter)) return nullptr;
    while (const char *entry = cfg_section_next(config, &iter)) {
        const std::string path = list + "/" + entry;
        // An entry whose window_id is absent or unreadable counts as -1, which could match only
        // window 0xFFFFFFFF.
        if (read_int(cfg_get(config, path.c_str(), "window_id"), -1) == static_cast<int>(window)) return entry;
    }
    return nullptr;
}

}  // namespace

CDeviceGeneric::CDeviceGeneric(qvxc_device_t *context, CSite *site)
    : m_pContext(context),
      m_pSite(site),
      m_windowSelection(&CDialogDeviceValuessCfg::Run),
      m_workers(std::make_unique<RequestWorkers>()) {}

CDeviceGeneric::~CDeviceGeneric() {
    // Cancelling comes first, as JoinAll would otherwise wait for requests that nobody has told to
    // stop. The derived part of the object is already gone here, so a class whose jobs use its own
    // members has to end the workers in its own destructor, as CDeviceModel does.
    m_workers->CancelAll();
    m_workers->JoinAll();
}

int CDeviceGeneric::GetKind() {
    return m_pContext != nullptr ? static_cast<int>(m_pContext->kind_code) : static_cast<int>(QVXC_KIND_UNKNOWN);
}

const char *CDeviceGeneric::GetName() {
    return m_pContext != nullptr && m_pContext->name != nullptr ? m_pContext->name : "";
}

const DeviceCommandRow *CDeviceGeneric::GetCommandTable() { return nullptr; }

bool CDeviceGeneric::IsCommandEnabled(int32_t command) { return command == kCommandRemaining; }

bool CDeviceGeneric::OnCommand(int32_t command) {
    if (command != kCommandRemaining) return false;
    ShowContextMenu();
    return true;
}

// Command 0 goes through the virtual OnCommand, so a model's override decides what the default
// command does.
bool CDeviceGeneric::OnDefaultCommand() { return OnCommand(0); }

void CDeviceGeneric::FillMenu(wxMenu *menu, bool context_menu) {
    if (m_pSite != nullptr) m_pSite->FillDeviceMenu(this, menu, context_menu);
}

const DeviceWindowRow *CDeviceGeneric::GetWindowTable() { return nullptr; }

wxString CDeviceGeneric::GetWindowText(uint32_t) { return "???"; }

bool CDeviceGeneric::IsWindowPresent(uint32_t, int) { return true; }

bool CDeviceGeneric::Execute(DeviceRequest *request) {
    const int rc = qvxc_device_call(m_pContext, request);
    if (rc == 0) return true;
    // A cancel counts as done only when the user asked for it; the server's
    // 995 otherwise is a failure like any other.
    if (rc == 995 && RequestWorkers::CancelRequested(request)) return true;
    return false;
}

bool CDeviceGeneric::RunRequest(const CommandRequest &command) {
    CDialogConnectionProgress dialog(nullptr);
    dialog.m_nStartDelay = command.start_delay_ms;
    dialog.m_fnInputAtSend = command.input_at_send;
    return dialog.RunRequest(this, command.request, command.caption, command.cancellable);
}

// The -1 equals neither 0 nor 19, so a device without a context is neither communicating nor
// version-incompatible.
int CDeviceGeneric::GetLinkState() { return m_pContext != nullptr ? qvxc_device_get_state(m_pContext) : -1; }

// Each successful Lock needs its own Unlock; after false the lock is not held and Unlock must not
// be called.
bool CDeviceGeneric::Lock() {
    if (qvxc_device_lock(m_pContext) == 0) return true;
    ShowErrorMessage(static_cast<uint32_t>(ERR_CLOSED), 0);
    return false;
}

bool CDeviceGeneric::Unlock() {
    if (qvxc_device_unlock(m_pContext) == 0) return true;
    ShowErrorMessage(static_cast<uint32_t>(ERR_CLOSED), 0);
    return false;
}

bool CDeviceGeneric::CheckCommunication() {
    if (IsCommunicating()) return true;
    MessageBox(wxString::Format(LoadString(k_device_no_link_text), FromCp1250(GetName())), wxOK | wxICON_ERROR);
    return false;
}

const char *CDeviceGeneric::GetKindName() {
    if (!Lock()) return nullptr;
    // Only the code is read under the lock; the name is looked up after its release. A failed lock
    // makes the result null, the same as no name.
    const uint32_t kind = m_pContext->server_kind_code;
    Unlock();
    return qvxc_kind_name(kind);
}

void CDeviceGeneric::CheckKindChange() {
    const char *kind = GetKindName();
    // Compares addresses, not text, and so relies on qvxc_kind_name returning the same pointer for
    // the same kind.
    if (kind == m_pLastKind) return;
    CSite *local = GetSiteList().LocalSite();
    // Returns before m_pLastKind is updated, so a change seen while the local site is locked is
    // still pending and is reported by a later call.
    if (local != nullptr && !local->IsUnlocked()) return;
    m_pLastKind = kind;
    auto *main = wxTheApp != nullptr ? dynamic_cast<CMainFrame *>(wxTheApp->GetTopWindow()) : nullptr;
    if (main != nullptr) main->SetNewDeviceKind(GetName(), kind);
}

// Rebuilds the map in two passes: the default of every table row, then the site's stored values
// over them. If the configuration cannot be had, the defaults remain. A row with window 0 ends the
// table, so 0 cannot serve as a window id.
void CDeviceGeneric::LoadWindowMap() {
    m_windowEnable.clear();
    const DeviceWindowRow *rows = GetWindowTable();
    if (rows == nullptr) return;
    // The table's defaults, for a device whose site holds no choice of its
    // own (or that has no site).
    for (const DeviceWindowRow *row = rows; row->window != 0; row++) m_windowEnable[row->window] = row->default_enable;
    if (m_pSite == nullptr) return;
    cfg_tree_t config;
    cfg_zero(&config);
    if (cfg_init(&config) != 0) return;
    if (m_pSite->GetConfiguration(&config)) {
        for (const DeviceWindowRow *row = rows; row->window != 0; row++)
            m_windowEnable[row->window] = ReadWindowEnable(&config, GetName(), row->window, row->default_enable);
    }
    cfg_free(&config);
}

int CDeviceGeneric::GetWindowEnable(uint32_t window) const {
    auto it = m_windowEnable.find(window);
    return it != m_windowEnable.end() ? it->second : 0;
}

bool CDeviceGeneric::ConfigureWindows() {
    if (m_pSite == nullptr) return false;
    cfg_tree_t config;
    cfg_zero(&config);
    if (cfg_init(&config) != 0) return false;
    bool changed = false;
    if (m_pSite->GetConfiguration(&config)) {
        m_pSite->Lock();
        // The dialog works on the local tree, so a cancelled choice vanishes with it. The site
        // lock spans the dialog alone and is released before the tree is stored.
        const bool ok = m_windowSelection(this, &config);
        m_pSite->Unlock();
        if (ok && m_pSite->SetConfiguration(&config)) {
            // The map is read back from the site, so this has to follow a successful
            // SetConfiguration, and the views are told only once the new map is in place.
            LoadWindowMap();
            PostWindowsChanged();
            changed = true;
        }
    }
    cfg_free(&config);
    return changed;
}

void CDeviceGeneric::PostWindowsChanged() {
    wxDocManager *manager = wxDocManager::GetDocumentManager();
    if (manager == nullptr) return;
    for (wxList::compatibility_iterator d = manager->GetDocuments().GetFirst(); d; d = d->GetNext()) {
        auto *doc = static_cast<wxDocument *>(d->GetData());
        // wxQueueEvent takes ownership of the event, hence a new one for each view. Views handle
        // it later from the event loop, not during this call.
        for (wxList::compatibility_iterator v = doc->GetViews().GetFirst(); v; v = v->GetNext())
            wxQueueEvent(static_cast<wxView *>(v->GetData()), new wxCommandEvent(EVT_VIEW_WINDOWS_CHANGED));
    }
}

int CDeviceGeneric::OpenView(int32_t command, wxDocTemplate *doc_template, bool force_new) {
    GetSiteList().OpenDeviceView(this, command, doc_template, force_new);
    return 0;
}

bool CDeviceGeneric::ShowContextMenu() {
    wxMenu menu;
    FillMenu(&menu, true);
    // The menu lives on this stack frame, so a presenter must be finished with it when it returns
    // and must not keep the pointer.
    g_menu_presenter(&menu);
    return true;
}

void CDeviceGeneric::SetWindowSelection(WindowSelection dialog) {
    // Calling an empty std::function would throw, so an empty argument is replaced by the standard
    // dialog.
    m_windowSelection = dialog ? std::move(dialog) : WindowSelection(&CDialogDeviceValuessCfg::Run);
}

void CDeviceGeneric::SetMenuPresenter(MenuPresenter presenter) {
    // This presenter is shared by all devices, unlike the window selection, which each device
    // holds for itself.
    g_menu_presenter = presenter != nullptr ? presenter : popup_at_mouse;
}

const char *FindDeviceSection(cfg_tree_t *config, const char *device_name) {
    cfg_iter_t iter;
    if (device_name == nullptr || !cfg_section_first(config, "device", &iter)) return nullptr;
    while (const char *section = cfg_section_next(config, &iter)) {
        const char *name = cfg_get_v(config, "name", "device", section, nullptr);
        // The match is exact, including case. A section without a name is passed over.
        if (name != nullptr && strcmp(name, device_name) == 0) return section;
    }
    return nullptr;
}

// A missing device section, a missing window entry and an unreadable window_enable all lead to the
// same default_value.
int ReadWindowEnable(cfg_tree_t *config, const char *device_name, uint32_t window, int default_value) {
    const char *section = FindDeviceSection(config, device_name);
    if (section == nullptr) return default_value;
    const std::string list = list_path(section);
    const char *entry = find_window_entry(config, list, window);
    if (entry == nullptr) return default_value;
    return read_int(cfg_get(config, (list + "/" + entry).c_str(), "window_enable"), default_value);
}

void WriteWindowEnable(cfg_tree_t *config, const char *device_name, uint32_t window, int enable) {
    const char *section = FindDeviceSection(config, device_name);
    // No section is created for an unknown device; the tree stays as it was.
    if (section == nullptr) return;
    const std::string list = list_path(section);
    if (const char *entry = find_window_entry(config, list, window)) {
        cfg_set_int(config, (list + "/" + entry).c_str(), "window_enable", enable);
        return;
    }
    // A new entry takes the smallest positive number no entry has.
    for (int n = 1;; n++) {
        const std::string path = list + "/" + std::to_string(n);
        cfg_iter_t iter;
        bool taken = false;
        if (cfg_section_first(config, list.c_str(), &iter))
            while (const char *entry = cfg_section_next(config, &iter))
                if (std::to_string(n) == entry) taken = true;
        if (taken) continue;
        cfg_set_int(config, path.c_str(), "window_id", static_cast<int32_t>(window));
        cfg_set_int(config, path.c_str(), "window_enable", enable);
        return;
    }
}

bool CDeviceGeneric::RunWithSite(const std::function<bool()> &dialog) const {
    // The hold lasts until the dialog's answer has been computed, and its scope also ends it if
    // the dialog throws.
    const SiteLock hold(GetSite());
    return dialog();
}
