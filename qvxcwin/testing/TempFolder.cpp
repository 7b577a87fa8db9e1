/*
 * Makes a uniquely named folder under /tmp, reads and writes whole files in it without newline
 * translation, and deletes the tree at the end.
 */
#include "qvxcwin/testing/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

TempFolder::TempFolder() {
    char name[] = "/tmp/qvxui_XXXXXX";
    // Replaces the X's in place, so name has to be a writable array.
    if (mkdtemp(name) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        return;
    }
    m_path = name;
}

TempFolder::~TempFolder() {
    if (!m_path.empty()) {
        // Trouble while removing goes into ec instead of being thrown from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}

std::string TempFolder::Read(const std::string &name) const {
    std::ifstream f(*this / name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void TempFolder::Write(const std::string &name, const std::string &text) const {
    std::ofstream f(*this / name, std::ios::binary);
    f << text;
}
