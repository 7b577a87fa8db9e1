#include <gtest/gtest.h>

#include <wx/string.h>

#include <string>

#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

TEST(StringTable, TextsComeByNumberAsUtf8) {
    EXPECT_EQ(std::string("Zbiór danych"), LoadString(1800).utf8_string());
    EXPECT_EQ(std::string("QELTRO RORIZI %u, wersja %s"), LoadStringUtf8(505));
    // Line ends of the table stay as they are.
    EXPECT_EQ(std::string("%s\r\n\r\n%s"), LoadStringUtf8(1349));
}

TEST(StringTable, TheProgramsOwnTextsHaveNumbersOfTheirOwn) {
    // Every one of them from the first to the last is there, and none
    // takes a number of the original numbering.
    EXPECT_EQ(std::string("Start rejestracji"), LoadStringUtf8(k_string_mission_start));
    EXPECT_EQ(std::string("Dokument %s (%s): okno %s nie jest jeszcze dostępne w tej wersji programu."),
              LoadStringUtf8(k_string_placeholder));
    for (unsigned id = k_string_update_unlinked; id <= k_string_gas_constant; id++)
        EXPECT_NE(nullptr, LoadStringUtf8(id)) << id;
    EXPECT_EQ(nullptr, LoadStringUtf8(k_string_gas_constant + 1));
}

TEST(StringTable, MissingNumberGivesNothing) {
    EXPECT_TRUE(LoadString(9).empty());
    EXPECT_EQ(nullptr, LoadStringUtf8(65535));
}

TEST(StringTable, NumbersAreUniqueAndTextsValidUtf8) {
    EXPECT_EQ(0u, DuplicateStringCount());
    StringTableView all = AllStrings();
    ASSERT_GT(all.count, 0u);
    for (size_t i = 0; i < all.count; i++) {
        SCOPED_TRACE(all.entries[i]->id);
        // FromUTF8 gives an empty string for bytes that are not UTF-8.
        EXPECT_FALSE(wxString::FromUTF8(all.entries[i]->text).empty());
        if (i > 0) {
            EXPECT_LT(all.entries[i - 1]->id, all.entries[i]->id);
        }
    }
}

TEST(Cp1250, PolishLettersRoundTrip) {
    const wxString text = wxString::FromUTF8("Zażółć gęślą jaźń ĄĘŁŃÓŚŹŻ °C");
    std::string bytes;
    wxString error;
    ASSERT_TRUE(ToCp1250(text, bytes, &error)) << error;
    // ż is 0xBF, ł 0xB3, ° 0xB0 in CP1250.
    EXPECT_EQ('\xBF', bytes[2]);
    EXPECT_EQ('\xB3', bytes[4]);
    EXPECT_EQ(text.length(), bytes.size());
    EXPECT_EQ(text, FromCp1250(bytes));
}

TEST(Cp1250, CharacterWithoutCp1250FormIsRefusedAndNamed) {
    std::string bytes = "left alone";
    wxString error;
    EXPECT_FALSE(ToCp1250(wxString::FromUTF8("temperatura 20 ℃"), bytes, &error));
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(wxNOT_FOUND, error.Find(wxString::FromUTF8("℃")));
    EXPECT_NE(wxNOT_FOUND, error.Find("U+2103"));
    // Without an error text the refusal still stands.
    EXPECT_FALSE(ToCp1250(wxString::FromUTF8("€ ok, ✓ no"), bytes, nullptr));
}

TEST(Cp1250, UndefinedBytesKeepTheRestOfTheText) {
    const char bytes[] = {'a', '\x81', 'b', '\xB3'};
    wxString text = FromCp1250(bytes, sizeof bytes);
    ASSERT_EQ(4u, text.length());
    EXPECT_EQ(wxUniChar('a'), text[0]);
    EXPECT_EQ(wxUniChar(0xFFFD), text[1]);
    EXPECT_EQ(wxUniChar(0x0142), text[3]);  // ł
    EXPECT_TRUE(FromCp1250(static_cast<const char *>(nullptr)).empty());
}
