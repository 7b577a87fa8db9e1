// The site list: owns every site (here the local one, whose server library
// runs in-process on the user's folder), hands out the device-menu command
// numbers and the icons of their items, routes device-menu commands, their
// state and device windows to the owning site, rebuilds the main window's
// device menu, and disconnects the sites at exit.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

class wxDocTemplate;
class wxDocument;
class wxImageList;
class wxMenu;
class wxMenuBar;
class wxUpdateUIEvent;
class CDeviceGeneric;
class CSite;

class CSiteList {
public:
    CSiteList();
    virtual ~CSiteList();
    CSiteList(const CSiteList &) = delete;
    CSiteList &operator=(const CSiteList &) = delete;

    // Creates and connects the local site (a failed connection is shown
    // and is no failure of the start); false ends the program.
    virtual bool Start();
    // Every site disconnected and removed.
    virtual void Shutdown();
    bool AddSite(const wxString &name, const wxString &address, const wxString &user, const wxString &password,
                 int auto_connect, CSite **out);
    void RemoveSite(CSite *site);
    bool Load();

    // The next free device-menu number (from 40000 up, then again from the
    // lowest one freed); take uses it up. 0 when all 1000 are in use.
    uint32_t NextMenuId(bool take);
    void FreeMenuId(uint32_t id);

    virtual bool OnDeviceCommand(int command);
    virtual bool OnUpdateDeviceCommand(wxUpdateUIEvent &event);
    virtual void OnDeviceDocumentClosed(wxDocument *document);
    bool OpenDeviceView(CDeviceGeneric *device, int32_t command, wxDocTemplate *doc_template, bool force_new);
    // False only when every site is connected and none has a device.
    virtual bool NeedsNoDeviceConfiguration() const;
    // The device menu: the third top-level menu (the fourth behind a
    // maximised child's system menu, whose caption is empty) is emptied;
    // it gets the devices and the site's connection items and is enabled,
    // or reads "Urządzenia" and is greyed while the site is connected and
    // has no device.
    void BuildDeviceMenu(wxMenuBar *bar);
    // False when the menu is to stay greyed.
    virtual bool AppendDeviceMenus(wxMenu *popup);
    // The local site's device configuration.
    virtual void RunDeviceConfiguration();
    // What the main window's second pane says of the sites: empty while
    // they are connected or after the user disconnected them.
    virtual wxString ConnectionText() const;

    CSite *LocalSite() const { return m_pLocalSite; }
    const std::vector<CSite *> &Sites() const { return m_sites; }
    // The shared image list of the items' icons; an icon's index (one
    // image per icon), -1 for an icon without an image.
    wxImageList *Images() const { return m_images.get(); }
    int ImageOf(uint32_t icon);

    // The folder of the in-process server's files.
    void SetFolder(const std::string &folder) { m_folder = folder; }
    const std::string &Folder() const { return m_folder; }
    // From a site's poll thread: one refresh at a time waits for the GUI
    // thread, which runs the sites' OnRefresh, then the main window's.
    static void PostRefresh();
    // The sites look at their poll threads.
    virtual void OnRefresh();

private:
    std::vector<CSite *> m_sites;
    CSite *m_pLocalSite = nullptr;
    uint32_t m_nNextMenuId;
    std::set<uint32_t> m_usedMenuIds;
    std::unique_ptr<wxImageList> m_images;
    std::vector<std::pair<uint32_t, int>> m_iconImages;
    std::string m_folder;
};

// The program's sites in force. Tests put a list of their own in force;
// nullptr brings the program's back.
CSiteList &GetSiteList();
void SetSiteList(CSiteList *sites);
