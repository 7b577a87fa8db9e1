// The root of every device object: a thin handle on the device's readout
// context (which the client library owns and the site's poll thread keeps
// current) and its site. It gives the models their menu and window hooks,
// runs their requests, locks the context around reads of its status, keeps
// the device's value-window selection from the site configuration, and
// tells the main window when the server reports another kind of device.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "common/cfg_tree.h"
#include "qvxcwin/devices/framework/DeviceCommandRow.h"
#include "qvxcwin/devices/framework/RequestWorkers.h"
#include "qvxcwin/client/qvxc.h"

class wxDocTemplate;
class wxMenu;
class CSite;

// One request of a menu command, as its progress dialog runs it.
struct CommandRequest {
    DeviceRequest *request = nullptr;
    unsigned caption = 0;  // string-table number of the operation
    bool cancellable = false;
    int start_delay_ms = 0;
    // Fills the request's input when it is sent, after the start delay
    // (a time that must be current when it reaches the device).
    std::function<void(std::vector<uint8_t> &input)> input_at_send;
};

// "%s: brak poprawnej komunikacji z urządzeniem"
constexpr unsigned k_device_no_link_text = 5124;

class CDeviceGeneric {
public:
    CDeviceGeneric(qvxc_device_t *context, CSite *site);
    // Waits for the device's request workers (cancelled first).
    virtual ~CDeviceGeneric();
    CDeviceGeneric(const CDeviceGeneric &) = delete;
    CDeviceGeneric &operator=(const CDeviceGeneric &) = delete;

    // Kind code of the configured model (0-17; 18 unrecognised).
    virtual int GetKind();
    // The device's name from the site configuration (CP1250).
    virtual const char *GetName();
    // The model's command table, or null.
    virtual const DeviceCommandRow *GetCommandTable();
    // The base enables only the remaining-commands command.
    virtual bool IsCommandEnabled(int32_t command);
    // The base shows the context menu for the remaining-commands command.
    virtual bool OnCommand(int32_t command);
    virtual bool OnDefaultCommand();
    // The site appends this device's commands: the submenu of the main
    // menu, or the context menu of the remaining commands.
    virtual void FillMenu(wxMenu *menu, bool context_menu);
    virtual const DeviceWindowRow *GetWindowTable();
    virtual wxString GetWindowText(uint32_t window);
    // mode 1: whether to list the window for selection; 0: whether it is
    // there now.
    virtual bool IsWindowPresent(uint32_t window, int mode);
    // Runs the request (on a worker thread). A failure, and a cancel that
    // nobody asked for, leave the client library's error on the calling
    // thread for the waiting window to show.
    virtual bool Execute(DeviceRequest *request);
    // The device state code (-1 before the server reported the device).
    virtual int GetLinkState();
    // After each poll of the site, on the GUI thread, while no modal
    // dialog holds the site: what the model keeps in step with its device.
    virtual void OnRefresh() {}
    // A command's request behind the modal progress dialog: true when it
    // succeeded (a failure has been shown). Tests replace it.
    virtual bool RunRequest(const CommandRequest &command);

    // The readout context's lock around every read of its status record;
    // a failure shows the client library's error.
    bool Lock();
    bool Unlock();
    bool IsCommunicating() { return GetLinkState() == 0; }
    bool IsVersionIncompatible() { return GetLinkState() == 19; }
    // False (after message 5124) when the device does not communicate.
    bool CheckCommunication();
    // The kind name the server reports for the device, or null.
    const char *GetKindName();
    // Tells the main window once of a recognised reported kind and of every
    // later change, unless a modal dialog holds the local site's lock.
    void CheckKindChange();

    // The value-window selection: the site configuration's, over the window
    // table's defaults.
    void LoadWindowMap();
    // 0 when the map holds nothing for the window.
    virtual int GetWindowEnable(uint32_t window) const;
    // Lets the user choose the shown value windows and stores the choice.
    bool ConfigureWindows();
    // Every view of every document learns that the selection changed.
    static void PostWindowsChanged();
    // Opens (or brings forward) the window of a command through its site.
    int OpenView(int32_t command, wxDocTemplate *doc_template, bool force_new);
    bool ShowContextMenu();

    qvxc_device_t *GetContext() const { return m_pContext; }
    CSite *GetSite() const { return m_pSite; }
    // Runs a modal dialog with the device's site held, so that the site's
    // background work waits for it; the dialog's answer.
    bool RunWithSite(const std::function<bool()> &dialog) const;
    RequestWorkers &Workers() { return *m_workers; }
    // The answer of the last request that lent its answer (see
    // DeviceRequest): valid until the next request of the device.
    std::vector<uint8_t> &LastAnswer() { return m_lastAnswer; }

    // The window-selection dialog: edits the configuration tree, true on
    // OK. Each device holds its own, the program's to begin with; a test
    // sets its own on the device it drives (null: the program's again).
    using WindowSelection = std::function<bool(CDeviceGeneric *device, cfg_tree_t *config)>;
    void SetWindowSelection(WindowSelection dialog);
    // Shows a context menu at the mouse (tests record it instead).
    using MenuPresenter = void (*)(wxMenu *menu);
    static void SetMenuPresenter(MenuPresenter presenter);

private:
    const char *m_pLastKind = nullptr;
    qvxc_device_t *m_pContext;
    CSite *m_pSite;
    std::map<uint32_t, int> m_windowEnable;
    std::vector<uint8_t> m_lastAnswer;
    WindowSelection m_windowSelection;
    // Last: destroyed first, so that workers end while the rest is whole.
    std::unique_ptr<RequestWorkers> m_workers;
};

// One alarm episode of a read-out.
class CAlarmData {
public:
    virtual ~CAlarmData() = default;
    uint32_t m_start = 0;     // seconds since 1970
    uint32_t m_duration = 0;  // seconds
    wxString m_text;
    int32_t m_value = -100;  // raw units; -100: none
    int32_t m_extra = 0;
};

// The value-window selection in a site configuration: the device's section
// is the first "device" subsection whose "name" is the device's name; its
// "device_window_list" holds one numbered entry per window.
const char *FindDeviceSection(cfg_tree_t *config, const char *device_name);
int ReadWindowEnable(cfg_tree_t *config, const char *device_name, uint32_t window, int default_value);
void WriteWindowEnable(cfg_tree_t *config, const char *device_name, uint32_t window, int enable);
