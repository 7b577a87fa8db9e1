/*
 * Checks the protection form of a log-data file without opening a dialog. Values and texts are put
 * in by control id, Validate() gives either an error with a message id or nothing, and Result() is
 * read only once it has given nothing. A table takes the choices through to the kinds of the
 * result. The other tests cover the start values, the message texts and the password's way into
 * CP1250.
 */
#include <gtest/gtest.h>

#include "qvxcwin/logview/CDialogLogDataConfig.h"

namespace {

TEST(ConfigForm, ChoicesMapOntoTheFileKinds) {
    const struct {
        // verify and encrypt are the boxes, check and cipher indexes into the choices. A kind in
        // the result is the index plus one, so check 6 gives 7 and cipher 1 gives 2; with its box
        // off the kind is 0, whatever the choice holds.
        long verify, check, encrypt, cipher;
        const char *password, *password2;
        unsigned message;  // 0: accepted
        uint32_t check_kind, cipher_kind;
    } cases[] = {
        {0, 6, 0, 1, "", "", 0, 0, 0},
        {1, 6, 0, 1, "", "", 0, 7, 0},        // the check box alone: SHA1
        {0, 6, 1, 1, "abc", "abc", 0, 0, 2},  // the cipher box alone: BLOWFISH
        {1, 0, 1, 2, "abc", "abc", 0, 1, 3},
        {1, 8, 1, 0, "abc", "abc", 0, 9, 1},
        {0, 6, 1, 1, "abc", "abd", 1579, 0, 0},
        {0, 6, 1, 1, "", "", 1580, 0, 0},
        {0, 6, 1, 1, "", "abc", 1579, 0, 0},  // compared before the empty check
        {0, 6, 0, 1, "abc", "xyz", 0, 0, 0},  // passwords count only with the cipher
    };
    for (const auto &c : cases) {
        LogDataConfigForm form;
        form.SetValue(LogDataConfigForm::kVerify, c.verify);
        form.SetValue(LogDataConfigForm::kCheck, c.check);
        form.SetValue(LogDataConfigForm::kEncrypt, c.encrypt);
        form.SetValue(LogDataConfigForm::kCipher, c.cipher);
        form.SetText(LogDataConfigForm::kPassword, c.password);
        form.SetText(LogDataConfigForm::kPassword2, c.password2);
        std::optional<FormError> error = form.Validate();
        EXPECT_EQ(c.message, error ? error->message_id : 0u) << c.password << "/" << c.password2;
        if (error) {
            EXPECT_EQ(wxICON_WARNING, error->icon);
            continue;
        }
        LogDataFileConfig config = form.Result();
        EXPECT_EQ(c.check_kind, config.check_kind);
        EXPECT_EQ(c.cipher_kind, config.cipher_kind);
        EXPECT_EQ(c.cipher_kind != 0 ? std::string(c.password) : std::string(), config.password);
    }
}

TEST(ConfigForm, StartValuesAndMessages) {
    LogDataConfigForm form;
    EXPECT_EQ(0, form.Value(LogDataConfigForm::kVerify));
    EXPECT_EQ(6, form.Value(LogDataConfigForm::kCheck));
    EXPECT_EQ(0, form.Value(LogDataConfigForm::kEncrypt));
    EXPECT_EQ(1, form.Value(LogDataConfigForm::kCipher));
    form.SetValue(LogDataConfigForm::kEncrypt, 1);
    form.SetText(LogDataConfigForm::kPassword, "a");
    // "a" is compared with a second field that is still empty. Emptying the first makes the two
    // equal, and only then does the message about a missing password come.
    EXPECT_EQ(wxString::FromUTF8("Hasło podane po raz drugi jest inne!"), form.Validate()->Text());
    form.SetText(LogDataConfigForm::kPassword, "");
    EXPECT_EQ(wxString::FromUTF8("Nie podano hasła!"), form.Validate()->Text());
}

TEST(ConfigForm, APasswordIsKeptInCp1250AndOtherCharactersAreRefused) {
    LogDataConfigForm form;
    form.SetValue(LogDataConfigForm::kEncrypt, 1);
    form.SetText(LogDataConfigForm::kPassword, wxString::FromUTF8("zażółć"));
    form.SetText(LogDataConfigForm::kPassword2, wxString::FromUTF8("zażółć"));
    ASSERT_FALSE(form.Validate());
    // One byte for each character: bf, f3, b3 and e6 are the four Polish letters, so the password
    // has six bytes where UTF-8 would take ten.
    EXPECT_EQ("za\xbf\xf3\xb3\xe6", form.Result().password);
    form.SetText(LogDataConfigForm::kPassword, wxString::FromUTF8("日本"));
    form.SetText(LogDataConfigForm::kPassword2, wxString::FromUTF8("日本"));
    // Both fields are equal and filled, so only the characters themselves can be the reason for
    // the refusal.
    std::optional<FormError> error = form.Validate();
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->Text().empty());
    form.Wipe();
    EXPECT_TRUE(form.Text(LogDataConfigForm::kPassword).empty());
}

}  // namespace
