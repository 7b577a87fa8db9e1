// What the application's start-up and shutdown need of the site list: the
// local site connected through the client library to the server library
// in-process.
#pragma once

#include <string>

#include <wx/string.h>

class wxDocument;
class wxMenu;
class wxMenuBar;
class wxUpdateUIEvent;

class SiteList {
public:
    virtual ~SiteList();
    // Connects the local site (a failed connection is shown to the user and
    // is no failure of the start); false ends the program.
    virtual bool Start() = 0;
    // Every site disconnected and removed.
    virtual void Shutdown() = 0;
    // False only when every site is connected and none has a device.
    virtual bool NeedsNoDeviceConfiguration() const = 0;
    // The local site's device configuration.
    virtual void RunDeviceConfiguration() = 0;

    // The device menu: the third top-level menu (the fourth behind a
    // maximised child's system menu, whose caption is empty) is emptied;
    // with devices it gets them and is enabled, else it reads "Urządzenia"
    // and is greyed.
    void BuildDeviceMenu(wxMenuBar *bar);
    // One popup per device of the local site into the menu; false when
    // there is none.
    virtual bool AppendDeviceMenus(wxMenu *popup);
    // Device-menu commands (40000-40999) and their state; false when no
    // site knows the command.
    virtual bool OnDeviceCommand(int command);
    virtual bool OnUpdateDeviceCommand(wxUpdateUIEvent &event);
    // A device window is closing: its site forgets it.
    virtual void OnDeviceDocumentClosed(wxDocument *document);
    // What the main window's second pane says of the sites: empty while
    // they are connected.
    virtual wxString ConnectionText() const;
};

// The site list of the program: the local site only, its server library
// running on the user's configuration folder. refresh is called on the
// site's poll thread after each round (at most one pending at a time).
class LocalSiteList : public SiteList {
public:
    using Refresh = void (*)();
    LocalSiteList();
    ~LocalSiteList() override;

    void SetFolder(const std::string &folder) { m_folder = folder; }
    void SetRefresh(Refresh refresh) { m_refresh = refresh; }

    bool Start() override;
    void Shutdown() override;
    bool NeedsNoDeviceConfiguration() const override;
    void RunDeviceConfiguration() override;

    bool IsConnected() const;
    size_t DeviceCount() const;
    wxString ConnectionText() const override;

private:
    static int OwnerCallback(void *context);

    struct Impl;
    Impl *m_impl;
    std::string m_folder;
    Refresh m_refresh = nullptr;
};
