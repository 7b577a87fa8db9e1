// The program's texts in the chosen language: the catalogue beside the
// program, the built-in Polish texts without it, the toolkit's own texts
// in the same language, and the catalogue that ships with the program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include <wx/init.h>
#include <wx/stockitem.h>
#include <wx/translation.h>

#include "common/conv.h"
#include "qvxcwin/res/Menus.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/Catalogue.h"
#include "qvxcwin/testing/PolishTexts.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// The toolkit finds its catalogues through the application object, as in
// the program.
class ToolkitEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test and TearDown once after the last, so the tests below can use
    // the toolkit without starting it themselves.
    void SetUp() override { ASSERT_TRUE(wxInitialize()); }
    void TearDown() override { wxUninitialize(); }
};
::testing::Environment *const g_toolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// Kept small on purpose: "Nie" and text 5216 have no entry, which lets the tests see what happens
// to a text the catalogue lacks. The doubled backslashes leave a PO escape in the file instead of
// a real line break.
const char *const k_entries =
    "msgid \"&Plik\"\nmsgstr \"&File\"\n\n"
    "msgid \"Zbiór danych\"\nmsgstr \"Data set\"\n\n"
    "#, c-format\n"
    "msgid \"Kod błędu: %u\\nOpis błędu: %s\"\nmsgstr \"Error code: %u\\nError description: %s\"\n";

// Looked at only to give a clear message when the toolkit's Polish texts are not installed;
// InstallLanguage is not given this path.
const char *const k_toolkit_polish = "/usr/share/locale/pl/LC_MESSAGES/wxstd-3.2.mo";

class LanguageTest : public ::testing::Test {
protected:
    // The language installed by a test holds for the whole process. Removing it here works even
    // when an assertion ended the test early, so the next test starts clean.
    void TearDown() override { RemoveLanguage(); }
    wxString Folder() const { return wxString::FromUTF8(folder.path()); }
    TempFolder folder;
};

// Decodes as UTF-8 explicitly, since a plain conversion from char would depend on the locale.
wxString Polish(const char *text) { return wxString::FromUTF8(text); }

}  // namespace

TEST_F(LanguageTest, EnglishCatalogueBesideTheProgramTranslatesTableAndCaptions) {
    ASSERT_TRUE(MakeCatalogue(folder.path(), "en", k_entries));
    // The number is the language setting: 1 asks for English and 0 for Polish.
    const LanguageSetUp setup = InstallLanguage(1, Folder());
    EXPECT_TRUE(setup.program);
    EXPECT_EQ(wxString("en"), setup.toolkit_language);
    // No toolkit catalogue is loaded for English, because the toolkit's texts are written in
    // English already.
    EXPECT_FALSE(setup.toolkit);
    EXPECT_EQ(wxString("Data set"), LoadString(1800));
    EXPECT_EQ(wxString("&File"), Tr("&Plik"));
    // The format is translated first and filled in afterwards, so the translation must take the
    // number and the string in the same order as the Polish text.
    EXPECT_EQ(wxString("Error code: 7\nError description: x"), wxString::Format(LoadString(1015), 7u, "x"));
    // What the catalogue lacks stays Polish, whole.
    EXPECT_EQ(Polish("Nowe ustawienia będą widoczne po ponownym uruchomieniu programu"), LoadString(5216));
    EXPECT_EQ(wxString("Nie"), Tr("Nie"));
    // The catalogue's header is no text.
    EXPECT_TRUE(Tr(wxString()).empty());
    // The toolkit speaks its own English.
    EXPECT_EQ(wxString("&Yes"), wxGetStockLabel(wxID_YES));
}

TEST_F(LanguageTest, WithoutAnEnglishCatalogueEverythingStaysPolish) {
    // Each case must end in Polish, either because the English catalogue is absent or damaged or
    // because English was not chosen. The good catalogue is paired only with settings other than
    // 1, to show that its mere presence changes nothing.
    struct Case {
        const char *name;
        long language;
        enum { kNone, kGood, kForeign, kCutShort, kHeaderPastTheEnd } catalogue;
    } cases[] = {
        {"English chosen, no catalogue", 1, Case::kNone},
        {"English chosen, catalogue of another format", 1, Case::kForeign},
        {"English chosen, catalogue cut short", 1, Case::kCutShort},
        {"English chosen, count 0 and the header past the end", 1, Case::kHeaderPastTheEnd},
        {"Polish chosen, English catalogue there", 0, Case::kGood},
        {"not chosen yet", -1, Case::kGood},
        {"a value with no language code", 2, Case::kGood},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one case's catalogue from being found by the next.
        TempFolder program;
        if (c.catalogue != Case::kNone) {
            ASSERT_TRUE(MakeCatalogue(program.path(), "en", k_entries));
        }
        const std::string made = program.Read("lang/en/logger.mo");
        // These first four bytes are the magic number in big-endian order, so the file starts like
        // a catalogue and has to be refused for what follows.
        if (c.catalogue == Case::kForeign) program.Write("lang/en/logger.mo", "\x95\x04\x12\xde not a catalogue");
        if (c.catalogue == Case::kCutShort) program.Write("lang/en/logger.mo", made.substr(0, made.size() / 2));
        if (c.catalogue == Case::kHeaderPastTheEnd) {
            // The count at 8; the header's translated string's offset in
            // the first entry of the translations' table, whose offset is
            // at 16: the toolkit would search that string for its header
            // lines.
            std::string bytes = made;
            auto *at = reinterpret_cast<uint8_t *>(bytes.data());
            conv_put_u32_le(at + 8, 0);
            // The word at 16 gives the translations' table; its first entry holds a length and
            // then, 4 bytes on, the offset that is overwritten here. The file keeps its size, so
            // the new offset lies far past the end.
            conv_put_u32_le(at + conv_get_u32_le(at + 16) + 4, 0x7FFFFFF0);
            program.Write("lang/en/logger.mo", bytes);
        }
        const LanguageSetUp setup = InstallLanguage(c.language, wxString::FromUTF8(program.path()));
        // In this table a catalogue that is there while English is chosen is a bad one, so these
        // two conditions are enough to expect a refusal.
        const bool damaged = c.language == 1 && c.catalogue != Case::kNone;
        const wxString path = wxString::FromUTF8(program.path()) + "/lang/en/logger.mo";
        // A catalogue refused is named; none there, or not asked for, is not.
        EXPECT_EQ(damaged ? path : wxString(), setup.refused);
        EXPECT_EQ(damaged, LanguageSetUpMessage(setup).Contains(path));
        EXPECT_EQ(damaged, LanguageSetUpMessage(setup).Contains(Polish("w języku polskim")));
        EXPECT_FALSE(setup.program);
        EXPECT_EQ(wxString("pl"), setup.toolkit_language);
        EXPECT_EQ(Polish("Zbiór danych"), LoadString(1800));
        EXPECT_EQ(wxString("&Plik"), Tr("&Plik"));
        // TearDown runs only after the last case, so each case has to undo its own language.
        RemoveLanguage();
    }
}

TEST_F(LanguageTest, PolishTextsComeWithTheToolkitsPolishCatalogue) {
    struct stat st;
    ASSERT_EQ(0, stat(k_toolkit_polish, &st)) << k_toolkit_polish << " is missing: tools/deps.sh installs wx3.2-i18n";
    const LanguageSetUp setup = InstallLanguage(0, Folder());
    EXPECT_TRUE(setup.toolkit);
    EXPECT_EQ(wxString("&Tak"), wxGetStockLabel(wxID_YES));
    EXPECT_EQ(wxString("&Nie"), wxGetStockLabel(wxID_NO));
    EXPECT_EQ(wxString("Zam&knij"), wxGetStockLabel(wxID_CLOSE));
    // The toolkit's texts are looked up by their English wording, the program's own by their
    // Polish wording.
    EXPECT_EQ(Polish("Podgląd wydruku"), wxGetTranslation("Print Preview"));
    // Our own texts are not the toolkit's to translate.
    EXPECT_EQ(Polish("Zbiór danych"), LoadString(1800));
    // Back to English once the language is removed.
    RemoveLanguage();
    EXPECT_EQ(wxString("&Yes"), wxGetStockLabel(wxID_YES));
}

// ---------------------------------------------------------------------------
// The catalogue that ships.

namespace {

// One C escape sequence of a string literal or of a PO string, from
// text[i] (just after the backslash); i moves past it.
void Unescape(const std::string &text, size_t &i, std::string &out) {
    // The caller must make sure that a character follows the backslash.
    const char c = text[i++];
    switch (c) {
        case 'n': out += '\n'; return;
        case 't': out += '\t'; return;
        case 'r': out += '\r'; return;
        case '0': out += '\0'; return;
        case 'x': {
            size_t used = 0;
            // Takes at most two hexadecimal digits, and stoi reports how many it used: for \xBF it
            // reads "BF", adds the byte 0xBF and moves i on by 2.
            out += static_cast<char>(std::stoi(text.substr(i, 2), &used, 16));
            i += used;
            return;
        }
        default: out += c; return;  // \" \\ \'
    }
}

// The string literals of C++ sources, adjacent ones joined, comments and
// character literals skipped.
void CollectLiterals(const std::string &code, std::set<std::string> &literals) {
    std::string joined;
    bool open = false;  // a literal was read and may continue
    size_t i = 0;
    // The flag, not the length of the text, decides whether to store, so an empty literal counts
    // too. Calling it with nothing open is harmless.
    auto close = [&] {
        if (open) literals.insert(joined);
        joined.clear();
        open = false;
    };
    while (i < code.size()) {
        const char c = code[i];
        if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
            i = code.find('\n', i);
            if (i == std::string::npos) break;
        } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
            i = code.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (c == '\'') {
            close();
            // Skipping character literals keeps a '"' from being read as the start of a string. An
            // escaped character is stepped over, so the quote in '\'' does not end the literal
            // early.
            for (i++; i < code.size() && code[i] != '\''; i++)
                if (code[i] == '\\') i++;
            i++;
        } else if (c == '"') {
            for (i++; i < code.size() && code[i] != '"';) {
                if (code[i] == '\\') {
                    i++;
                    // Unescape moves i past the sequence, which is why the loop header has no step
                    // of its own. An escaped quote therefore does not end the literal.
                    Unescape(code, i, joined);
                } else {
                    joined += code[i++];
                }
            }
            i++;
            open = true;
        } else if (isspace(static_cast<unsigned char>(c))) {
            i++;
        } else {
            close();
            i++;
        }
    }
    // Stores a literal that ends the text with nothing after it to close it.
    close();
}

// The program's sources (not its tests), relative to the checkout.
std::vector<std::string> ProgramSources() {
    std::vector<std::string> found;
    namespace fs = std::filesystem;
    const std::string root = QVX_SOURCE_DIR;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(root + "/qvxcwin")) {
        const std::string path = e.path().string();
        if (!e.is_regular_file() || path.find("/tests/") != std::string::npos ||
            path.find("/testing/") != std::string::npos || path.find("/fuzz/") != std::string::npos)
            continue;
        if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
        // The extra 1 drops the slash after the root. The result has the form in which
        // data_texts.txt names a file, and the two are compared as strings.
        found.push_back(path.substr(root.size() + 1));
    }
    // Directory iteration has no fixed order; sorting makes a failure list the files in the same
    // order on each run.
    std::sort(found.begin(), found.end());
    return found;
}

// A file that cannot be opened gives an empty text, not an error.
std::string ReadSource(const std::string &relative) {
    std::ifstream f(std::string(QVX_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Puts the literals of the program's sources into one set, so a text used in several places counts
// once and its file is not recorded.
std::set<std::string> ProgramLiterals() {
    std::set<std::string> literals;
    namespace fs = std::filesystem;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(std::string(QVX_SOURCE_DIR) + "/qvxcwin")) {
        const std::string path = e.path().string();
        if (!e.is_regular_file() || path.find("/tests/") != std::string::npos ||
            path.find("/testing/") != std::string::npos)
            continue;
        if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
        std::ifstream f(path, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        CollectLiterals(s.str(), literals);
    }
    return literals;
}

struct PoEntry {
    std::string msgid, msgstr;
    // Where the msgid starts, counted from 1, so that a failed check can point into the PO file.
    int line = 0;
};

// The entries of a PO file (no contexts, no plurals: the program has none).
std::vector<PoEntry> ReadPo(const std::string &path) {
    std::vector<PoEntry> entries;
    std::ifstream f(path);
    std::string line;
    // The string that continuation lines are added to. It points into the last entry, so it is set
    // again after each push_back, which may move the entries.
    std::string *target = nullptr;
    int number = 0;
    // Takes what lies between the first quote at or after the given position and the last quote of
    // the line; escaped quotes in between are part of the text.
    auto quoted = [](const std::string &text, size_t from, std::string &out) {
        const size_t begin = text.find('"', from);
        const size_t end = text.rfind('"');
        for (size_t i = begin + 1; i < end;) {
            if (text[i] == '\\') {
                i++;
                Unescape(text, i, out);
            } else {
                out += text[i++];
            }
        }
    };
    while (std::getline(f, line)) {
        number++;
        // The blank in the prefix matters: a msgid_plural line does not match and is reported by
        // the last branch.
        if (line.rfind("msgid ", 0) == 0) {
            entries.push_back({});
            entries.back().line = number;
            target = &entries.back().msgid;
            quoted(line, 5, *target);
        } else if (line.rfind("msgstr ", 0) == 0 && !entries.empty()) {
            target = &entries.back().msgstr;
            quoted(line, 6, *target);
        } else if (line.rfind('"', 0) == 0 && target != nullptr) {
            quoted(line, 0, *target);
        } else {
            // Blank lines and comments end the current text. Anything else is reported but does
            // not stop the reading, and a quoted line after such a break is reported as well,
            // since it belongs to no text.
            EXPECT_TRUE(line.empty() || line[0] == '#') << path << ":" << number << ": " << line;
            target = nullptr;
        }
    }
    return entries;
}

// The printf conversions of a text, in order ("%%" included).
std::vector<std::string> Conversions(const std::string &text) {
    // For "Kod błędu: %u\nOpis błędu: %s" the result is "%u", "%s". The order is kept because
    // arguments are passed by position. The expression is static so that it is compiled only once.
    static const std::regex conversion("%[-+ #0]*[0-9*]*(\\.[0-9*]+)?(hh|h|ll|l|z|j|t|L)?[diouxXeEfFgGcsp%]");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

const std::string k_shipped = std::string(QVX_SOURCE_DIR) + "/qvxcwin/res/lang/en/logger.po";

}  // namespace

TEST(ShippedCatalogue, EveryEntryIsATextOfTheProgramAndKeepsItsFormat) {
    const std::set<std::string> literals = ProgramLiterals();
    // A low count means that the sources were not found or not read; then the checks below would
    // say nothing useful.
    ASSERT_GT(literals.size(), 500u);
    std::map<std::string, unsigned> commands;  // a command's prompt and tooltip
    const StringTableView all = AllStrings();
    // Numbers from 32768 up are taken as commands. The text is the key, so the one shared by 32869
    // and 32884 makes a single entry.
    for (size_t i = 0; i < all.count; i++)
        if (all.entries[i]->id >= 32768) commands[all.entries[i]->text] = all.entries[i]->id;

    // Shortcuts are compared for menu captions only; elsewhere a tab is ordinary text.
    std::set<std::string> menu_captions;
    for (const MenuRow &top : *LoadMenuResource(128))
        for (const MenuItemRow &item : top.items)
            if (item.caption != nullptr) menu_captions.insert(item.caption);

    const std::vector<PoEntry> entries = ReadPo(k_shipped);
    ASSERT_GT(entries.size(), 1u);
    EXPECT_TRUE(entries[0].msgid.empty());  // the header
    std::set<std::string> seen;
    // Starts at 1 because entry 0 is the catalogue's header, whose msgid is empty.
    for (size_t i = 1; i < entries.size(); i++) {
        const PoEntry &e = entries[i];
        SCOPED_TRACE(k_shipped + ":" + std::to_string(e.line) + ": " + e.msgid);
        // A text changed in the sources leaves its translation unused.
        EXPECT_EQ(1u, literals.count(e.msgid)) << "no such text in the program";
        EXPECT_TRUE(seen.insert(e.msgid).second) << "twice";
        EXPECT_FALSE(e.msgstr.empty());
        // A different type or order of conversions would make the translated format read the wrong
        // arguments.
        EXPECT_EQ(Conversions(e.msgid), Conversions(e.msgstr));
        // Access keys and menu shortcuts stay; a command's prompt keeps
        // its tooltip after the line break.
        EXPECT_EQ(std::count(e.msgid.begin(), e.msgid.end(), '&'), std::count(e.msgstr.begin(), e.msgstr.end(), '&'));
        const size_t tab = e.msgid.find('\t');
        if (menu_captions.count(e.msgid) != 0 && tab != std::string::npos) {
            EXPECT_NE(std::string::npos, e.msgstr.find('\t'));
            // The part from the tab on is the shortcut shown in the menu and must be the same in
            // both languages, tab included.
            EXPECT_EQ(e.msgid.substr(tab), e.msgstr.substr(e.msgstr.find('\t')));
        }
        if (commands.count(e.msgid) != 0 && e.msgid.find('\n') != std::string::npos) {
            EXPECT_NE(std::string::npos, e.msgstr.find('\n'));
        }
    }
}

TEST(ShippedCatalogue, BesideTheProgramItGivesTheMainWindowsTextsInEnglish) {
    const LanguageSetUp setup = InstallLanguage(1, QVX_PROGRAM_FOLDER);
    ASSERT_TRUE(setup.program) << QVX_PROGRAM_FOLDER "/lang/en/logger.mo";
    // Every menu caption and its prompt.
    for (const MenuRow &top : *LoadMenuResource(128)) {
        SCOPED_TRACE(top.caption);
        // A caption counts as translated when it differs from the Polish one, so a translation
        // spelled exactly like its original would fail here.
        EXPECT_NE(wxString::FromUTF8(top.caption), Tr(top.caption));
        for (const MenuItemRow &item : top.items) {
            // Items without a command or with a blank caption have no text to translate.
            if (item.command == 0 || wxString::FromUTF8(item.caption).Trim().empty()) continue;
            SCOPED_TRACE(item.caption);
            EXPECT_NE(wxString::FromUTF8(item.caption), Tr(item.caption));
            // A command's prompt is stored under the command's own number. LoadStringUtf8 gives
            // the Polish text even now, while LoadString gives the translated one. A command
            // without a prompt is passed over.
            if (const char *prompt = LoadStringUtf8(static_cast<unsigned>(item.command))) {
                EXPECT_NE(wxString::FromUTF8(prompt), LoadString(static_cast<unsigned>(item.command)));
            }
        }
    }
    EXPECT_EQ(wxString("QELTRO RORIZI 2022, version 2.1.41"), wxString::Format(LoadString(505), 2022u, "2.1.41"));
    EXPECT_EQ(wxString("The new settings take effect when the program is started again"), LoadString(5216));
    // This test has no fixture to remove the language for it.
    RemoveLanguage();
}

// ---------------------------------------------------------------------------
// The catalogue kept in step with the code.

namespace {

// The translatable texts of the code, as the maintainers' tool extracts
// them (xgettext).
std::set<std::string> ExtractedTexts() {
    TempFolder folder;
    const std::string pot = folder / "logger.pot";
    // The tool's own messages are discarded, so the exit status is what shows a failure. The paths
    // stand in single quotes so that blanks in them do not split them.
    const std::string command = "sh '" + std::string(QVX_SOURCE_DIR) + "/tools/extract_texts.sh' '" + pot + "' '" +
                                QVX_SOURCE_DIR + "' 2>/dev/null";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    std::set<std::string> texts;
    // Leaves out the header, whose msgid is empty.
    for (const PoEntry &e : ReadPo(pot))
        if (!e.msgid.empty()) texts.insert(e.msgid);
    return texts;
}

// Data texts the program shows as they are (device names, file contents,
// texts sent to devices): "<file>" for a whole file or "<file>\t<text>",
// each after a comment line with the reason.
std::set<std::string> DataTexts() {
    // If the list cannot be read the set is empty, which makes the check stricter, not looser.
    // Each text has to fit on one line here, so a literal with a real line break cannot be listed
    // by itself.
    std::set<std::string> lines;
    std::ifstream f(std::string(QVX_SOURCE_DIR) + "/qvxcwin/res/lang/data_texts.txt");
    for (std::string line; std::getline(f, line);)
        if (!line.empty() && line[0] != '#') lines.insert(line);
    return lines;
}

}  // namespace

TEST(ShippedCatalogue, HasAnEntryForEveryTranslatableTextOfTheCode) {
    const std::set<std::string> texts = ExtractedTexts();
    // If extraction gave nothing, the difference below would be empty and the test would pass
    // without having checked anything.
    ASSERT_GT(texts.size(), 500u);
    std::set<std::string> entries;
    for (const PoEntry &e : ReadPo(k_shipped)) entries.insert(e.msgid);
    std::vector<std::string> missing;
    // Needs both ranges sorted alike, which two sets of strings are. It works one way only:
    // entries that the code no longer uses are found by the test that goes through the entries.
    std::set_difference(texts.begin(), texts.end(), entries.begin(), entries.end(), std::back_inserter(missing));
    std::string list;
    for (const std::string &text : missing) list += "\n  " + text;
    EXPECT_TRUE(missing.empty()) << missing.size() << " texts have no entry in " << k_shipped
                                 << " (tools/extract_texts.sh, then msgmerge):" << list;
}

TEST(ShippedCatalogue, NoPolishTextOfTheProgramBypassesTheTranslationLayer) {
    const std::set<std::string> texts = ExtractedTexts();
    ASSERT_GT(texts.size(), 500u);
    const std::set<std::string> data = DataTexts();
    // A Polish letter, or a word only the catalogue's Polish texts use
    // ("Czas od:").
    auto is_polish = [](const std::string &literal) { return IsPolishText(wxString::FromUTF8(literal)); };
    std::string found;
    for (const std::string &file : ProgramSources()) {
        // A file listed without a text is left out as a whole.
        if (data.count(file) != 0) continue;
        std::set<std::string> literals;
        // Literals are gathered file by file so that a failure can name the file. They are joined
        // and unescaped just as the extracted texts are, so the two can be compared directly.
        CollectLiterals(ReadSource(file), literals);
        for (const std::string &literal : literals)
            if (is_polish(literal) && texts.count(literal) == 0 && data.count(file + "\t" + literal) == 0)
                found += "\n  " + file + "\t" + literal;
    }
    // Offending texts are collected first and reported together, each with its file and a tab in
    // between, the form in which an exception is written in the list.
    EXPECT_TRUE(found.empty()) << "Polish texts outside Tr()/N_()/the string table (or data texts for "
                                  "qvxcwin/res/lang/data_texts.txt):"
                               << found;
}
