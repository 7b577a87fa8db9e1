// The boundary between the program's texts (wxString) and the 8-bit texts
// in code page 1250 that files, devices and the libraries hold.
#pragma once

#include <cstddef>
#include <string>

class wxString;

// CP1250 bytes as text. The five bytes CP1250 leaves undefined become
// U+FFFD, so nothing else of the text is lost.
wxString FromCp1250(const char *bytes, size_t length);
wxString FromCp1250(const std::string &bytes);
wxString FromCp1250(const char *text);  // NUL-terminated; nullptr gives ""

// The text in CP1250. A character that CP1250 cannot hold is refused: the
// result is false, out is left empty and *error (when given) names the
// character; nothing is dropped or replaced silently.
bool ToCp1250(const wxString &text, std::string &out, wxString *error);
// The program's own texts (string table, formatted numbers and names) in
// CP1250; empty for a text that CP1250 cannot hold.
std::string Cp1250Bytes(const wxString &text);
