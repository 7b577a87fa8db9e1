// Settings files that cannot be read as they are: the program keeps the
// damaged file beside the original under another name, tells the user, and
// starts with the defaults instead of ending.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

// The profile (window placement, recent files, language) is small; a file
// above this is no profile the program wrote.
constexpr uint64_t k_profile_max = 1u << 20;

// Whether a reading failure means the file's contents are damaged (13, a
// line the reader refuses, a token too long), not that it cannot be read.
bool IsDamagedSettings(int code);

// 0 when the profile can be read: missing, or a regular file of at most
// k_profile_max bytes; 13 otherwise (a FIFO is looked at without waiting).
int CheckProfileFile(const std::string &path);

// Renames the file (a symbolic link's target, the link staying) to
// "<name>.damaged", or "<name>.damaged-2" ... when that is taken; never
// over an existing file. 0 with the new path, or an error code.
int KeepDamagedFileAside(const std::string &path, std::string *aside);

// The message that names the file and where it went (aside empty: it could
// not be kept aside and stays as it is).
wxString DamagedSettingsText(const std::string &path, const std::string &aside);
// Message 5089 with the file's name, for a file that cannot be read.
wxString UnreadableSettingsText(const std::string &path);

// Checks the profile before it is read; a damaged one is kept aside and the
// user told. False when it is damaged and could not be moved: then it is
// neither read nor written.
bool PrepareProfile(const std::string &path);
