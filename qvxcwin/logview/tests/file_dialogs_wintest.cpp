/*
 * Builds the real dialogs for a file's protection, password and properties and checks their
 * controls by id. Most are made without being shown, driven through their controls and events, and
 * ended with Destroy(). The protection dialog is also run through its modal function, where
 * ModalAnswers steps in for the user. Where OK is refused, the message is read from the scripted
 * prompt and the return code tells that the dialog was not accepted.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/logview/CDialogLogDataConfig.h"
#include "qvxcwin/logview/CDialogLogDataInfo.h"
#include "qvxcwin/logview/CDialogLogDataPassword.h"
#include "qvxcwin/logview/tests/log_windows_helper.h"

namespace {

// Gives nullptr for an id that is not in the dialog and also for a control of another class, so a
// pointer that is not null proves the kind of control as well.
template <typename T>
T *Control(wxWindow *dialog, int id) {
    return dynamic_cast<T *>(dialog->FindWindow(id));
}

// Sends the event a click causes, without the click's effect on the control: a check box does not
// change its value here. A test therefore calls SetValue() first, which in turn sends no event of
// its own.
void Click(wxWindow *window) {
    wxCommandEvent event(window->IsKindOf(wxCLASSINFO(wxCheckBox)) ? wxEVT_CHECKBOX : wxEVT_BUTTON, window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

TEST(ConfigDialog, TheBoxesEnableTheirChoicesAndPasswords) {
    ScriptedPrompt prompt;
    LogDataConfigForm form;
    auto *dialog = new CDialogLogDataConfig(nullptr, form);
    // Showing a dialog normally fills its controls from the form; this one is never shown, so it
    // has to be done by hand before they are read.
    dialog->TransferDataToWindow();
    auto *check = Control<wxChoice>(dialog, LogDataConfigForm::kCheck);
    auto *cipher = Control<wxChoice>(dialog, LogDataConfigForm::kCipher);
    auto *password = Control<wxTextCtrl>(dialog, LogDataConfigForm::kPassword);
    ASSERT_TRUE(check && cipher && password);
    EXPECT_EQ(wxString::FromUTF8("Plik danych - opcje"), dialog->GetTitle());
    EXPECT_EQ("SHA1", check->GetStringSelection());
    EXPECT_EQ("BLOWFISH", cipher->GetStringSelection());
    EXPECT_EQ(9u, check->GetCount());
    EXPECT_FALSE(check->IsEnabled());
    EXPECT_FALSE(cipher->IsEnabled());
    EXPECT_FALSE(password->IsEnabled());
    EXPECT_TRUE(password->HasFlag(wxTE_PASSWORD));
    auto *encrypt = Control<wxCheckBox>(dialog, LogDataConfigForm::kEncrypt);
    encrypt->SetValue(true);
    Click(encrypt);
    EXPECT_TRUE(cipher->IsEnabled());
    EXPECT_TRUE(password->IsEnabled());
    // Each box governs its own controls: the cipher's box has been set, the check's box has not.
    EXPECT_FALSE(check->IsEnabled());
    // Different passwords: the message, and the dialog stays.
    password->ChangeValue("abc");
    // A known start value, so that wxID_OK found later could come only from the click.
    dialog->SetReturnCode(0);
    Click(dialog->FindWindow(wxID_OK));
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Hasło podane po raz drugi jest inne!"), prompt.Messages()[0]);
    EXPECT_NE(wxID_OK, dialog->GetReturnCode());
    EXPECT_EQ("Anuluj", dialog->FindWindow(wxID_CANCEL)->GetLabel());
    dialog->Destroy();
}

TEST(ConfigDialog, OkGivesTheProtectionAndEmptiesThePasswords) {
    ScriptedPrompt prompt;
    ModalAnswers answers;
    // Runs in place of the modal loop, and what it returns becomes the result of ShowModal(). It
    // has to fill the controls, press OK and pass on the code the dialog has set.
    answers.answer = [](wxDialog *dialog) {
        auto *verify = Control<wxCheckBox>(dialog, LogDataConfigForm::kVerify);
        auto *encrypt = Control<wxCheckBox>(dialog, LogDataConfigForm::kEncrypt);
        verify->SetValue(true);
        encrypt->SetValue(true);
        Control<wxChoice>(dialog, LogDataConfigForm::kCipher)->SetSelection(2);
        Control<wxTextCtrl>(dialog, LogDataConfigForm::kPassword)->ChangeValue("haslo");
        Control<wxTextCtrl>(dialog, LogDataConfigForm::kPassword2)->ChangeValue("haslo");
        Click(dialog->FindWindow(wxID_OK));
        return dialog->GetReturnCode();
    };
    LogDataFileConfig config;
    ASSERT_TRUE(RunLogDataConfigDialog(nullptr, &config));
    // The check's choice was not touched and stands at index 6, SHA1, hence 7; the cipher was set
    // to index 2, hence 3.
    EXPECT_EQ(7u, config.check_kind);
    EXPECT_EQ(3u, config.cipher_kind);
    EXPECT_EQ("haslo", config.password);
    // Without an answer function the hook returns wxID_CANCEL, and the function must then report
    // false.
    answers.answer = nullptr;
    EXPECT_FALSE(RunLogDataConfigDialog(nullptr, &config));
}

TEST(PasswordDialog, AsksOnceAndGivesTheTextInCp1250) {
    ScriptedPrompt prompt;
    auto *dialog = new CDialogLogDataPassword(nullptr);
    EXPECT_EQ(wxString::FromUTF8("Podaj hasło"), dialog->GetTitle());
    EXPECT_TRUE(dialog->Field()->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ("Anuluj", dialog->FindWindow(wxID_CANCEL)->GetLabel());
    dialog->Field()->ChangeValue(wxString::FromUTF8("łoś"));
    std::string password;
    EXPECT_TRUE(dialog->TakePassword(&password));
    // The byte 9c sets CP1250 apart from ISO 8859-2, which has b6 for the same letter; b3 is the
    // same in both.
    EXPECT_EQ("\xb3o\x9c", password);
    // The password is moved out, not copied: the field must not go on holding it.
    EXPECT_TRUE(dialog->Field()->GetValue().empty());
    // A character the file's code page has no place for is refused at OK.
    dialog->Field()->ChangeValue(wxString::FromUTF8("日"));
    dialog->SetReturnCode(0);
    Click(dialog->FindWindow(wxID_OK));
    EXPECT_EQ(1u, prompt.Messages().size());
    EXPECT_NE(wxID_OK, dialog->GetReturnCode());
    dialog->Destroy();
}

TEST(InfoDialog, ShowsTheFilesPropertiesBesideBoldCaptions) {
    TestClientOptions client;
    const std::string path = client.folder / "info.qdm";
    qdb_params_t params;
    qdb_params_default(&params);
    // This kind must show as CRC32 in the dialog. The file is written with it because the dialog
    // reads the properties from the open log.
    params.check_kind = 3;
    CLogData log;
    log.Open(path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, &params);
    log.WriteText("name", "%s", "x");
    auto *dialog = new CDialogLogDataInfo(nullptr, log, CurrentLogDataOptions());
    EXPECT_EQ(wxString::FromUTF8("Informacje o pliku rejestracji danych"), dialog->GetTitle());
    EXPECT_EQ(wxString(path), dialog->Value(1795));
    // The log stays open and nothing is written after the dialog is made, so log.end is still the
    // size the dialog saw.
    EXPECT_EQ(wxString(FileSizeText(log.end)), dialog->Value(1796));
    EXPECT_EQ(wxString::Format("QDB3.%u", log.prefix.version), dialog->Value(1802));
    EXPECT_EQ("CRC32", dialog->Value(1831));
    EXPECT_EQ("-", dialog->Value(1832));
    EXPECT_EQ("0 B", dialog->Value(1810));
    EXPECT_EQ(wxFONTWEIGHT_BOLD, dialog->FindWindow(1797)->GetFont().GetWeight());
    EXPECT_EQ(wxFONTWEIGHT_NORMAL, dialog->FindWindow(1795)->GetFont().GetWeight());
    EXPECT_EQ("Zamknij", dialog->FindWindow(wxID_OK)->GetLabel());
    EXPECT_EQ("0", dialog->Value(CDialogLogDataInfo::kOutOfOrder));
    EXPECT_EQ("0", dialog->Value(CDialogLogDataInfo::kOutOfRange));
    dialog->Destroy();
}

// Records a graph passes over or that stand beyond their channel's limits
// are counted where the user can see them: a record stamped in 2038 hides
// the three after it; one value is above the limit of 550,0 (the invalid marker is no value).
TEST(InfoDialog, CountsTheRecordsAUserShouldKnowOf) {
    TestClientOptions client;
    auto log = MemoryLog();
    const uint32_t t0 = Local(2024, 1, 2, 10);
    // 0x1600 is 5632, or 563,2 with one decimal, and so above the limit; the other values, 200,
    // 201 and 210, are far below it. The three records behind the one of 2038 have the right order
    // among themselves but still count, as each is earlier than that stamp.
    AddRecords(*log, "t", kX31,
               {{t0, 200}, {Local(2038, 1, 1), 201}, {t0 + 60, 0x1600}, {t0 + 120, 0x7fff}, {t0 + 180, 210}});
    // The upper limit 03e8 is 1000, so 999 is still inside, and the times rise. This series adds
    // nothing to either count.
    AddRecords(*log, "rh", "w3.1|%|888.8|5|4|0000|03e8|ffff|7", {{t0, 500}, {t0 + 60, 999}});
    auto *dialog = new CDialogLogDataInfo(nullptr, *log, CurrentLogDataOptions());
    EXPECT_EQ("3", dialog->Value(CDialogLogDataInfo::kOutOfOrder));
    EXPECT_EQ("1", dialog->Value(CDialogLogDataInfo::kOutOfRange));
    EXPECT_EQ(wxString::FromUTF8("Rekordy nie w kolejności czasu:"),
              dynamic_cast<wxStaticText *>(dialog->FindWindow(CDialogLogDataInfo::kOutOfOrderCaption))->GetLabel());
    dialog->Destroy();
}

}  // namespace
