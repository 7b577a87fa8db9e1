// The texts a window shows that are Polish, for the checks that a window in
// English has none of the program's own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

class wxDialog;
class wxWindow;

// The window's and its children's captions and shown values, the items of their choices, the
// page names of their notebooks and the column headers of their lists that
// hold a Polish letter or a word only the Polish texts of the shipped
// catalogue use.
std::vector<wxString> PolishTexts(wxWindow *window);

// The buttons of the window and its children whose captions are the
// toolkit's English stock labels ("Cancel", "Yes", ...): a window in Polish
// shows none, whatever the desktop's locale.
std::vector<wxString> EnglishButtons(wxWindow *window);

using TextCheck = std::vector<wxString> (*)(wxWindow *);

// PolishTexts and the labels CutLabels finds cut or outside their window:
// what a window in English must not show.
std::vector<wxString> PolishOrCutTexts(wxWindow *window);

// What check finds in a window, each as "<where>: <text>" (UTF-8, so that a
// failed test prints it readably).
std::vector<std::string> FoundIn(wxWindow *window, const wxString &where, TextCheck check);

// What check finds in every modal dialog act opens that which takes (every
// one without which); each is answered Cancel without being shown, others
// (the progress of a request) run. dialogs counts those looked at.
std::vector<std::string> FoundInDialogs(const std::function<void()> &act, TextCheck check, int *dialogs = nullptr,
                                        const std::function<bool(wxDialog *)> &which = {});

// Whether a text is Polish: a Polish letter or a word only the Polish texts
// of the shipped catalogue use.
bool IsPolishText(const wxString &text);

// Puts English in force with the catalogue the program ships (false when it
// is missing); RemoveLanguage() ends it.
bool InstallShippedEnglish();
