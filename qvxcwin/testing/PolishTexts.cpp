/*
 * Gathers the texts of a window tree and judges their language. IsPolishText looks for a Polish
 * letter, then for a word from PolishWords, a set drawn from the shipped English catalogue.
 * Collect applies it to what the windows hold, while CollectEnglishButtons looks for the opposite,
 * stock captions left in English. Functions of the TextCheck type can be passed to FoundIn, which
 * labels their findings, or to FoundInDialogs, which runs an action while a modal hook applies the
 * check to the dialogs it opens.
 */
#include "qvxcwin/testing/PolishTexts.h"

#include <cctype>
#include <fstream>
#include <set>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/window.h>

#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/LabelFit.h"

namespace {

// The words of four letters or more, lower-cased (ASCII letters only: a
// Polish letter is kept as it is).
std::set<std::string> Words(const std::string &text) {
    // Length is counted in UTF-8 bytes, so a Polish letter counts as two. "Czas od:" gives only
    // "czas", since "od" is too short.
    std::set<std::string> words;
    std::string word;
    auto close = [&] {
        if (word.size() >= 4) words.insert(word);
        word.clear();
    };
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u) != 0) word += static_cast<char>(std::tolower(u));
        else if (u >= 0x80) word += c;
        else close();
    }
    // A word that runs to the end of the text has no separator after it to close it.
    close();
    return words;
}

// Reads the quoted text of a catalogue line and those continuing it.
std::string Quoted(const std::string &line) {
    std::string out;
    const size_t begin = line.find('"'), end = line.rfind('"');
    if (begin == std::string::npos || end <= begin) return out;
    for (size_t i = begin + 1; i < end; i++) {
        if (line[i] == '\\' && i + 1 < end) {
            const char e = line[++i];
            // An escaped n or t becomes a line break or a tab; another escaped character, such as
            // a quote or a backslash, stands for itself.
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            out += line[i];
        }
    }
    return out;
}

// Words of the shipped catalogue's Polish texts that none of its English
// texts uses: a text holding one is Polish even without a Polish letter
// ("Czas od:").
const std::set<std::string> &PolishWords() {
    // Built on the first call and kept. A catalogue that cannot be opened gives an empty set,
    // which leaves IsPolishText with the letters alone.
    static const std::set<std::string> words = [] {
        std::set<std::string> polish, english;
        std::ifstream f(QVX_SOURCE_DIR "/qvxcwin/res/lang/en/logger.po");
        std::set<std::string> *into = nullptr;
        std::string text;
        // Adds the words of the text read so far to the set its keyword chose; before the first
        // keyword there is no set, and the text is dropped.
        auto flush = [&] {
            if (into != nullptr)
                for (const std::string &w : Words(text)) into->insert(w);
            text.clear();
        };
        for (std::string line; std::getline(f, line);) {
            if (line.rfind("msgid ", 0) == 0) {
                flush();
                // The msgids are the Polish texts, the msgstrs their English translations.
                into = &polish;
                text = Quoted(line);
            } else if (line.rfind("msgstr ", 0) == 0) {
                flush();
                into = &english;
                text = Quoted(line);
            } else if (!line.empty() && line[0] == '"') {
                text += Quoted(line);
            }
        }
        flush();
        // A word used on both sides does not tell the languages apart, so it goes.
        for (const std::string &w : english) polish.erase(w);
        return polish;
    }();
    return words;
}

}  // namespace

bool IsPolishText(const wxString &text) {
    static const wxString letters = wxString::FromUTF8("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    for (wxUniChar c : text)
        if (letters.Find(c) != wxNOT_FOUND) return true;
    for (const std::string &w : Words(text.utf8_string()))
        if (PolishWords().count(w) != 0) return true;
    return false;
}

namespace {

// Hidden windows are visited too, unlike in CutLabels, so notebook pages that are not in front are
// also checked.
void Collect(wxWindow *window, std::vector<wxString> &found) {
    auto check = [&](const wxString &text) {
        if (IsPolishText(text)) found.push_back(text);
    };
    check(window->GetLabel());
    if (auto *display = dynamic_cast<CStaticTextDisplay *>(window)) check(display->GetText());
    if (auto *choice = dynamic_cast<wxChoice *>(window))
        for (unsigned i = 0; i < choice->GetCount(); i++) check(choice->GetString(i));
    if (auto *book = dynamic_cast<wxBookCtrlBase *>(window))
        for (size_t i = 0; i < book->GetPageCount(); i++) check(book->GetPageText(i));
    if (auto *list = dynamic_cast<wxListCtrl *>(window); list != nullptr && list->InReportView())
        for (int i = 0; i < list->GetColumnCount(); i++) {
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            if (list->GetColumn(i, column)) check(column.GetText());
        }
    for (wxWindow *child : window->GetChildren()) Collect(child, found);
}

void CollectEnglishButtons(wxWindow *window, std::vector<wxString> &found) {
    static const char *const stock[] = {"OK", "Cancel", "Close", "Yes", "No", "Apply", "Help", "Save",
                                        "Open", "Delete", "Print", "Add", "Remove", "Next", "Back", "Finish"};
    if (auto *button = dynamic_cast<wxButton *>(window)) {
        // The access-key mark goes first, so that "&Cancel" matches "Cancel". The whole caption
        // must match: "Cancel all" is not reported.
        wxString label = wxControl::RemoveMnemonics(button->GetLabel());
        // "OK" is the same in Polish.
        for (const char *text : stock)
            if (label == text && label != "OK") found.push_back(button->GetLabel());
    }
    for (wxWindow *child : window->GetChildren()) CollectEnglishButtons(child, found);
}

}  // namespace

std::vector<wxString> EnglishButtons(wxWindow *window) {
    std::vector<wxString> found;
    CollectEnglishButtons(window, found);
    return found;
}

std::vector<wxString> PolishTexts(wxWindow *window) {
    std::vector<wxString> found;
    Collect(window, found);
    return found;
}

std::vector<wxString> PolishOrCutTexts(wxWindow *window) {
    std::vector<wxString> found = PolishTexts(window);
    // The prefix tells a label that does not fit from a Polish text in the same list.
    for (const std::string &cut : CutLabels(window)) found.push_back("cut: " + wxString::FromUTF8(cut));
    return found;
}

std::vector<std::string> FoundIn(wxWindow *window, const wxString &where, TextCheck check) {
    std::vector<std::string> found;
    for (const wxString &text : check(window)) found.push_back((where + ": " + text).utf8_string());
    return found;
}

namespace {

class CheckingHook : public wxModalDialogHook {
public:
    // Registered for as long as the object lives, so wx calls Enter for the modal dialogs opened
    // in that time.
    CheckingHook(TextCheck check, const std::function<bool(wxDialog *)> &which) : m_check(check), m_which(which) {
        Register();
    }
    ~CheckingHook() override { Unregister(); }
    int Enter(wxDialog *dialog) override {
        // wxID_NONE lets the dialog run as usual; another value makes ShowModal return it at once.
        if (m_which && !m_which(dialog)) return wxID_NONE;
        count++;
        for (std::string &line : FoundIn(dialog, dialog->GetTitle(), m_check)) found.push_back(std::move(line));
        return wxID_CANCEL;
    }
    void Exit(wxDialog *) override {}

    std::vector<std::string> found;
    int count = 0;

private:
    TextCheck m_check;
    std::function<bool(wxDialog *)> m_which;
};

}  // namespace

std::vector<std::string> FoundInDialogs(const std::function<void()> &act, TextCheck check, int *dialogs,
                                        const std::function<bool(wxDialog *)> &which) {
    // The hook is a local object, so it is unregistered on return, even when act throws.
    CheckingHook hook(check, which);
    act();
    // The count lets a test tell dialogs without findings from no dialog having opened at all.
    if (dialogs != nullptr) *dialogs = hook.count;
    return hook.found;
}

bool InstallShippedEnglish() { return InstallLanguage(1, QVX_PROGRAM_FOLDER).program; }
