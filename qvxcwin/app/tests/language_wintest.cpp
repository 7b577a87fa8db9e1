// The program in the chosen language, as a user sees it: the main window's
// menus, prompts and messages come from the catalogue beside the program,
// or stay Polish without one.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "qvxcwin/app/CMainFrame.h"
#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/app/tests/fake_sites_helper.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/Catalogue.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

// A text is found by its whole Polish original, so each msgid must match it exactly, with the "&"
// and the line break. Prompt and tool tip form one entry, split at "\n" only after translation.
const char *const k_entries =
    "msgid \"&Plik\"\nmsgstr \"&File\"\n\n"
    "msgid \"Konfiguracja &urządzeń\"\nmsgstr \"&Device configuration\"\n\n"
    "msgid \"Otwórz istniejący plik\\nOtwórz plik\"\nmsgstr \"Open an existing file\\nOpen file\"\n\n"
    "msgid \"Odczyt pliku konfiguracyjnego nie jest możliwy\"\nmsgstr \"The configuration file cannot be read\"\n\n"
    "#, c-format\n"
    "msgid \"Kod błędu: %u\\nOpis błędu: %s\"\nmsgstr \"Error code: %u\\nError description: %s\"\n";

// Copies of the texts, taken while the window exists, so that they can be compared after it is
// gone.
struct Shown {
    wxString file_menu, configuration_item, open_prompt, open_tip, message;
};

// The main window opened after start-up put the language in force, and
// the error box of an unreadable configuration.
Shown ShowMainWindow(long language, const std::string &program_folder) {
    // The language has to be in force before the frame is created, because the menus and the
    // toolbar get their texts while the frame is set up.
    InstallLanguage(language, wxString::FromUTF8(program_folder));
    Shown shown;
    FakeSites sites;
    auto *manager = new wxDocManager;
    auto *frame = new CMainFrame(manager, "RORIZI", sites);
    wxTheApp->SetTopWindow(frame);
    frame->ShowAtStart();
    PumpEvents();
    wxMenuBar *bar = frame->GetMenuBar();
    shown.file_menu = bar->GetMenuLabel(0);
    shown.configuration_item = bar->GetLabel(MenuId(32907));
    shown.open_prompt = bar->GetHelpString(MenuId(57601));
    shown.open_tip = frame->GetToolBar()->GetToolShortHelp(MenuId(57601));
    {
        ScriptedPrompt prompt;
        ShowErrorMessage(0, 5089);
        // Without a box the message stays empty, and the comparison in the test fails instead of
        // an element being read from an empty list.
        if (!prompt.Messages().empty()) shown.message = prompt.Messages()[0];
    }
    frame->Destroy();
    // Destroy() only marks a top-level window for deletion. Handling the events here lets the
    // frame go before the manager it was given is deleted.
    PumpEvents();
    wxTheApp->SetTopWindow(nullptr);
    delete manager;
    // The language holds for the whole process, so it is removed before the next call installs
    // another one.
    RemoveLanguage();
    return shown;
}

}  // namespace

TEST(Language, EnglishWithTheCatalogueBesideTheProgramPolishWithout) {
    TempFolder with, without;
    ASSERT_TRUE(MakeCatalogue(with.path(), "en", k_entries));

    const Shown english = ShowMainWindow(1, with.path());
    EXPECT_EQ(wxString("&File"), english.file_menu);
    EXPECT_EQ(wxString("&Device configuration"), english.configuration_item);
    EXPECT_EQ(wxString("Open an existing file"), english.open_prompt);
    EXPECT_EQ(wxString("Open file"), english.open_tip);
    // Two catalogue entries make up this text, the sentence for 5089 and the line with the code.
    // The "\r\n\r\n" between them belongs to neither entry, and code 0 has an empty description.
    EXPECT_EQ(wxString("The configuration file cannot be read\r\n\r\nError code: 0\nError description: "),
              english.message);

    // Polish is reached in two ways: language 1 with no catalogue in the folder, and language 0
    // although the English catalogue is there.
    for (const auto &[language, folder] : {std::pair<long, const TempFolder *>{1, &without}, {0, &with}}) {
        SCOPED_TRACE(language);
        const Shown polish = ShowMainWindow(language, folder->path());
        EXPECT_EQ(wxString("&Plik"), polish.file_menu);
        EXPECT_EQ(wxString::FromUTF8("Konfiguracja &urządzeń"), polish.configuration_item);
        EXPECT_EQ(wxString::FromUTF8("Otwórz istniejący plik"), polish.open_prompt);
        EXPECT_EQ(wxString::FromUTF8("Otwórz plik"), polish.open_tip);
        EXPECT_EQ(wxString::FromUTF8("Odczyt pliku konfiguracyjnego nie jest możliwy\r\n\r\nKod błędu: 0\nOpis błędu: "),
                  polish.message);
    }
}
