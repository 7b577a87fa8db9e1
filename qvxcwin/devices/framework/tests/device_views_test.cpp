// The text rules of the device windows, without a display: the state
// line, line wrapping, the tree filter and the small dialogs' checks.
#include <gtest/gtest.h>

#include "qvxcwin/app/CDataReportCtrl.h"
#include "qvxcwin/devices/framework/CDialogDeviceName.h"
#include "qvxcwin/devices/framework/CDialogGetPassword.h"
#include "qvxcwin/devices/framework/CViewDeviceData.h"
#include "qvxcwin/devices/framework/CViewDeviceDataPP.h"

namespace {

// Turns the UTF-8 bytes of a literal into a wxString. Literals with Polish letters go through it
// because the plain char constructor converts by the current locale.
wxString U(const char *text) { return wxString::FromUTF8(text); }

}  // namespace

// The arguments are the communicating flag, the link state, the alert text and the note. While the
// flag is true an alert text wins over a note and a note over the default line, and only the alert
// text raises the alert flag.
TEST(DeviceStateLine, WhileCommunicating) {
    DeviceStateText s = CViewDeviceData::StateText(true, 0, wxString(), wxString());
    EXPECT_EQ(wxString("Komunikacja: Ok"), s.text);
    EXPECT_FALSE(s.alert);
    s = CViewDeviceData::StateText(true, 0, "alarm", "note");
    EXPECT_EQ(wxString("alarm"), s.text);
    EXPECT_TRUE(s.alert);
    s = CViewDeviceData::StateText(true, 0, wxString(), "note");
    EXPECT_EQ(wxString("note"), s.text);
    EXPECT_FALSE(s.alert);
    // The model's texts count only while the device communicates.
    s = CViewDeviceData::StateText(false, 9, "alarm", "note");
    EXPECT_EQ(wxString("Brak komunikacji !"), s.text);
}

// Every call passes false, so the state number alone picks the text. Only 6 and 8, both steps of
// connecting, come without an alert; 20 reports progress too but does alert. Numbers without a
// text of their own, such as 13, fall back to the unknown status line with the number in it.
TEST(DeviceStateLine, LinkStates) {
    struct Case {
        int state;
        const char *text;
        bool alert;
    } cases[] = {
        {2, "Błędna ścieżka do urządzenia!", true},
        {3, "Urządzenie nie podłączone!", true},
        {4, "Port komunikacyjny nie istnieje!", true},
        {5, "Port komunikacyjny jest zajęty!", true},
        {6, "Otwieranie połączenia ...", false},
        {7, "Brak połączenia - próby trwają ...", true},
        {8, "Trwa nawiązywanie komunikacji ...", false},
        {9, "Brak komunikacji !", true},
        {10, "Błędy w transmisji danych !", true},
        {11, "Błąd dostępu do portu komunikacyjnego!", true},
        {12, "Błędy w transmisji danych !", true},
        {13, "Status nieznany: 13", true},
        {15, "Urządzenie pośredniczące nie jest gotowe !", true},
        {16, "Połączenie zerwane", true},
        {17, "Niewłaściwy typ urządzenia !", true},
        {18, "Urządzenie zgłosiło wyjątek", true},
        {19, "Niekompatybilna wersja oprogramowania.", true},
        {20, "Trwa automatyczne wykrywanie podłączonego urządzenia ...", true},
        {21, "Urządzenie poza zasięgiem!", true},
        {22, "W konfiguracji programu RORIZI wybrano niewłaściwy typ urządzenia", true},
        {23, "Status nieznany: 23", true},
        {25, "Status nieznany: 25", true},
        {1, "Status nieznany: 1", true},
    };
    for (const Case &c : cases) {
        const DeviceStateText s = CViewDeviceData::StateText(false, c.state, wxString(), wxString());
        // The state number is printed on failure because the loop runs on after a mismatch.
        EXPECT_EQ(U(c.text), s.text) << c.state;
        EXPECT_EQ(c.alert, s.alert) << c.state;
    }
}

// A line breaks after the last separator that fits, and the separator stays at its end. With width
// 6 the first six characters are "Ala ma", so the cut falls after "Ala ". Without a separator the
// cut is hard, at exactly n characters. A newline already in the text starts the count again, and
// a width of 0 turns wrapping off.
TEST(WrapText, BreaksAfterSeparatorsOrHard) {
    struct Case {
        const char *text;
        int n;
        const char *wrapped;
    } cases[] = {
        {"Ala ma kota i psa", 6, "Ala \nma \nkota \ni psa"},
        {"abcdefghij", 4, "abcd\nefgh\nij"},
        {"ab\ncd\nef", 4, "ab\ncd\nef"},
        {"short", 10, "short"},
        {"", 5, ""},
        {"one,two;three", 5, "one,\ntwo;\nthree"},
        {"abc", 0, "abc"},
    };
    for (const Case &c : cases) EXPECT_EQ(wxString(c.wrapped), CViewDeviceData::WrapText(c.text, c.n)) << c.text;
}

TEST(TreeFilter, UpperCaseWithoutBlanksAround) {
    EXPECT_EQ(wxString("ABC"), CDataReportCtrl::FilterKey(" abc "));
    EXPECT_EQ(wxString("ABC"), CDataReportCtrl::FilterKey("Abc"));
    // A tab counts as a blank at the ends, while the blank inside the text stays.
    EXPECT_EQ(wxString("T1 X"), CDataReportCtrl::FilterKey("\tt1 x "));
    EXPECT_EQ(wxString(), CDataReportCtrl::FilterKey("   "));
}

// The first argument tells whether an empty name is accepted, the second is the longest length; -1
// means no limit and also drops the hint from the prompt.
TEST(DeviceNameForm, EmptyAndLengthChecks) {
    DeviceNameForm limited(false, 8);
    EXPECT_EQ(U("Podaj nazwę: (dopuszczalna liczba znaków: 8)"), limited.Prompt());
    limited.SetText(DeviceNameForm::kName, "");
    std::optional<FormError> error = limited.Validate();
    // Must be an ASSERT, since the next lines dereference the optional.
    ASSERT_TRUE(error);
    EXPECT_EQ(1574u, error->message_id);
    EXPECT_EQ(wxICON_ERROR, error->icon);
    limited.SetText(DeviceNameForm::kName, "12345678");
    EXPECT_FALSE(limited.Validate());
    // Nine characters but ten bytes in UTF-8; the message reports 9, so the limit counts
    // characters.
    limited.SetText(DeviceNameForm::kName, U("12345678ż"));
    error = limited.Validate();
    ASSERT_TRUE(error);
    EXPECT_EQ(DeviceNameForm::kName, error->field);
    EXPECT_EQ(U("Podana została zbyt długa nazwa (liczba znaków: 9)\n\nSkróć nazwę, dopuszczalna liczba znaków "
                "to 8."),
              error->Text());
    DeviceNameForm free(true, -1);
    EXPECT_EQ(U("Podaj nazwę:"), free.Prompt());
    free.SetText(DeviceNameForm::kName, "");
    EXPECT_FALSE(free.Validate());
    free.SetText(DeviceNameForm::kName, wxString('x', 500));
    EXPECT_FALSE(free.Validate());
}

TEST(GetPasswordForm, HandsOverTheCodePageTextAndKeepsNoCopy) {
    GetPasswordForm form;
    form.SetText(GetPasswordForm::kPassword, U("hasło"));
    form.SetValue(GetPasswordForm::kRemember, 1);
    EXPECT_FALSE(form.Validate());
    std::string password;
    bool remember = false;
    form.TakePassword(password, remember);
    // The letter ł becomes the single byte B3, where UTF-8 would need two. The escape ends before
    // the "o", which is no hex digit.
    EXPECT_EQ(std::string("has\xb3o"), password);
    EXPECT_TRUE(remember);
    // Taking the password empties the field in the form.
    EXPECT_TRUE(form.Text(GetPasswordForm::kPassword).empty());
    // A character the device's code page lacks is refused, not dropped.
    form.SetText(GetPasswordForm::kPassword, U("пароль"));
    EXPECT_TRUE(form.Validate());
}

// The fixed 750 needs both the flag and a second argument above 800; at exactly 800 the third
// argument comes back unchanged. The fixed height also replaces a smaller one, as 400 shows.
TEST(SheetWindowHeight, SevenHundredFiftyUnderATallMainWindow) {
    EXPECT_EQ(750, CViewDeviceDataPP::FrameHeight(true, 801, 900));
    EXPECT_EQ(750, CViewDeviceDataPP::FrameHeight(true, 1200, 400));
    EXPECT_EQ(900, CViewDeviceDataPP::FrameHeight(true, 800, 900));
    EXPECT_EQ(900, CViewDeviceDataPP::FrameHeight(false, 1200, 900));
}
