// A temporary user folder with a generated "qvxs.cfg" for the server library
// loaded in-process.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/err.h"
#include "qvxcwin/client/qvxc.h"
#include "server/tests/test_util.h"

// Helpers the client tests build on: a snapshot of the library's last error, a temporary folder
// that lives as long as one test, and a loop that opens a remote session. The snapshot copies the
// text into its own string, so it no longer depends on the library's pointer. Tests write the
// configuration into dir before they open the server library on it.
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
        // mkdtemp replaces the X's in place, so the template has to be a writable array.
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

// A remote session to an access point whose thread may not listen yet.
inline int open_remote_when_listening(qvxc_session_t *session, const std::string &address,
                                      const char *user, const char *password) {
    int rc = -1;
    // At most 200 tries with 10 ms after each failure, about 2 s of sleep in all.
    for (int i = 0; i < 200 && rc != 0; ++i) {
        *session = {};
        rc = qvxc_session_open_remote(session, address.c_str(), user, password);
        if (rc != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return rc;
}
