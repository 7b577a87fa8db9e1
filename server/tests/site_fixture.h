// A server opened on a folder of its own with the test drivers in place, and
// a site rebuilt from a configuration text.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "server/drivers/qvxs_driver.h"
#include "server/qvxs.h"
#include "server/qvxs_group.h"
#include "server/tests/test_controls.h"
#include "server/tests/test_driver.h"
#include "server/tests/test_util.h"

inline std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class SiteFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/qvxs_site_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        dir = name;
        ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
        test_control_reset();
        test_comm_register();
        qvxs_device_types_replace(test_device_types);
        controls_.Set([](qvxs_test_controls_t &c) { c.group = {2, 1, 1, 20, 1}; });
    }
    void TearDown() override {
        qvxs_close();
        qvxs_device_types_replace(nullptr);
        std::filesystem::remove_all(dir);
    }
    // The settings replaced by the text and the site built from them.
    int rebuild(const std::string &text) {
        qvxs_site_destroy();
        cfg_tree_t *settings = qvxs_settings_lock();
        int rc = cfg_parse(settings, text.c_str());
        qvxs_settings_unlock();
        if (rc != 0) return rc;
        return qvxs_site_create(settings);
    }
    TestControls controls_;
    std::string dir;
};
