// The check of catalogue files: what msgfmt makes passes, in either byte
// order; a file cut anywhere, with a table pointing outside, without its
// header or with a plural formula the toolkit cannot take does not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/init.h>
#include <wx/translation.h>

#include "qvxcwin/res/MoFile.h"
#include "qvxcwin/testing/Catalogue.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// Tests IsSoundMoFile from two sides. The fixture's tests take a catalogue built from these two
// entries, swap its byte order, cut it short or overwrite one word, and expect each damaged copy
// to be refused. The crafted test lays files out byte by byte, so that offsets and plural formulas
// are known exactly, and loads those that pass into wxTranslations. get32 and put32 work in
// little-endian, the order the built file is taken to have.
const char *const k_entries =
    "msgid \"Zbiór danych\"\nmsgstr \"Data set\"\n\n"
    "msgid \"Nie\"\nmsgstr \"No\"\n";

bool sound(const std::string &bytes) {
    return IsSoundMoFile(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

// Goes from the highest byte down; the cast to unsigned char keeps a byte such as 0xDE from being
// sign-extended into the upper bits. The caller sees to it that four bytes exist at the offset.
uint32_t get32(const std::string &bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; i--) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void put32(std::string &bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The same catalogue written big-endian: the header's words and the
// tables' words swapped.
std::string big_endian(const std::string &made) {
    std::string bytes = made;
    // Reads from the untouched original and writes to the copy, so the order of the swaps does not
    // matter and a word swapped twice still comes out swapped once.
    auto swap = [&](size_t at) {
        for (int i = 0; i < 4; i++) bytes[at + i] = made[at + 3 - i];
    };
    // Counts and offsets are taken from the little-endian original, because in the copy they are
    // already reversed after the first loop.
    const uint32_t count = get32(made, 8);
    // The header is seven words of four bytes, 28 bytes in all.
    for (size_t at = 0; at < 28; at += 4) swap(at);
    for (size_t table : {get32(made, 12), get32(made, 16)})
        for (size_t at = table; at < table + 8 * count; at += 4) swap(at);
    // The hash table has one word per slot: its slot count is at 20 and its offset at 24. With no
    // slots the loop does nothing.
    for (size_t at = get32(made, 24); at < get32(made, 24) + 4 * get32(made, 20); at += 4) swap(at);
    return bytes;
}

// A catalogue written as msgfmt lays it out, little-endian: the header,
// pad bytes, the originals' table, the translations' table, the strings.
std::string Crafted(const std::vector<std::pair<std::string, std::string>> &entries, size_t pad = 0) {
    const auto count = static_cast<uint32_t>(entries.size());
    // One entry without padding puts the originals at 28, the translations at 36 and the first
    // string at 44. For Header("") the empty original takes its NUL at 44, and the 40-byte
    // translation starts at 45.
    const auto originals = static_cast<uint32_t>(28 + pad), translations = originals + 8 * count;
    // Zero filling also sets the revision at 4 and the hash table's size and offset at 20 and 24,
    // which are not written below.
    std::string bytes(translations + 8 * count, '\0');
    put32(bytes, 0, 0x950412de);
    put32(bytes, 8, count);
    put32(bytes, 12, originals);
    put32(bytes, 16, translations);
    for (size_t i = 0; i < entries.size(); i++)
        for (const auto &[table, text] : {std::pair{originals, entries[i].first}, {translations, entries[i].second}}) {
            put32(bytes, table + 8 * i, static_cast<uint32_t>(text.size()));
            // The offset is the present end of the file, so it must be stored before the text is
            // appended.
            put32(bytes, table + 8 * i + 4, static_cast<uint32_t>(bytes.size()));
            bytes += text;
            bytes += '\0';
        }
    return bytes;
}

// The argument has to bring its own line end; one case leaves it out on purpose.
std::string Header(const std::string &plural_forms) {
    return "Content-Type: text/plain; charset=UTF-8\n" + plural_forms;
}

// Nested("(", "n", ")", 2) gives ((n)); with an empty close it makes a chain, so "n||" twice
// around "n" gives n||n||n.
std::string Nested(const std::string &open, const std::string &inner, const std::string &close, int times) {
    std::string text;
    for (int i = 0; i < times; i++) text += open;
    text += inner;
    for (int i = 0; i < times; i++) text += close;
    return text;
}

// The toolkit's loader over the bytes as they are: the catalogue it makes
// is owned by the translations that asked for it.
class BytesLoader : public wxTranslationsLoader {
public:
    explicit BytesLoader(const std::string &bytes) : m_bytes(bytes) {}
    wxMsgCatalog *LoadCatalog(const wxString &domain, const wxString &) override {
        // The buffer neither copies nor owns the bytes, so the string given to the constructor
        // must outlive the loader.
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(m_bytes.data(), m_bytes.size()),
                                            domain);
    }
    wxArrayString GetAvailableTranslations(const wxString &) const override {
        wxArrayString found;
        found.push_back("en");
        return found;
    }

private:
    const std::string &m_bytes;
};

class MoFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeCatalogue(folder.path(), "en", k_entries));
        made = folder.Read("lang/en/logger.mo");
        // The tests read header words up to offset 27 without checking; a failed assertion here
        // keeps their bodies from running.
        ASSERT_GT(made.size(), 28u);
    }
    TempFolder folder;
    std::string made;
};

}  // namespace

TEST_F(MoFile, WhatMsgfmtMakesIsSoundInEitherByteOrderAndEveryCutIsNot) {
    EXPECT_TRUE(sound(made));
    const std::string big = big_endian(made);
    EXPECT_NE(made, big);
    EXPECT_TRUE(sound(big));
    for (size_t length = 0; length < made.size(); length++) {
        // msgfmt ends the file with the last string's NUL.
        EXPECT_FALSE(sound(made.substr(0, length))) << length;
        EXPECT_FALSE(sound(big.substr(0, length))) << length;
    }
    // No data at all is refused as well, and the null pointer must not be read.
    EXPECT_FALSE(IsSoundMoFile(nullptr, 0));
}

TEST_F(MoFile, TablesAndStringsMustLieInsideTheFile) {
    // The first text after the header, in the originals' table.
    const size_t entry = get32(made, 12) + 8;
    const uint32_t size = static_cast<uint32_t>(made.size());
    // Each case overwrites a single word of a good file. In the case of the string ending at the
    // file's end, the length becomes the file size less the string's offset: the text itself still
    // fits, but its NUL would lie one byte past the end.
    struct Case {
        const char *name;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"other magic", 0, 0x12345678},
        {"revision 2", 4, 0x20000},
        {"more strings than the tables hold", 8, 0x10000000},
        {"originals' table outside", 12, 0xFFFFFFF0},
        {"translations' table outside", 16, size},
        {"hash table outside", 24, 0xFFFFFF00},
        {"string longer than the file", entry, 0xFFFFFFFF},
        {"string ending at the file's end", entry, size - get32(made, entry + 4)},
        {"string starting outside", entry + 4, size},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = made;
        put32(bytes, c.at, c.value);
        EXPECT_FALSE(sound(bytes));
    }
    // A string whose NUL was overwritten runs into the next one.
    std::string bytes = made;
    // Offset plus length is the index of the NUL; the table entry itself stays correct.
    bytes[get32(made, entry + 4) + get32(made, entry)] = 'x';
    EXPECT_FALSE(sound(bytes));
}

TEST(MoFileCrafted, OnlyWhatTheToolkitReadsSafelyPasses) {
    const std::pair<std::string, std::string> data_set{"Zbiór danych", "Data set"};
    const std::string polish = "Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && "
                               "(n%100<10 || n%100>=20) ? 1 : 2);\n";
    // With the header alone its entries lie at 28 and 36, their strings'
    // offsets at 32 and 40; with a text too the header's translation is
    // at 44.
    using Edit = std::function<void(std::string &)>;
    const Edit as_made = [](std::string &) {};
    // The lambda captures by value because the Edit it returns is run long after this call has
    // ended.
    const auto set = [](size_t at, uint32_t value) { return Edit([=](std::string &b) { put32(b, at, value); }); };
    // Clears the count first, then makes the given edit, so the damage lies in an entry that the
    // count says is not there.
    const auto count_0_and = [](Edit edit) {
        return Edit([=](std::string &b) {
            put32(b, 8, 0);
            edit(b);
        });
    };
    struct Case {
        const char *name;
        std::string bytes;
        Edit edit;
        bool sound;
    } cases[] = {
        {"header and a text", Crafted({{"", Header("")}, data_set}), as_made, true},
        {"tables on a 4-byte boundary after pad bytes", Crafted({{"", Header("")}}, 4), as_made, true},
        {"count 0, entry 0 of both tables inside", Crafted({{"", Header("")}}), set(8, 0), true},
        {"a language's plural formula", Crafted({{"", Header(polish)}, data_set}), as_made, true},
        {"a formula of moderate nesting", Crafted({{"", Header("Plural-Forms: nplurals=2; plural=" +
                                                             Nested("(", "n", ")", 30) + ";\n")}}),
         as_made, true},
        {"the largest number an int holds", Crafted({{"", Header("Plural-Forms: nplurals=2; plural=n>2147483647;\n")}}),
         as_made, true},
        // The toolkit reads entry 0 of both tables whatever the count.
        {"count 0, the header's original past the end", Crafted({{"", Header("")}}),
         count_0_and(set(32, 0x10000)), false},
        {"count 0, the header's translation past the end", Crafted({{"", Header("")}}),
         count_0_and(set(40, 0x10000)), false},
        {"count 0, the header's translation longer than the file", Crafted({{"", Header("")}}),
         count_0_and(set(36, 0xFFFFFF)), false},
        {"count 0, the originals' table past the end", Crafted({{"", Header("")}}), count_0_and(set(12, 0x1000)),
         false},
        {"count 0, the translations' table past the end", Crafted({{"", Header("")}}),
         count_0_and(set(16, 0x1000)), false},
        {"count 0, nothing but the header", std::string(Crafted({}).substr(0, 28)), count_0_and(as_made), false},
        {"a string whose offset and length wrap in 32 bits", Crafted({{"", Header("")}, data_set}),
         [](std::string &b) {
             // Entry 0 of the translations' table gets length 0x100 and offset 0xFFFFFF00. Their
             // sum is 0x100000000, which is 0 in 32 bits, so an end worked out in 32 bits would
             // seem to lie inside the file.
             put32(b, 44, 0x100);
             put32(b, 48, 0xFFFFFF00);
         },
         false},
        {"table off a 4-byte boundary", Crafted({{"", Header("")}}, 1), as_made, false},
        {"entry 0 is not the header", Crafted({data_set}), as_made, false},
        {"the header's original not empty", Crafted({{"x", Header("")}}), as_made, false},
        {"formula the toolkit cannot parse", Crafted({{"", Header("Plural-Forms: nplurals=2; plural=n+1;\n")}}),
         as_made, false},
        {"formula with words after it",
         Crafted({{"", Header("Plural-Forms: nplurals=2; plural=n!=1; x\n")}}), as_made, false},
        {"formula line without its end", Crafted({{"", Header("Plural-Forms: nplurals=2; plural=n!=1;")}}), as_made,
         false},
        {"a number beyond an int",
         Crafted({{"", Header("Plural-Forms: nplurals=2; plural=2147483648%4294967295;\n")}}), as_made, false},
        {"parentheses nested past any language",
         Crafted({{"", Header("Plural-Forms: nplurals=2; plural=" + Nested("(", "n", ")", 1000) + ";\n")}}),
         as_made, false},
        {"a chain of || past any language",
         Crafted({{"", Header("Plural-Forms: nplurals=2; plural=" + Nested("n||", "n", "", 1000) + ";\n")}}),
         as_made, false},
        {"a chain of ?: past any language",
         Crafted({{"", Header("Plural-Forms: nplurals=2; plural=" + Nested("n?1:", "0", "", 1000) + ";\n")}}),
         as_made, false},
    };
    ASSERT_TRUE(wxInitialize());
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.edit(c.bytes);
        EXPECT_EQ(c.sound, sound(c.bytes));
        // Refused bytes must not reach the toolkit, which would follow their offsets out of the
        // buffer.
        if (!c.sound) continue;
        // What passes, the toolkit reads; a plural look-up evaluates the
        // formula.
        wxTranslations translations;
        // wxTranslations takes over the loader and deletes it; the bytes stay with the case.
        translations.SetLoader(new BytesLoader(c.bytes));
        translations.SetLanguage("en");
        EXPECT_TRUE(translations.AddCatalog("logger"));
        // The result does not matter, only that the look-up runs. With the Polish formula, 5 fails
        // both n==1 and n%10<=4 and so selects form 2.
        translations.GetTranslatedString(wxString::FromUTF8("Zbiór danych"), 5, "logger");
    }
    wxUninitialize();
}
