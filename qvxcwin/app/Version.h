// The program's version texts.
#pragma once

#include "server/qvx700s.h"

class wxString;

// "%u.%u", ".%u" with a build other than 0, " beta %u" with a beta number
// other than 0: "2.1.41".
wxString FormatVersionText(const qvxs_version_t &version);
// String 505 with the version's year and text: the main window's title,
// "QELTRO RORIZI 2022, wersja 2.1.41".
wxString FormatMainTitle();
