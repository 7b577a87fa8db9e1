// The rules of the main frame, the small dialogs and the device menu that
// need no window.
#include <gtest/gtest.h>

#include <memory>

#include <map>
#include <set>

#include <wx/fileconf.h>

#include "qvxcwin/app/CDialogAbout.h"
#include "qvxcwin/app/CDialogPassword.h"
#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/app/SFirstView.h"
#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/res/Menus.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Toolbars.h"
#include "qvxcwin/testing/ProfileFile.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// Desktop and screen have the same size here, so the tests tell the two limits apart only by their
// margins.
const wxRect k_desktop(0, 0, 1920, 1080);
const wxSize k_screen(1920, 1080), k_icon(32, 32);

// The edges come in the order of the profile, top, left, bottom, right, and not as the x, y, width
// and height of wxRect. An empty result stands for the default place.
std::optional<WindowPlacement> Place(long status, long top, long left, long bottom, long right,
                                     wxPoint work = wxPoint(0, 0)) {
    return PlacementFromProfile(FramePlacement{status, top, left, bottom, right}, k_desktop, work, k_screen, k_icon);
}

}  // namespace

TEST(FramePlacementRule, StoredRectangleWithinTheDesktop) {
    auto p = Place(1, 100, 50, 700, 1050);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(1, p->status);
    // The size is the difference of the edges: 1050 - 50 = 1000 wide and 700 - 100 = 600 high.
    EXPECT_EQ(wxRect(50, 100, 1000, 600), p->rect);
    // Maximised and minimised come back as stored.
    EXPECT_EQ(3, Place(3, 100, 50, 700, 1050)->status);
    EXPECT_EQ(2, Place(2, 100, 50, 700, 1050)->status);
    // Work-area coordinates: moved by the work area's origin.
    EXPECT_EQ(wxRect(50, 130, 1000, 600), Place(1, 100, 50, 700, 1050, wxPoint(0, 30))->rect);
}

TEST(FramePlacementRule, TenPixelsBeyondTheDesktopAreAccepted) {
    // The desktop ends at 1920, so 1930 is the last right edge accepted and 1931 the first
    // refused. The bottom edge has the same margin, with 1090 accepted and 1091 refused.
    EXPECT_TRUE(Place(1, 0, 100, 500, 1930).has_value());
    EXPECT_FALSE(Place(1, 0, 100, 500, 1931).has_value());
    EXPECT_TRUE(Place(1, -10, -10, 1090, 1000).has_value());
    EXPECT_FALSE(Place(1, -11, 100, 500, 1000).has_value());
    EXPECT_FALSE(Place(1, 100, -11, 500, 1000).has_value());
    EXPECT_FALSE(Place(1, 100, 100, 1091, 1000).has_value());
}

TEST(FramePlacementRule, AnyMissingValueGivesTheDefaultPlace) {
    EXPECT_FALSE(Place(-1, 100, 50, 700, 1050).has_value());
    // A key missing from the profile is read as -1, so an edge of -1 counts as missing even though
    // it lies within the ten-pixel margin that lets -10 through.
    EXPECT_FALSE(Place(1, -1, 50, 700, 1050).has_value());
    EXPECT_FALSE(Place(1, 100, -1, 700, 1050).has_value());
    EXPECT_FALSE(Place(1, 100, 50, -1, 1050).has_value());
    EXPECT_FALSE(Place(1, 100, 50, 700, -1).has_value());
}

TEST(FramePlacementRule, TheCornerStaysAnIconInsideTheScreen) {
    // Right may pass the screen by 10 pixels; the corner is pulled in.
    auto p = Place(1, 1060, 1900, 1085, 1925);
    ASSERT_TRUE(p.has_value());
    // The corner may lie at most at 1920 - 32 = 1888 and 1080 - 32 = 1048, so that an icon's size
    // stays on the screen. Only the corner moves from 1900, 1060; the size of 25 by 25 is kept.
    EXPECT_EQ(wxRect(1888, 1048, 25, 25), p->rect);
}

TEST(FramePlacementRule, ProfileSectionFrame) {
    TempFolder folder;
    const std::unique_ptr<wxFileConfig> file = ReadProfileFile(folder / "logger.conf");
    wxFileConfig &profile = *file;
    // Nothing has been written yet, so the values fall back to -1, which the placement rule takes
    // as missing.
    FramePlacement none = ReadFramePlacement(profile);
    EXPECT_EQ(-1, none.status);
    EXPECT_EQ(-1, none.right);
    WriteFramePlacement(profile, FramePlacement{3, 10, 20, 610, 820});
    ASSERT_TRUE(SaveProfileFile(profile, folder / "logger.conf"));
    const std::string text = folder.Read("logger.conf");
    // The section is compared as one piece, so the key names, their order and the plain decimal
    // values are all part of the stored form.
    EXPECT_NE(std::string::npos, text.find("[Frame]\nStatus=3\nTop=10\nLeft=20\nBottom=610\nRight=820")) << text;
    // This reads the profile object in memory and not the saved file; the file itself is covered
    // by the text comparison above.
    FramePlacement back = ReadFramePlacement(profile);
    EXPECT_EQ(3, back.status);
    EXPECT_EQ(10, back.top);
    EXPECT_EQ(20, back.left);
    EXPECT_EQ(610, back.bottom);
    EXPECT_EQ(820, back.right);
}

TEST(HelpCommands, MappedForTheViewer) {
    // Only command 1 passes its data on: 1 with 4711 becomes 15 with 4711, while 2, 0 and 257
    // become 15 with 0. Command 11 becomes 0, and its 77 is dropped.
    const struct {
        unsigned command;
        uintptr_t data;
        unsigned viewer;
        uintptr_t viewer_data;
    } cases[] = {{11, 77, 0, 0}, {1, 4711, 15, 4711}, {2, 5, 15, 0}, {0, 9, 15, 0}, {257, 3, 15, 0}};
    for (const auto &c : cases) {
        const HelpCall call = MapHelpCommand(c.command, c.data);
        EXPECT_EQ(c.viewer, call.command) << c.command;
        EXPECT_EQ(c.viewer_data, call.data) << c.command;
    }
}

TEST(MainResources, MenusOfResource128) {
    const std::vector<MenuRow> *menus = LoadMenuResource(128);
    ASSERT_NE(nullptr, menus);
    std::vector<std::string> captions;
    for (const MenuRow &m : *menus) captions.push_back(m.caption);
    EXPECT_EQ((std::vector<std::string>{"&Plik", "&Konfiguracja", "&Urządzenia", "&Widok", "Pomo&c"}), captions);
    std::vector<int> file;
    for (const MenuItemRow &item : (*menus)[0].items) file.push_back(item.command);
    // A zero is an entry without a command, which the id check below leaves out.
    EXPECT_EQ((std::vector<int>{57601, 0, 57607, 57609, 57606, 0, 57616, 0, 57665}), file);
    // wxWidgets takes what follows the tab as the item's shortcut, so the tab and the key name
    // belong to the caption.
    EXPECT_STREQ("&Otwórz ...\tCtrl+O", (*menus)[0].items[0].caption);
    EXPECT_STREQ("Konfiguracja &urządzeń", (*menus)[1].items[2].caption);
    EXPECT_EQ(40000, (*menus)[2].items[0].command);
    EXPECT_STREQ("&Uporządkuj ikony", (*menus)[3].items[5].caption);
    EXPECT_STREQ("&O programie ...", (*menus)[4].items[3].caption);
    // Every command has a window id, and no two share one.
    std::set<int> ids;
    for (const MenuRow &m : *menus)
        for (const MenuItemRow &item : m.items) {
            if (item.command == 0) continue;
            EXPECT_GT(MenuId(item.command), 0) << item.command;
            // The set is shared by all the menus, so insert also fails when two different menus
            // use the same id.
            EXPECT_TRUE(ids.insert(MenuId(item.command)).second) << item.command;
            // CommandOf must undo MenuId, because a menu event carries the window id and the
            // command has to be found again from it.
            EXPECT_EQ(item.command, CommandOf(MenuId(item.command)));
        }
    EXPECT_EQ(nullptr, LoadMenuResource(129));
}

TEST(MainResources, ToolbarAcceleratorsAndPrompts) {
    std::vector<int> buttons;
    for (const ToolbarButton &b : *LoadToolbar(128)) buttons.push_back(b.command);
    EXPECT_EQ((std::vector<int>{57601, 32869, 57607, 0, 32818, 32907, 0, 57664}), buttons);

    const std::vector<AcceleratorRow> &keys = MainAccelerators();
    EXPECT_EQ(16u, keys.size());
    std::map<int, int> per_command;
    for (const AcceleratorRow &k : keys) {
        // A command not yet in the map starts at 0, so one that has no key at all shows up below
        // as a count of 0.
        per_command[k.command]++;
        EXPECT_GT(MenuId(k.command), 0) << k.command;
    }
    EXPECT_EQ(2, per_command[57643]);  // Ctrl+Z and Alt+Backspace
    EXPECT_EQ(2, per_command[57634]);
    EXPECT_EQ(1, per_command[57670]);
    // F1 is looked for in the last row, so a key added at the end of the table breaks these two
    // checks.
    EXPECT_EQ(wxACCEL_NORMAL, keys.back().flags);
    EXPECT_EQ(WXK_F1, keys.back().key);

    EXPECT_EQ(wxString::FromUTF8("Otwórz istniejący plik"), CommandPrompt(57601));
    EXPECT_EQ(wxString::FromUTF8("Otwórz plik"), CommandToolTip(57601));
    EXPECT_EQ(wxString::FromUTF8("Ustawienia urządzeń"), CommandPrompt(32907));
    // A command can have a prompt and no tool tip; the tip is then empty and does not repeat the
    // prompt.
    EXPECT_EQ(wxString(), CommandToolTip(32907));
    EXPECT_EQ(wxString::FromUTF8("Włącz/wyłącz pasek statusu"), CommandToolTip(59393));
}

TEST(AboutBox, VersionTexts) {
    EXPECT_EQ(wxString("Wersja 2.1.41"), AboutVersionText(*qvxc_version()));
    // The fourth number is shown as "b3" only when it is not zero. A zero in third place is still
    // written, as in "2.1.0".
    EXPECT_EQ(wxString("Wersja 2.1.41 b3"), AboutVersionText(qvxs_version_t{2, 1, 41, 3, 2022, 12, 9}));
    EXPECT_EQ(wxString("Wersja 2.1.0"), AboutVersionText(qvxs_version_t{2, 1, 0, 0, 2022, 12, 9}));
}

TEST(LanguageChoice, EnglishOnlyForOne) {
    LanguageForm form;
    // Everything but 1 selects field value 0, including the -1 that the profile holds while no
    // language has been chosen.
    for (long value : {-1L, 0L, 2L, 7L}) {
        form.Load(value);
        EXPECT_EQ(0, form.Value(LanguageForm::k_field)) << value;
    }
    form.Load(1);
    EXPECT_EQ(1, form.Language());
}

TEST(PasswordRules, LengthsAndRepetition) {
    // Lengths from 5 to 10 pass, so "1234" with 4 characters and "12345678901" with 11 give
    // message 3. With the no-password box set neither rule applies, and even "x" with "y" is
    // accepted.
    const struct {
        const char *password, *repeat;
        bool none;
        unsigned message;  // 0: accepted
    } cases[] = {
        {"12345", "12345", false, 0},
        {"1234567890", "1234567890", false, 0},
        {"1234", "1234", false, 3},
        {"12345678901", "12345678901", false, 3},
        {"", "", false, 3},
        // The comparison comes first.
        {"abcdef", "abcdeg", false, 2},
        {"12345678901", "1234", false, 2},
        {"", "", true, 0},
        {"x", "y", true, 0},
        {"zażółć", "zażółć", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password);
        PasswordForm form;
        form.SetText(PasswordForm::kPassword, wxString::FromUTF8(c.password));
        form.SetText(PasswordForm::kRepeat, wxString::FromUTF8(c.repeat));
        form.SetValue(PasswordForm::kNoPassword, c.none);
        std::optional<FormError> error = form.Validate();
        EXPECT_EQ(c.message, error ? error->message_id : 0u);
        if (error) {
            // Both rules report the password field, also when it is the repetition that differs.
            EXPECT_EQ(PasswordForm::kPassword, error->field);
        }
    }
    const FormError different{2, {}, 0}, length{3, {}, 0};
    EXPECT_EQ(wxString::FromUTF8("Hasła są różne"), different.Text());
    EXPECT_EQ(wxString::FromUTF8("Liczba znaków hasła powinna zawierać się w przedziale <5, 10>"), length.Text());
}

TEST(PasswordRules, TheSecretLeavesTheFormInCp1250) {
    PasswordForm form;
    form.SetText(PasswordForm::kPassword, wxString::FromUTF8("hasło1"));
    form.SetText(PasswordForm::kRepeat, wxString::FromUTF8("hasło1"));
    ASSERT_FALSE(form.Validate().has_value());
    std::string password = "old";
    form.TakePassword(password);
    // In CP1250 the letter ł is the single byte 0xB3. The escape ends there because the next
    // letter, "o", is not a hexadecimal digit.
    EXPECT_EQ(std::string("has\xB3o1"), password);
    // Taking the password empties both fields, so the form keeps no copy in them and a second call
    // needs the text entered again.
    EXPECT_TRUE(form.Text(PasswordForm::kPassword).empty());
    EXPECT_TRUE(form.Text(PasswordForm::kRepeat).empty());

    // "Brak hasła" gives the empty password.
    form.SetText(PasswordForm::kPassword, "ignored1");
    form.SetValue(PasswordForm::kNoPassword, 1);
    // The box wins over the typed text: "ignored1" is dropped, and the password taken before is
    // replaced by an empty one.
    form.TakePassword(password);
    EXPECT_TRUE(password.empty());
}

TEST(PasswordRules, CharactersOutsideTheCodePageAreRefused) {
    PasswordForm form;
    // Six letters, the same in both fields, meet the length and repetition rules, so only the code
    // page can be the reason for the refusal.
    const wxString text = wxString::FromUTF8("пароль");
    form.SetText(PasswordForm::kPassword, text);
    form.SetText(PasswordForm::kRepeat, text);
    std::optional<FormError> error = form.Validate();
    ASSERT_TRUE(error.has_value());
    // Id 0 means that the error brings its own text and not one of the numbered messages. Callers
    // should therefore show Text() and not look the id up themselves.
    EXPECT_EQ(0u, error->message_id);
    EXPECT_TRUE(error->Text().Contains("Windows-1250")) << error->Text();
}
