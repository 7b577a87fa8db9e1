/*
 * Reads settings from a file's stream, or from an empty stream when the path does not exist, and
 * saves them back; saving succeeds only if opening, writing and closing all do.
 */
#include "qvxcwin/testing/ProfileFile.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

std::unique_ptr<wxFileConfig> ReadProfileFile(const std::string &path) {
    if (!wxFileName::FileExists(path)) {
        wxMemoryInputStream nothing("", 0);
        return std::make_unique<wxFileConfig>(nothing);
    }
    wxFileInputStream in(path);
    return std::make_unique<wxFileConfig>(in);
}

bool SaveProfileFile(wxFileConfig &profile, const std::string &path) {
    wxFileOutputStream out(path);
    return out.IsOk() && profile.Save(out) && out.Close();
}
