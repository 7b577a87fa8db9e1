// What the application's start-up and shutdown need of the site list: the
// local site connected through the client library to the server library
// in-process.
#pragma once

#include <string>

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

private:
    static int OwnerCallback(void *context);

    struct Impl;
    Impl *m_impl;
    std::string m_folder;
    Refresh m_refresh = nullptr;
};
