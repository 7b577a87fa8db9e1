// What each progress report does to the request dialog's texts and bar.
#include <gtest/gtest.h>

#include <cstring>

#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/CSiteProgress.h"

// One state goes through all the reports in turn, so each check also rests on what the earlier
// reports left in it. A report added in the middle can change the later expectations.
TEST(ConnectionProgress, ReportsChangeTheStateByTheirValue) {
    const ConnectionProgressTexts texts = ConnectionProgressTexts::Load();
    EXPECT_EQ(wxString::FromUTF8("Czekaj, trwa operacja ..."), texts.wait);
    ConnectionProgressState s;
    // A retry: red, its percentage written over the bar.
    EXPECT_TRUE(ApplyConnectionProgress(s, texts, -40, nullptr, 0, 1, 1));
    EXPECT_TRUE(s.red);
    // The sign marks the retry and the rest is the percentage: -40 gives a red bar at 40 and "40%"
    // in its text.
    EXPECT_EQ(40, s.bar);
    EXPECT_EQ(wxString::FromUTF8("Powtórka operacji (40%)"), s.bar_text);
    EXPECT_EQ(wxString::FromUTF8("Powtórka operacji ..."), s.state);
    // A percentage: blue again, the waiting text back.
    EXPECT_TRUE(ApplyConnectionProgress(s, texts, 65, nullptr, 0, 1, 1));
    EXPECT_FALSE(s.red);
    EXPECT_EQ(65, s.bar);
    EXPECT_TRUE(s.bar_text.empty());
    EXPECT_EQ(texts.wait, s.state);
    // A finished protocol call: steps done of all.
    EXPECT_TRUE(ApplyConnectionProgress(s, texts, 1002, nullptr, 0, 1, 4));
    // The last two arguments are the steps done and all the steps: 1 of 4 gives 25, and 1 of 1
    // gives 100.
    EXPECT_EQ(25, s.bar);
    EXPECT_TRUE(ApplyConnectionProgress(s, texts, 1002, nullptr, 0, 1, 1));
    EXPECT_EQ(100, s.bar);
    // Values that change nothing.
    const ConnectionProgressState before = s;
    for (int32_t value : {1000, 1001}) EXPECT_TRUE(ApplyConnectionProgress(s, texts, value, nullptr, 0, 1, 1));
    // The result does not say whether anything changed: 1000 and 1001 return true and these values
    // false, yet bar and state stay as they were for both groups.
    for (int32_t value : {101, 999, 1003, 1004, 1006}) EXPECT_FALSE(ApplyConnectionProgress(s, texts, value, nullptr, 0, 1, 1));
    EXPECT_EQ(before.bar, s.bar);
    EXPECT_EQ(before.state, s.state);
}

TEST(ConnectionProgress, TextRecordsAreReadWithinTheirLength) {
    const ConnectionProgressTexts texts = ConnectionProgressTexts::Load();
    ConnectionProgressState s;
    s.state = "poprzedni";
    // The first byte holds the bar position and the other 1024 the text. Zero filling makes the
    // text empty at first.
    uint8_t record[1025] = {};
    record[0] = 30;
    EXPECT_TRUE(ApplyConnectionProgress(s, texts, 1005, record, sizeof record, 1, 1));
    // An empty text moves only the bar.
    EXPECT_EQ(30, s.bar);
    EXPECT_EQ(wxString("poprzedni"), s.state);
    // A text without its NUL ends with the record; CP1250 becomes text.
    record[0] = static_cast<uint8_t>(-5);
    // This overwrites every NUL, so only the length passed in can end the text. The CP1250 byte
    // set next becomes one character, which keeps the expected length at 1024.
    memset(record + 1, 'x', sizeof record - 1);
    record[1] = 0xB3;  // ł
    EXPECT_TRUE(ApplyConnectionProgress(s, texts, 1005, record, sizeof record, 1, 1));
    EXPECT_EQ(1024u, s.state.length());
    EXPECT_EQ(wxString::FromUTF8("ł"), s.state.Left(1));
    // The byte is read as signed, so 0xFB gives -5 and not 251. Unlike a negative report value, it
    // reaches the bar with its sign.
    EXPECT_EQ(-5, s.bar);
    // A record without data changes nothing.
    EXPECT_TRUE(ApplyConnectionProgress(s, texts, 1005, nullptr, 0, 1, 1));
    EXPECT_EQ(-5, s.bar);
}

TEST(SiteProgress, WhatEachValueShows) {
    // Only report 203 is given data here: with this byte the position is 7, and with null it is 0.
    const uint8_t seven = 7;
    struct Case {
        int32_t value;
        const uint8_t *data;
        bool bar;
        int position;
        bool red;
        const char *message;  // null: unchanged
    } cases[] = {
        {0, nullptr, true, 0, false, nullptr},
        {100, nullptr, true, 100, false, nullptr},
        {-40, nullptr, true, 40, true, nullptr},
        {203, &seven, true, 7, false, "Wyszukiwanie urządzeń"},
        {203, nullptr, true, 0, false, "Wyszukiwanie urządzeń"},
        {204, nullptr, false, 0, false, "Kończenie komunikacji"},
        {205, nullptr, false, 0, false, "Wyszukiwanie portów"},
        {150, nullptr, false, 0, false, "?"},
        {206, nullptr, false, 0, false, nullptr},
        {200, nullptr, false, 0, false, nullptr},
        {1002, nullptr, false, 0, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const SiteProgressView view = DescribeSiteProgress(c.value, c.data);
        EXPECT_EQ(c.bar, view.bar);
        EXPECT_EQ(c.position, view.bar_position);
        EXPECT_EQ(c.red, view.red);
        // Whether there is a message is a flag of its own, apart from the text. For rows with null
        // the flag must be unset, and the text is not looked at.
        EXPECT_EQ(c.message != nullptr, view.message);
        if (c.message != nullptr) {
            EXPECT_EQ(wxString::FromUTF8(c.message), view.text);
        }
    }
}
