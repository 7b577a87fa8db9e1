// A temporary user folder with a generated "qvxs.cfg" for the server library
// loaded in-process.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/err.h"
#include "qvxcwin/client/qvxc.h"
#include "server/tests/test_util.h"

struct LastError {
    int code = 0;
    int cause = 0;
    std::string text;
    static LastError Get() {
        LastError e;
        const char *t = nullptr;
        qvxc_get_error(&e.code, &e.cause, &t);
        e.text = t != nullptr ? t : "";
        return e;
    }
};

class UserFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/qvxc_test_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        dir = name;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void WriteConfig(const std::string &text) {
        std::ofstream f(dir + "/qvxs.cfg", std::ios::binary);
        f << text;
    }
    std::string dir;
};
