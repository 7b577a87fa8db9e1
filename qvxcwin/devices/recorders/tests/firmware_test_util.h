// Firmware images of tests: the profile that names the installed ones, a
// test image and a placeholder, and the names a folder holds.
#pragma once

#include <dirent.h>

#include <string>
#include <vector>

#include <wx/fileconf.h>

// The names in a folder.
inline std::vector<std::string> FolderNames(const std::string &path) {
    std::vector<std::string> names;
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr) return names;
    while (dirent *e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(dir);
    return names;
}

// The profile of the program for the life of the object: one in memory
// whose "Firmware" keys name the images given; the previous one again
// afterwards.
class FirmwareProfile {
public:
    FirmwareProfile(const std::string &tq205, const std::string &tq226) {
        m_profile = new wxFileConfig("logger", "QELTRO", wxString(), wxString(), 0);
        m_profile->Write("/Firmware/TQ205", wxString::FromUTF8(tq205));
        m_profile->Write("/Firmware/TQ226", wxString::FromUTF8(tq226));
        m_previous = wxConfigBase::Set(m_profile);
    }
    // The image of one more kind ("TQ237").
    FirmwareProfile &With(const char *kind, const std::string &path) {
        m_profile->Write(wxString("/Firmware/") + kind, wxString::FromUTF8(path));
        return *this;
    }
    ~FirmwareProfile() {
        wxConfigBase::Set(m_previous);
        delete m_profile;
    }
    FirmwareProfile(const FirmwareProfile &) = delete;
    FirmwareProfile &operator=(const FirmwareProfile &) = delete;

private:
    wxConfigBase *m_profile = nullptr;
    wxConfigBase *m_previous = nullptr;
};

// A small image the simulated loader takes: a jump to itself and the reset
// vector.
inline const char *TestFirmwareText() { return "@4400\r\n3F 40 00 44 30 40 00 44\r\n@FFFE\r\n00 44\r\nq\r\n"; }

// A placeholder as the build makes one: its first bytes mark it.
inline std::string PlaceholderFirmwareText(const char *line_end = "\n") {
    return std::string("@4400") + line_end + "51 56 58 20 50 4C 41 43 45 48 4F 4C 44 45 52 3A" + line_end +
           "20 4E 4F 54 20 41 20 46 49 52 4D 57 41 52 45 20" + line_end + "00 01 02 03" + line_end + "q" +
           line_end;
}
