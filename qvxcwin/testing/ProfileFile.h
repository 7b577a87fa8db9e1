// A settings file read and saved through streams, for the tests without
// windows: a wxFileConfig made over a path asks the toolkit for the
// user's folders, which needs an application object those tests lack.
#pragma once

#include <memory>
#include <string>

class wxFileConfig;

// The file's settings; empty when there is no file yet.
std::unique_ptr<wxFileConfig> ReadProfileFile(const std::string &path);
bool SaveProfileFile(wxFileConfig &profile, const std::string &path);
