// The program's texts in the chosen language. The built-in texts (string
// table, menus, captions) are Polish; another language's are a gettext
// catalogue beside the program, <program folder>/lang/<code>/logger.mo,
// built from qvxcwin/res/lang/<code>/logger.po, so that translators work
// with the usual tools. The toolkit's own texts (stock buttons, print
// preview, its dialogs) follow the language the program shows, from the
// toolkit's catalogue (Polish from the system's wxWidgets translations;
// English is the toolkit's own), GTK's stock buttons included; never from
// the process's message locale, which GTK's own dialogs follow.
#pragma once

#include <string>

#include <wx/string.h>
#include <wx/translation.h>

// The text domain of the program's catalogue, also its file name.
inline constexpr const char *k_text_domain = "logger";

// A built-in text in the language in force: the catalogue's translation,
// or the text itself.
wxString Tr(const wxString &text);
wxString Tr(const char *utf8);
wxString Tr(const std::string &utf8);
// N_() (the toolkit's no-op marker) marks a text that a table keeps for a
// later Tr(), for the extraction of the catalogue's texts
// (tools/extract_texts.sh).

// The code of a language value: "en" for 1, empty for any other value
// (which has no catalogue).
wxString LanguageCode(long language);

struct LanguageSetUp {
    // The program's catalogue was found and read.
    bool program = false;
    // The toolkit's catalogue for that language is in use (false for
    // English, which the toolkit has built in).
    bool toolkit = false;
    // The toolkit's language: "pl" or "en".
    wxString toolkit_language;
    // The path of a catalogue that is there but was refused (damaged,
    // unreadable or too large); empty when none was.
    wxString refused;
};

// Puts a language in force for the rest of the process: language 1 takes
// <program_folder>/lang/en/logger.mo. Without that catalogue (missing, or
// refused by the check before the toolkit reads it) and for every other
// value the built-in Polish texts stay, and the toolkit speaks Polish with
// them.
LanguageSetUp InstallLanguage(long language, const wxString &program_folder);
// What start-up tells the user about the set-up: a refused catalogue by
// its path; empty when there is nothing to tell.
wxString LanguageSetUpMessage(const LanguageSetUp &setup);
// Back to the built-in texts and the toolkit's English.
void RemoveLanguage();
