// Catalogues of the program's texts as translators make them: PO entries
// compiled by gettext's msgfmt.
#pragma once

#include <string>

// Writes <program_folder>/lang/<code>/logger.mo from PO entries
// ("msgid ...\nmsgstr ...\n" pairs, UTF-8); false when msgfmt refuses them.
bool MakeCatalogue(const std::string &program_folder, const std::string &code, const std::string &entries);
