/*
 * Pins the texts and numbers the program shows or accepts: version and title, error boxes, client
 * errors, command line, data file names and menu ids. Each test calls plain functions and compares
 * whole strings where it can, so a changed Polish text or line break fails here. Where boxes are
 * expected, a scripted prompt must exist before the call, and its recorded messages are checked in
 * the order of the calls.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/err.h"
#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/app/Version.h"
#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/testing/ScriptedPrompt.h"

TEST(Version, TextsOfTheProgram) {
    EXPECT_EQ(wxString("2.1.41"), FormatVersionText(*qvxc_version()));
    // The third number is the build and the fourth the beta; a zero in either leaves its part out.
    EXPECT_EQ(wxString("2.1"), FormatVersionText(qvxs_version_t{2, 1, 0, 0, 2022, 12, 9}));
    EXPECT_EQ(wxString("2.1.41 beta 3"), FormatVersionText(qvxs_version_t{2, 1, 41, 3, 2022, 12, 9}));
    EXPECT_EQ(wxString("QELTRO RORIZI 2022, wersja 2.1.41"), FormatMainTitle());
}

TEST(ErrorMessage, TextsOfTheErrorBox) {
    ScriptedPrompt prompt;
    // Code 0 with a text id still makes a box, while 0 with no text makes none. That is why seven
    // calls leave six messages and the last call is m[5].
    ShowErrorMessage(0, 5089);
    ShowErrorMessage(2, 0);
    ShowErrorMessage(8, 0);
    ShowErrorMessage(86, 0);
    ShowErrorMessage(0x20000004, 0);
    ShowErrorMessage(0, 0);  // nothing
    // The arguments after the text id fill the placeholders of string 505, here the year and "x".
    ShowErrorMessage(1460, 505, 2022u, "x");
    const std::vector<wxString> m = prompt.Messages();
    ASSERT_EQ(6u, m.size());
    EXPECT_EQ(wxString::FromUTF8("Odczyt pliku konfiguracyjnego nie jest możliwy\r\n\r\nKod błędu: 0\nOpis błędu: "), m[0]);
    EXPECT_TRUE(m[1].StartsWith(wxString::FromUTF8("Kod błędu: 2\nOpis błędu: ")));
    // The description of code 2 is not pinned; it must merely be there.
    EXPECT_GT(m[1].length(), wxString::FromUTF8("Kod błędu: 2\nOpis błędu: ").length());
    EXPECT_EQ(wxString::FromUTF8("Kod błędu: 8\nOpis błędu: Za mało wolnej pamięci niezbędnej dla działania programu."), m[2]);
    EXPECT_EQ(wxString::FromUTF8("Kod błędu: 86\nOpis błędu: Podane hasło jest nieprawidłowe !"), m[3]);
    EXPECT_EQ(wxString::FromUTF8("Kod błędu: 536870916\nOpis błędu: Błąd nieznany !"), m[4]);
    EXPECT_EQ(wxString::FromUTF8("QELTRO RORIZI 2022, wersja x\r\n\r\nKod błędu: 1460\nOpis błędu: Brak komunikacji z urządzeniem !"), m[5]);
    for (const auto &s : prompt.shown()) EXPECT_TRUE(s.style & wxICON_ERROR);
}

TEST(ErrorMessage, CodeWithoutTextSaysNone) {
    EXPECT_EQ(wxString("<brak>"), ErrorDescription(0x2000000B));
    EXPECT_LE(ErrorDescription(2).length(), 79u);
}

TEST(ErrorMessage, ChannelClosedShowsTheClientLibrarysError) {
    ScriptedPrompt prompt;
    // Set first, because code 0x20000000 makes the box show this stored error in place of text
    // 5089 and the code line.
    qvxc_set_error(0x30000006, 0, "cannot open: %s", "libqvx700s.so");
    ShowErrorMessage(0x20000000, 5089);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Błąd otwarcia biblioteki dynamicznej\r\n\r\ncannot open: libqvx700s.so"), prompt.Messages()[0]);
}

TEST(ClientError, MessagesByCodeAndCause) {
    const wxString prefix = "Uwaga";
    // With code 0x30000001 the cause has a line of its own, which stays empty for cause 0. With
    // 0x3000000b the text is read as a connection: "jan@tcp:host" splits into user jan, host and
    // TCP/IP, and an empty text drops the server lines.
    struct Case {
        int code, cause;
        const char *text;
        const char *expected;
    } cases[] = {
        {0x30000001, 0x30000007, "settings", "Błąd połączenia z urządzeniami\r\n\r\nBłąd otwarcia pliku konfiguracyjnego\r\nsettings"},
        {0x30000001, 0, "t", "Błąd połączenia z urządzeniami\r\n\r\n\r\nt"},
        {0x3000000b, 0, "", "Brak uprawnień !"},
        {0x3000000b, 0, "jan@tcp:host", "Serwer: host (TCP/IP)\r\nUżytkownik: jan\r\n\r\nBrak uprawnień !"},
        {0x3000000b, 0, "local:", "Serwer: Serwer wewnętrzny\r\nUżytkownik: local:\r\n\r\nBrak uprawnień !"},
        {0x30000008, 0, "x", "Błąd otwarcia połączenia\r\n\r\nx"},
        {0x12345, 0, "x", "Błąd nieznany !\r\n\r\nx"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wxString::FromUTF8(c.expected), ClientErrorText(c.code, c.cause, wxString::FromUTF8(c.text), nullptr)) << c.code;
    // Code 0 is no error and gives no text, whatever the other arguments hold.
    EXPECT_TRUE(ClientErrorText(0, 0, "x", nullptr).empty());
    EXPECT_TRUE(ClientErrorText(0x30000005, 2, "t", &prefix).StartsWith(wxString::FromUTF8("Uwaga\r\n\r\nBłąd systemowy !\r\n\r\nt\r\nBłąd #2: ")));
}

TEST(CommandLine, OneFileAndNoOptions) {
    const char *plain[] = {"logger"};
    CommandLine l = ParseCommandLine(1, plain);
    EXPECT_TRUE(l.ok);
    EXPECT_TRUE(l.file.empty());
    const char *file[] = {"logger", "/dane/pomiar 1.qdm"};
    l = ParseCommandLine(2, file);
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(wxString("/dane/pomiar 1.qdm"), l.file);
    // After "--" a leading dash belongs to the file name.
    const char *dashed[] = {"logger", "--", "-x.qdm"};
    EXPECT_EQ(wxString("-x.qdm"), ParseCommandLine(3, dashed).file);
    const char *option[] = {"logger", "--nosplash"};
    EXPECT_FALSE(ParseCommandLine(2, option).ok);
    const char *two[] = {"logger", "a.qdm", "b.qdm"};
    EXPECT_FALSE(ParseCommandLine(3, two).ok);
}

TEST(CommandLine, OnlyDataFilesOpen) {
    // Case does not matter and a bare ".qdm" passes, but the dot is required and the extension
    // must come last.
    for (const char *yes : {"a.qdm", "/x/B.QDM", ".qdm", "c.Qdm"}) EXPECT_TRUE(IsDataFilePath(yes)) << yes;
    for (const char *no : {"a.qdb", "qdm", "", "a.qdm.bak", "QDM"}) EXPECT_FALSE(IsDataFilePath(no)) << no;
}

TEST(CommandIds, FrameworkNumbersGetUsableIds) {
    std::set<int> seen;
    for (int command : {40000, 40999, 57601, 57665, 57664, 32818, 32907, 32921, 32942, 32984, 59392, 59393}) {
        int id = MenuId(command);
        EXPECT_GT(id, 0) << command;
        // Toolkit menu ids have to fit a signed 16-bit number, and 4999 to 5999 is the toolkit's
        // own range. Commands such as 57601 are too large and need another id, which CommandOf
        // must turn back.
        EXPECT_LT(id, 0x7FFF) << command;
        EXPECT_FALSE(id >= 4999 && id <= 5999) << command;
        EXPECT_TRUE(seen.insert(id).second) << command;
        EXPECT_EQ(command, CommandOf(id));
    }
    // Device commands move down by 9000, so 40000 to 40999 become 31000 to 31999.
    EXPECT_EQ(31000, MenuId(40000));
    EXPECT_EQ(31999, MenuId(40999));
    EXPECT_EQ(40999, CommandOf(31999));
    EXPECT_EQ(20501, MenuId(20501));
    // 31000 is already the id of command 40000, so as a command it is refused; 5100 lies in the
    // toolkit's range.
    EXPECT_EQ(-1, MenuId(31000));
    EXPECT_EQ(-1, MenuId(5100));
    EXPECT_EQ(-1, MenuId(99901));
}
