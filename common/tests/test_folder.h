// A private folder for one test's files and FIFOs: the suite runs in
// parallel and several copies of it may run at once, so no test shares a
// fixed name in the common temporary folder. Removed with its contents.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

class TestFolder {
public:
    TestFolder() {
        const char *base = getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/qvxtest_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
        else ADD_FAILURE() << "mkdtemp failed for " << pattern;
    }
    ~TestFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder &) = delete;
    TestFolder &operator=(const TestFolder &) = delete;

    const std::string &path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
