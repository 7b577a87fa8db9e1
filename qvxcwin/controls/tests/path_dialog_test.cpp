/*
 * Checks the folder-path functions of CPathDialog, called without a dialog window, against real
 * folders below a TempFolder. The name rules come first, then MakePath, which applies them to each
 * part of a path, and last CreateFolderIfMissing, which adds questions and refusals. The tests
 * share result codes: 0 for success, 1 for a malformed path, 2 for a folder that cannot be made
 * and -1 for a user's no. ScriptedPrompt supplies the answers and records each message shown.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "qvxcwin/controls/CPathDialog.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// False both for a missing path and for one that exists as a plain file.
bool IsFolder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TEST(PathDialog, FolderNames) {
    for (const char *good : {"a", "Dane 2026", "x.y", "ąę"})
        EXPECT_TRUE(CPathDialog::IsValidFolderName(wxString::FromUTF8(good))) << good;
    // Blanks and dots are refused only at the ends of a name; inside, as in "Dane 2026" and "x.y",
    // they pass.
    for (const char *bad : {"", " a", "a ", ".a", "a.", "\ta", "a|b", "a*", "a?", "a:b", "a<", "a>", "a\"", "a\\b",
                            "a/b"})
        EXPECT_FALSE(CPathDialog::IsValidFolderName(bad)) << bad;
}

// The root alone may end in a slash: "/a/" and "/a//b" each leave an empty component and give 1.
TEST(PathDialog, PathsAreCheckedComponentByComponent) {
    struct Case {
        const char *path;
        int code;
    } cases[] = {
        {"/", 0},           {"/a", 0},       {"/a/b c/d", 0}, {"", 1},          {"a/b", 1},
        {"/a/", 1},         {"/a//b", 1},    {"/a/b|c", 1},   {"/a/ b", 1},     {"/a/b.", 1},
    };
    for (const Case &c : cases) {
        const wxString path(c.path);
        EXPECT_EQ(c.code, CPathDialog::MakePath(&path, true)) << c.path;
    }
    EXPECT_EQ(1, CPathDialog::MakePath(nullptr, true));
}

TEST(PathDialog, CreatingMakesEveryMissingLevel) {
    TempFolder folder;
    const wxString deep = folder / "a/b/c";
    // With true the path is only checked, so no level exists afterwards; false creates them.
    EXPECT_EQ(0, CPathDialog::MakePath(&deep, true));
    EXPECT_FALSE(IsFolder(folder / "a"));
    EXPECT_EQ(0, CPathDialog::MakePath(&deep, false));
    EXPECT_TRUE(IsFolder(folder / "a/b/c"));
    // Existing levels are no error; a file in the way is.
    EXPECT_EQ(0, CPathDialog::MakePath(&deep, false));
    folder.Write("file", "x");
    const wxString through = folder / "file/d";
    EXPECT_EQ(2, CPathDialog::MakePath(&through, false));
    // Deepest first, because rmdir removes only empty folders.
    rmdir((folder / "a/b/c").c_str());
    rmdir((folder / "a/b").c_str());
    rmdir((folder / "a").c_str());
}

TEST(PathDialog, ConcatPath) {
    wxString path("/home");
    const wxString name("dane");
    EXPECT_EQ(0, CPathDialog::ConcatPath(&path, &name));
    EXPECT_EQ("/home/dane", path);
    wxString root("/");
    EXPECT_EQ(0, CPathDialog::ConcatPath(&root, &name));
    EXPECT_EQ("/dane", root);
    // A null name is no error and leaves the path as it was, while an empty or null path gives 1.
    EXPECT_EQ(0, CPathDialog::ConcatPath(&root, nullptr));
    EXPECT_EQ("/dane", root);
    wxString empty;
    EXPECT_EQ(1, CPathDialog::ConcatPath(&empty, &name));
    EXPECT_EQ(1, CPathDialog::ConcatPath(nullptr, &name));
}

TEST(PathDialog, MissingFoldersAreCreatedOnlyOnTheUsersWord) {
    TempFolder folder;
    ScriptedPrompt prompt;
    // The root and an existing folder are taken without a question.
    EXPECT_EQ(0, CPathDialog::CreateFolderIfMissing("/"));
    EXPECT_EQ(0, CPathDialog::CreateFolderIfMissing(folder.path()));
    EXPECT_TRUE(prompt.shown().empty());

    const wxString missing = folder / "x/y";
    // The answer is queued before the call that asks the question.
    prompt.AnswerMessage(wxID_NO);
    EXPECT_EQ(-1, CPathDialog::CreateFolderIfMissing(missing));
    EXPECT_FALSE(IsFolder(folder / "x"));
    prompt.AnswerMessage(wxID_YES);
    EXPECT_EQ(0, CPathDialog::CreateFolderIfMissing(missing));
    EXPECT_TRUE(IsFolder(folder / "x/y"));
    ASSERT_EQ(2u, prompt.shown().size());
    EXPECT_EQ(wxString::FromUTF8("Katalog:\n\n") + missing + wxString::FromUTF8("\n\nnie istnieje. Czy chcesz go utworzyć?"),
              prompt.shown()[1].text);
    EXPECT_EQ(wxYES_NO | wxICON_QUESTION, prompt.shown()[1].style);

    // Refusals name the path and keep the dialog open.
    prompt.Clear();
    // Folder x exists by now, yet the trailing slash still gets it refused.
    EXPECT_EQ(1, CPathDialog::CreateFolderIfMissing(folder / "x/"));
    EXPECT_EQ(1, CPathDialog::CreateFolderIfMissing(folder / "a|b"));
    folder.Write("file", "x");
    prompt.AnswerMessage(wxID_YES);
    EXPECT_EQ(2, CPathDialog::CreateFolderIfMissing(folder / "file/z"));
    const std::vector<wxString> texts = prompt.Messages();
    // Two refused names, then the question for file/z and the failure after its yes: 2 + 1 + 1 =
    // 4.
    ASSERT_EQ(4u, texts.size());
    EXPECT_EQ(wxString::FromUTF8("Nazwa katalogu:\n\n") + (folder / "x/") +
                  wxString::FromUTF8("\n\nnie jest prawidłowa. Podaj poprawną nazwę."),
              texts[0]);
    EXPECT_TRUE(texts[1].StartsWith(wxString::FromUTF8("Nazwa katalogu:")));
    EXPECT_EQ(wxString::FromUTF8("Katalog:\n\n") + (folder / "file/z") + wxString::FromUTF8("\n\nnie może zostać utworzony."), texts[3]);
    EXPECT_EQ(wxOK | wxICON_WARNING, prompt.shown()[3].style);
    rmdir((folder / "x/y").c_str());
    rmdir((folder / "x").c_str());
}
