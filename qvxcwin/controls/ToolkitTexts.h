// The toolkit's own texts (its message captions, the print preview and its
// buttons, "Page 1 of 2") in the language the program shows, from the
// catalogue installed with the toolkit: never the process locale's.
#pragma once

#include <wx/intl.h>

// Installs the toolkit's catalogue for `language` in place of any before;
// false (the toolkit's English kept) when it is not installed here.
bool UseToolkitTexts(wxLanguage language);
