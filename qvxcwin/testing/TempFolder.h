// A private temporary folder (mkdtemp), removed with everything in it.
#pragma once

#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    // A copy would name the same folder, and the first of the two destroyed would remove it under
    // the other.
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return m_path; }
    std::string operator/(const std::string &name) const { return m_path + "/" + name; }

    std::string Read(const std::string &name) const;
    void Write(const std::string &name, const std::string &text) const;

private:
    // Has no slash at the end; empty when the folder could not be made.
    std::string m_path;
};
