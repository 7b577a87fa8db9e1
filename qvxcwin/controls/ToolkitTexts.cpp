/*
 * Loads the toolkit's catalogue for a language and puts it in force only once loading has
 * succeeded, so a failure leaves the earlier translations alone.
 */
#include "qvxcwin/controls/ToolkitTexts.h"

#include <cstdio>
#include <memory>

#include <wx/translation.h>

bool UseToolkitTexts(wxLanguage language) {
    auto translations = std::make_unique<wxTranslations>();
    translations->SetLanguage(language);
    // English needs no catalogue, being the language of the toolkit's built-in texts.
    if (language != wxLANGUAGE_ENGLISH && language != wxLANGUAGE_ENGLISH_US && !translations->AddStdCatalog()) {
        fprintf(stderr, "logger: the toolkit's texts in %s are not installed: they stay in English\n",
                static_cast<const char *>(wxLocale::GetLanguageCanonicalName(language).utf8_str()));
        return false;
    }
    wxTranslations::Set(translations.release());
    return true;
}
