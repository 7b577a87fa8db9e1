// Secrets typed by users (device passwords): their characters are
// overwritten before the memory is given back.
#pragma once

#include <string>

#include <wx/string.h>

void WipeText(wxString &text);
void WipeText(std::string &text);
