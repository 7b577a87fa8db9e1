// Where the program finds what ships with it and keeps what it writes.
#pragma once

#include <string>

// The folder of the running program, without a closing '/'; empty when it
// cannot be read.
std::string ProgramFolder();
// The user's configuration folder of the program, created (0700) when
// missing: $XDG_CONFIG_HOME/QELTRO/logger, else ~/.config/QELTRO/logger.
// It holds qvxc.cfg, the profile and the in-process server's files. 0 or
// an error code.
int UserConfigFolder(std::string &folder);
// Creates every missing folder of a path with the mode; 0 or an error code.
int MakeFolders(const std::string &path, unsigned mode);
