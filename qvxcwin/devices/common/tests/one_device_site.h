// The server library loaded in-process on a site of one device, as the
// program runs it: site "lab" with the device as device 1, written into the
// test's folder, and the site opened over that folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/testing/TempFolder.h"

// The context of the site's device, or null after a test failure.
inline qvxc_device_t *OpenOneDeviceSite(qvxc_site_t &site, const TempFolder &folder, const std::string &name,
                                        const std::string &type, const std::string &path) {
    folder.Write("qvxs.cfg", "/site\nname lab\n/device\ntimeout 2000\nerror_retries 2\n/device/1\nname " + name +
                                 "\ntype " + type + "\npath " + path + "\n");
    std::memset(&site, 0, sizeof site);
    qvxc_site_reset(&site);
    const char *dir = folder.path().c_str();
    const int rc = qvxc_site_open_dll(&site, [](void *) { return 0; }, nullptr, dir, dir, dir);
    if (rc != 0) {
        ADD_FAILURE() << "the site did not open: " << rc;
        return nullptr;
    }
    list_node_t *cursor = nullptr;
    qvxc_device_t *context = qvxc_site_device_first(&site, &cursor);
    EXPECT_NE(nullptr, context);
    return context;
}
